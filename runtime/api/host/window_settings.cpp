/*
 * Carries window settings from scripts and configuration to the main window. Many setters write
 * into a shared pending record with a flag per value; ApplyPendingWindowSettings takes flagged
 * values once a platform window exists, so they can be set before it does. Some setters also save
 * the value and mirror it into a config.* script variable, with a flag that stops the resulting
 * callback from writing it again. While the player's settings are protected, a request may be
 * dropped, replaced by the saved value or applied without being stored, depending on the setter.
 * The menu bar functions switch the band and restore the client size around it.
 */
#include "runtime/api/host/window_settings.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/cursor_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/input/cursor_service.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/render_core.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/menu_checks.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// Set while a setter writes its config.* variable, whose update calls the
// setter again (the echo): the echo only applies the value.
bool g_echo = false;

bool IsEcho() { return g_echo || IsWindowSettingGuardSet(); }

PlatformWindow* MainPlatformWindow() {
  MainWindow* window = GetMainWindow();
  return window != nullptr ? window->platform() : nullptr;
}

// The flag is up just for the write. The update calls the setter with IsEcho true, and that call
// skips the variable, so the recursion ends after one level.
void SetConfigVarAsEcho(const char* name, int value) {
  g_echo = true;
  SetScriptVarInt(name, value);
  g_echo = false;
}

// Runs `body` with swap-chain resizes collected, then posts one resize.
template <typename Body>
void WithDeferredResize(Body&& body) {
  // Showing the band and restoring the client size change the client area more than once; the swap
  // chain would otherwise follow each step.
  DeferSwapChainResize(true);
  body();
  DeferSwapChainResize(false);
}

// The auto-hide state stays: the hover and the keys attach an auto-hidden
// band that goes away again.
void AfterMenuAttached(MainWindow* window) {
  RefreshMenuChecks();
  window->menu_state().always_show = true;
  EnsureMovieBinding();
  UpdateMovieViewportToClient();
}

}  // namespace

PendingWindowSettings& GetPendingWindowSettings() {
  return HostState().pendingWindowSettings;
}

bool SetTargetFpsSetting(int fps) {
  if (fps < 0) return false;
  PendingWindowSettings& s = GetPendingWindowSettings();
  // 0 is stored as 1000, the top of the range ApplyFps clamps to; 240 stays 240, and 5000 is cut
  // to 1000 there.
  s.fps = fps == 0 ? 1000 : fps;
  s.fpsSet = true;
  return true;
}

// fpsSet decides whether there is work. Without a window the flag stays up and a later call can
// still apply the rate; while protected the request is dropped and answered as done.
bool ApplyFps() {
  PendingWindowSettings& s = GetPendingWindowSettings();
  if (!s.fpsSet) return false;
  if (IsPlayerSettingProtected()) {
    // A start-up script's rate gives way to the player's saved one.
    s.fpsSet = false;
    return true;
  }
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr) return false;
  const int fps = std::clamp(s.fps, 1, 1000);
  s.fpsSet = false;
  const bool ok = window->SendPrivateMessage(MainWindowMessage::kSetFps, static_cast<std::uintptr_t>(fps)) != 0;
  // The rate is stored even when the window's answer is 0; just the return value tells of it.
  WindowConfig config = GetConfigState().GetWindowConfig();
  config.fps = fps;
  GetConfigState().SetWindowConfig(config);
  SaveWindowSettings(GetConfigState().GetWindowConfig());
  RefreshMenuChecks();
  return ok;
}

void SetWindowTitle(const std::string& title) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.title = title;
  s.titleSet = true;
  ApplyPendingWindowSettings();
}

// The marker is searched without its closing bracket, so text after the words is carried over.
// With the current title "A [Debug Mode: 60]" the new title "B" becomes "B [Debug Mode: 60]"; with
// no marker there it becomes "B [Debug Mode]".
std::string TitleWithDebugMarker(const std::string& title, const std::string& current) {
  static constexpr std::string_view kMarker = " [Debug Mode";
  if (title.find(kMarker) != std::string::npos) return title;
  const std::size_t at = current.find(kMarker);
  return title + (at != std::string::npos ? current.substr(at) : std::string(kMarker) + "]");
}

