/*
 * Runs the game's main window: window events come in through the callbacks set in Create and go
 * out through optional hooks, with built-in behaviour for several of them when no hook is set. The
 * menu band's state lives in m_menu; mouse moves, a hover timer, menu choices and screen-mode
 * changes all lead to EvaluateHover or ApplyAutoHideMode, which show or hide the band. Swap-chain
 * resizes pass through three atomic flags, so a burst of size changes ends in one posted message.
 * The window handle and the MainWindow pointer are kept globally for the free functions. The rest
 * shows the help and exit dialogs and keeps an image window placed over the client area.
 */
#include "runtime/core/shell/main_window.h"

#include "platform/cursor_file.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/cursor_file.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/info_windows.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"

namespace torvex {
namespace {

// Stored as given and checked only when read through HostWindow::Get, so a handle whose window has
// gone can still be in here.
std::atomic<WindowHandle> g_host_handle{nullptr};
std::mutex g_host_log_mutex;
// Starts with all bits set, a value unlike null, so the first Get is logged even when no window
// has been stored yet.
WindowHandle g_host_last_logged = reinterpret_cast<WindowHandle>(~std::uintptr_t{0});
// Not owned; whoever sets it must clear it before the window object goes.
MainWindow* g_main_window = nullptr;

// Deferred holds resizes back, pending says the size changed and the swap chain has not followed,
// posted says a kDeferredResize message is already on its way. Keeping posted apart from pending
// is what limits the queue to one such message.
std::atomic<bool> g_resize_deferred{false};
std::atomic<bool> g_resize_pending{false};
std::atomic<bool> g_resize_posted{false};

// The zone is wider while the band is up, so the band does not flicker at the edge: at y = 40 a
// hidden band stays hidden and a shown one stays shown, until the pointer passes 48.
constexpr int kBandZone = 32;
constexpr int kBandZoneShown = 48;
// How long the band stays away after the player chose Dynamic.
constexpr std::uint32_t kDynamicModeHoldMs = 600;

// Shown by ShowHelp when docs/help.rtf is absent or its window could not be shown.
const char* const kBuiltinHelpText =
    "Torvex\n\n"
    "クリック・Enter・Space: 文を進める\n"
    "右クリック・Escape: メニュー\n"
    "ホイール上: バックログ\n"
    "Alt+Enter: 全画面の切り替え";

}  // namespace

// Answers null for a stored handle that is no longer a window. It logs only when the stored handle
// differs from the last one logged, so frequent calls do not fill the output; a handle that merely
// turns invalid later adds no new line.
WindowHandle HostWindow::Get() {
  WindowHandle handle = g_host_handle.load();
  bool valid = IsWindowHandle(handle);
  {
    std::lock_guard<std::mutex> lock(g_host_log_mutex);
    if (handle != g_host_last_logged) {
      g_host_last_logged = handle;
      // %p of the original printed 16 upper-case digits without a prefix.
      DebugPrintf("[HostWindow::Get] hwnd=0x%016llX, valid=%d\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)), valid ? 1 : 0);
    }
  }
  return valid ? handle : nullptr;
}

// Falls back to the active window, for callers that only need some owner; this can still be null.
WindowHandle HostWindow::GetOrActive() {
  if (WindowHandle handle = Get()) return handle;
  WindowHandle active = GetActiveWindowHandle();
  return IsWindowHandle(active) ? active : nullptr;
}

WindowHandle HostWindow::Stored() { return g_host_handle.load(); }
void HostWindow::Set(WindowHandle handle) { g_host_handle.store(handle); }

std::string DescribeMenuBarState(const MainMenuState& state) {
  // The menu-bar feature is always built in: its field reads 1.
  std::string out = "feature=1 visible=";
  out += state.visible ? "1" : "0";
  out += " manualHidden=";
  out += state.manual_hidden ? "1" : "0";
  out += " autoHide=";
  out += state.auto_hide ? "1" : "0";
  out += " defaultMode=" + state.default_mode;
  return out;
}

// Both flags on give a separator, the information entry and the mode submenu; with menu_bar_entry
// alone the submenu stands without a separator. With both off the list is empty, which
// RefreshSystemMenu relies on when it decides about its own separator.
std::vector<MenuItemSpec> BuiltinSystemMenuEntries(const MenuBarFlags& flags, const std::string& mode) {
  std::vector<MenuItemSpec> out;
  if (flags.system_info_entry) {
    MenuItemSpec separator;
    separator.separator = true;
    out.push_back(separator);
    MenuItemSpec info;
    info.id = kSysMenuSystemInfo;
    info.text = "システム情報(&I)...";
    out.push_back(info);
  }
  if (flags.menu_bar_entry) {
    MenuItemSpec sub;
    sub.text = "メニューバー";
    const std::pair<int, const char*> modes[] = {
        {kSysMenuAlwaysShow, "AlwaysShow"}, {kSysMenuAlwaysHide, "AlwaysHide"}, {kSysMenuDynamic, "Dynamic"}};
    for (const auto& [id, name] : modes) {
      MenuItemSpec item;
      item.id = id;
      item.text = name;
      item.radio = true;
      // Compared without regard to case, so "dynamic" marks Dynamic; an unknown mode leaves all
      // three unmarked.
      item.checked = EqualsNoCase(mode, name);
      sub.children.push_back(item);
    }
    out.push_back(sub);
  }
  return out;
}

// Full screen outranks the mode: even "AlwaysShow" gives auto-hide there, while in a window only
// "dynamic" does. With enabled false neither counts.
bool AutoHideWanted(bool enabled, bool full_screen, const std::string& mode) {
  if (!enabled) return false;
  if (full_screen) return true;
  return AsciiToLower(mode) == "dynamic";
}

// Only decides; the caller attaches or detaches the band, and that is where visible changes. The
// returns for a hold or an open menu come before the cursor position is recorded, so a move made
// meanwhile still counts as a move at the first evaluation afterwards.
MenuHoverAction EvaluateMenuBarHover(MainMenuState* state, const MenuHoverInput& input) {
  if (!state->auto_hide) return MenuHoverAction::kNone;
  if (input.now_ms < state->hold_until_ms) return MenuHoverAction::kNone;
  if (state->menu_loop_active) return MenuHoverAction::kNone;  // an open menu keeps the band
  bool moved = input.x != state->last_cursor_x || input.y != state->last_cursor_y;
  state->last_cursor_x = input.x;
  state->last_cursor_y = input.y;
  if (!input.inside_window) return state->visible ? MenuHoverAction::kHide : MenuHoverAction::kNone;
  int zone = state->visible ? kBandZoneShown : kBandZone;
  bool in_zone = input.over_band || (input.y >= 0 && input.y <= zone) || input.y < 0;
  // Full screen widens the zone to 64 for showing and for keeping alike, so at 60 the band may
  // come up and does not go away.
  if (input.full_screen && input.screen_y <= 64) in_zone = true;
  if (in_zone) {
    // A pointer that merely rests at the top does not bring the band up; it has to have moved
    // since the last evaluation. A band hidden by choice never comes this way.
    if (state->manual_hidden || state->visible || !moved) return MenuHoverAction::kNone;
    return MenuHoverAction::kShow;
  }
  return state->visible ? MenuHoverAction::kHide : MenuHoverAction::kNone;
}

// A hold can be lengthened but not cut short: with a hold until 5000, a request for 600 ms at 4000
// would end at 4600 and changes nothing. Zero is ignored rather than ending the hold, and one
// request adds at most 60 seconds from now.
void MenuBarHoldMessage(MainMenuState* state, std::uint32_t ms, std::uint64_t now_ms) {
  if (ms == 0) return;
  ms = std::min<std::uint32_t>(ms, 60000);
  state->hold_until_ms = std::max(state->hold_until_ms, now_ms + ms);
}

// A default that follows the shared image window; code that fills the hooks may replace it.
MainWindow::MainWindow() { m_hooks.follow_image_window = &FollowImageWindow; }

MainWindow::~MainWindow() { Destroy(); }

// The callbacks capture this, so the platform window must not outlive this object; the destructor
// sees to that through Destroy. m_window is null until creation has returned, which is why the
// handlers test it. On false no timer was started and no menu set.
bool MainWindow::Create(const WindowCreateInfo& info, std::string* error) {
  WindowCallbacks callbacks;
  callbacks.close_requested = [this]() -> bool {
    DiagLog::Write("[MainWindow] 閉じる操作を受けました");
    // With no hook to ask, the window closes straight away. For kSuspend the request goes out
    // before the fade, and the close then goes on as usual.
    CloseChoice choice = m_hooks.confirm_close ? m_hooks.confirm_close() : CloseChoice::kClose;
    if (choice == CloseChoice::kCancel) {
      DiagLog::Write("[MainWindow] 閉じる操作を取り消しました");
      return false;
    }
    if (choice == CloseChoice::kSuspend && m_hooks.request_suspend) m_hooks.request_suspend();
    if (m_hooks.close_fade) m_hooks.close_fade();
    return true;
  };
  callbacks.closed = [] {
    DiagLog::Write("[MainWindow] 窓が閉じられました");
    PostQuit(0);
  };
  // A window that is gone ends the game as a close does; there is nothing
  // left to ask in or to fade.
  callbacks.destroyed = [] {
    DiagLog::Write("[MainWindow] 窓がなくなったので終わります");
    PostQuit(0);
  };
  callbacks.activation_changed = [this](bool active) {
    if (active) {
      if (m_hooks.resume_media_on_activate) m_hooks.resume_media_on_activate();
    } else if (m_hooks.pause_media_on_deactivate) {
      m_hooks.pause_media_on_deactivate();
    }
  };
  callbacks.client_resized = [this](int, int) {
    // Must come before the call below, because DeferSwapChainResize(false) posts a message only
    // when a resize is pending. While resizes are held back, only this mark is left for the end of
    // the hold to find.
    NoteSwapChainResizePending();
    if (!IsSwapChainResizeDeferred()) DeferSwapChainResize(false);
    if (m_hooks.follow_image_window) m_hooks.follow_image_window();
    // The rest waits until a drag of the frame has come to rest; each
    // further step of the drag starts the wait again.
    if (m_window) m_window->StartTimer(kClientSizeTimerId, kClientSizeSettleMs);
  };
  callbacks.moved = [this] {
    if (m_hooks.follow_image_window) m_hooks.follow_image_window();
  };
  callbacks.menu_command = [this](int id) {
    // The window menu's own entries from 0x1000, the game's from 0x3000;
    // the menu bar's commands lie below.
    if (id >= 0x1000 && id < 0x4000) {
      OnSystemCommand(id);
    } else {
      OnCommand(id);
    }
  };
  callbacks.menu_loop = [this](bool open) {
    // Cleared before the hover is evaluated below; while it is set, EvaluateMenuBarHover answers
    // kNone and the band could not react to the closing menu.
    m_menu.menu_loop_active = open;
    if (m_hooks.set_menu_loop_active) m_hooks.set_menu_loop_active(open);
    if (!open && m_menu.shown_by_key) {
      m_menu.shown_by_key = false;
      // The band had come up only for the menu key, so it goes with the menu. The evaluation that
      // follows may bring it back if the pointer has moved within the zone.
      if (m_menu.auto_hide && m_menu.visible) DetachBand();
      EvaluateHover();
    }
  };
  callbacks.menu_key = [this] { OnMenuKey(); };
  callbacks.system_menu_opening = [this] { OnSystemMenuOpening(); };
  callbacks.mouse_moved = [this](int x, int y, bool inside) { OnMouse(x, y, inside); };
  callbacks.mouse_button = [this](int x, int y, int button, bool down) {
    if (m_hooks.mouse_button) m_hooks.mouse_button(x, y, button, down);
  };
  callbacks.mouse_wheel = [this](int x, int y, int delta) {
    if (m_hooks.mouse_wheel) m_hooks.mouse_wheel(x, y, delta);
  };
  callbacks.timer = [this](int id) { OnTimer(id); };
  callbacks.paint_needed = [this] {
    if (m_hooks.exposed) m_hooks.exposed();
  };
  callbacks.modal_repaint_needed = [this] {
    if (m_hooks.redraw_under_modal) m_hooks.redraw_under_modal();
  };
  callbacks.key_pressed = [this](int key, std::uint32_t modifiers) {
    // Alt has to be the only modifier: Enter with Alt and Shift goes to the key_down hook like any
    // other key. Without that hook the key counts as not handled.
    if (key != 0x0D || modifiers != kModAlt) return m_hooks.key_down ? m_hooks.key_down(key, modifiers) : false;
    ToggleScreenModeForPlayer();
    return true;
  };
  m_window = CreatePlatformWindow(info, std::move(callbacks), error);
  if (!m_window) return false;
  m_window->StartTimer(kAnimationTimerId, AnimationTimer::kStepMs);
  RefreshSystemMenu();
  return true;
}

// Swap-chain full screen, else borderless; back to a window.
void MainWindow::ToggleScreenModeForPlayer() {
  UserOperationScope player;
  if (IsFullscreen()) {
    SendPrivateMessage(MainWindowMessage::kSetScreenMode, 0);
  } else if (SendPrivateMessage(MainWindowMessage::kSetScreenMode, 1) == 0) {
    // Mode 1 answered 0, so it was not taken and mode 2 is tried. Without a set_screen_mode hook
    // both modes end in the same SetFullScreen(true).
    SendPrivateMessage(MainWindowMessage::kSetScreenMode, 2);
  }
}

// May be called repeatedly. The global handle is cleared first, while the window can still name
// its handle, and only if it is this window's, so a handle stored since for another window stays.
void MainWindow::Destroy() {
  if (!m_window) return;
  if (HostWindow::Stored() == m_window->Handle()) HostWindow::Set(nullptr);
  m_window.reset();
}

void MainWindow::SetMenuBarFlags(const MenuBarFlags& flags) {
  m_flags = flags;
  RefreshSystemMenu();
}

void MainWindow::SetGameSystemMenuEntries(std::vector<MenuItemSpec> entries) {
  m_game_system_entries = std::move(entries);
  RefreshSystemMenu();
}

// Rebuilds the whole list every time. Before the window exists it does nothing, but flags and
// entries set that early are kept, and Create calls this again to apply them.
void MainWindow::RefreshSystemMenu() {
  if (!m_window) return;
  std::vector<MenuItemSpec> entries = BuiltinSystemMenuEntries(m_flags, m_menu.default_mode);
  if (!entries.empty() && !m_game_system_entries.empty()) {
    MenuItemSpec separator;
    separator.separator = true;
    entries.push_back(separator);
  }
  entries.insert(entries.end(), m_game_system_entries.begin(), m_game_system_entries.end());
  m_window->SetSystemMenuEntries(entries);
}

// With a hook, attaching is left entirely to it, while DetachBand always works on the window.
// Either way visible is set here, and the hover logic goes by that flag and does not ask the
// window.
void MainWindow::AttachBand() {
  if (m_hooks.attach_menu_bar) {
    m_hooks.attach_menu_bar();
  } else if (m_window) {
    m_window->SetMenuBarVisible(true);
  }
  m_menu.visible = true;
}

void MainWindow::DetachBand() {
  if (m_window) m_window->SetMenuBarVisible(false);
  m_menu.visible = false;
}

// Runs at once on the caller's stack; PostPrivateMessage puts the same work into the window's
// queue. For the full-screen and screen-mode changes 0 means not done, while for the resize,
// auto-hide and hold messages it carries no meaning.
std::intptr_t MainWindow::SendPrivateMessage(MainWindowMessage message, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case MainWindowMessage::kToggleVirtualFullscreen:
      return SetVirtualFullscreen(!IsFullscreen()) ? 1 : 0;
    case MainWindowMessage::kSetVirtualFullscreen:
      return SetVirtualFullscreen(wparam != 0) ? 1 : 0;
    case MainWindowMessage::kFullscreenQuery:
      return IsFullscreen() ? 1 : 0;
    case MainWindowMessage::kSetFps:
      // Limited before the conversion, so a huge value cannot turn into a negative int.
      RunLoop::SetTargetFps(static_cast<int>(std::min<std::uintptr_t>(wparam, 100000)));
      return 1;
    case MainWindowMessage::kSetMultiCore:
      if (m_hooks.set_multi_core) m_hooks.set_multi_core(wparam != 0, std::max<int>(1, static_cast<int>(lparam)));
      return 1;
    case MainWindowMessage::kSetScalingFilter:
      if (m_hooks.set_scaling_filter) {
        // The second parameter arrives as an integer in thousandths: 750 becomes 0.75.
        m_hooks.set_scaling_filter(static_cast<int>(wparam), static_cast<float>(lparam) / 1000.0f);
      }
      return 1;
    case MainWindowMessage::kSetScreenMode: {
      int mode = static_cast<int>(wparam);
      // Mode 0 is the window; 1 and 2 are the two kinds of full screen, which only the hook can
      // tell apart.
      if (mode < 0 || mode > 2) return 0;
      if (m_hooks.set_screen_mode) return m_hooks.set_screen_mode(mode) ? 1 : 0;
      return m_window && m_window->SetFullScreen(mode != 0) ? 1 : 0;
    }
    case MainWindowMessage::kResizeDeferralQuery:
      return 0;  // not answered: the work goes ahead
    case MainWindowMessage::kDeferredResize:
      // Lowered before the work, so a size change that arrives during resize_swap_chain can post a
      // new message. The pending mark is taken by exchange, so one mark leads to one resize.
      g_resize_posted.store(false);
      if (g_resize_pending.exchange(false) && m_hooks.resize_swap_chain) m_hooks.resize_swap_chain();
      return 0;
    case MainWindowMessage::kApplyAutoHide:
      ApplyAutoHideMode(wparam != 0);
      return 0;
    case MainWindowMessage::kMenuBarHold:
      // Limited to 60000 before narrowing to 32 bits; otherwise a wide value could wrap round to a
      // short hold.
      MenuBarHoldMessage(&m_menu, static_cast<std::uint32_t>(std::min<std::uintptr_t>(wparam, 60000)), NowMs());
      if (m_menu.auto_hide) {
        // A real hold takes the band off at once, and the evaluation below then changes nothing
        // until it ends. A zero hold leaves the band alone and only evaluates the hover.
        if (wparam != 0 && m_menu.visible) DetachBand();
        EvaluateHover();
      }
      return 0;
  }
  return 0;
}

// The message runs later from the window's queue; without a window it is dropped.
void MainWindow::PostPrivateMessage(MainWindowMessage message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (!m_window) return;
  m_window->Post([this, message, wparam, lparam] { SendPrivateMessage(message, wparam, lparam); });
}

bool MainWindow::IsFullscreen() const {
  if (m_hooks.is_fullscreen) return m_hooks.is_fullscreen();
  return m_window && m_window->IsFullScreen();
}

// A hook takes over the whole change, the band's auto-hide included.
bool MainWindow::SetVirtualFullscreen(bool on) {
  if (m_hooks.set_virtual_fullscreen) return m_hooks.set_virtual_fullscreen(on);
  if (!m_window) return false;
  bool ok = m_window->SetFullScreen(on);
  // Applied only when the switch changes the answer. With AlwaysShow, going full screen turns
  // auto-hide from off to on, so it runs; with Dynamic and auto-hide already on, it stays on both
  // ways and nothing is done.
  if (ok && m_menu.auto_hide != AutoHideWanted(true, on, m_menu.default_mode)) ApplyAutoHideMode(true);
  return ok;
}

// Brings the hover timer and the band in line with the mode and the screen state. The decision is
// stored even without a window; timer and band are then left alone.
void MainWindow::ApplyAutoHideMode(bool enabled) {
  bool full = IsFullscreen();
  DiagLog::Writef("[メニュー] ApplyAutoHideMode: enabled=%d, FS=%d", enabled ? 1 : 0, full ? 1 : 0);
  m_menu.auto_hide = AutoHideWanted(enabled, full, m_menu.default_mode);
  if (!m_window) return;
  if (m_menu.auto_hide) {
    // In full screen the band can be reached even under AlwaysHide; with this flag left set, the
    // hover would never show it.
    if (full) m_menu.manual_hidden = false;
    if (!m_window->IsTimerRunning(kMenuHoverTimerId)) {
      m_window->StartTimer(kMenuHoverTimerId, 30);
      // Records that the timer is wanted, not that it is ticking: it stays true while
      // PauseHoverTimer has stopped the timer, which is how that method knows to start it again.
      m_menu.hover_timer = true;
      if (!m_hover_logged) {
        DiagLog::Write("[メニュー] ホバータイマー開始");
        m_hover_logged = true;
      }
    }
    EvaluateHover();
  } else {
    if (m_window->IsTimerRunning(kMenuHoverTimerId)) m_window->StopTimer(kMenuHoverTimerId);
    m_menu.hover_timer = false;
    // The mode is tested as well as manual_hidden, because full screen clears that flag; without
    // the test, leaving full screen would bring up a bar the player had set to AlwaysHide.
    if (!m_menu.visible && !m_menu.manual_hidden && m_menu.default_mode != "AlwaysHide") AttachBand();
  }
}

void MainWindow::InstallDefaultMenu() {
  if (!m_window) return;
  MenuItemSpec file;
  file.text = "ファイル(&F)";
  MenuItemSpec exit_item;
  exit_item.id = kMenuIdExit;
  exit_item.text = "終了(&X)";
  file.children.push_back(exit_item);
  MenuItemSpec help;
  help.text = "ヘルプ(&H)";
  MenuItemSpec help_item;
  help_item.id = kMenuIdHelp;
  help_item.text = "ヘルプ(&H)";
  MenuItemSpec about_item;
  about_item.id = kMenuIdAbout;
  about_item.text = "バージョン情報(&A)";
  help.children = {help_item, about_item};
  m_window->SetMenuBar({file, help});
  m_has_menu = true;
  // Lets OnCommand answer exit, help and about itself when the hook does not take them.
  m_default_menu = true;
  if (m_menu.default_mode != "AlwaysHide") AttachBand();
}

// Turns off the built-in answers to the default entries, so the new menu's commands depend on the
// handle_command hook. Whether the band is showing does not change; an empty list makes the menu
// key do nothing.
void MainWindow::ReplaceMenuBar(const std::vector<MenuItemSpec>& menus) {
  if (!m_window) return;
  m_window->SetMenuBar(menus);
  m_has_menu = !menus.empty();
  m_default_menu = false;
}

void MainWindow::OnCommand(int id) {
  UserOperationScope player;
  if (m_hooks.handle_command && m_hooks.handle_command(id)) {
    // Tells the hook that the menu loop is over once a command was taken; m_menu.menu_loop_active
    // is left to the menu_loop callback.
    if (m_hooks.set_menu_loop_active) m_hooks.set_menu_loop_active(false);
    return;
  }
  if (!m_default_menu) return;
  switch (id) {
    case kMenuIdExit:
      if (m_window) m_window->RequestClose();
      break;
    case kMenuIdHelp:
      ShowHelp(handle());
      break;
    case kMenuIdAbout:
      if (m_hooks.show_about) m_hooks.show_about();
      break;
    default:
      break;
  }
}

void MainWindow::OnSystemCommand(int id) {
  UserOperationScope player;
  // The low four bits are dropped, so 0x3012 is handled as 0x3010. Entries in this range need ids
  // at least 16 apart, and handle_system_command receives the masked value.
  id &= ~0xF;
  const char* mode = nullptr;
  switch (id) {
    case kSysMenuSystemInfo:
      if (m_hooks.show_system_info) m_hooks.show_system_info();
      return;
    case kSysMenuAlwaysShow: mode = "AlwaysShow"; break;
    case kSysMenuAlwaysHide: mode = "AlwaysHide"; break;
    case kSysMenuDynamic: mode = "Dynamic"; break;
    default:
      if (m_hooks.handle_system_command) m_hooks.handle_system_command(id);
      return;
  }
  m_menu.default_mode = mode;
  m_menu.always_show = m_menu.default_mode == "AlwaysShow";
  if (m_menu.default_mode == "AlwaysHide") {
    // Set before ApplyAutoHideMode below, which would otherwise attach the bar again in a window.
    // In full screen that call clears the flag, and the hover can then show the bar.
    m_menu.manual_hidden = true;
    DetachBand();
  } else {
    m_menu.manual_hidden = false;
  }
  ApplyAutoHideMode(true);
  // Dynamic takes the band off at once and keeps it away a while, so the
  // pointer still at the top after the window menu does not keep it there.
  if (m_menu.default_mode == "Dynamic" && !IsFullscreen()) {
    // Has to follow ApplyAutoHideMode, whose own evaluation might just have shown the band.
    DetachBand();
    MenuBarHoldMessage(&m_menu, kDynamicModeHoldMs, NowMs());
  }
  if (m_hooks.menu_bar_mode_changed) m_hooks.menu_bar_mode_changed(mode);
  // Moves the radio mark to the mode just chosen.
  RefreshSystemMenu();
}

void MainWindow::OnSystemMenuOpening() {
  if (m_hooks.apply_system_menu) {
    m_hooks.apply_system_menu();
  } else {
    RefreshSystemMenu();
  }
}

// The first match wins: hidden, then an image, then a named shape, then the arrow. The image hook
// may answer null to pass the choice on.
void MainWindow::UpdateCursor() {
  if (!m_window) return;
  if (m_hooks.is_cursor_auto_hidden && m_hooks.is_cursor_auto_hidden()) {
    m_window->SetCursor(CursorKind::kHidden);
    return;
  }
  if (m_hooks.current_cursor_image) {
    if (const CursorImage* image = m_hooks.current_cursor_image()) {
      m_window->SetCursorImage(*image);
      return;
    }
  }
  m_window->SetCursor(m_hooks.current_cursor ? m_hooks.current_cursor() : CursorKind::kArrow);
}

// Converts the pointer to a height that does not jump when the band comes or goes. With a band 20
// high showing, client y = -5 becomes 15 and lies over the band, while client y = 30 becomes 50,
// past the 48 limit in a window, so the band hides. With the band hidden, y = 30 stays 30 and lies
// in the zone.
void MainWindow::EvaluateHover() {
  if (!m_window || !m_menu.auto_hide) return;
  MenuHoverInput input;
  input.now_ms = NowMs();
  int x = 0, y = 0, w = 0, h = 0;
  m_window->GetCursorPos(&x, &y);
  m_window->GetClientSize(&w, &h);
  int band = m_menu.visible ? m_window->MenuBarHeight() : 0;
  input.x = x;
  input.y = y + band;  // measured without the band
  input.over_band = m_menu.visible && y < 0 && y >= -band;
  input.inside_window = x >= 0 && x < w && y >= -band && y < h;
  input.full_screen = IsFullscreen();
  input.screen_y = input.y;
  switch (EvaluateMenuBarHover(&m_menu, input)) {
    case MenuHoverAction::kShow: AttachBand(); break;
    case MenuHoverAction::kHide: DetachBand(); break;
    case MenuHoverAction::kNone: break;
  }
}

void MainWindow::OnMenuKey() {
  if (!m_window || !m_has_menu) return;
  if (!m_menu.visible) {
    // As for a menu loop: only an auto-hidden bar comes, never one put away.
    if (!m_menu.auto_hide || m_menu.manual_hidden) return;
    AttachBand();
    // Remembers why the band came, so that the end of the menu loop takes it away again.
    m_menu.shown_by_key = true;
  }
  if (m_window->EnterMenuBarKeyboard()) return;
  // The keyboard did not enter the bar, so no closing menu will follow to remove a band shown for
  // it. A band that was already up stays.
  if (m_menu.shown_by_key) {
    m_menu.shown_by_key = false;
    DetachBand();
  }
}

void MainWindow::OnMouse(int x, int y, bool inside) {
  EvaluateHover();
  if (m_hooks.pointer_moved) m_hooks.pointer_moved(x, y, inside);
  // After the handlers: the shape follows what the pointer is over now
  // (a single jump onto a button would else show the hover shape only at
  // the next move).
  UpdateCursor();
}

// Does nothing unless auto-hide wants the timer. Resuming evaluates at once, because the pointer
// may have moved during the pause.
void MainWindow::PauseHoverTimer(bool pause) {
  if (!m_window || !m_menu.hover_timer) return;
  if (pause) {
    m_window->StopTimer(kMenuHoverTimerId);
  } else if (!m_window->IsTimerRunning(kMenuHoverTimerId)) {
    m_window->StartTimer(kMenuHoverTimerId, 30);
    EvaluateHover();
  }
}

// The end of a hold still running, else UINT64_MAX: with a hold until 4600 the answer is 4600 at
// 4000, and UINT64_MAX from 4600 on.
std::uint64_t MainWindow::NextHoverDueMs() const {
  return m_menu.hover_timer && m_menu.hold_until_ms > NowMs() ? m_menu.hold_until_ms : UINT64_MAX;
}

void MainWindow::PauseAnimationTimer(bool pause) {
  if (!m_window) return;
  if (pause) {
    // A pause is passed over while the animation timer still has tickers, since they advance only
    // through OnTimer here.
    if (!AnimationTimer::HasTickers()) m_window->StopTimer(kAnimationTimerId);
  } else if (!m_window->IsTimerRunning(kAnimationTimerId)) {
    m_window->StartTimer(kAnimationTimerId, AnimationTimer::kStepMs);
  }
}

void MainWindow::OnTimer(int id) {
  if (id == kMenuHoverTimerId) {
    EvaluateHover();
  } else if (id == kAnimationTimerId) {
    AnimationTimer::Tick();
    // Skipped while a TimerFramesTaken object has the loop draw these frames itself.
    if (!m_loop_takes_keep_alive) DrawModalKeepAlive();
  } else if (id == kClientSizeTimerId) {
    // Stopped at its first tick, which makes it a single shot: the size is reported once after the
    // last step of a drag.
    if (m_window) m_window->StopTimer(kClientSizeTimerId);
    NotifyClientSizeChanged();
  }
}

void MainWindow::DrawModalKeepAlive() {
  // Inside a modal loop the run loop does not draw; keep frames coming.
  if (GetNestedPumpDepth() == 0 || !m_window || !m_window->IsTimerRunning(kAnimationTimerId)) return;
  // One millisecond under the frame interval, but at least 4: an interval of 16 gives 15, an
  // interval of 3 gives 4.
  KeepAliveIfStalled(static_cast<std::uint32_t>(std::max(4, GetTargetFrameIntervalMs() - 1)));
}

// Keeps the earlier setting and puts it back at the end of the scope, so these objects can be
// nested. A null window is allowed; any other must outlive the object.
TimerFramesTaken::TimerFramesTaken(MainWindow* window) : m_window(window) {
  if (m_window == nullptr) return;
  m_before = m_window->LoopTakesModalKeepAlive();
  m_window->SetLoopTakesModalKeepAlive(true);
}

TimerFramesTaken::~TimerFramesTaken() {
  if (m_window != nullptr) m_window->SetLoopTakesModalKeepAlive(m_before);
}

MainWindow* GetMainWindow() { return g_main_window; }
void SetMainWindow(MainWindow* window) { g_main_window = window; }
void CaptureMainWindowPointer(bool captured) {
  if (g_main_window != nullptr && g_main_window->platform() != nullptr) {
    g_main_window->platform()->SetMouseCapture(captured);
  }
}

bool IsNativeMenuVisible() { return g_main_window != nullptr && g_main_window->menu_state().visible; }
bool IsNativeMenuManuallyHidden() { return g_main_window != nullptr && g_main_window->menu_state().manual_hidden; }
bool IsNativeMenuAutoHide() { return g_main_window != nullptr && g_main_window->menu_state().auto_hide; }
// Changes the flag alone; the hover timer and the band follow only through ApplyAutoHideMode.
void SetNativeMenuAutoHide(bool on) {
  if (g_main_window != nullptr) g_main_window->menu_state().auto_hide = on;
}

// True starts a hold; false ends it and posts the resize that gathered meanwhile. Three size
// changes during a hold leave one pending mark and so one message. Calling it with false when
// nothing was held is valid, and client_resized does so.
void DeferSwapChainResize(bool defer) {
  if (defer) {
    g_resize_deferred.store(true);
    return;
  }
  bool was_deferred = g_resize_deferred.exchange(false);
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->handle() == nullptr) {
    // There is no window to post to. A posted mark left standing would keep a later window from
    // ever posting its resize.
    g_resize_pending.store(false);
    g_resize_posted.store(false);
    return;
  }
  // The exchange stands last so that it runs only when a resize is pending; earlier in the
  // condition it could raise the mark with no message sent to lower it.
  if ((was_deferred || g_resize_pending.load()) && g_resize_pending.load() && !g_resize_posted.exchange(true)) {
    window->PostPrivateMessage(MainWindowMessage::kDeferredResize, 0);
  }
}

