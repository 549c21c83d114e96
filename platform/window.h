// Top-level windows, their menu bar, cursor, timers and simple message
// boxes. The backend class lives in window_qt.cpp; engine code holds a
// PlatformWindow and identifies windows by WindowHandle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvex {

/// Opaque identity of a window (HWND). Null means none.
using WindowHandle = void*;

/// Native surface data for a Vulkan swap chain (plain values, no headers).
struct NativeWindowInfo {
  enum class Type : std::uint8_t { kNone, kXcb, kXlib, kWayland };
  Type type = Type::kNone;
  void* display = nullptr;       ///< xcb_connection_t*, Display* or wl_display*
  void* surface = nullptr;       ///< wl_surface* (Wayland)
  std::uint64_t window = 0;      ///< xcb_window_t / Window
  std::string platform_name;     ///< "xcb", "wayland", "offscreen", ...
};

struct CursorImage;

enum class CursorKind : std::uint8_t {
  kArrow,
  kHand,
  kWait,
  kIBeam,
  kCross,
  kHidden,
  kHelp,
  kNo,
  kAppStarting,
  kSizeAll,
  kSizeNS,
  kSizeWE,
  kSizeNESW,
  kSizeNWSE,
  kUpArrow,
};

/// One menu entry; a non-empty `children` makes a submenu.
struct MenuItemSpec {
  int id = 0;
  std::string text;  ///< "&" marks the access key, as on Windows
  bool separator = false;
  bool checked = false;
  bool radio = false;
  bool enabled = true;
  std::vector<MenuItemSpec> children;
};

/// What the window reports to its owner. Every callback is optional and runs
/// on the main thread from the pump.
struct WindowCallbacks {
  /// The user (or Close()) asks to close; false keeps the window.
  std::function<bool()> close_requested;
  /// The window was closed and is about to be destroyed.
  std::function<void()> closed;
  /// The window system destroyed the window without a close (another
  /// client did, or a killed window manager took it along); reported once.
  std::function<void()> destroyed;
  std::function<void(bool active)> activation_changed;
  /// Client area size changed (pixels, without the menu bar).
  std::function<void(int width, int height)> client_resized;
  std::function<void()> moved;
  /// A menu-bar item was chosen.
  std::function<void(int id)> menu_command;
  /// The menu loop began (a menu of the menu bar opened, or the keyboard
  /// took the bar) or ended (true, false); reported once each.
  std::function<void(bool open)> menu_loop;
  /// The keyboard asks for the menu bar (Alt pressed and released alone, or
  /// F10) while the bar does not hold the keyboard.
  std::function<void()> menu_key;
  /// The system menu is about to be shown: entries set from here on are
  /// the ones it shows.
  std::function<void()> system_menu_opening;
  /// The pointer moved over the client area (client coordinates; the menu
  /// bar's band keeps its own moves) or left the window (`inside` false).
  std::function<void(int x, int y, bool inside)> mouse_moved;
  /// A mouse button went down or up over the client area (client
  /// coordinates; 1 left, 2 right, 3 middle).
  std::function<void(int x, int y, int button, bool down)> mouse_button;
  /// The wheel turned over the client area (client coordinates; `delta` in
  /// multiples of 120, positive away from the user).
  std::function<void(int x, int y, int delta)> mouse_wheel;
  /// A timer started with StartTimer fired.
  std::function<void(int timer_id)> timer;
  /// The window needs its contents again (expose).
  std::function<void()> paint_needed;
  /// A modal window is over this one (it has just opened, or this window
  /// lost pixels under it): no frame is drawn until it closes, so the
  /// picture as it stands is wanted now. After paint_needed.
  std::function<void()> modal_repaint_needed;
  /// A key press that reached the window (Windows virtual-key code and
  /// kMod* bits of platform/pump.h); true consumes it.
  std::function<bool(int key, std::uint32_t modifiers)> key_pressed;
};

struct WindowCreateInfo {
  std::string title;
  int client_width = 1280;
  int client_height = 720;
  bool visible = false;
};

/// One decoded picture of a window icon.
struct IconPicture {
  const std::uint8_t* bgra = nullptr;
  int width = 0, height = 0, stride = 0;
};