// Aspect 1 derives the height from the width, rounded to the nearest pixel: 1280 gives 960, and
// 1001 gives 750.75, so 751. Other aspects keep the height as given.
void CorrectRequestedClientSize(int aspect, int width, int* height) {
  if (aspect != 1 || width <= 0) return;
  const int four_three = static_cast<int>(width * 3 * 0.25 + 0.5);
  if (four_three > 0) *height = four_three;
}

void SetSingleInstance(bool on) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.singleInstance = on;
  s.singleInstanceSet = true;
}

bool SetSingleInstanceKey(const std::string& key) {
  const std::string trimmed = TrimAsciiBlanks(key);
  if (trimmed.empty()) return false;
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.singleInstanceKey = trimmed;
  s.singleInstanceKeySet = true;
  return true;
}

// Hands the request over once: the flag falls, so a second call answers false and leaves the
// target untouched until a new value is set.
bool TakePendingSingleInstance(bool* out) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  if (!s.singleInstanceSet) return false;
  *out = s.singleInstance;
  s.singleInstanceSet = false;
  return true;
}

bool TakePendingSingleInstanceKey(std::string* out) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  if (!s.singleInstanceKeySet) return false;
  *out = s.singleInstanceKey;
  s.singleInstanceKeySet = false;
  return true;
}

bool SetVSync(bool on) {
  // True here means accepted, not applied: the player's saved choice stays in force.
  if (IsPlayerSettingProtected()) return true;
  GetRenderCore().SetVsyncEnabled(on);
  GraphicsSettings graphics;
  // Starts from the stored settings so that saving vsync does not overwrite the others; the
  // configuration stands in when none can be loaded.
  if (!LoadGraphicsSettings(&graphics)) graphics = GetConfigState().GetGraphicsSettings();
  graphics.vsync = on ? 1 : 0;
  const bool saved = SaveGraphicsSettings(graphics);
  RefreshMenuChecks();
  return saved;
}

void SetScaleMode(int mode) {
  if (IsPlayerSettingProtected()) return;
  RenderCore& core = GetRenderCore();
  const int clamped = std::clamp(mode, 0, 3);
  core.SetAspectMode(clamped);
  DiagLog::Write("[画面] 拡大の仕方=" + std::to_string(clamped) + "（描画側の値=" +
                 std::to_string(core.GetAspectMode()) + "）\n");
  // The content aspect mode stored beside it is kept.
  std::int32_t stored_scale = 0, content_aspect = 0;
  LoadScaleSettings(&stored_scale, &content_aspect);
  SaveScaleSettings(clamped, content_aspect);
  RefreshMenuChecks();
}

namespace {

bool ReadResolvedBytes(const std::string& resolved, std::vector<std::uint8_t>* bytes) {
  constexpr std::string_view kPack = "pack:///";
  // The prefix is cut off because the archive is asked by the name inside it. An empty archive
  // member counts as unreadable.
  if (resolved.starts_with(kPack)) {
    return PackArchive::Instance().GetFileData(std::string_view(resolved).substr(kPack.size()), bytes) &&
           !bytes->empty();
  }
  return ReadWholeFile(resolved, bytes);
}

// The picture of an .ico file that best fits `wanted` pixels; false when the
// file has none that decodes.
bool PickIconPicture(const std::vector<std::uint8_t>& bytes, int wanted, const std::string& name,
                     PendingWindowSettings::IconPicture* out) {
  std::vector<int> outside;
  const int index = PickIconEntry(bytes.data(), bytes.size(), wanted, &outside);
  // PickIconEntry also reports entries that point outside the file's bytes. These are logged,
  // counted from 1, and do not make the load fail when another entry fits.
  for (int refused : outside) {
    DiagLog::Writef("[窓の絵] %s の %d 番目の絵はファイルの外を指すので使いません\n", name.c_str(), refused + 1);
  }
  CursorImage image;
  if (index < 0 || !DecodeIconEntry(bytes.data(), bytes.size(), index, &image)) return false;
  out->width = image.width;
  out->height = image.height;
  out->stride = image.width * 4;
  out->pixels = std::move(image.bgra);
  return true;
}

bool LoadIconPictures(const std::string& resolved, const std::string& name, PendingWindowSettings::IconPicture* small,
                      PendingWindowSettings::IconPicture* large) {
  std::vector<std::uint8_t> bytes;
  if (!ReadResolvedBytes(resolved, &bytes)) return false;
  if (IsIconFile(bytes.data(), bytes.size())) {
    int small_size = 16, large_size = 32;
    GetIconSizes(&small_size, &large_size);
    const bool got_small = PickIconPicture(bytes, small_size, name, small);
    const bool got_large = PickIconPicture(bytes, large_size, name, large);
    // One usable picture is enough: it serves for both sizes.
    if (!got_small && got_large) *small = *large;
    if (got_small && !got_large) *large = *small;
    return got_small || got_large;
  }
  // A file that is not an icon gives one picture for both sizes. The small one is a copy, so each
  // keeps its own pixels.
  HostImage image;
  if (!LoadResolvedImage(resolved, &image)) return false;
  large->pixels = std::move(image.pixels);
  large->width = image.width;
  large->height = image.height;
  large->stride = image.stride;
  *small = *large;
  return true;
}

}  // namespace

