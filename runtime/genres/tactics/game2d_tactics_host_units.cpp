// What scripts do to the battle's units and screen through the tactics
// host: spawn a unit of a database type, remove one, read and change one
// value of a unit by a short key, find units, the walking path between two
// cells, the cursor, the battle menu's entries, the UI parameters and the
// window skin. Every operation checks its texts itself and answers a short
// Japanese error that the script function or scenario command reports.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_battle_menu.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex::game2d {
namespace {

// A whole floating-point number with only blanks around it, finite and
// within the 32-bit range, truncated toward zero.
bool TacUnitParseInt(std::string_view text, std::int32_t* out) {
  double value = 0.0;
  if (!tac::ParseTacReal(text, &value)) return false;
  // Written as a negated range test so that NaN is refused too. The bounds are symmetric, so
  // -2147483648 is refused as well. Accepted fractions lose their decimals: 3.9 gives 3 and -3.9
  // gives -3.
  if (!(value >= -2147483647.0 && value <= 2147483647.0)) return false;
  *out = static_cast<std::int32_t>(std::trunc(value));
  return true;
}

std::string TacUnitFlag(bool on) { return on ? "1" : "0"; }

}  // namespace

// Builds the unit from its type, settles side, name and cell, then either takes over a removed
// unit's entry or adds a new one. Hit points come last, from the fighter made for the placed unit.
// On failure it returns false with the reason in error, which must not be null.
bool Game2DTacticsHost::Impl::SpawnUnit(const std::string& type, std::int32_t x, std::int32_t y,
                                        const std::string& side, std::string* error) {
  error->clear();
  if (battleId.empty()) {
    *error = "戦いの中ではありません";
    return false;
  }
  const tac::TacUnitType* def = db.FindUnit(type);
  if (def == nullptr) {
    *error = "ユニットの型が表にありません: " + type;
    return false;
  }
  EnsureCombat();
  tac::BoardUnit unit = rules.MakeUnit(def, def->id, std::string(), x, y, def->lv, def->actor);
  unit.state = tac::kUnitOnBoard;
  // A blank side is not an error: the unit keeps the side MakeUnit gave it.
  if (!Trim(side).empty() && !tac::ParseSide(side, &unit.side)) {
    *error = "知らない陣営です: " + side;
    return false;
  }
  // Player units follow the player; the others start with their type's
  // behaviour.
  unit.behaviour = unit.side == static_cast<std::int32_t>(tac::TacSide::Player) ? std::string() : def->ai;
  // The id of a removed unit is free again; its entry is taken over so that
  // the id names one unit only.
  unit.name = tac::FreeSpawnName(board.Units(), def->id, true);
  // An occupied cell is only a wish: the search starts there and writes the free cell it finds
  // into the unit. An unoccupied cell is kept, and whether it can be entered is settled below.
  if (board.UnitAt(x, y) >= 0 && !board.FindFreeCell(x, y, unit.moveType, &unit.x, &unit.y)) {
    *error = "空いたマスがありません";
    return false;
  }
  // A name already in the list means that entry is to be reused; an unknown one leads to AddUnit.
  // An empty name yields -1 and ends in the refusal below.
  std::int32_t index = unit.name.empty() ? -1 : board.FindUnit(unit.name);
  if (index >= 0) {
    // AddUnit isn't called for a reused entry, so the cell is checked here: it must lie on the
    // board and have a move cost other than 0, which stands for impassable.
    if (!board.Inside(unit.x, unit.y) || board.MoveCost(unit.moveType, unit.x, unit.y) == 0) index = -1;
  } else if (!unit.name.empty()) {
    index = board.AddUnit(unit);
  }
  if (index < 0) {
    *error = "置けません（上限・盤の外）";
    return false;
  }
  // The reference is taken only after AddUnit, since adding may move the entries in memory.
  tac::BoardUnit& placed = board.Units()[static_cast<std::size_t>(index)];
  if (placed.state == tac::kUnitOff) {
    placed = unit;
    // The copied unit says it is on the board already. It is set back to waiting so that SpawnUnit
    // performs the actual entry.
    placed.state = tac::kUnitWaiting;
    board.SpawnUnit(index);  // onto its cell, which is free and passable
  } else {
    // A newly added unit is already on the board, so only its event has to be pushed.
    board.PushEvent("spawn:" + placed.name, index);
  }
  tac::TacFighter fighter;
  const tac::TacticsBoardRef ref(&board);
  // Without combat data or a fighter, the unit keeps the values MakeUnit set.
  if (combat != nullptr && rules.MakeFighter(*combat, ref, index, placed.x, placed.y, &fighter)) {
    placed.maxHp = std::max(1, fighter.hp_max);
    // Hit points below 1 mean a full start: hp 0 with a maximum of 30 gives 30. A maximum of 0 is
    // raised to 1, so the unit never enters with 0 hit points.
    placed.hp = std::max(1, fighter.hp >= 1 ? fighter.hp : fighter.hp_max);
    placed.mp = fighter.mp;
  }
  // A new unit changes what the AI maps and the sprites were built from, so both are marked out of
  // date before the state is synced.
  ai.InvalidateMaps();
  if (screen != nullptr) screen->sprites.MarkStale();
  SyncBattleState();
  return true;
}