/// The desktop's small and large icon sizes in pixels.
void GetIconSizes(int* small_size, int* large_size);

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  virtual WindowHandle Handle() const = 0;
  virtual NativeWindowInfo NativeInfo() const = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsMinimised() const = 0;
  virtual bool IsActive() const = 0;
  virtual void Activate() = 0;
  /// Restores a minimised window, raises it over the desktop's other windows
  /// and asks for the keyboard focus (which the desktop may refuse).
  virtual void BringToFront() = 0;

  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  /// The icon from decoded BGRA pictures (rows from the top, `stride` bytes
  /// each), one per size the desktop may ask for; empty pictures are left
  /// out and nothing changes without any.
  virtual void SetIconImages(const std::vector<IconPicture>& pictures) = 0;
  /// The largest picture SetIconImages last gave (BGRA, rows from the top,
  /// 4 x width bytes each); false while the window has no icon of its own.
  virtual bool GetLargestIconImage(std::vector<std::uint8_t>* bgra, int* width, int* height) const {
    (void)bgra, (void)width, (void)height;
    return false;
  }
  /// Client size in pixels (without the menu bar).
  virtual void SetClientSize(int width, int height) = 0;
  virtual void GetClientSize(int* width, int* height) const = 0;
  /// The outer rectangle, frame included, in screen pixels (GetWindowRect);
  /// false when unknown.
  virtual bool GetFrameRect(int* x, int* y, int* width, int* height) const {
    (void)x, (void)y, (void)width, (void)height;
    return false;
  }
  /// Puts the outer rectangle's top-left, frame included, at the screen
  /// position: the measure of GetFrameRect. Called before the first Show,
  /// the window is placed there as it is shown (under a window manager the
  /// client area first, the frame once the window manager has framed it).
  virtual void SetFramePosition(int x, int y) { (void)x, (void)y; }
  virtual void SetTopMost(bool top_most) = 0;
  virtual bool IsTopMost() const = 0;
  /// Whether the user can resize the window by its frame; the client size
  /// set by SetClientSize is kept either way.
  virtual void SetResizable(bool resizable) = 0;
  virtual bool IsResizable() const = 0;
  /// Borderless full screen over the window's screen; false when refused.
  virtual bool SetFullScreen(bool full_screen) = 0;
  virtual bool IsFullScreen() const = 0;
  /// Size in pixels and refresh rate (Hz, rounded) of the screen the window
  /// is on; false when unknown.
  virtual bool GetScreenMode(int* width, int* height, int* refresh_hz) const {
    (void)width, (void)height, (void)refresh_hz;
    return false;
  }

  /// Replaces the menu bar's menus; a top-level entry without children is a
  /// command on the bar itself.
  virtual void SetMenuBar(const std::vector<MenuItemSpec>& menus) = 0;
  /// Shows or hides the menu bar band over the client area (its size stays).
  virtual void SetMenuBarVisible(bool visible) = 0;
  virtual bool IsMenuBarVisible() const = 0;
  /// Changes one built menu-bar command in place (open menus stay open):
  /// enabled, checkable with the radio dot, checked. False when no command
  /// has the id.
  virtual bool SetMenuItemState(int id, bool enabled, bool radio, bool checked) {
    (void)id, (void)enabled, (void)radio, (void)checked;
    return false;
  }
  /// Takes the menu bar out of the player's reach (false) or gives it back:
  /// while it is out, open menus close, clicks on the band and its access
  /// keys (Alt with a title's letter, Alt alone, F10) do nothing, and the
  /// band stays where it is, drawn as off. A question asked over the window
  /// takes it out for as long as it waits.
  virtual void SetMenuBarReachable(bool reachable) { (void)reachable; }
  virtual bool IsMenuBarReachable() const { return true; }
  /// Gives the keyboard to the shown menu bar with its first menu's title
  /// lit (arrows move, Return or Down opens, Escape leaves); false when the
  /// bar is hidden, has no menus or is out of reach.
  virtual bool EnterMenuBarKeyboard() = 0;
  /// The bar holds the keyboard or one of its menus is open.
  virtual bool IsMenuBarKeyboardActive() const = 0;
  virtual int MenuBarHeight() const = 0;
  /// Entries added to the window's context menu on the title bar (system
  /// menu); chosen ids come back through menu_command.
  virtual void SetSystemMenuEntries(const std::vector<MenuItemSpec>& entries) = 0;
  /// Pops up the system menu at the screen position.
  virtual void ShowSystemMenu(int screen_x, int screen_y) = 0;

  virtual void SetCursor(CursorKind shape) = 0;
  /// Shows a custom cursor picture over the client area until the next
  /// SetCursor or SetCursorImage.
  virtual void SetCursorImage(const CursorImage& image) { (void)image; }
  /// Pointer position in client coordinates; false when unknown.
  virtual bool GetCursorPos(int* x, int* y) const = 0;
  /// Moves the pointer to a client position; false when it cannot (the
  /// window system refuses programs moving the pointer, as Wayland does).
  virtual bool SetCursorPos(int x, int y) {
    (void)x, (void)y;
    return false;
  }

  /// Takes the pointer (SetCapture): its moves and the button's release
  /// reach this window even outside it, until released (ReleaseCapture).
  /// Nothing while the window is not shown.
  virtual void SetMouseCapture(bool captured) { (void)captured; }
  /// Whether the pointer is taken by this window (GetCapture).
  virtual bool HasMouseCapture() const { return false; }

  virtual void StartTimer(int timer_id, int interval_ms) = 0;
  virtual void StopTimer(int timer_id) = 0;
  virtual bool IsTimerRunning(int timer_id) const = 0;

  /// Posts `fn` to run on this window from the pump (a private message);
  /// dropped when the window is gone first.
  virtual void Post(std::function<void()> fn) = 0;
  /// Asks to close, as the close button does (close_requested decides).
  virtual void RequestClose() = 0;
  /// Asks for a repaint of the client area.
  virtual void RequestPaint() = 0;
  /// Fills the client area with one colour (0xRRGGBB); the drawing used
  /// until a renderer owns the surface.
  virtual void FillClient(std::uint32_t rgb) = 0;
};

