// What real-X tests need of a window manager: starting openbox on a display
// and waiting until it runs, and the close message one sends a window.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace torvex::e2e {

/// Starts openbox with exactly `env` (its DISPLAY names the server) and waits
/// until it has announced itself on the root window; its pid, or -1 with
/// `why` filled (a started openbox is stopped again then).
pid_t StartOpenbox(const std::vector<std::string>& env, std::string* why);

/// What a window manager sends a window whose close button was pressed: the
/// WM_DELETE_WINDOW message of its WM_PROTOCOLS, to the top-level window
/// above `window` (decimal X id). False when nothing could be sent.
bool SendDeleteWindow(const std::string& display, const std::string& window);

}  // namespace torvex::e2e
