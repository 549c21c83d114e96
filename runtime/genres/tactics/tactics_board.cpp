/*
 * Holds the board as two layers of cell-sized indexes, one into the terrain table and one into the
 * unit list, with -1 for none. A unit on the board is recorded twice, by its own x and y and by
 * its index in the unit layer, and PlaceUnit, MoveUnit and DownUnit keep the two in step. Units
 * that go down stay in the list, so indexes hold until SetMap or Clear empties it. Changes are
 * announced through a first-in, first-out event queue that PopEvent drains. BuildMoveGrid and
 * MoveRulesFor turn the same data into input for the movement search.
 */
#include "runtime/genres/tactics/tactics_board.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex::tac {
namespace {

// Bounds the phase searches below, so that they end even when no side has a unit.
constexpr std::int32_t kBoardSideCount = 3;

// Player to ally, ally to enemy, anything else to player.
std::int32_t BoardNextSideWithoutTurn(std::int32_t phase) {
  if (phase == static_cast<std::int32_t>(TacSide::Player)) return static_cast<std::int32_t>(TacSide::Ally);
  if (phase == static_cast<std::int32_t>(TacSide::Ally)) return static_cast<std::int32_t>(TacSide::Enemy);
  return static_cast<std::int32_t>(TacSide::Player);
}

}  // namespace

// The terrain table has to be filled before this call, because cells are matched against it here.
// A bad size is refused before anything but the error text is touched, so the former board stays
// as it was. Success drops all units and pending events.
bool TacticsBoard2D::SetMap(const TileMap2D& map, std::string* error) {
  if (error != nullptr) error->clear();
  if (map.width < 1 || map.width > kBoardMaxSize || map.height < 1 || map.height > kBoardMaxSize) {
    if (error != nullptr) {
      *error = "TacticsBoard2D::SetMap: board size " + std::to_string(map.width) + "x" + std::to_string(map.height) +
               " is out of 1.." + std::to_string(kBoardMaxSize);
    }
    return false;
  }
  // The fallback for characters that no row has is the first row with '.'; when there is none, a
  // plain row is added at the end of the table.
  std::size_t plain = m_terrains.size();
  for (std::size_t i = 0; i < m_terrains.size(); ++i) {
    if (m_terrains[i].character == '.') {
      plain = i;
      break;
    }
  }
  if (plain == m_terrains.size()) {
    BoardTerrain row;
    row.id = "plain";
    row.name = "plain";
    m_terrains.push_back(row);
  }
  // The layers hold 16-bit indexes: a row past them can be no cell's, and
  // cells that would fall back to such a row are left without terrain.
  constexpr std::size_t kIndexLimit = static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());
  const std::int16_t fallback = plain <= kIndexLimit ? static_cast<std::int16_t>(plain) : std::int16_t{-1};
  m_terrainByChar.fill(-1);
  for (std::size_t i = 0; i < m_terrains.size() && i <= kIndexLimit; ++i) {
    const auto c = static_cast<unsigned char>(m_terrains[i].character);
    // The first row with a character keeps it; later rows with the same character are not reached
    // through the map.
    if (c < m_terrainByChar.size() && m_terrainByChar[c] < 0) m_terrainByChar[c] = static_cast<std::int16_t>(i);
  }

  m_width = map.width;
  m_height = map.height;
  const auto cells = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  m_terrainLayer.assign(cells, -1);
  m_unitLayer.assign(cells, -1);
  m_units.clear();
  m_events.clear();
  m_unmatched.clear();
  m_turn = 1;
  m_phase = static_cast<std::int32_t>(TacSide::Player);
  // Each collision code is turned into its terrain row once, not once per
  // cell; a code that is no terrain leaves its cells without one (-1). A
  // code whose character no row has is listed at its first cell.
  std::array<std::int16_t, 256> rowOfCode;
  // 0 means there is nothing to report for the code.
  std::array<char, 256> unmatchedOfCode{};
  for (std::size_t code = 0; code < rowOfCode.size(); ++code) {
    rowOfCode[code] = -1;
    char c = 0;
    if (!TileCodeToTerrainChar(static_cast<std::uint8_t>(code), &c)) continue;
    const std::int16_t terrain = m_terrainByChar[static_cast<unsigned char>(c)];
    // Three cases: a code that is no terrain stays -1, a character with a row gets that row, and a
    // character without one gets the fallback and is noted for the unmatched list.
    rowOfCode[code] = terrain >= 0 ? terrain : fallback;
    if (terrain < 0) unmatchedOfCode[code] = c;
  }
  for (std::int32_t y = 0; y < m_height; ++y) {
    for (std::int32_t x = 0; x < m_width; ++x) {
      const std::uint8_t code = map.CollisionAt(x, y);
      m_terrainLayer[static_cast<std::size_t>(CellIndex(x, y))] = rowOfCode[code];
      if (unmatchedOfCode[code] != 0) {
        m_unmatched.push_back(unmatchedOfCode[code]);
        // Cleared after the first report, so a code used by fifty cells is listed once.
        unmatchedOfCode[code] = 0;
      }
    }
  }
  return true;
}

