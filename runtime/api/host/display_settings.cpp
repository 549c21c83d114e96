/*
 * Applies the player's display choices to the window and the render core and keeps them for the
 * next start. A typical setter changes the live state, edits a copy of the display configuration,
 * hands it to the configuration store and writes the system save from what the store then holds.
 * The ApplyStored, ApplyConfigured and ApplySaved functions go the other way, from stored values
 * to live state. While player settings are protected, setters that store a choice report success
 * without storing it. The margin wallpaper and a content aspect put off by an open menu live in
 * the shared host state.
 */
#include "runtime/api/host/display_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/menu_checks.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

Wallpaper& GetWallpaper() { return HostState().wallpaper; }

// Returns a window only when its platform window exists as well, so callers may use platform()
// without another check.
MainWindow* WindowOrNull() {
  MainWindow* window = GetMainWindow();
  return window != nullptr && window->platform() != nullptr ? window : nullptr;
}

// Writes the display configuration into the system save, keeping the
// start-up dialog switch and the target monitor stored there.
void SaveDisplayConfig(const DisplayConfig& display) {
  DisplayConfig stored;
  bool startup_dialog = GetConfigState().GetStartupConfig().startup_dialog;
  int target_monitor = 0;
  LoadSystemSave(&stored, &startup_dialog, &target_monitor);
  SaveSystemSave(display, startup_dialog, target_monitor);
}

// The save is written from the store's own copy, read back after the set, so the file matches what
// the store accepted.
void StoreScreenMode(const std::u16string& mode) {
  DisplayConfig display = GetConfigState().GetDisplayConfig();
  display.screen_mode = mode;
  GetConfigState().SetDisplayConfig(display);
  SaveDisplayConfig(GetConfigState().GetDisplayConfig());
}

const char16_t* ScreenModeText(int mode) {
  return mode == 1 ? u"DirectX12" : mode == 2 ? u"Win32" : u"FALSE";
}

}  // namespace

// Stores the text first and then asks the window to switch, so without a window the choice is kept
// although the result is false. "Window" and "Normal", in any letter case, are stored as "FALSE".
bool ApplyScreenMode(const std::string& mode_text) {
  if (IsPlayerSettingProtected()) return true;
  std::string mode = mode_text;
  if (EqualsNoCase(mode, "Window") || EqualsNoCase(mode, "Normal")) mode = "FALSE";
  StoreScreenMode(Utf8ToWide(mode));
  if (CanWriteConfigIni("Window.applyScreenMode")) WriteIniString(GetConfigIniPath(), "Display", "ScreenMode", mode);
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return false;
  const int code = ScreenModeCode(Utf8ToWide(mode));
  return window->SendPrivateMessage(MainWindowMessage::kSetScreenMode, static_cast<std::uintptr_t>(code)) != 0;
}

bool IsVirtualFullscreen() {
  MainWindow* window = WindowOrNull();
  return window != nullptr && window->SendPrivateMessage(MainWindowMessage::kFullscreenQuery, 0) != 0;
}

bool ToggleVirtualFullscreen() {
  MainWindow* window = WindowOrNull();
  return window != nullptr && window->SendPrivateMessage(MainWindowMessage::kToggleVirtualFullscreen, 0) != 0;
}

// Modes 1 and 2 ask the platform for the same full screen; they differ only in the text stored. If
// the platform refuses, nothing is stored. Under protection the window still switches, but the
// configuration stays as it was.
bool SwitchScreenMode(int mode) {
  MainWindow* window = WindowOrNull();
  if (window == nullptr || mode < 0 || mode > 2) return false;
  const bool full = mode != 0;
  if (!window->platform()->SetFullScreen(full)) return false;
  MainMenuState& menu = window->menu_state();
  // The menu bar's auto-hide depends on full screen, so it is worked out again after the switch
  // and applied only when it differs.
  if (menu.auto_hide != AutoHideWanted(true, full, menu.default_mode)) window->ApplyAutoHideMode(true);
  DiagLog::Writef("[画面] 表示の仕方=%d（0=窓 1=全画面 2=枠なし全画面）", mode);
  // A stored text that already means this mode is kept as written.
  if (!IsPlayerSettingProtected() && ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode) != mode) {
    StoreScreenMode(ScreenModeText(mode));
  }
  return true;
}