/// Creates a top-level window. Null (with an error text) without a pump.
std::unique_ptr<PlatformWindow> CreatePlatformWindow(const WindowCreateInfo& info, WindowCallbacks callbacks,
                                                     std::string* error = nullptr);
/// The application id the desktop groups this program's windows by (the
/// explicit application id); false for an empty id.
bool SetApplicationId(const std::string& id);
/// True while the handle names a live window of this process (IsWindow).
bool IsWindowHandle(WindowHandle handle);
/// The active top-level window of this process, or null.
WindowHandle GetActiveWindowHandle();
/// Size of the primary screen's area that windows may take (panels left
/// out); false when unknown (no screen, or a platform that shows nothing).
bool GetScreenAvailableSize(int* width, int* height);

/// A rectangle in screen coordinates.
struct DesktopRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const DesktopRect&) const = default;
};

/// The area that windows may take on each screen there is now (panels left
/// out), in screen pixels; empty when unknown (no screen, or a platform
/// that shows nothing).
std::vector<DesktopRect> GetScreenAvailableAreas();

enum class MessageBoxIcon : std::uint8_t { kNone, kInformation, kWarning, kError, kQuestion };
/// Modal message box with an OK button.
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text, MessageBoxIcon icon);
/// Which of a two-button dialog's buttons Return presses.
enum class TwoButtonDefault : std::uint8_t { kAccept, kReject };
/// Modal dialog with two buttons; true when the first one was chosen.
/// `top_most` keeps it above other windows; `default_button` is the one
/// that has the focus and that Return presses; `icon` stands beside the text.
bool ShowTwoButtonDialog(WindowHandle owner, const std::string& caption, const std::string& text,
                         const std::string& accept_text, const std::string& reject_text, bool top_most,
                         TwoButtonDefault default_button = TwoButtonDefault::kAccept,
                         MessageBoxIcon icon = MessageBoxIcon::kNone);
/// Modal question box with Yes and No, No the default button; true for Yes.
bool ShowQuestionBox(WindowHandle owner, const std::string& caption, const std::string& text, bool top_most);
/// Whether a modal box can reach a person: false on a platform that shows
/// no window (offscreen, minimal) or without a window system at all; true
/// while a dialog answer hook answers for one.
bool ModalDialogsCanBeSeen();