void NoteSwapChainResizePending() { g_resize_pending.store(true); }
bool IsSwapChainResizeDeferred() { return g_resize_deferred.load(); }

// Without a window it logs 0x0 and calls no hook.
void NotifyClientSizeChanged() {
  int w = 0, h = 0;
  MainWindow* window = GetMainWindow();
  if (window != nullptr && window->platform() != nullptr) window->platform()->GetClientSize(&w, &h);
  DiagLog::Writef("[大きさ変化] 通知あり クライアント=%ldx%ld\n", static_cast<long>(w), static_cast<long>(h));
  if (window != nullptr && window->hooks().client_size_changed) window->hooks().client_size_changed(w, h);
}

bool ShowRichTextWindow(WindowHandle owner, const std::string& path, const std::string& caption) {
  BlockingSection blocking;
  NestedPump nested;
  return ShowTextDocumentWindow(owner, caption, MakeLongPath(path), DesktopRect{40, 40, 700, 520});
}

// Tries the document first and falls back to the built-in text, so the answer is true either way.
// The path lies beside the executable, independent of the working directory.
bool ShowHelp(WindowHandle owner) {
  std::string path = JoinPath(JoinPath(GetExeDirectory(), "docs"), "help.rtf");
  BlockingSection blocking;
  NestedPump nested;
  if (FileExists(MakeLongPath(path)) && ShowRichTextWindow(owner, path, "Help")) return true;
  ShowMessageBox(owner, "Help", kBuiltinHelpText, MessageBoxIcon::kInformation);
  return true;
}

