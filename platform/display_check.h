// Whether the window system the toolkit is about to start on can be reached.
// The toolkit aborts the process when its platform cannot open a display, so
// every program that opens windows asks this first and ends through its own
// error report instead. Main thread, before the application object exists.
#pragma once

#include <string>

namespace torvex {

/// The display check's own connection to the X server, kept until the
/// toolkit has made its own: an X server resets when its last client leaves,
/// and a connection made while it resets fails. Closed once the toolkit is
/// connected, it leaves the server as the check found it.
class DisplayCheckConnection final {
 public:
  DisplayCheckConnection() = default;
  ~DisplayCheckConnection();
  DisplayCheckConnection(const DisplayCheckConnection&) = delete;
  DisplayCheckConnection& operator=(const DisplayCheckConnection&) = delete;
  /// Closes the connection (nothing when none is held).
  void Close();
  bool held() const { return m_connection != nullptr; }

 private:
  friend bool HasDisplayForPlatform(int, char**, std::string*, DisplayCheckConnection*);
  void* m_connection = nullptr;
};

/// True when the platform the toolkit would start on (a `-platform NAME`
/// argument, else QT_QPA_PLATFORM, else the desktop's own) needs no display
/// server or can connect to it now: the X server of `-display`/DISPLAY for
/// xcb, the socket of WAYLAND_DISPLAY for wayland. For a list ("wayland;xcb")
/// one reachable entry is enough. Otherwise false, with the reason in English
/// (`reason` may be null). With `keep`, the X connection that answered is
/// handed to it instead of being closed at once.
bool HasDisplayForPlatform(int argc, char** argv, std::string* reason = nullptr,
                           DisplayCheckConnection* keep = nullptr);

}  // namespace torvex
