// The main window of the runtime: host-window access, close handling,
// activation, cursor, the private messages (as calls), swap-chain resize
// deferral, full screen and the menu-bar state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace torvex {

class EngineApp;

/// Access to the primary window handle.
class HostWindow final {
 public:
  /// The primary window while it is a window, else null; logs
  /// "[HostWindow::Get] hwnd=0x%p, valid=%d" when the handle changed.
  static WindowHandle Get();
  /// As Get, else the active window of this process, else null.
  static WindowHandle GetOrActive();
  /// The stored handle, unchecked (null before the window exists).
  static WindowHandle Stored();
  static void Set(WindowHandle handle);
};

/// Private messages of the main window (WM_APP + n).
enum class MainWindowMessage : std::uint32_t {
  kToggleVirtualFullscreen = 0x8100,
  kSetVirtualFullscreen = 0x8101,
  kFullscreenQuery = 0x8102,
  kSetFps = 0x8103,
  kSetMultiCore = 0x8104,
  kSetScalingFilter = 0x8105,
  kSetScreenMode = 0x8106,
  kResizeDeferralQuery = 0x8107,
  kDeferredResize = 0x8108,
  kApplyAutoHide = 0x8109,
  kMenuBarHold = 0x810A,
};

/// Menu-bar switches; storing either rebuilds the menu bar.
struct MenuBarFlags {
  bool menu_bar_entry = false;     ///< SystemMenu.enableMenuBar
  bool system_info_entry = false;  ///< SystemMenu.enablePellick
};

/// Menu-bar state of the main window.
struct MainMenuState {
  bool visible = false;        ///< the band is attached
  bool always_show = true;     ///< menu-bar mode AlwaysShow
  bool auto_hide = false;
  bool manual_hidden = false;
  bool hover_timer = false;
  bool menu_loop_active = false;
  bool shown_by_key = false;   ///< attached for the keyboard; detached when its menu loop ends
  std::string default_mode = "AlwaysShow";  ///< "AlwaysShow", "AlwaysHide", "Dynamic"
  std::uint64_t hold_until_ms = 0;          ///< WM_APP+0x10A deadline (NowMs)
  int last_cursor_x = -100000, last_cursor_y = -100000;
};

inline constexpr int kMenuHoverTimerId = 8193;
inline constexpr int kClientSizeTimerId = 8196;
/// How long the client size must stay unchanged before the size change is
/// handed on (NotifyClientSizeChanged).
inline constexpr int kClientSizeSettleMs = 200;
inline constexpr int kAnimationTimerId = 8200;
inline constexpr int kMenuIdExit = 1001;
inline constexpr int kMenuIdHelp = 1002;
inline constexpr int kMenuIdAbout = 1003;
inline constexpr int kSysMenuSystemInfo = 0x1FF0;
inline constexpr int kSysMenuAlwaysShow = 0x2000;
inline constexpr int kSysMenuAlwaysHide = 0x2010;
inline constexpr int kSysMenuDynamic = 0x2020;

/// "feature=1 visible=0 manualHidden=0 autoHide=0 defaultMode=AlwaysShow".
std::string DescribeMenuBarState(const MainMenuState& state);
/// The built-in system-menu entries for the flags and the current mode.
std::vector<MenuItemSpec> BuiltinSystemMenuEntries(const MenuBarFlags& flags, const std::string& mode);
/// Whether auto-hide is on for the configured mode (lower-cased "dynamic").
bool AutoHideWanted(bool enabled, bool full_screen, const std::string& mode);

