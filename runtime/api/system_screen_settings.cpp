#include "runtime/api/system_screen_settings.h"

#include "runtime/api/host/api_host_state.h"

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
  return HostState().saveLoadDialogLook;
}

void ResetSystemScreenSettings() {
  g_easing = ScreenFadeEasing{};
  GetSaveLoadDialogLook() = SaveLoadDialogLook{};
}

}  // namespace torvex
