// The RPG host's window look: skin, border, text size, the fade between
// maps, the menu's commands and the battle speed, from the system table and
// the Rpg script object's setters, pushed into the scene windows whenever a
// scene opens.
#include "runtime/genres/rpg/rpg_window_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_party.h"

namespace torvex::game2d {

// Keeps the window look in the host's fields and hands it on in a separate step.
// ApplySystemWindowSettings and the setters store values, with numbers read from text and clamped;
// ApplyWindowSettings then copies the fields to the popup, the menu, the shop and, when there is
// one, the battle screen. A new skin, border or text size therefore shows after the next
// ApplyWindowSettings, while SetBattleSpeed also reaches an existing battle screen at once.
std::int32_t ParseIntOr(std::string_view text, std::int32_t fallback) {
  const std::string trimmed = Trim(text);
  double value = 0.0;
  if (trimmed.empty() || !ParseLeadingDecimal(trimmed, &value)) return fallback;
  // NaN fails both comparisons below and has no integer value to convert to, so it must leave
  // here. The result is one below the lower limit, so no real number gives it; as a font size it
  // is clamped to 8.
  if (std::isnan(value)) return -2147483647 - 1;
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483647.0) return -2147483647;
  return static_cast<std::int32_t>(std::trunc(value));
}

float ParseFloatOr(std::string_view text, float fallback) {
  const std::string trimmed = Trim(text);
  double value = 0.0;
  if (trimmed.empty() || !ParseLeadingDecimal(trimmed, &value)) return fallback;
  return static_cast<float>(value);
}

float ClampFadeSeconds(float seconds) {
  // Without this test NaN would pass through both min and max unchanged.
  if (std::isnan(seconds)) return 3.0f;
  return std::max(std::min(seconds, 3.0f), 0.0f);
}

std::vector<std::string> SplitMenuCommands(std::string_view value) {
  // A value holding ";" is a ";" list even when it names fewer than two
  // commands, so "; " stays empty rather than becoming the command ";".
  return rpg::SplitList(value, value.find(';') != std::string_view::npos ? ';' : ',');
}

void Game2DRpgHost::ApplySystemWindowSettings() {
  windowSkin = database.SystemValue("window", windowSkin);
  fontSize = std::clamp(ParseIntOr(database.SystemValue("font_size", "24"), 24), 8, 96);
  fadeSeconds = ClampFadeSeconds(ParseFloatOr(database.SystemValue("fade", "0.25"), 0.25f));
  const std::string menu = database.SystemValue("menu", "");
  if (menu.empty()) return;
  std::vector<std::string> commands = SplitMenuCommands(menu);
  // A value such as "; " names no command, so the present list stays instead of leaving the menu
  // empty.
  if (!commands.empty()) menuCommands = std::move(commands);
}

float Game2DRpgHost::UiSpeedFactor() const {
  const float speed = services() != nullptr ? services()->UiSpeed() : 1.0f;
  return std::isnan(speed) ? 0.0f : std::max(speed, 0.0f);
}

void Game2DRpgHost::ApplyWindowSettings() {
  popup.window.SetSkin(windowSkin, windowBorder);
  menuView.SetWindowSkin(windowSkin, windowBorder);
  menuView.SetTextSize(fontSize);
  menuView.Layout(viewWidth, viewHeight);
  shopView.SetWindowSkin(windowSkin, windowBorder);
  shopView.SetTextSize(fontSize);
  shopView.Relayout(viewWidth, viewHeight);
  if (battleScreen != nullptr) {
    battleScreen->SetLook(windowSkin, windowBorder, fontSize);
    // The clamp repeats the one in SetBattleSpeed, so the screen gets 0..2 whatever the field
    // holds.
    battleScreen->SetSpeed(std::clamp(battleSpeed, 0, 2), UiSpeedFactor());
    const float shake = services() != nullptr ? services()->ShakeScale() : 1.0f;
    battleScreen->SetShake(std::isnan(shake) ? 0.0f : std::max(shake, 0.0f));
  }
}

// True means that the key is known, not that the value could be read: "font_size" with "abc"
// stores 24, not the size in use before. An unknown key changes nothing.
bool Game2DRpgHost::SetUiParam(const std::string& key, const std::string& value) {
  const std::string name = AsciiToLower(Trim(key));
  if (name == "font_size") {
    fontSize = std::clamp(ParseIntOr(value, 24), 8, 96);
  } else if (name == "window") {
    windowSkin = Trim(value);
  } else if (name == "window_border" || name == "border") {
    windowBorder = std::clamp(ParseIntOr(value, 8), 0, 64);
  } else if (name == "fade") {
    fadeSeconds = ClampFadeSeconds(ParseFloatOr(value, 0.25f));
  } else {
    return false;
  }
  return true;
}

void Game2DRpgHost::SetWindowSkin(const std::string& name) { windowSkin = Trim(name); }

void Game2DRpgHost::SetBattleSpeed(std::int32_t speed) {
  battleSpeed = std::clamp(speed, 0, 2);
  if (battleScreen != nullptr) battleScreen->SetSpeed(battleSpeed, UiSpeedFactor());
}

// An empty list brings back the default commands, whereas an empty "menu" value in the system
// table keeps the present ones.
void Game2DRpgHost::SetMenuCommands(const std::vector<std::string>& commands) {
  menuCommands = commands.empty() ? DefaultRpgMenuCommands() : commands;
}

}  // namespace torvex::game2d