void ApplyStoredScreenMode() {
  const int code = ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode);
  // Code 0 is the plain window, so no message is sent for it.
  if (code == 0) return;
  if (MainWindow* window = WindowOrNull()) {
    window->SendPrivateMessage(MainWindowMessage::kSetScreenMode, static_cast<std::uintptr_t>(code));
  }
}

namespace {

// Index: the scripts' number, which is also the render core's kind.
constexpr const char16_t* kFilterNameOfType[] = {u"Lanczos", u"Cubic", u"SharpLinear", u"Linear"};
// Has to stay the index of "Linear" in the table above.
constexpr int kLinearFilterType = 3;
// The largest multi-core count the display configuration holds.
constexpr int kMostRenderStrips = 256;

}  // namespace

// Passes 0 to 3 through unchanged and turns any other number into -1, which callers test before
// using it as a kind or a table index.
int ScalingFilterToRenderKind(int type) { return type >= 0 && type <= 3 ? type : -1; }

// Letter case is ignored, so "cubic" gives 1. An unknown name gives -1, leaving the fallback to
// the caller.
int ScalingFilterTypeOfName(const std::u16string& name) {
  const std::string lower = AsciiToLower(WideToUtf8(name));
  for (int type = 0; type <= 3; ++type) {
    if (lower == AsciiToLower(WideToUtf8(kFilterNameOfType[type]))) return type;
  }
  return -1;
}

// The strength is checked before protection, so a value outside 0 to 5 returns false even when
// nothing would be changed.
bool SetScalingFilterSetting(int type, double cubic_strength) {
  // Written so that NaN fails the test.
  if (!(cubic_strength >= 0.0 && cubic_strength <= 5.0)) return false;
  if (IsPlayerSettingProtected() || WindowOrNull() == nullptr) return true;
  RenderCore& core = GetRenderCore();
  // Starts from the current settings, so whatever is not set below keeps its value.
  ScalingFilterSettings filter = core.GetScalingFilter();
  const int kind = ScalingFilterToRenderKind(type);
  if (kind >= 0) filter.kind = kind;
  filter.cubicStrength = static_cast<float>(cubic_strength);
  core.SetScalingFilter(filter);
  DiagLog::Writef("[画面] 拡大のなめらかさ=%d（描画側の値=%d）\n", type, core.GetScalingFilter().kind);
  DisplayConfig display = GetConfigState().GetDisplayConfig();
  // Any other number is stored as the default filter's name.
  display.scaling_filter = kFilterNameOfType[kind >= 0 ? type : kLinearFilterType];
  display.cubic_strength = static_cast<float>(cubic_strength);
  GetConfigState().SetDisplayConfig(display);
  SaveDisplayConfig(GetConfigState().GetDisplayConfig());
  RefreshMenuChecks();
  return true;
}

void ApplyConfiguredScalingFilter() {
  const DisplayConfig display = GetConfigState().GetDisplayConfig();
  const int type = ScalingFilterTypeOfName(display.scaling_filter);
  RenderCore& core = GetRenderCore();
  ScalingFilterSettings filter = core.GetScalingFilter();
  // A name the settings do not offer draws as the default, Linear, which is
  // also what the scripts are told.
  const int used = type < 0 ? kLinearFilterType : type;
  filter.kind = ScalingFilterToRenderKind(used);
  // A stored strength outside 0 to 5, or NaN, is passed over and the render core keeps the one it
  // has.
  if (display.cubic_strength >= 0.0f && display.cubic_strength <= 5.0f) filter.cubicStrength = display.cubic_strength;
  core.SetScalingFilter(filter);
  DiagLog::Writef("[画面] 設定の拡大のなめらかさ=%d（描画側の値=%d）\n", used, core.GetScalingFilter().kind);
}