// The entry stays in the list with a changed state, so the indexes held for other units remain
// valid. False means only that the id is unknown; a unit that is already off still answers true.
bool Game2DTacticsHost::Impl::RemoveUnit(const std::string& id) {
  const std::int32_t index = board.FindUnit(id);
  if (index < 0) return false;
  tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
  if (unit.state == tac::kUnitOnBoard) {
    board.DownUnit(index);
  } else if (unit.state == tac::kUnitWaiting) {
    // A unit still waiting for its turn or condition is taken off for good:
    // nothing spawns it later.
    unit.state = tac::kUnitOff;
    unit.hp = 0;
    unit.done = 1;
  }
  // The selection holds an index, and would otherwise still point at the removed unit.
  if (selectedUnit == index) selectedUnit = -1;
  ai.InvalidateMaps();
  SyncBattleState();
  return true;
}

// Keys are trimmed and compared without regard to case. An unknown unit and an unknown key both
// give an empty text, as does a unit without a behaviour for "ai", so callers can't tell these
// apart.
std::string Game2DTacticsHost::Impl::UnitField(const std::string& id, const std::string& key) const {
  const std::int32_t index = board.FindUnit(id);
  if (index < 0) return {};
  const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
  const std::string k = AsciiToLower(Trim(key));
  if (k == "hp") return std::to_string(unit.hp);
  if (k == "hpmax" || k == "max_hp") return std::to_string(unit.maxHp);
  if (k == "mp") return std::to_string(unit.mp);
  if (k == "side") return tac::SideWord(unit.side);
  if (k == "ai") return unit.behaviour;
  if (k == "x") return std::to_string(unit.x);
  if (k == "y") return std::to_string(unit.y);
  if (k == "type") return unit.type;
  if (k == "done") return TacUnitFlag(unit.done != 0);
  // "alive" is 1 only for a unit on the board, so a waiting unit reads 0; "presence" gives the raw
  // state and tells the two apart.
  if (k == "alive") return TacUnitFlag(unit.state == tac::kUnitOnBoard);
  if (k == "presence") return std::to_string(unit.state);
  if (k == "name") return UnitDisplayName(unit.name);
  if (k == "leader") return TacUnitFlag(unit.leader != 0);
  if (k == "boss") return TacUnitFlag(unit.boss != 0);
  if (k == "move") return std::to_string(unit.move);
  return {};
}

