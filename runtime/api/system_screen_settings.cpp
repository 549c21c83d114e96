#include "runtime/api/system_screen_settings.h"

namespace torvex {
namespace {

ScreenFadeEasing g_easing;

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

void SetScreenFadeEasing(int fade_in, int fade_out) {
  g_easing.fadeIn = fade_in >= 0 && fade_in <= 3 ? fade_in : 1;
  g_easing.fadeOut = fade_out >= 0 && fade_out <= 3 ? fade_out : 2;
}

ScreenFadeEasing GetScreenFadeEasing() { return g_easing; }

SaveLoadDialogLook& GetSaveLoadDialogLook() {
  static SaveLoadDialogLook look;
  return look;
}

bool ParseHexColor(std::string_view text, std::uint32_t* argb) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  std::uint32_t value = 0;
  for (char ch : text.substr(1)) {
    const int digit = HexDigit(ch);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  *argb = text.size() == 7 ? 0xFF000000u | value : value;
  return true;
}

void ResetSystemScreenSettings() {
  g_easing = ScreenFadeEasing{};
  GetSaveLoadDialogLook() = SaveLoadDialogLook{};
}

}  // namespace torvex
