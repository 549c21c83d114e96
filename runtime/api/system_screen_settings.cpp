#include "runtime/api/system_screen_settings.h"

namespace torvex {
namespace {

ScreenFadeEasing g_easing;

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

void ResetSystemScreenSettings() {
  g_easing = ScreenFadeEasing{};
  GetSaveLoadDialogLook() = SaveLoadDialogLook{};
}

}  // namespace torvex