// Each value is parsed before anything is written, so a bad text leaves the unit unchanged. Only a
// successful change reaches the sync at the end. Some keys UnitField can read, such as "type" and
// "boss", can't be set and give the error.
bool Game2DTacticsHost::Impl::SetUnitField(const std::string& id, const std::string& key, const std::string& value,
                                           std::string* error) {
  error->clear();
  const std::int32_t index = board.FindUnit(id);
  if (index < 0) {
    *error = "ユニットが盤にありません: " + id;
    return false;
  }
  tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
  const std::string k = AsciiToLower(Trim(key));
  const std::string v = Trim(value);
  const std::string unknown = "知らない key か値です: " + key + "=" + value;
  std::int32_t number = 0;
  if (k == "ai") {
    std::int32_t kind = 0;
    if (!tac::ParseBehaviour(v, &kind)) {
      *error = "知らない AI です: " + v;
      return false;
    }
    // Stores the standard word for the behaviour, not the text as the script wrote it.
    unit.behaviour = tac::BehaviourWord(kind);
  } else if (k == "side") {
    std::int32_t side = 0;
    if (!tac::ParseSide(v, &side)) {
      *error = "知らない陣営です: " + v;
      return false;
    }
    unit.side = side;
    // Keeps the same rule as SpawnUnit: player units carry no behaviour. A unit that leaves the
    // player's side would have none, so it gets "charge"; one that already has a behaviour keeps
    // it.
    if (side == static_cast<std::int32_t>(tac::TacSide::Player)) {
      unit.behaviour.clear();
    } else if (unit.behaviour.empty()) {
      unit.behaviour = "charge";
    }
    ai.InvalidateMaps();
  } else if (k == "hp" || k == "mp") {
    if (!TacUnitParseInt(v, &number)) {
      *error = unknown;
      return false;
    }
    if (k == "mp") {
      // Only the lower end is limited here, unlike hp, which is also held to the unit's maximum.
      unit.mp = std::max(0, number);
    } else {
      // With a maximum of 30, setting 50 gives 30 and setting -5 gives 0. Reaching 0 takes a unit
      // on the board down; raising the value later doesn't change its state.
      unit.hp = number < 1 ? 0 : std::min(number, unit.maxHp);
      if (unit.hp == 0 && unit.state == tac::kUnitOnBoard) board.DownUnit(index);
    }
  } else if (k == "done") {
    const std::string word = AsciiToLower(v);
    // Only "1" and "true", in any case, set the flag; any other text, even "on", clears it.
    board.SetDone(index, word == "1" || word == "true" ? 1 : 0);
  } else if (k == "guard") {
    std::int32_t gx = 0, gy = 0;
    if (!tac::ParseCell(v, &gx, &gy)) {
      *error = "マスを読めません（\"x,y\"）: " + v;
      return false;
    }
    // Written only after the whole cell was read, so a half-readable text can't change one
    // coordinate alone.
    unit.guardX = gx;
    unit.guardY = gy;
  } else if (k == "x" || k == "y") {
    if (!TacUnitParseInt(v, &number)) {
      *error = "数を読めません: " + v;
      return false;
    }
    // Each key moves along one axis, and the board must accept every move by itself. Going from
    // 2,3 to 5,7 by setting x and then y passes through 5,3, so that cell must be allowed too.
    if (!board.MoveUnit(index, k == "x" ? number : unit.x, k == "y" ? number : unit.y)) {
      *error = "そのマスへ動かせません";
      return false;
    }
  } else {
    *error = unknown;
    return false;
  }
  SyncBattleState();
  return true;
}

// Without a move type, a unit standing on the start cell lends its own grid and rules. In every
// other case the terrain alone decides. An end outside the board and a missing route both give an
// empty text.
std::string Game2DTacticsHost::Impl::PathText(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                              const std::string& moveType) const {
  if (!board.Inside(x0, y0) || !board.Inside(x1, y1)) return {};
  tac::MoveGrid grid;
  tac::MoveRules moveRules;
  const std::int32_t walker = board.UnitAt(x0, y0);
  const std::string typeName = Trim(moveType);
  if (walker >= 0 && typeName.empty()) {
    board.BuildMoveGrid(walker, &grid);
    moveRules = board.MoveRulesFor(walker);
  } else {
    // The bare terrain for the named move type: no unit blocks the way.
    const std::int32_t type = std::max(0, db.FindMovetypeIndex(typeName));
    grid.Resize(board.Width(), board.Height());
    for (std::int32_t y = 0; y < board.Height(); ++y) {
      for (std::int32_t x = 0; x < board.Width(); ++x) grid.SetCost(x, y, board.MoveCost(type, x, y));
    }
  }
  std::vector<std::int32_t> path;
  if (!tac::FindPath(grid, x0, y0, x1, y1, moveRules, &path)) return {};
  std::string text;
  const std::int32_t width = board.Width();
  // With a width of 10, the cells 23, 24, 34 become "3,2 4,2 4,3".
  for (const std::int32_t cell : path) {
    if (!text.empty()) text += ' ';
    text += std::to_string(cell % width) + "," + std::to_string(cell / width);
  }
  return text;
}

