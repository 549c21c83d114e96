// The tactics battle menu of the player's phase: end the turn, the unit
// list and save, or the items a game sets instead ("key" or "key:label"),
// with the confirmation that ending the turn asks while some of the
// player's units have not acted. The result is a word for the host:
// "menu:end_turn", "menu:" and another key, or empty when closed without a
// choice. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

/// "end_turn", "units", "save".
const std::vector<std::string>& TacticsDefaultMenuItems();

class TacticsBattleMenu {
 public:
  bool active = false;
  bool confirming = false;
  bool save_allowed = true;
  std::int32_t units_to_act = 0;
  std::string result;
  std::vector<std::string> keys;
  UiWindow menu_window;
  UiMenuList menu_list;
  UiWindow confirm_window;
  UiMenuList answer_list;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;

  /// An empty list opens the default items.
  void Open(const std::vector<std::string>& items, std::int32_t units_left, bool save_ok);
  void Layout(IRpgDrawContext* dc);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
  /// True while the menu still runs; false when inactive or just finished
  /// (`result` then holds the outcome).
  bool Update(const UiInputState& input, float dt, IRpgDrawContext* dc);
  void Finish(const std::string& outcome);
  /// Both windows' openness by dt.
  void Animate(float dt);
  /// Takes both windows off the board at once: the chosen entry ends the
  /// run, and the board stays drawn under the story's line without a frame
  /// left half closed.
  void TakeAway();
};

}  // namespace torvex::tac