namespace {

// Set once the configured icon was given: while config.ini is in use the
// scripts' icons give way to it.
bool g_configured_icon = false;

bool RecordWindowIcon(const std::string& trimmed) {
  std::string resolved;
  PendingWindowSettings::IconPicture small, large;
  // Resolving and decoding come before the record is touched, so a picture that cannot be used
  // leaves the earlier icon in place.
  if (!StorageResolver::Instance().ResolvePath(trimmed, &resolved) ||
      !LoadIconPictures(resolved, trimmed, &small, &large)) {
    DiagLog::Write("[窓の絵] 使えない絵なので変えません: " + trimmed + "\n");
    return false;
  }
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.icon = trimmed;
  s.iconSet = true;
  s.iconSmall = std::move(small);
  s.iconLarge = std::move(large);
  ApplyPendingWindowSettings();
  return true;
}

}  // namespace

bool SetWindowIcon(const std::string& file) {
  const std::string trimmed = TrimAsciiBlanks(file);
  if (trimmed.empty()) return false;
  // Answers true although nothing changes: the script's icon gives way by rule, which does not
  // count as a failure.
  if (g_configured_icon && IsIniEnabled()) {
    DiagLog::Write("[窓の絵] 設定ファイルの絵を使っているので変えません: " + trimmed + "\n");
    return true;
  }
  return RecordWindowIcon(trimmed);
}

bool SetWindowIconPath(const std::string& file) {
  const std::string trimmed = TrimAsciiBlanks(file);
  if (trimmed.empty()) return false;
  // Raised before the picture is loaded: even a file that turns out unusable keeps script icons
  // out while config.ini is in use.
  g_configured_icon = true;
  RecordWindowIcon(trimmed);
  return true;
}

void ResetConfiguredWindowIconForTesting() { g_configured_icon = false; }

bool SetWindowSize(int width, int height) {
  int available_width = 0, available_height = 0;
  GetScreenAvailableSize(&available_width, &available_height);
  if (!FitClientSize(available_width, available_height, &width, &height)) {
    if (width >= 1 && height >= 1) DiagLog::Writef("[窓の大きさ] %dx%d は大きすぎるので使いません\n", width, height);
    return false;
  }
  const bool is_protected = IsPlayerSettingProtected();
  WindowConfig config = GetConfigState().GetWindowConfig();
  // While protected, a saved client size replaces the request and the stored settings stay as they
  // are. Without a saved size the request is stored even then.
  if (is_protected && config.saved_client_width > 0 && config.saved_client_height > 0) {
    width = config.saved_client_width;
    height = config.saved_client_height;
  } else {
    config.width = width;
    config.height = height;
    GetConfigState().SetWindowConfig(config);
    SaveWindowSettings(GetConfigState().GetWindowConfig());
    // SyncWindowSizeVar does nothing until this variable is 1, so the order of the two calls
    // matters.
    SetScriptVarInt("config.windowSeeded", 1);
    SyncWindowSizeVar(width, height);
  }
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.width = width;
  s.height = height;
  s.sizeSet = true;
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr) return true;
  ApplyPendingWindowSettings();
  if (!is_protected && !IsWindowFullscreen(main)) {
    // The size is read back from the window, since the 4:3 correction can make it differ from the
    // request: 1280x720 may end as 1280x960.
    int client_width = 0, client_height = 0;
    main->platform()->GetClientSize(&client_width, &client_height);
    SaveWindowClientSize(client_width, client_height);
  }
  return true;
}