/// What the hover evaluation looks at.
struct MenuHoverInput {
  std::uint64_t now_ms = 0;
  bool inside_window = true;
  int x = 0, y = 0;        ///< client coordinates measured without the band
  bool over_band = false;
  bool full_screen = false;
  int screen_y = 1000;     ///< pointer's distance from the screen's top
};
enum class MenuHoverAction : std::uint8_t { kNone, kShow, kHide };
/// The hover decision of the auto-hidden band; updates the cursor memory.
MenuHoverAction EvaluateMenuBarHover(MainMenuState* state, const MenuHoverInput& input);
/// Applies a hold of `ms` (capped at 60000; a later deadline stays).
void MenuBarHoldMessage(MainMenuState* state, std::uint32_t ms, std::uint64_t now_ms);

/// What the close button leads to.
enum class CloseChoice : std::uint8_t { kClose, kCancel, kSuspend };

/// Hooks the main window calls; other subsystems fill them.
struct MainWindowHooks {
  std::function<CloseChoice()> confirm_close;          ///< exit confirmation (three-button form may suspend)
  std::function<void()> request_suspend;               ///< suspend request setter
  std::function<void()> close_fade;                    ///< closeFade
  std::function<void()> resume_media_on_activate;      ///< ResumeMediaOnActivate
  std::function<void()> pause_media_on_deactivate;     ///< PauseMediaOnDeactivate and deactivation handling
  std::function<bool(int id)> handle_command;          ///< HandleCommand of the menu bar; true consumes
  std::function<bool(int id)> handle_system_command;   ///< HandleSystemCommand
  std::function<void()> show_system_info;              ///< system-information dialog (0x1FF0)
  /// After the player chose a menu-bar mode in the window menu.
  std::function<void(const std::string& mode)> menu_bar_mode_changed;
  std::function<void()> attach_menu_bar;               ///< AttachMenuBar
  std::function<void(bool active)> set_menu_loop_active;  ///< SetMenuLoopActive
  /// ApplySystemMenu, run whenever the system menu is about to open.
  std::function<void()> apply_system_menu;
  std::function<bool()> is_cursor_auto_hidden;         ///< IsCursorAutoHidden
  std::function<CursorKind()> current_cursor;         ///< GetCurrentCursor
  /// The custom picture of GetCurrentCursor; null for a standard shape.
  std::function<const CursorImage*()> current_cursor_image;
  std::function<bool(int mode)> set_screen_mode;       ///< 0 windowed, 1 swap-chain, 2 borderless
  std::function<bool(bool on)> set_virtual_fullscreen;
  std::function<bool()> is_fullscreen;                 ///< the full-screen state, else the platform window's
  std::function<void(bool enabled, int count)> set_multi_core;
  std::function<void(int filter, float strength)> set_scaling_filter;
  std::function<void()> resize_swap_chain;             ///< the deferred resize
  std::function<void()> exposed;                       ///< the drawing area lost its pixels (expose)
  /// A modal window is over the window: the picture as it stands, drawn
  /// and shown outside the frame loop.
  std::function<void()> redraw_under_modal;
  std::function<void()> follow_image_window;           ///< FollowImageWindowHook
  std::function<void()> show_about;                    ///< ShowAboutBox
  std::function<void(int w, int h)> client_size_changed;  ///< rebuild system UI, re-lay out the title
  /// The pointer over the client area (client pixels) and its buttons
  /// (1 left, 2 right, 3 middle): the title's and the screens' input.
  std::function<void(int x, int y, bool inside)> pointer_moved;
  std::function<void(int x, int y, int button, bool down)> mouse_button;
  /// The wheel over the client area (delta in multiples of 120, up positive).
  std::function<void(int x, int y, int delta)> mouse_wheel;
  /// A key pressed in the window (Windows virtual-key code, kMod* bits)
  /// other than Alt+Enter; true when it was used.
  std::function<bool(int key, std::uint32_t modifiers)> key_down;
};

