// How the design surface is shown in the main window: screen mode (windowed
// or full screen), scaling filter, split rendering, content aspect, GPU
// preference and the margin wallpaper. Each setting is stored in the
// configuration and the system save when it changes, so it survives a
// restart; while start-up scripts may not change the player's settings a
// call answers true and changes nothing. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/api/host/host_images.h"

namespace torvex {

struct SystemUiSprite;

/// The margin wallpaper's texture and the path it was loaded from.
struct Wallpaper {
  HostTexture texture;
  std::string path;
};

/// An aspect change chosen while a menu is open waits for the menu to close.
struct AspectDeferral {
  bool menu_loop_active = false;
  int pending = -1;  ///< chosen while a menu was open; -1 none
};

/// "Window"/"Normal" (case ignored) are stored as "FALSE"; any other text as
/// given. Written to the system save and config.ini (when writable); the
/// window switches to 1 for "DirectX12", 2 for "Win32", else windowed.
/// False without a main window or when it refuses.
bool ApplyScreenMode(const std::string& mode);
/// The main window's full-screen answer; false without a window.
bool IsVirtualFullscreen();
/// Switches between windowed and full screen; false without a window.
bool ToggleVirtualFullscreen();
/// Full screen or windowed (0 windowed, 1 swap chain, 2 borderless): the
/// window switches, the menu band follows, and the screen mode is stored
/// when it changed. The main window's screen-mode hook.
bool SwitchScreenMode(int mode);
/// After the window is shown: the stored screen mode is applied.
void ApplyStoredScreenMode();

/// The scripts' numbering of the scaling filters (0 Lanczos, 1 Cubic,
/// 2 SharpLinear, 3 Linear, the render core's own) as the render core's
/// kind; -1 for a number outside it.
int ScalingFilterToRenderKind(int type);
/// The number of a stored filter name ("Linear", "Cubic", "SharpLinear",
/// "Lanczos", case ignored); -1 for any other name.
int ScalingFilterTypeOfName(const std::u16string& name);
/// Type 0 Lanczos, 1 Cubic, 2 SharpLinear, 3 Linear; for any other type the
/// render core keeps its filter and "Linear" is stored. False, changing nothing, for a strength
/// that is not a number in 0..5; otherwise true.
bool SetScalingFilterSetting(int type, double cubic_strength);
/// At start-up, once the render core runs: the scaling filter and cubic
/// strength of the configuration (the player's stored choice, else Linear)
/// reach the render core; a name it does not know draws Linear.
void ApplyConfiguredScalingFilter();
/// At start-up, once the render core runs: the scale mode and the content
/// aspect stored in the system save reach the render core.
void ApplySavedScaleSettings();
/// Count raised to 1. Always true.
bool SetMultiCoreRendering(bool enabled, int count);
/// Clamped to 0..2 (any, 4:3, auto); the window's client height follows its
/// width, after the menu closes when one is open. Always true.
bool SetContentAspect(int mode);
/// The aspect chosen while a menu was open, else the render core's.
int GetEffectiveContentAspect();
/// Shapes the main window's client area to the aspect (4:3 for 1, 16:9
/// otherwise) keeping its width; a negative new aspect is the render core's,
/// and nothing happens when a known old aspect equals it or in full screen.
void ApplyContentAspectToWindow(int old_aspect, int new_aspect);
/// The main window's menu loop opened or closed; an aspect chosen meanwhile
/// is applied when it closes.
void SetMenuLoopActive(bool active);
/// False above 3 or below 0 or when the system save cannot be written; the
/// preference reaches the render core at the next start.
bool SetGpuPreferenceSetting(int preference, const std::string& adapter_name);
/// Releases the old wallpaper; an empty path only clears it (true).
/// Otherwise loads the picture; false when it cannot be loaded.
bool SetMarginWallpaper(const std::string& path);
/// The wallpaper's texture id (0 none).
int GetMarginWallpaperTexture();
/// After the device was recreated: the old texture id is void; the picture
/// is loaded again (and dropped when that fails).
void ReloadMarginWallpaper();
/// Appends the wallpaper (when there is one) scaled to cover the client area
/// and centred, so that it fills the letterbox margins behind the scene.
void AppendMarginWallpaper(std::vector<SystemUiSprite>* list, int client_width, int client_height);

}  // namespace torvex