void SetWindowResizable(bool on) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.resizable = on;
  s.resizableSet = true;
  PlatformWindow* window = MainPlatformWindow();
  if (window != nullptr) window->SetResizable(on);
  // While protected the window has already changed; what is skipped is storing the value.
  if (IsPlayerSettingProtected()) return;
  // The system save's window section holds no resizable flag; it is written
  // again so that the section and the configuration stay together.
  SaveWindowSettings(GetConfigState().GetWindowConfig());
  // The echo ends here. A first call goes on to the user configuration and the variable, whose
  // update comes back through the hook and stops at this line.
  if (IsEcho()) return;
  UserConfig::Instance().windowResizable = on;
  if (window != nullptr) window->SetResizable(on);
  SetConfigVarAsEcho("config.windowResizable", on ? 1 : 0);
}

void SetWindowTopMost(bool on) {
  const bool is_protected = IsPlayerSettingProtected();
  DiagLog::Writef("[常に手前] 要求=%d 起動中の抑止=%d\n", on ? 1 : 0, is_protected ? 1 : 0);
  // Unlike the resizable setting, a request made while protected does not reach the window at all.
  if (is_protected) return;
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.topMost = on;
  s.topMostSet = true;
  PlatformWindow* window = MainPlatformWindow();
  if (window != nullptr) window->SetTopMost(on);
  WindowConfig config = GetConfigState().GetWindowConfig();
  config.top_most = on;
  GetConfigState().SetWindowConfig(config);
  SaveWindowSettings(GetConfigState().GetWindowConfig());
  if (!IsEcho()) {
    UserConfig::Instance().windowTopMost = on;
    if (window != nullptr) window->SetTopMost(on);
    SetConfigVarAsEcho("config.windowTopMost", on ? 1 : 0);
  }
  RefreshMenuChecks();
}

bool SetWindowVirtualFullscreen(bool on) {
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr) return false;
  return window->SendPrivateMessage(MainWindowMessage::kSetVirtualFullscreen, on ? 1 : 0) != 0;
}

namespace {

bool g_safe_virtual_fullscreen = false;

}  // namespace

void SetSafeVirtualFullscreenFlag(bool on) { g_safe_virtual_fullscreen = on; }
bool GetSafeVirtualFullscreenFlag() { return g_safe_virtual_fullscreen; }

void ApplyPendingWindowSettings() {
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr) return;
  PendingWindowSettings& s = GetPendingWindowSettings();
  PlatformWindow* window = main->platform();
  // exchange reads and lowers a flag in one step, so each request is taken once. Without a window
  // the function has already returned and the flags stay up.
  if (std::exchange(s.titleSet, false)) {
    window->SetTitle(IsDebugMode() ? TitleWithDebugMarker(s.title, window->Title()) : s.title);
  }
  if (std::exchange(s.iconSet, false)) {
    std::vector<IconPicture> pictures;
    // The list points into the pending record's pixel buffers, which must stay unchanged until
    // SetIconImages returns.
    for (const PendingWindowSettings::IconPicture* p : {&s.iconSmall, &s.iconLarge}) {
      pictures.push_back({p->pixels.data(), p->width, p->height, p->stride});
    }
    window->SetIconImages(pictures);
  }
  const bool full_screen = IsWindowFullscreen(main);
  // The flag is lowered before the full-screen test, so a request met in full screen is used up
  // without effect. The size below behaves the same way.
  if (std::exchange(s.resizableSet, false) && !full_screen) window->SetResizable(s.resizable);
  // Turning it on is applied in full screen as well; turning it off is not.
  if (std::exchange(s.topMostSet, false) && (s.topMost || !full_screen)) window->SetTopMost(s.topMost);
  if (std::exchange(s.sizeSet, false) && !full_screen) {
    const int aspect = GetRenderCore().GetScaleMode();
    int height = s.height;
    CorrectRequestedClientSize(aspect, s.width, &height);
    DiagLog::Writef("[4:3] 窓の大きさ適用: 指定=%dx%d 実際=%dx%d (aspect=%d)\n", s.width, s.height, s.width, height,
                    aspect);
    KeepClientSize(main, s.width, height);
  }
}

namespace {
// The cursor over the main window: the picture question's while one is
// drawn in it, else the game's.
CursorKind MainWindowCursor(const CursorImage** image) {
  CursorKind kind = CursorKind::kArrow;
  if (ImageDialogPointerShape(&kind, image)) return kind;
  return GetCurrentCursor(image);
}
}  // namespace