/// The primary window object.
class MainWindow final {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Creates the platform window (hidden).
  bool Create(const WindowCreateInfo& info, std::string* error);
  void Destroy();
  PlatformWindow* platform() { return m_window.get(); }
  WindowHandle handle() const { return m_window ? m_window->Handle() : nullptr; }
  MainWindowHooks& hooks() { return m_hooks; }
  MainMenuState& menu_state() { return m_menu; }
  /// Whether the window has a menu bar to show (InstallDefaultMenu made it).
  bool has_menu() const { return m_has_menu; }
  const MenuBarFlags& menu_flags() const { return m_flags; }
  void SetMenuBarFlags(const MenuBarFlags& flags);
  /// The game's entries of the window menu, after the built-in ones.
  void SetGameSystemMenuEntries(std::vector<MenuItemSpec> entries);

  /// A private message, answered as the window procedure does.
  std::intptr_t SendPrivateMessage(MainWindowMessage message, std::uintptr_t wparam, std::intptr_t lparam = 0);
  /// Same, delivered later from the pump.
  void PostPrivateMessage(MainWindowMessage message, std::uintptr_t wparam, std::intptr_t lparam = 0);

  bool IsFullscreen() const;
  /// The player's full-screen key (Alt+Enter, F11): full screen, else a window.
  void ToggleScreenModeForPlayer();
  bool SetVirtualFullscreen(bool on);
  /// WM_APP+0x109: auto-hide on or off for the current mode.
  void ApplyAutoHideMode(bool enabled);
  /// The menu bar of the default menu (File: Exit, Help: Help, About).
  void InstallDefaultMenu();
  /// Replaces the menu bar with the game's menus; the default menu's command
  /// ids mean nothing from then on (the game numbers its items from 1000
  /// too). An empty list leaves the window without a menu bar.
  void ReplaceMenuBar(const std::vector<MenuItemSpec>& menus);
  /// Menu command as WM_COMMAND.
  void OnCommand(int id);
  /// System-menu command as WM_SYSCOMMAND.
  void OnSystemCommand(int id);
  /// The system menu is about to open: the game's entries are applied
  /// again, so the ones added or removed since the last apply show.
  void OnSystemMenuOpening();
  /// Updates the cursor shape from the cursor hooks (WM_SETCURSOR).
  void UpdateCursor();
  /// The hover evaluation with the current pointer.
  void EvaluateHover();
  /// Alt alone or F10: an auto-hidden bar is attached as for a menu loop and
  /// takes the keyboard; it goes away again when that loop ends.
  void OnMenuKey();
  /// While the run loop waits on a still picture the animation timer, which
  /// then has nothing to do, stops; it runs again when the wait ends.
  void PauseAnimationTimer(bool pause);
  /// Stops the auto-hide band's pointer poll while the run loop waits on a
  /// still picture (pointer events end that wait) and starts it again after.
  void PauseHoverTimer(bool pause);
  /// When (NowMs) the auto-hide band must be looked at again without
  /// pointer movement: the end of a hold; UINT64_MAX when none is due.
  std::uint64_t NextHoverDueMs() const;
  /// Inside a modal loop (a nested pump) the animation timer draws a frame
  /// at its ticks, since the run loop draws none. A loop that draws its own
  /// frames under the test clock takes that frame itself, once a pump
  /// (DrawModalKeepAlive after it), instead of at the timer's real-time
  /// ticks: how many of those fall in a frame follows the machine's load.
  /// TimerFramesTaken sets this for its lifetime.
  void SetLoopTakesModalKeepAlive(bool on) { m_loop_takes_keep_alive = on; }
  bool LoopTakesModalKeepAlive() const { return m_loop_takes_keep_alive; }
  void DrawModalKeepAlive();

 private:
  void OnMouse(int x, int y, bool inside);
  void OnTimer(int id);
  void RefreshSystemMenu();
  void AttachBand();
  void DetachBand();

  std::unique_ptr<PlatformWindow> m_window;
  MainWindowHooks m_hooks;
  MainMenuState m_menu;
  MenuBarFlags m_flags;
  std::vector<MenuItemSpec> m_game_system_entries;
  bool m_hover_logged = false;
  bool m_has_menu = false;
  bool m_default_menu = false;  ///< the bar holds InstallDefaultMenu's items
  bool m_loop_takes_keep_alive = false;
};