bool ShowExitResourceDialog(WindowHandle owner) {
  // Taken over only when the owner is the main window; for any other owner the dialog is an
  // ordinary one.
  bool top_most = false;
  if (MainWindow* window = GetMainWindow(); window != nullptr && window->handle() == owner && window->platform()) {
    top_most = window->platform()->IsTopMost();
  }
  BlockingSection blocking;
  NestedPump nested;
  return ShowTwoButtonDialog(owner, "終了確認", "本当に終了しますか？", "OK", "キャンセル", top_most);
}

// An image already open is closed first, so a failed load leaves none. The offsets are set before
// Follow, which uses them, and Follow comes before Show so that the window is placed before it
// appears.
bool ImageWindow::Open(const std::string& image_path, int x, int y) {
  Close();
  m_window = CreateImageOverlayWindow(HostWindow::Get(), image_path);
  if (!m_window) return false;
  offset_x = x;
  offset_y = y;
  Follow();
  m_window->Show();
  return true;
}

void ImageWindow::Close() { m_window.reset(); }

void ImageWindow::Lower() {
  if (m_window) m_window->Lower();
}

// Fits the image into the area without enlarging it, centres it and then adds the offsets. An
// image of 1600x900 in an 800x600 area gets scale 0.5, the smaller of 0.5 and 0.667, so 800x450
// placed 75 below the area's top. When the area covers the monitor the image fills it, ignoring
// proportions and offsets. An image without size gives false and leaves *out unchanged.
bool PlaceImageWindow(int image_width, int image_height, const DesktopRect& area, bool covers_monitor,
                      int offset_x, int offset_y, DesktopRect* out) {
  if (image_width <= 0 || image_height <= 0) return false;
  if (covers_monitor) {
    *out = area;
    return true;
  }
  double scale = 1.0;
  if (image_width > area.width || image_height > area.height) {
    scale = std::min(static_cast<double>(area.width) / image_width, static_cast<double>(area.height) / image_height);
    scale = std::clamp(scale, 0.01, 1.0);
  }
  out->width = std::max(1, static_cast<int>(std::lround(image_width * scale)));
  out->height = std::max(1, static_cast<int>(std::lround(image_height * scale)));
  out->x = area.x + (area.width - out->width) / 2 + offset_x;
  out->y = area.y + (area.height - out->height) / 2 + offset_y;
  return true;
}