/// Where the parts of the plain yes/no dialog go for a message measured at
/// `text_width` x `text_height` (client pixels): the client size, the
/// message at (20, 14) and two buttons 25 high side by side, 10 apart and
/// centred, each 70 wide or as wide as its label needs (`yes_width`,
/// `no_width`); the client area is wide enough for both.
struct YesNoDialogLayout {
  int clientWidth = 0, clientHeight = 0;
  DesktopRect message, yes, no;
};
YesNoDialogLayout LayoutYesNoDialog(int text_width, int text_height, int yes_width = 70, int no_width = 70);
/// The plain yes/no dialog: the message word-wrapped within 520 pixels in
/// the system font over two buttons, centred on the owner, which is
/// disabled while it waits. True for yes; false for no, Escape, closing and
/// a quit (which stays pending for the run loop). The shown-dialog hook
/// receives it and its answer is yes unless a quit came meanwhile. Only key
/// presses that begin while it is shown answer it (FreshKeyGate).
bool ShowProgrammaticYesNoDialog(WindowHandle owner, const std::string& caption, const std::string& message,
                                 const std::string& yes_label, const std::string& no_label);
/// Whether the window takes input (not disabled); false for no window.
bool IsWindowHandleEnabled(WindowHandle handle);

/// One filter of an open-file dialog: its label and its patterns joined by
/// ";" (for example "*.tsf;*.txt").
struct FileDialogFilter {
  std::string label;
  std::string patterns;
};
/// Modal open-file dialog on `folder`; the chosen file must exist. False
/// when cancelled, and at once on a platform that shows nothing.
bool ShowOpenFileDialog(WindowHandle owner, const std::string& caption, const std::string& folder,
                        const std::vector<FileDialogFilter>& filters, std::string* path);
/// Test seam for ShowOpenFileDialog: when set, called in its place.
using OpenFileDialogHook = std::function<bool(const std::string& caption, const std::string& folder, std::string* path)>;
void SetOpenFileDialogHook(OpenFileDialogHook hook);

/// Answers the modal dialogs above in their place: when set, called in place
/// of the dialog with (caption, text) and its answer used (0 = first
/// button). Tests set it, and so does a synthetic confirm step of a test
/// run.
using DialogAnswerHook = std::function<int(const std::string& caption, const std::string& text)>;
void SetDialogAnswerHook(DialogAnswerHook hook);

/// What one of the information windows (platform/info_windows.h) shows:
/// its caption, its client rectangle on the screen and its parts, each
/// with a role ("text", "tab", "edit", "label", "button", ...), its text as
/// shown and its rectangle in client coordinates.
struct ShownDialogItem {
  std::string role;
  std::string text;
  DesktopRect rect;
};
struct ShownDialog {
  std::string caption;
  DesktopRect geometry;
  std::vector<ShownDialogItem> items;
};
/// Test seam: when set, those windows are built and placed, handed to the
/// hook, and end at once as if closed with OK (no window system needed).
using DialogShownHook = std::function<void(const ShownDialog& shown)>;
void SetDialogShownHook(DialogShownHook hook);

/// Quiet test runs: while set, our windows are shown without being
/// activated or raised, and each refused activation calls `on_refused`.
/// Null restores normal activation. False when no window system is open.
bool SetWindowActivationRefusal(std::function<void()> on_refused);

/// Borderless tool window that shows one image over another window.
class ImageOverlayWindow {
 public:
  virtual ~ImageOverlayWindow() = default;
  virtual WindowHandle Handle() const = 0;
  /// Places the window at screen coordinates.
  virtual void MoveTo(int screen_x, int screen_y) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  /// The loaded picture's own size.
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  /// Places the window at screen coordinates with the picture scaled to
  /// the size (drawn again only when the size changed).
  virtual void SetPlacement(int screen_x, int screen_y, int width, int height) = 0;
  /// To the bottom of the stacking order, not activated, moved or sized.
  virtual void Lower() = 0;
};
/// Loads the image file; null when it cannot be decoded.
std::unique_ptr<ImageOverlayWindow> CreateImageOverlayWindow(WindowHandle owner, const std::string& image_path);
/// The window's client area and the whole monitor it is on, in screen
/// coordinates; false (rectangles empty) when there is no such window.
bool GetClientAndMonitorRects(WindowHandle handle, DesktopRect* client, DesktopRect* monitor);

}  // namespace torvex