/// While it lives the animation timer's ticks draw no frame in `window`
/// (null: nothing changes): the loop that made it takes the timer's frame
/// itself, or under the test clock draws none, as a synchronous movie start
/// does. What was set before comes back at its end.
class TimerFramesTaken final {
 public:
  explicit TimerFramesTaken(MainWindow* window);
  ~TimerFramesTaken();
  TimerFramesTaken(const TimerFramesTaken&) = delete;
  TimerFramesTaken& operator=(const TimerFramesTaken&) = delete;

 private:
  MainWindow* m_window;
  bool m_before = false;
};

/// The process-wide main window object (null before CreatePrimaryWindow).
MainWindow* GetMainWindow();
void SetMainWindow(MainWindow* window);
/// Takes the pointer for the main window (SetCapture on it), or lets it go:
/// while taken, its moves and the button's release reach the window even
/// from outside it. Nothing without a main window.
void CaptureMainWindowPointer(bool captured);

/// The native menu flags of the main window; all false without one.
bool IsNativeMenuVisible();
/// A script took the band away (Menu.setVisible), so automatic showing
/// leaves it away.
bool IsNativeMenuManuallyHidden();
/// The hover timer shows and hides the band.
bool IsNativeMenuAutoHide();
/// Stores the auto-hide flag of the main window (nothing without one).
void SetNativeMenuAutoHide(bool on);

/// true: resizes are collected; false: one pending resize is posted to the
/// main window (WM_APP+0x108), once until it is handled.
void DeferSwapChainResize(bool defer);
/// Marks that the swap chain needs a resize (the window calls it on resize).
void NoteSwapChainResizePending();
bool IsSwapChainResizeDeferred();
/// After the swap chain's buffers changed size: logs the client size and
/// calls the client-size hook.
void NotifyClientSizeChanged();

/// The rich text viewer of the about and help documents: the file read-only
/// in a 700 x 520 window at the screen point (40, 40) (not scaled for DPI);
/// false when nothing was shown (missing, unreadable or empty file), true
/// once the viewer has closed.
bool ShowRichTextWindow(WindowHandle owner, const std::string& path, const std::string& caption);
/// Shows docs/help.rtf beside the executable, else a message box with the
/// built-in help text. Always true.
bool ShowHelp(WindowHandle owner);
/// The exit confirmation ("終了確認"); true for OK.
bool ShowExitResourceDialog(WindowHandle owner);

/// Where the image window goes inside `area` (the main window's client
/// area): all of it when the main window covers its whole monitor; else the
/// picture, shrunk to fit (never grown, scale at least 0.01, at least 1
/// pixel), centred plus the offsets. False for a picture without size.
bool PlaceImageWindow(int image_width, int image_height, const DesktopRect& area, bool covers_monitor,
                      int offset_x, int offset_y, DesktopRect* out);

/// An image window over the game that follows the main window.
class ImageWindow final {
 public:
  bool Open(const std::string& image_path, int offset_x, int offset_y);
  void Close();
  bool IsOpen() const { return m_window != nullptr; }
  /// Places the window over the main window's client area (the monitor
  /// when there is none, the picture's size when that is empty too), as
  /// PlaceImageWindow says; skipped once when skip_once is set.
  void Follow();
  /// Puts the open window at the bottom of the stacking order, without
  /// activating, moving or sizing it.
  void Lower();
  bool skip_once = false;
  int offset_x = 0, offset_y = 0;
  WindowHandle handle() const { return m_window ? m_window->Handle() : nullptr; }

 private:
  std::unique_ptr<ImageOverlayWindow> m_window;
};

/// The process-wide image window and the main window's move and size hook
/// that keeps it over the game.
ImageWindow& GetImageWindow();
void FollowImageWindow();

}  // namespace torvex
