// What real-X tests need of a window manager: starting openbox (or the
// xcompmgr compositor) on a display and waiting until it runs, and the close
// message one sends a window; and of the server: a window's pixels, size,
// title and icon, and the
// clipboard's text.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex::e2e {

/// Starts openbox with exactly `env` (its DISPLAY names the server) and waits
/// until it has announced itself on the root window and takes windows in;
/// its pid, or -1 with `why` filled (a started openbox is stopped again then).
pid_t StartOpenbox(const std::vector<std::string>& env, std::string* why);

/// Starts xcompmgr with exactly `env` on `display` and waits until it owns
/// the compositor selection of screen 0; its pid, or -1 with `why` filled.
pid_t StartCompositor(const std::vector<std::string>& env, const std::string& display, std::string* why);

/// The program's main window among `windows` (decimal X ids, as a search
/// by the program's process id lists them, native children and windows of
/// its questions included): the largest shown top-level window they are or
/// lie in that is transient for no other, menus and tooltips left out;
/// empty when there is none.
std::string MainWindowAmong(const std::string& display, const std::vector<std::string>& windows);

/// What a window manager sends a window whose close button was pressed: the
/// WM_DELETE_WINDOW message of its WM_PROTOCOLS, to the top-level window
/// above `window` (decimal X id). False when nothing could be sent.
bool SendDeleteWindow(const std::string& display, const std::string& window);

/// How many changes of the keyboard mapping the server of `display`
/// announces to a client of its own while `act` runs (every client reloads
/// its key table on one, a window manager its key grabs too); -1 when the
/// server cannot be reached.
int KeyboardMappingChangesDuring(const std::string& display, const std::function<void()>& act);

/// A hash of the pixels of `window` (decimal X id) as the server holds them;
/// 0 when they cannot be read. Two equal hashes mean an unchanged picture.
std::uint64_t WindowPixelHash(const std::string& display, const std::string& window);

/// The pixels of `window` (decimal X id) as the server holds them: rows of
/// 32-bit pixels (B, G, R, X on a little-endian server of depth 24), edge to
/// edge; false when they cannot be read.
bool ReadWindowPixels(const std::string& display, const std::string& window, int* width, int* height,
                      std::vector<std::uint8_t>* pixels);

/// The size of `window` (decimal X id) as the server holds it; false when
/// there is no such window.
bool ReadWindowSize(const std::string& display, const std::string& window, int* width, int* height);

/// The window's title as the desktop shows it (_NET_WM_NAME, UTF-8); false
/// when the window has none.
bool ReadWindowTitle(const std::string& display, const std::string& window, std::string* title);

/// One picture of a window's icon (_NET_WM_ICON): ARGB pixels, rows from
/// the top.
struct WindowIconPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};
/// The window's icon pictures; false when it has none or they are cut short.
bool ReadWindowIcon(const std::string& display, const std::string& window, std::vector<WindowIconPicture>* pictures);

/// The clipboard's text (UTF-8) as its owner hands it over; false when
/// nobody owns it or it answers nothing within five seconds.
bool ReadClipboardText(const std::string& display, std::string* text);

/// The cursor the X server shows now (XFixes): its picture (ARGB, rows from
/// the top), hot spot and the name it was made under (empty for a picture
/// of a program's own); false without the extension.
struct PointerCursor {
  int width = 0, height = 0, hot_x = 0, hot_y = 0;
  std::vector<std::uint32_t> argb;
  std::string name;
};
bool ReadPointerCursor(const std::string& display, PointerCursor* cursor);

/// Where the window (or the window manager's frame around it) lies among
/// the root window's children, from 0 at the bottom; -1 when it is not
/// found.
int StackingPlace(const std::string& display, const std::string& window);

}  // namespace torvex::e2e
