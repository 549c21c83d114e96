/*
 * Keeps no state itself: fade curves go to the render core, the dialog look lives in the host
 * state.
 */
#include "runtime/api/system_screen_settings.h"

#include "runtime/api/host/api_host_state.h"
#include "runtime/render/render_core.h"

namespace torvex {

void SetScreenFadeEasing(int fade_in, int fade_out) { GetRenderCore().SetSystemUiFadeEasing(fade_in, fade_out); }

SaveLoadDialogLook& GetSaveLoadDialogLook() {
  return HostState().saveLoadDialogLook;
}

void ResetSystemScreenSettings() {
  SetScreenFadeEasing(1, 2);
  // Assigns through the returned reference, which also empties both maps.
  GetSaveLoadDialogLook() = SaveLoadDialogLook{};
}

}  // namespace torvex