// The names cross here: the saved scale mode goes to SetAspectMode and the content aspect to
// SetScaleMode. SetContentAspect saves them in the same crossed order, so both sides have to
// change together. Clamping brings a saved number that is out of range to the nearest valid one.
void ApplySavedScaleSettings() {
  std::int32_t scale_mode = 0, content_aspect = 0;
  if (!LoadScaleSettings(&scale_mode, &content_aspect)) return;
  RenderCore& core = GetRenderCore();
  core.SetAspectMode(std::clamp<int>(scale_mode, 0, 3));
  core.SetScaleMode(std::clamp<int>(content_aspect, 0, 2));
  DiagLog::Writef("[画面] 保存された拡大の仕方=%d 画面比=%d\n", core.GetAspectMode(), core.GetScaleMode());
}

bool SetMultiCoreRendering(bool enabled, int count) {
  // Zero or a negative count becomes one strip.
  count = std::max(count, 1);
  if (IsPlayerSettingProtected() || WindowOrNull() == nullptr) return true;
  RenderCore& core = GetRenderCore();
  // The render core gets no more strips than a stored setting can hold; the
  // configuration store refuses such a count itself.
  core.SetMultiCoreOptions({static_cast<std::uint8_t>(enabled ? 1 : 0), std::min(count, kMostRenderStrips)});
  const MultiCoreOptions now = core.GetMultiCoreOptions();
  DiagLog::Writef("[画面] 分割描画=%d 分割数=%d（描画側の値=%d/%d）\n", enabled ? 1 : 0, count, now.enabled,
                  now.coreCount);
  DisplayConfig display = GetConfigState().GetDisplayConfig();
  display.multi_core = enabled;
  display.core_count = count;
  GetConfigState().SetDisplayConfig(display);
  SaveDisplayConfig(GetConfigState().GetDisplayConfig());
  RefreshMenuChecks();
  return true;
}

namespace {

AspectDeferral& GetAspectDeferral() { return HostState().aspectDeferral; }

}  // namespace

// Outside an open menu the order matters: the old mode is read before the core changes, the window
// is reshaped from the two modes, and only then is the client size measured and stored. The
// request is logged before the protection test, so refused requests show up too.
bool SetContentAspect(int mode) {
  const bool is_protected = IsPlayerSettingProtected();
  DiagLog::Writef("[4:3] 画面比の要求=%d 起動中=%d 利用者操作=%d 抑止=%d\n", mode, AreStartupScriptsRunning() ? 1 : 0,
                  IsUserOperationRunning() ? 1 : 0, is_protected ? 1 : 0);
  if (is_protected) return true;
  mode = std::clamp(mode, 0, 2);
  RenderCore& core = GetRenderCore();
  AspectDeferral& deferral = GetAspectDeferral();
  if (deferral.menu_loop_active) {
    // Re-shaping the window under an open menu would move the menu away
    // from the pointer: the window follows once the menu has closed.
    deferral.pending = mode;
    // Saved at once, though the render core still has the old mode, so the choice does not depend
    // on the menu closing. A second request under the same menu replaces the first.
    SaveScaleSettings(core.GetAspectMode(), mode);
    return true;
  }
  const int old_mode = core.GetScaleMode();
  core.SetScaleMode(mode);
  SaveScaleSettings(core.GetAspectMode(), mode);
  ApplyContentAspectToWindow(old_mode, mode);
  MainWindow* window = WindowOrNull();
  int width = 0, height = 0;
  if (window != nullptr) window->platform()->GetClientSize(&width, &height);
  // A full-screen size is not stored, because it would replace the size the window returns to.
  if (window != nullptr && width > 0 && height > 0 && !IsWindowFullscreen(window)) {
    WindowConfig config = GetConfigState().GetWindowConfig();
    if (config.width != width || config.height != height) {
      config.width = width;
      config.height = height;
      GetConfigState().SetWindowConfig(config);
      SaveWindowSettings(GetConfigState().GetWindowConfig());
    }
    SaveWindowClientSize(width, height);
  }
  RefreshMenuChecks();
  return true;
}

// Reports a choice still waiting for the menu to close ahead of the mode in use. A negative
// pending value means nothing is waiting.
int GetEffectiveContentAspect() {
  const int pending = GetAspectDeferral().pending;
  return pending >= 0 ? pending : GetRenderCore().GetScaleMode();
}