void InstallWindowSettingHooks() {
  // The configuration hooks need no window; those further down are set if one exists at this call.
  UserConfigHooks& hooks = GetUserConfigHooks();
  hooks.set_window_resizable = [](bool on) { SetWindowResizable(on); };
  hooks.set_window_top_most = [](bool on) { SetWindowTopMost(on); };
  // config.windowSize answers the size the player sees: the live client
  // area of a window that does not cover its monitor.
  hooks.window_client_size = [](int* width, int* height) {
    MainWindow* main = GetMainWindow();
    if (main == nullptr || main->platform() == nullptr || IsWindowFullscreen(main)) return false;
    main->platform()->GetClientSize(width, height);
    return true;
  };
  if (MainWindow* window = GetMainWindow()) {
    window->hooks().attach_menu_bar = [] { AttachMenuBar(GetMainWindow()); };
    window->hooks().set_screen_mode = &SwitchScreenMode;
    window->hooks().client_size_changed = &OnWindowSized;
    window->hooks().set_virtual_fullscreen = [](bool on) { return SwitchScreenMode(on ? 2 : 0); };
    window->hooks().current_cursor = [] { return MainWindowCursor(nullptr); };
    window->hooks().current_cursor_image = [] {
      const CursorImage* image = nullptr;
      MainWindowCursor(&image);
      return image;
    };
    // Comes after the hooks above: it may put an earlier built menu bar on the window at once, and
    // they are then already in place.
    InstallWindowMenus();
  }
}

bool ShowMenuBar() {
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr || !main->has_menu()) return false;
  if (IsWindowFullscreen(main)) {
    DiagLog::Write("[メニュー帯] フルスクリーン中なので付けない\n");
    return false;
  }
  PlatformWindow* window = main->platform();
  if (main->menu_state().always_show && window->IsMenuBarVisible()) return true;
  WithDeferredResize([&] {
    int width = 0, height = 0;
    // Measured before the band appears, so that KeepClientSize can ask for the old picture size
    // again and let the frame grow instead.
    window->GetClientSize(&width, &height);
    window->SetMenuBarVisible(true);
    main->menu_state().visible = true;
    RefreshMenuChecks();
    main->menu_state().always_show = true;
    main->menu_state().auto_hide = false;
    KeepClientSize(main, width, height);
    EnsureMovieBinding();
    UpdateMovieViewportToClient();
  });
  return true;
}

// Unlike ShowMenuBar it works in full screen and leaves auto_hide and visible alone; DetachMenuBar
// still finds the bar because it asks the window too.
void AttachMenuBar(MainWindow* main) {
  if (main == nullptr || main->platform() == nullptr || !main->has_menu()) return;
  PlatformWindow* window = main->platform();
  if (main->menu_state().always_show && window->IsMenuBarVisible()) return;
  WithDeferredResize([&] {
    int width = 0, height = 0;
    window->GetClientSize(&width, &height);
    if (IsWindowFullscreen(main)) {
      // Full screen keeps the window's rectangle: the band takes its height
      // from the client area.
      window->SetMenuBarVisible(true);
      int after_width = 0, after_height = 0;
      window->GetClientSize(&after_width, &after_height);
      DiagLog::Writef("[メニュー帯] 全画面で表示: 帯=%dpx クライアント=%ldx%ld\n", height - after_height,
                      static_cast<long>(after_width), static_cast<long>(after_height));
    } else {
      window->SetMenuBarVisible(true);
      KeepClientSize(main, width, height);
    }
    AfterMenuAttached(main);
  });
}

namespace {

// The caller has checked main and its platform window. In full screen the client size is not
// restored, so the picture may take the room the band frees; otherwise it is asked to keep its
// size.
void TakeMenuBarOff(MainWindow* main) {
  PlatformWindow* window = main->platform();
  WithDeferredResize([&] {
    int width = 0, height = 0;
    window->GetClientSize(&width, &height);
    window->SetMenuBarVisible(false);
    main->menu_state().visible = false;
    if (!IsWindowFullscreen(main)) KeepClientSize(main, width, height);
    UpdateMovieViewportToClient();
  });
}

}  // namespace

bool HideMenuBar() {
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr) return false;
  if (main->menu_state().visible || main->platform()->IsMenuBarVisible()) TakeMenuBarOff(main);
  // Set even when no bar was showing. DetachMenuBar leaves this mark alone, which is the
  // difference between the two.
  main->menu_state().manual_hidden = true;
  return true;
}

