// The texts of the tactics battle screen and its unit command window. Every
// text is found by a "tac_" key: the game's UI term first, then the
// built-in Japanese text, then the RPG UI terms, then the key itself. The
// command window offers attack, skill, item and talk when they apply, and
// always wait, in that order. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

/// 24 for a size of 0 or less.
std::int32_t TacticsTextSize(std::int32_t size);

/// The text to show for a key; `model` may be null. A game term equal to
/// its key counts as none.
std::string TacticsUiText(std::string_view key, IRpgUiModel* model);
/// "tac_side_enemy" for 1, "tac_side_ally" for 2, "tac_side_player" else.
std::string TacticsSideKey(std::int32_t side);

enum TacticsCommand : std::int32_t {
  kTacCommandAttack = 0,
  kTacCommandSkill = 1,
  kTacCommandItem = 2,
  kTacCommandTalk = 3,
  kTacCommandWait = 4,
};

/// "attack", "skill", "item", "talk", "wait"; "" for any other value.
std::string TacticsCommandWord(std::int32_t command);
/// "tac_cmd_" and the word.
std::string TacticsCommandKey(std::int32_t command);
/// The commands in their fixed order, each when its flag is set; wait
/// always ends the list.
std::vector<std::int32_t> BuildTacticsCommands(bool may_attack, bool may_skill, bool may_item, bool may_talk);

class TacticsCommandWindow {
 public:
  bool active = false;
  std::vector<std::int32_t> commands;
  std::int32_t cursor = 0;
  std::vector<bool> enabled;
  UiWindow window;
  UiMenuList list;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;

  /// Active and opening over the list, every command enabled, cursor 0.
  void Open(const std::vector<std::int32_t>& list_commands);
  void RebuildItems();
  void Layout(IRpgDrawContext* dc);
  /// The openness after the step.
  float Animate(float dt);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
  /// True when the window finished this frame: a command chosen or a cancel.
  bool Update(const UiInputState& input, float dt, IRpgDrawContext* dc, std::int32_t* command, bool* cancelled);
};

}  // namespace torvex::tac