void ImageWindow::Follow() {
  // Swallows exactly one call, whether or not an image is open, and then clears itself.
  if (skip_once) {
    skip_once = false;
    return;
  }
  if (!m_window) return;
  DesktopRect client, monitor;
  GetClientAndMonitorRects(HostWindow::Get(), &client, &monitor);
  // The client area comes first, then the monitor when the client area is empty, and last a
  // rectangle of the image's own size at the origin.
  DesktopRect area = !client.Empty() ? client : monitor;
  if (area.Empty()) area = DesktopRect{0, 0, m_window->ImageWidth(), m_window->ImageHeight()};
  // A client area equal to the monitor counts as full screen; an area that fell back to the
  // monitor does not, so the image keeps its proportions there.
  const bool covers = !client.Empty() && client == monitor;
  DesktopRect place;
  if (!PlaceImageWindow(m_window->ImageWidth(), m_window->ImageHeight(), area, covers, offset_x, offset_y, &place)) {
    return;
  }
  m_window->SetPlacement(place.x, place.y, place.width, place.height);
}

ImageWindow& GetImageWindow() {
  static ImageWindow* window = new ImageWindow;  // never destroyed: it may outlive the toolkit
  return *window;
}

void FollowImageWindow() { GetImageWindow().Follow(); }

}  // namespace torvex
