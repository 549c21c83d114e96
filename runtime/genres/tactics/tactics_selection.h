// The player's select phase on the tactics board: the cursor looks at units
// and terrain, a ready player unit is selected and shows where it can walk
// and strike, another unit's range can be peeked at, a reachable empty cell
// orders the walk, and with nothing selected the battle menu opens. One
// frame at a time over the board actions the battle UI read; the walk and
// the end of the turn are handed back to the host. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex {
class IRpgDrawContext;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

class TacticsBoard2D;
class TacticsBoardCamera;
class TacticsUi;
struct TacticsBoardInput;
struct TacticsUnitInfo;

/// What one frame asks of the host.
struct TacticsSelectOutcome {
  /// The frame's word: a battle menu entry other than ending the turn or
  /// the unit list ("menu:save", "menu:" and a game's own entry).
  std::string word;
  bool end_turn = false;
  /// The unit to walk and its path (first cell its own); -1 for none.
  std::int32_t walk_unit = -1;
  std::vector<std::int32_t> walk_path;
};

class TacticsSelection final {
 public:
  /// Not owned; set before the first frame.
  TacticsBoard2D* board = nullptr;
  TacticsUi* ui = nullptr;
  TacticsBoardCamera* camera = nullptr;
  /// UI sounds by name; may be empty.
  std::function<void(std::string_view)> play;
  /// The unit panel's record of a unit; the panel stays hidden without it.
  std::function<bool(std::int32_t, TacticsUnitInfo*)> describe_unit;
  /// The battle menu's entries; empty means its defaults.
  std::vector<std::string> menu_items;
  bool save_allowed = true;

  std::int32_t selected_unit = -1;
  std::int32_t origin_x = 0, origin_y = 0;
  /// The highlights show a unit that was looked at, not selected.
  bool range_peek = false;
  bool show_info = false;
  /// The selected unit's reach; valid while it has not moved.
  ReachResult reach;

  /// One frame of the phase; `input` is the board actions of the frame,
  /// `ui_input` and `dc` feed the battle menu while it is open.
  TacticsSelectOutcome Step(const TacticsBoardInput& input, const UiInputState& ui_input, float dt,
                            IRpgDrawContext* dc);
  void SelectUnit(std::int32_t unit);
  /// Move and attack highlights of the unit; `keep` makes its reach the
  /// selection's.
  void ShowMoveRange(std::int32_t unit, bool keep);
  void UpdateHoverPanels();
  /// The cursor to the next (+1) or previous (-1) ready player unit.
  void CycleUnit(std::int32_t direction);
  std::int32_t CountReadyPlayerUnits() const;
  bool IsReadyPlayerUnit(std::int32_t unit) const;
  /// Selection, peek and highlights dropped (the end of the phase).
  void Reset();

 private:
  void Play(std::string_view name) const {
    if (play) play(name);
  }
  void OpenMenu();
  void SetCursor(std::int32_t x, std::int32_t y);
  void ClearHighlights();
};

}  // namespace torvex::tac
