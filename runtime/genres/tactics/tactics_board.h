// The grid a tactics battle is played on: up to 128 x 128 cells made from a
// tile map's collision codes, each with a terrain and at most one unit; the
// battle's units (at most 256, on the board or not), the terrain and
// move-type tables the cells and units refer to, the turn and phase, and a
// first-in-first-out queue of board events for the host to drain. Cells are
// column x and row y from the top left; every per-cell layer is stored row
// by row (index x + y * width). The board knows nothing of combat or
// drawing: bad input answers a neutral value (-1, none, 0 or false) and
// changes nothing. Main thread only, no lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace torvex {
class TileMap2D;
}

namespace torvex::tac {

class MoveGrid;
struct MoveRules;

inline constexpr std::int32_t kBoardMaxSize = 128;
inline constexpr std::size_t kBoardMaxUnits = 256;
/// Costs of entering a cell lie in 0..99; 0 = cannot be entered.
inline constexpr std::int32_t kBoardMaxCost = 99;

enum BoardUnitState : std::int32_t { kUnitOff = 0, kUnitOnBoard = 1, kUnitWaiting = 2 };
enum BoardFacing : std::int32_t { kFaceDown = 0, kFaceLeft = 1, kFaceRight = 2, kFaceUp = 3 };

struct BoardMoveType {
  std::string id;
  std::string name;
  /// Every cell with a terrain costs 1.
  bool fly = false;
  /// -1 the board's zone-of-control default, 0 never stopped, 1 stopped.
  std::int32_t zoc = -1;
};

struct BoardTerrain {
  std::string id;
  std::string name;
  char character = '.';
  std::int32_t def = 0;
  std::int32_t avo = 0;
  /// Percent of max hp at the start of the unit's phase; negative hurts.
  std::int32_t heal = 0;
  /// By move type; missing entries use `defaultCost`.
  std::vector<std::int32_t> costs;
  std::int32_t defaultCost = 1;
};

struct BoardUnit {
  std::string name;
  std::string type;
  std::int32_t side = 0;  ///< TacSide
  std::int32_t x = 0, y = 0;
  std::int32_t hp = 1, maxHp = 1;
  std::int32_t mp = 0;
  std::int32_t move = 0;
  std::int32_t moveType = -1;  ///< index into the move types; negative = none
  std::int32_t rangeMin = 1, rangeMax = 1;
  std::uint8_t done = 0;
  std::int32_t state = kUnitOnBoard;  ///< BoardUnitState
  std::int32_t facing = kFaceDown;
  std::string behaviour;
  std::int32_t guardX = -1, guardY = -1;
  std::int32_t aiRange = 0;
  std::int32_t spawnTurn = 0;
  std::string spawnCondition;
  std::uint8_t leader = 0;
  std::uint8_t boss = 0;
};

struct BoardEvent {
  std::string text;
  std::int32_t unit = -1;
};

class TacticsBoard2D final {
 public:
  /// Fills the board from the map's collision codes; a size outside 1..128
  /// is refused with a message and leaves the board as it was. Removes
  /// every unit and event; turn 1, phase player. May append a "plain"
  /// terrain when the table has no '.' row.
  bool SetMap(const TileMap2D& map, std::string* error);
  /// Size 0, no units, events or unmatched characters, turn 1, phase
  /// player; the tables and the zone-of-control default stay.
  void Clear();

  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  bool Inside(std::int32_t x, std::int32_t y) const;

  /// Null outside the board or for a cell without terrain.
  const BoardTerrain* TerrainAt(std::int32_t x, std::int32_t y) const;
  /// -1 when empty or outside.
  std::int32_t UnitAt(std::int32_t x, std::int32_t y) const;
  /// The cost of entering the cell, 0..99; 0 = cannot be entered.
  std::int32_t MoveCost(std::int32_t moveType, std::int32_t x, std::int32_t y) const;
  /// The first unit with exactly that name; -1 when none.
  std::int32_t FindUnit(const std::string& name) const;
  /// The nearest empty cell the move type can enter, from (x, y) clamped
  /// into the board; the outputs hold x, y unless a cell is found.
  bool FindFreeCell(std::int32_t x, std::int32_t y, std::int32_t moveType, std::int32_t* outX,
                    std::int32_t* outY) const;

