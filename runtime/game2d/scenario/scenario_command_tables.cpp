// The name tables of the rpg_, tac_ and board/list scenario commands and
// the argument, result and failure conventions they share.
#include "runtime/game2d/scenario/scenario_command_tables.h"

#include <cmath>
#include <cstdlib>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

bool InCommandFamily(const std::vector<std::string>& names, std::string_view prefix, const std::string& name) {
  if (name.size() <= 3 || !name.starts_with(prefix)) return false;
  for (const std::string& known : names) {
    if (known == name) return true;
  }
  return false;
}

// "gs:" followed by at least one byte.
bool IsGameStateTarget(const std::string& target) { return target.size() > 3 && target.starts_with("gs:"); }

}  // namespace

const std::vector<std::string>& RpgScenarioCommandNames() {
  static const std::vector<std::string> names = {"rpg_new",    "rpg_item", "rpg_gold", "rpg_party", "rpg_heal",
                                                 "rpg_battle", "rpg_shop", "rpg_menu", "rpg_goto",  "rpg_get"};
  return names;
}

const std::vector<std::string>& TacticsScenarioCommandNames() {
  static const std::vector<std::string> names = {"tac_new", "tac_select", "tac_unit", "tac_get"};
  return names;
}

const std::vector<std::string>& BoardScenarioCommandNames() {
  static const std::vector<std::string> names = {"g2d_grid_get", "g2d_grid_set", "g2d_list_get", "g2d_list_size"};
  return names;
}

bool IsRpgScenarioCommand(const std::string& name) { return InCommandFamily(RpgScenarioCommandNames(), "rpg_", name); }
bool IsTacticsScenarioCommand(const std::string& name) {
  return InCommandFamily(TacticsScenarioCommandNames(), "tac_", name);
}
bool IsBoardScenarioCommand(const std::string& name) {
  return InCommandFamily(BoardScenarioCommandNames(), "g2d_", name);
}

void StoreCommandResult(const Game2DCommandContext& context, const std::string& target, std::int32_t value) {
  if (target.empty()) return;
  if (target.starts_with("gs:")) {
    if (target.size() > 3) GameState::Instance().SetInteger(target.substr(3), value);
    return;
  }
  if (context.SetVariable) context.SetVariable(target, value);
}

void StoreBoardResult(const std::string& target, std::int32_t value, const Game2DCommandContext& context) {
  if (IsGameStateTarget(target)) {
    GameState::Instance().SetInteger(target.substr(3), value);
  } else if (context.SetVariable) {
    context.SetVariable(target, value);
  }
}

std::int32_t ReadIntArgument(const std::string& text, const Game2DCommandContext& context, std::string* note) {
  double number = 0;
  if (!text.empty() && ParseStrtodNumber(text, &number) && std::isfinite(number)) return ClampToInt32(number);
  std::int32_t value = 0;
  if (context.GetVariable && context.GetVariable(text, &value)) return value;
  *note += "（変数 " + text + " がありません。0 にしました）";
  return 0;
}

bool ReportBoardFailure(const std::string& target, const Game2DCommandContext& context, const std::string& message,
                        std::string* out) {
  if (!target.empty() && !IsGameStateTarget(target) && context.SetVariable) context.SetVariable(target, 0);
  *out = message;
  Game2DLog(message);
  return true;
}

bool HasCommandOption(const std::vector<std::string>& args, std::size_t first, std::string_view word) {
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string lowered = args[i];
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lowered == word) return true;
  }
  return false;
}

namespace {

// Not empty, no leading digit, and only letters, digits, '_', '.', ':' or
// bytes of 0x80 and above.
bool IsPlainValueName(const std::string& text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool fits = byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == ':';
    if (!fits) return false;
  }
  return true;
}

}  // namespace

std::int32_t ReadGameValueArgument(const std::string& text, const std::string& notice,
                                   const std::string& error_prefix) {
  GameState& state = GameState::Instance();
  if (IsPlainValueName(text)) {
    GameStateValue value;
    if (!state.Lookup(text, &value)) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.ToInteger())));
  }
  std::int32_t truth = 0;
  std::string error;
  if (!state.Evaluate(text, &truth, &error)) {
    Game2DLog(error_prefix + text + " " + error);
    return 0;
  }
  if (!notice.empty() && text.find_first_of("<>=!&|") == std::string::npos) Game2DLog(notice + text);
  return truth;
}

}  // namespace torvex
