// Whether the window system the toolkit is about to start on can be reached.
// The toolkit aborts the process when its platform cannot open a display, so
// every program that opens windows asks this first and ends through its own
// error report instead. Main thread, before the application object exists.
#pragma once

#include <string>

namespace torvex {

/// True when the platform the toolkit would start on (a `-platform NAME`
/// argument, else QT_QPA_PLATFORM, else the desktop's own) needs no display
/// server or can connect to it now: the X server of `-display`/DISPLAY for
/// xcb, the socket of WAYLAND_DISPLAY for wayland. For a list ("wayland;xcb")
/// one reachable entry is enough. Otherwise false, with the reason in English
/// (`reason` may be null).
bool HasDisplayForPlatform(int argc, char** argv, std::string* reason = nullptr);

}  // namespace torvex