  /// The new unit's index; -1 when the board is full, or for a unit on the
  /// board whose cell is outside, taken or cannot be entered.
  std::int32_t AddUnit(const BoardUnit& unit);
  /// A unit on the board to an empty enterable cell, facing the step;
  /// queues "move:". Its own cell answers true and changes nothing.
  bool MoveUnit(std::int32_t index, std::int32_t x, std::int32_t y);
  void SetDone(std::int32_t index, std::int32_t value);
  /// A unit on the board goes off with hp 0 and done; queues "down:".
  void DownUnit(std::int32_t index);
  /// A waiting unit onto its cell or the nearest free one; queues "spawn:".
  bool SpawnUnit(std::int32_t index);
  /// True when no unit of the side is on the board and not done.
  bool AllDone(std::int32_t side) const;

  /// Turn 1 and the first of player, ally, enemy with units on the board
  /// (player when none has); queues "turn:1" and "phase:".
  void BeginBattle();
  /// The next side with units, passing the enemy phase advancing the turn.
  void NextPhase();
  void PushEvent(const std::string& text, std::int32_t unit);
  /// False on an empty queue (the output untouched); else the oldest.
  bool PopEvent(BoardEvent* event);

  /// The grid as the unit sees it; an index naming no unit moves as type 0
  /// on the player side.
  void BuildMoveGrid(std::int32_t unit, MoveGrid* grid) const;
  MoveRules MoveRulesFor(std::int32_t unit) const;

  // The rules write units' hit points, mp, done, state and position while
  // they resolve actions or restore a battle, and install the tables.
  std::vector<BoardUnit>& Units() { return m_units; }
  const std::vector<BoardUnit>& Units() const { return m_units; }
  std::vector<BoardMoveType>& MoveTypes() { return m_moveTypes; }
  const std::vector<BoardMoveType>& MoveTypes() const { return m_moveTypes; }
  std::vector<BoardTerrain>& Terrains() { return m_terrains; }
  const std::vector<BoardTerrain>& Terrains() const { return m_terrains; }
  bool ZocDefault() const { return m_zocDefault; }
  void SetZocDefault(bool value) { m_zocDefault = value; }
  /// Distinct terrain characters of the last map without a terrain row.
  const std::string& UnmatchedTerrainChars() const { return m_unmatched; }
  std::int32_t Turn() const { return m_turn; }
  void SetTurn(std::int32_t turn) { m_turn = turn; }
  std::int32_t Phase() const { return m_phase; }
  void SetPhase(std::int32_t phase) { m_phase = phase; }
  std::size_t PendingEvents() const { return m_events.size(); }

 private:
  std::int32_t CellIndex(std::int32_t x, std::int32_t y) const { return x + y * m_width; }
  /// The cost of entering `terrain` for the move type, 0..kBoardMaxCost.
  std::int32_t TerrainCost(std::int32_t moveType, const BoardTerrain& terrain) const;
  bool ValidIndex(std::int32_t index) const;
  bool SideHasUnits(std::int32_t side) const;
  void PlaceUnit(std::int32_t index, std::int32_t x, std::int32_t y);

  std::int32_t m_width = 0, m_height = 0;
  std::vector<std::int16_t> m_terrainLayer;
  std::vector<std::int16_t> m_unitLayer;
  std::vector<BoardMoveType> m_moveTypes;
  std::vector<BoardTerrain> m_terrains;
  std::vector<BoardUnit> m_units;
  std::deque<BoardEvent> m_events;
  std::string m_unmatched;
  bool m_zocDefault = false;
  std::int32_t m_turn = 1;
  std::int32_t m_phase = 0;
  /// Terrain index by map character, -1 for none; built by SetMap.
  std::array<std::int16_t, 128> m_terrainByChar{};
};

}  // namespace torvex::tac