// A negative new aspect means the render core's current one, and a negative old aspect forces the
// reshape even if nothing changed.
void ApplyContentAspectToWindow(int old_aspect, int new_aspect) {
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return;
  if (new_aspect < 0) new_aspect = GetRenderCore().GetScaleMode();
  if (old_aspect >= 0 && old_aspect == new_aspect) return;
  int width = 0, height = 0;
  window->platform()->GetClientSize(&width, &height);
  if (width <= 0 || IsWindowFullscreen(window)) return;
  // The width stays and the height follows: at 1280 wide, mode 1 gives 960 and the other modes
  // give 720.
  KeepClientSize(window, width, new_aspect == 1 ? width * 3 / 4 : width * 9 / 16);
  RebuildSystemUiSprites();
}

void SetMenuLoopActive(bool active) {
  AspectDeferral& deferral = GetAspectDeferral();
  deferral.menu_loop_active = active;
  if (active || deferral.pending < 0) return;
  // Takes the waiting mode and clears it in one step, so it is applied once and later queries read
  // the render core again.
  const int mode = std::exchange(deferral.pending, -1);
  RenderCore& core = GetRenderCore();
  const int old_mode = core.GetScaleMode();
  core.SetScaleMode(mode);
  ApplyContentAspectToWindow(old_mode, mode);
}

// Only stores the choice; the running renderer is not touched here.
bool SetGpuPreferenceSetting(int preference, const std::string& adapter_name) {
  if (preference < 0 || preference > 3) return false;
  if (IsPlayerSettingProtected()) return true;
  GraphicsSettings graphics;
  if (!LoadGraphicsSettings(&graphics)) graphics = GraphicsSettings{};
  graphics.gpu_preference = preference;
  // Preference 3 takes the adapter name as given, even an empty one. The others keep the stored
  // name unless a new one is passed.
  if (preference == 3 || !adapter_name.empty()) graphics.adapter_name = Utf8ToWide(adapter_name);
  const bool saved = SaveGraphicsSettings(graphics);
  RefreshMenuChecks();
  return saved;
}

// The old picture is released before the new one loads, so a failed load leaves no wallpaper
// rather than the previous one.
bool SetMarginWallpaper(const std::string& path) {
  Wallpaper& wallpaper = GetWallpaper();
  ReleaseHostTexture(&wallpaper.texture.id);
  wallpaper = Wallpaper{};
  if (path.empty()) {
    RebuildSystemUiSprites();
    return true;
  }
  HostTexture texture;
  const bool ok = LoadImageTexture(path, &texture) && texture.id != 0;
  if (ok) {
    MarkAssetSeen("bg", path.c_str());
    wallpaper.texture = texture;
    wallpaper.path = path;
  }
  RebuildSystemUiSprites();
  return ok;
}

int GetMarginWallpaperTexture() { return GetWallpaper().texture.id; }

// Unlike SetMarginWallpaper, this drops the old id without releasing it, since it is meant for use
// after the device is lost. A picture that no longer loads also loses its path.
void ReloadMarginWallpaper() {
  Wallpaper& wallpaper = GetWallpaper();
  wallpaper.texture = HostTexture{};
  if (wallpaper.path.empty()) return;
  if (!LoadImageTexture(wallpaper.path, &wallpaper.texture) || wallpaper.texture.id == 0) wallpaper = Wallpaper{};
}

void AppendMarginWallpaper(std::vector<SystemUiSprite>* list, int client_width, int client_height) {
  const HostTexture& t = GetWallpaper().texture;
  if (t.id == 0 || t.width < 1 || t.height < 1 || client_width < 1 || client_height < 1) return;
  // The larger ratio makes the picture cover the whole client area, with the excess cut off
  // evenly. A 1920x1080 picture in a 1280x960 client gets scale 0.889, so it is drawn 1707x960 at
  // x = -213, y = 0.
  const double scale = std::max(static_cast<double>(client_width) / t.width,
                                static_cast<double>(client_height) / t.height);
  const int width = static_cast<int>(std::lround(t.width * scale));
  const int height = static_cast<int>(std::lround(t.height * scale));
  list->push_back(MakeSystemUiSprite(t.id, (client_width - width) / 2, (client_height - height) / 2, width, height,
                                     1.0f, scale > 1.01 ? 2 : -1));
}

}  // namespace torvex