void DetachMenuBar(MainWindow* main) {
  if (main == nullptr || main->platform() == nullptr) return;
  if (!main->menu_state().visible && !main->platform()->IsMenuBarVisible()) return;
  TakeMenuBarOff(main);
}

bool IsWindowFullscreen(MainWindow* main) {
  if (main == nullptr || main->platform() == nullptr) return false;
  if (main->SendPrivateMessage(MainWindowMessage::kFullscreenQuery, 0) == 1) return true;
  // A window whose frame covers its screen counts as full screen too.
  int screen_width = 0, screen_height = 0, refresh = 0;
  if (!main->platform()->GetScreenMode(&screen_width, &screen_height, &refresh)) return false;
  int width = 0, height = 0;
  main->platform()->GetClientSize(&width, &height);
  // The band is part of the frame but not of the client area. On a 1920x1080 screen a client of
  // 1920x1060 with a band of 20 adds up to 1080.
  if (main->platform()->IsMenuBarVisible()) height += main->platform()->MenuBarHeight();
  // Both differences together may reach 4 pixels: 1918x1078 counts as full screen, 1920x1040 does
  // not.
  return std::abs(screen_width - width) + std::abs(screen_height - height) < 5;
}

void KeepClientSize(MainWindow* main, int width, int height) {
  if (main == nullptr || main->platform() == nullptr || width < 1 || height < 1) return;
  PlatformWindow* window = main->platform();
  window->SetClientSize(width, height);
  int got_width = 0, got_height = 0;
  window->GetClientSize(&got_width, &got_height);
  // A wrapped menu band can take more room than the first estimate.
  if (got_width != width || got_height != height) {
    // Asks for the request plus what was missing: wanted 720, got 700, so 740 is asked. There is
    // one correction and no loop, so a window that refuses a size cannot hold the program here.
    window->SetClientSize(width + (width - got_width), height + (height - got_height));
  }
}

// SetWindowSize sets windowSeeded to 1; while it has another value the size variable is left
// alone. An unchanged index is not written, which spares a needless update.
void SyncWindowSizeVar(int width, int height) {
  if (width <= 0 || height <= 0 || GetScriptVarInt("config.windowSeeded") != 1) return;
  const int index = WindowSizeIndex(width, height);
  if (GetScriptVarInt("config.windowSize") == index) return;
  SetScriptVarInt("config.windowSize", index);
  DiagLog::Writef("[窓の大きさ] config.windowSize を %d に（%dx%d）\n", index, width, height);
}

// Called from OnWindowSized. It does what SyncWindowSizeVar does and, after a change, also flushes
// the script variables.
void UpdateWindowSizeVar(int width, int height) {
  if (width <= 0 || height <= 0 || GetScriptVarInt("config.windowSeeded") != 1) return;
  const int index = WindowSizeIndex(width, height);
  if (index == GetScriptVarInt("config.windowSize")) return;
  SetScriptVarInt("config.windowSize", index);
  FlushScriptConfigVars();
  DiagLog::Writef("[窓の大きさ] config.windowSize を %d に（%dx%d）\n", index, width, height);
}

void SaveWindowStateAtExit() {
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr) return;
  PlatformWindow* window = main->platform();
  // Neither a minimised nor a full-screen window has a windowed size to restore, so what was saved
  // earlier stays.
  if (window->IsMinimised() || IsWindowFullscreen(main)) return;
  int width = 0, height = 0;
  window->GetClientSize(&width, &height);
  if (width <= 0 || height <= 0) return;
  SaveWindowClientSize(width, height);
  int x = 0, y = 0, outer_width = 0, outer_height = 0;
  if (window->GetFrameRect(&x, &y, &outer_width, &outer_height)) {
    // The frame is read as position and size and saved as edges: x 100 with width 1296 gives the
    // right edge 1396.
    SaveWindowRect(WindowRect{x, y, x + outer_width, y + outer_height});
  }
}

void OnWindowSized(int width, int height) {
  // The windowed size is kept for the next start; while protected it can
  // only come from the player or from the saved size itself.
  MainWindow* main = GetMainWindow();
  if (width > 0 && height > 0 && main != nullptr && main->platform() != nullptr && !main->platform()->IsMinimised() &&
      !IsWindowFullscreen(main)) {
    SaveWindowClientSize(width, height);
  }
  if (IsPlayerSettingProtected()) return;
  UpdateWindowSizeVar(width, height);
}

}  // namespace torvex