// Terrain rows and movement types are kept, so SetMap can be called again without loading them
// anew.
void TacticsBoard2D::Clear() {
  m_width = 0;
  m_height = 0;
  m_terrainLayer.clear();
  m_unitLayer.clear();
  m_units.clear();
  m_events.clear();
  m_unmatched.clear();
  m_turn = 1;
  m_phase = static_cast<std::int32_t>(TacSide::Player);
}

bool TacticsBoard2D::Inside(std::int32_t x, std::int32_t y) const {
  return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

bool TacticsBoard2D::ValidIndex(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < m_units.size();
}

const BoardTerrain* TacticsBoard2D::TerrainAt(std::int32_t x, std::int32_t y) const {
  if (!Inside(x, y)) return nullptr;
  const std::int16_t terrain = m_terrainLayer[static_cast<std::size_t>(CellIndex(x, y))];
  // The layer holds row numbers from the time of SetMap, so they are checked against the table's
  // present size before use.
  if (terrain < 0 || static_cast<std::size_t>(terrain) >= m_terrains.size()) return nullptr;
  return &m_terrains[static_cast<std::size_t>(terrain)];
}

std::int32_t TacticsBoard2D::UnitAt(std::int32_t x, std::int32_t y) const {
  // Outside the board answers -1 just like an empty cell, so callers that need a real cell also
  // have to ask Inside.
  if (!Inside(x, y)) return -1;
  return m_unitLayer[static_cast<std::size_t>(CellIndex(x, y))];
}

std::int32_t TacticsBoard2D::MoveCost(std::int32_t moveType, std::int32_t x, std::int32_t y) const {
  const BoardTerrain* terrain = TerrainAt(x, y);
  // A cost of 0 means the cell cannot be entered, which is also the answer outside the board and
  // on cells without terrain.
  return terrain == nullptr ? 0 : TerrainCost(moveType, *terrain);
}

std::int32_t TacticsBoard2D::TerrainCost(std::int32_t moveType, const BoardTerrain& terrain) const {
  std::int32_t cost = terrain.defaultCost;
  if (moveType >= 0) {
    const auto type = static_cast<std::size_t>(moveType);
    // A flying type pays 1 on any terrain, even on a row whose own cost is 0. Cells without
    // terrain still block it, because MoveCost never gets here for them.
    if (type < m_moveTypes.size() && m_moveTypes[type].fly) {
      cost = 1;
    } else if (type < terrain.costs.size()) {
      // A movement type past the end of the row's cost list keeps the default cost.
      cost = terrain.costs[type];
    }
  }
  // A negative cost becomes 0 and so blocks the cell.
  return std::clamp(cost, 0, kBoardMaxCost);
}

std::int32_t TacticsBoard2D::FindUnit(const std::string& name) const {
  for (std::size_t i = 0; i < m_units.size(); ++i) {
    if (m_units[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool TacticsBoard2D::FindFreeCell(std::int32_t x, std::int32_t y, std::int32_t moveType, std::int32_t* outX,
                                  std::int32_t* outY) const {
  *outX = x;
  *outY = y;
  if (m_width <= 0 || m_height <= 0) return false;
  // The search starts from the nearest cell on the board: on a board 8 wide, a wish for (9, 2)
  // starts at (7, 2). If nothing is found, the outputs keep the wish as it was given, unclamped.
  const std::int32_t cx = std::clamp(x, 0, m_width - 1);
  const std::int32_t cy = std::clamp(y, 0, m_height - 1);
  // Checks only the column, because the loop below has already skipped rows off the board.
  auto usable = [&](std::int32_t px, std::int32_t py) {
    return px >= 0 && px < m_width && UnitAt(px, py) < 0 && MoveCost(moveType, px, py) != 0;
  };
  // Rings of growing Manhattan distance: upper rows first, left before right.
  for (std::int32_t d = 0; d <= m_width + m_height; ++d) {
    // Around (4, 4) with d = 1 the order is (4, 3), (3, 4), (5, 4), (4, 5). No cell is farther
    // than m_width + m_height - 2 from the start, so the outer loop reaches the whole board.
    for (std::int32_t row = cy - d; row <= cy + d; ++row) {
      if (row < 0 || row >= m_height) continue;
      // What is left of the distance after the vertical part goes sideways.
      const std::int32_t k = d - std::abs(row - cy);
      if (usable(cx - k, row)) {
        *outX = cx - k;
        *outY = row;
        return true;
      }
      // With k = 0 left and right are the same cell, which has just been tried.
      if (k != 0 && usable(cx + k, row)) {
        *outX = cx + k;
        *outY = row;
        return true;
      }
    }
  }
  return false;
}

// Writes the new place without checking it and without clearing the old cell. Callers validate the
// index and the cell first, and MoveUnit frees the old one.
void TacticsBoard2D::PlaceUnit(std::int32_t index, std::int32_t x, std::int32_t y) {
  BoardUnit& unit = m_units[static_cast<std::size_t>(index)];
  unit.x = x;
  unit.y = y;
  m_unitLayer[static_cast<std::size_t>(CellIndex(x, y))] = static_cast<std::int16_t>(index);
}

std::int32_t TacticsBoard2D::AddUnit(const BoardUnit& unit) {
  if (m_units.size() >= kBoardMaxUnits) return -1;
  // Only a unit that starts on the board needs a free, passable cell. A waiting one may carry any
  // position, since SpawnUnit looks for a cell when it appears.
  if (unit.state == kUnitOnBoard &&
      (!Inside(unit.x, unit.y) || UnitAt(unit.x, unit.y) >= 0 || MoveCost(unit.moveType, unit.x, unit.y) == 0)) {
    return -1;
  }
  // The unit has to be in the list before PlaceUnit, which reaches it by index.
  m_units.push_back(unit);
  const auto index = static_cast<std::int32_t>(m_units.size() - 1);
  if (unit.state == kUnitOnBoard) PlaceUnit(index, unit.x, unit.y);
  return index;
}

bool TacticsBoard2D::MoveUnit(std::int32_t index, std::int32_t x, std::int32_t y) {
  if (!ValidIndex(index)) return false;
  BoardUnit& unit = m_units[static_cast<std::size_t>(index)];
  if (unit.state != kUnitOnBoard || !Inside(x, y)) return false;
  // Staying in place succeeds without an event and without turning the unit.
  if (unit.x == x && unit.y == y) return true;
  const std::int32_t holder = UnitAt(x, y);
  // Only the destination is judged here; distance, path and movement points are not looked at.
  if ((holder >= 0 && holder != index) || MoveCost(unit.moveType, x, y) == 0) return false;
  const std::int32_t dx = x - unit.x;
  const std::int32_t dy = y - unit.y;
  // The longer axis decides the facing and a tie goes sideways: a move by (2, 2) faces right, one
  // by (-1, 3) faces down.
  if (std::abs(dx) >= std::abs(dy)) {
    unit.facing = dx < 0 ? kFaceLeft : kFaceRight;
  } else {
    unit.facing = dy < 0 ? kFaceUp : kFaceDown;
  }
  // Has to come before PlaceUnit, which overwrites the old position. The cell is cleared only if
  // it still names this unit, so another unit's entry is not wiped.
  if (UnitAt(unit.x, unit.y) == index) m_unitLayer[static_cast<std::size_t>(CellIndex(unit.x, unit.y))] = -1;
  PlaceUnit(index, x, y);
  PushEvent("move:" + unit.name, index);
  return true;
}

void TacticsBoard2D::SetDone(std::int32_t index, std::int32_t value) {
  if (!ValidIndex(index)) return;
  m_units[static_cast<std::size_t>(index)].done = value != 0 ? 1 : 0;
}

void TacticsBoard2D::DownUnit(std::int32_t index) {
  if (!ValidIndex(index)) return;
  BoardUnit& unit = m_units[static_cast<std::size_t>(index)];
  // Makes a second call for the same unit harmless: the down event is queued once.
  if (unit.state != kUnitOnBoard) return;
  if (UnitAt(unit.x, unit.y) == index) m_unitLayer[static_cast<std::size_t>(CellIndex(unit.x, unit.y))] = -1;
  // The unit leaves the layer but not the list, so the indexes of the others do not shift.
  unit.state = kUnitOff;
  unit.hp = 0;
  unit.done = 1;
  PushEvent("down:" + unit.name, index);
}

bool TacticsBoard2D::SpawnUnit(std::int32_t index) {
  if (!ValidIndex(index) || m_width <= 0 || m_height <= 0) return false;
  BoardUnit& unit = m_units[static_cast<std::size_t>(index)];
  if (unit.state != kUnitWaiting) return false;
  std::int32_t x = unit.x;
  std::int32_t y = unit.y;
  const bool own = Inside(x, y) && UnitAt(x, y) < 0 && MoveCost(unit.moveType, x, y) != 0;
  // With no cell to be had, the unit stays waiting and unchanged, so a later call can try again.
  if (!own && !FindFreeCell(unit.x, unit.y, unit.moveType, &x, &y)) return false;
  unit.state = kUnitOnBoard;
  // The unit may act as soon as its side has the phase, even if it was marked done while waiting.
  unit.done = 0;
  PlaceUnit(index, x, y);
  PushEvent("spawn:" + unit.name, index);
  return true;
}

bool TacticsBoard2D::AllDone(std::int32_t side) const {
  for (const BoardUnit& unit : m_units) {
    // Units waiting or down do not hold the phase up, and a side with nobody on the board counts
    // as done.
    if (unit.side == side && unit.state == kUnitOnBoard && unit.done == 0) return false;
  }
  return true;
}

bool TacticsBoard2D::SideHasUnits(std::int32_t side) const {
  for (const BoardUnit& unit : m_units) {
    if (unit.side == side && unit.state == kUnitOnBoard) return true;
  }
  return false;
}

void TacticsBoard2D::BeginBattle() {
  m_turn = 1;
  m_phase = static_cast<std::int32_t>(TacSide::Player);
  for (BoardUnit& unit : m_units) unit.done = 0;
  for (std::int32_t step = 0; step < kBoardSideCount; ++step) {
    // Stops at the enemy at the latest, so the search cannot wrap into a second turn. With allies
    // but no player units on the board, the battle opens in the ally phase of turn 1.
    if (SideHasUnits(m_phase) || m_phase == static_cast<std::int32_t>(TacSide::Enemy)) break;
    m_phase = BoardNextSideWithoutTurn(m_phase);
  }
  // When the search ends at the enemy and that side is empty too, the player gets the phase.
  if (m_units.empty() || !SideHasUnits(m_phase)) m_phase = static_cast<std::int32_t>(TacSide::Player);
  // The turn is queued ahead of the phase, the same order NextPhase keeps.
  PushEvent("turn:1", -1);
  PushEvent("phase:" + SideWord(m_phase), -1);
}

void TacticsBoard2D::NextPhase() {
  bool anyOnBoard = false;
  // With nobody on the board there is no side worth skipping to, so the loop below takes a single
  // step.
  for (const BoardUnit& unit : m_units) anyOnBoard = anyOnBoard || unit.state == kUnitOnBoard;
  std::int32_t from = m_phase;
  std::int32_t next = from;
  for (std::int32_t step = 0; step < kBoardSideCount; ++step) {
    // Leaving the enemy's phase starts a new turn. From the enemy phase of turn 3 with no player
    // units but some allies, "turn:4" is queued, the player is passed over and the allies get the
    // phase.
    if (from == static_cast<std::int32_t>(TacSide::Enemy)) {
      ++m_turn;
      PushEvent("turn:" + std::to_string(m_turn), -1);
      next = static_cast<std::int32_t>(TacSide::Player);
    } else {
      next = BoardNextSideWithoutTurn(from);
    }
    if (!anyOnBoard || SideHasUnits(next)) break;
    from = next;
  }
  m_phase = next;
  for (BoardUnit& unit : m_units) {
    // Waiting units are reset along with those on the board; units that are down keep their mark.
    if (unit.state != kUnitOff) unit.done = 0;
  }
  PushEvent("phase:" + SideWord(m_phase), -1);
}

void TacticsBoard2D::PushEvent(const std::string& text, std::int32_t unit) { m_events.push_back({text, unit}); }

bool TacticsBoard2D::PopEvent(BoardEvent* event) {
  if (m_events.empty()) return false;
  *event = std::move(m_events.front());
  m_events.pop_front();
  return true;
}

void TacticsBoard2D::BuildMoveGrid(std::int32_t unit, MoveGrid* grid) const {
  grid->Resize(std::max(m_width, 1), std::max(m_height, 1));
  // Without a map the grid is a single blocked cell, so a search still gets a valid grid but finds
  // nowhere to go.
  if (m_width <= 0 || m_height <= 0) {
    grid->SetCost(0, 0, 0);
    return;
  }
  std::int32_t side = static_cast<std::int32_t>(TacSide::Player);
  std::int32_t moveType = 0;
  // An index that names no unit gives the grid as a player unit of movement type 0 would see it.
  if (ValidIndex(unit)) {
    side = m_units[static_cast<std::size_t>(unit)].side;
    moveType = m_units[static_cast<std::size_t>(unit)].moveType;
  }
  // A cell's cost is its terrain row's: each row used is costed once, not
  // once per cell (the layer holds 16-bit row indexes).
  constexpr std::uint8_t kNotCosted = 0xFF;
  std::vector<std::uint8_t> costOf(std::min<std::size_t>(m_terrains.size(), 1u << 15), kNotCosted);
  for (std::int32_t y = 0; y < m_height; ++y) {
    for (std::int32_t x = 0; x < m_width; ++x) {
      const std::int16_t terrain = m_terrainLayer[static_cast<std::size_t>(CellIndex(x, y))];
      std::int32_t cost = 0;
      if (terrain >= 0 && static_cast<std::size_t>(terrain) < costOf.size()) {
        std::uint8_t& known = costOf[static_cast<std::size_t>(terrain)];
        // The mark 0xFF stands outside the costs, so the upper limit on costs must stay below it.
        if (known == kNotCosted) {
          known = static_cast<std::uint8_t>(TerrainCost(moveType, m_terrains[static_cast<std::size_t>(terrain)]));
        }
        cost = known;
      }
      grid->SetCost(x, y, cost);
    }
  }
  static constexpr std::int32_t kNeighbourX[4] = {0, -1, 1, 0};
  static constexpr std::int32_t kNeighbourY[4] = {-1, 0, 0, 1};
  for (const BoardUnit& other : m_units) {
    if (other.state != kUnitOnBoard || !Inside(other.x, other.y)) continue;
    // Set for every unit on the board, the moving one included, so its own cell shows as occupied
    // too.
    grid->SetOccupant(other.x, other.y, other.side);
    if (AreFriends(other.side, side)) continue;
    // Only units hostile to the mover reach here, and they control the four cells beside them. For
    // a unit at the edge some of these lie off the board, so SetZoc has to accept such
    // coordinates.
    for (std::int32_t n = 0; n < 4; ++n) grid->SetZoc(other.x + kNeighbourX[n], other.y + kNeighbourY[n], 1);
  }
}

MoveRules TacticsBoard2D::MoveRulesFor(std::int32_t unit) const {
  MoveRules rules;
  // An index that names no unit returns the rules with their default values.
  if (!ValidIndex(unit)) return rules;
  const BoardUnit& u = m_units[static_cast<std::size_t>(unit)];
  rules.side = u.side;
  if (u.side == static_cast<std::int32_t>(TacSide::Enemy)) {
    // One bit per side that may be walked through: enemies pass enemies, while players and allies
    // pass each other.
    rules.passMask = 1u << static_cast<std::uint32_t>(TacSide::Enemy);
  } else if (u.side == static_cast<std::int32_t>(TacSide::Player) || u.side == static_cast<std::int32_t>(TacSide::Ally)) {
    rules.passMask = (1u << static_cast<std::uint32_t>(TacSide::Player)) | (1u << static_cast<std::uint32_t>(TacSide::Ally));
  } else {
    rules.passMask = 0;
  }
  rules.movePoints = std::max(u.move, 0);
  bool stopped = m_zocDefault;
  if (u.moveType >= 0 && static_cast<std::size_t>(u.moveType) < m_moveTypes.size()) {
    const BoardMoveType& type = m_moveTypes[static_cast<std::size_t>(u.moveType)];
    // The type's zoc has three meanings: 0 ignores enemy control, a positive value is stopped by
    // it, and a negative one keeps the board's default. Flying comes first, so a flying type with
    // zoc 1 still ignores it.
    if (type.fly || type.zoc == 0) {
      stopped = false;
    } else if (type.zoc > 0) {
      stopped = true;
    }
  }
  rules.ignoreZoc = stopped ? 0 : 1;
  rules.stayAllowed = 1;
  return rules;
}

}  // namespace torvex::tac