void Game2DTacticsHost::Impl::SetCursor(std::int32_t x, std::int32_t y) {
  cursor.SetCell(x, y);
  // Passes on the position read back from the cursor, not the arguments, so the screen shows the
  // cell the cursor really holds.
  if (screen != nullptr) screen->SetCursor(cursor.X(), cursor.Y());
}

// An empty list restores the default entries. The screen has its own copy, which must change
// together with the host's.
void Game2DTacticsHost::Impl::SetMenuItems(const std::vector<std::string>& items) {
  menuItems = items.empty() ? tac::TacticsDefaultMenuItems() : items;
  if (screen != nullptr) screen->select.menu_items = menuItems;
}

// The measuring switch is handled here and never reaches the UI; every other key goes on, already
// trimmed and in lower case.
bool Game2DTacticsHost::Impl::SetUiParam(const std::string& key, const std::string& value) {
  const std::string k = AsciiToLower(Trim(key));
  const std::string v = Trim(value);
  if (k == "bench_ai_range") {
    const std::string word = AsciiToLower(v);
    benchAiRange = word == "1" || word == "true" || word == "on";
    Game2DLog(std::string("測定機能: 自動の手番でも範囲を出す = ") + (benchAiRange ? "1" : "0"));
    return true;
  }
  return ApplyUiParam(k, v);
}

// The UI sees every key first, even the two speeds the host keeps for WalkStep. The result is true
// if either side accepted the value.
bool Game2DTacticsHost::Impl::ApplyUiParam(const std::string& key, const std::string& value) {
  bool accepted = ui->SetParam(key, value);
  if (key == "enemy_speed" || key == "move_speed") {
    double speed = 0.0;
    // Speeds above 0 and up to 60 are taken. With 0 or 61 the old speed stays, and the answer is
    // whatever the UI gave.
    if (tac::ParseTacReal(value, &speed) && speed > 0 && speed <= 60) {
      (key == "enemy_speed" ? speeds.enemy : speeds.move) = static_cast<float>(speed);
      accepted = true;
    }
  }
  return accepted;
}

void Game2DTacticsHost::Impl::SetWindowSkin(const std::string& image) { ui->SetWindowSkin(Trim(image), 8); }

// ---- the handle ----

bool Game2DTacticsHost::Spawn(const std::string& type, std::int32_t x, std::int32_t y, const std::string& side,
                              std::string* error) {
  return m_impl->SpawnUnit(type, x, y, side, error);
}
bool Game2DTacticsHost::RemoveUnit(const std::string& id) { return m_impl->RemoveUnit(id); }
std::string Game2DTacticsHost::UnitInfo(const std::string& id, const std::string& key) const {
  return m_impl->UnitField(id, key);
}
bool Game2DTacticsHost::SetUnitValue(const std::string& unit, const std::string& key, const std::string& value,
                                     std::string* error) {
  return m_impl->SetUnitField(unit, key, value, error);
}
std::string Game2DTacticsHost::UnitAt(std::int32_t x, std::int32_t y) const {
  const std::int32_t index = m_impl->board.UnitAt(x, y);
  // An empty cell gives an empty name.
  return index >= 0 ? m_impl->board.Units()[static_cast<std::size_t>(index)].name : std::string();
}
// Counts every entry in the list, including waiting and removed units, unlike PresentUnitCount,
// which counts only those on the board.
std::int32_t Game2DTacticsHost::UnitCount() const { return static_cast<std::int32_t>(m_impl->board.Units().size()); }
std::string Game2DTacticsHost::PathText(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                        const std::string& moveType) const {
  return m_impl->PathText(x0, y0, x1, y1, moveType);
}
void Game2DTacticsHost::SetCursor(std::int32_t x, std::int32_t y) { m_impl->SetCursor(x, y); }
std::int32_t Game2DTacticsHost::CursorX() const { return m_impl->cursor.X(); }
std::int32_t Game2DTacticsHost::CursorY() const { return m_impl->cursor.Y(); }
void Game2DTacticsHost::SetMenuItems(const std::vector<std::string>& items) { m_impl->SetMenuItems(items); }
bool Game2DTacticsHost::SetUiParam(const std::string& key, const std::string& value) {
  return m_impl->SetUiParam(key, value);
}
void Game2DTacticsHost::SetWindowSkin(const std::string& image) { m_impl->SetWindowSkin(image); }

}  // namespace torvex::game2d
