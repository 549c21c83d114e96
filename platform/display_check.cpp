#include "platform/display_check.h"

#include <xcb/xcb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace torvex {
namespace {

// A name from the environment or the command line, as a reason quotes it.
std::string Quoted(std::string_view name) {
  constexpr std::size_t kMaxShown = 64;
  std::string out = "\"";
  out.append(name.substr(0, kMaxShown));
  if (name.size() > kMaxShown) out += "...";
  out += '"';
  return out;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value after `option` on the command line (the toolkit's own options).
std::string ArgumentAfter(int argc, char** argv, const char* option) {
  for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
    if (argv[i] == nullptr) break;
    const char* arg = argv[i];
    if (arg[0] == '-' && arg[1] == '-') ++arg;  // the toolkit takes -name and --name alike
    if (std::strcmp(arg, option) == 0 && argv[i + 1] != nullptr) return argv[i + 1];
  }
  return {};
}

// A connection that answered goes to `keep` when it is given (and holds
// none yet), else it is closed.
bool ReachX(const std::string& display, std::string* why, void** keep) {
  if (display.empty()) {
    *why = "no display for the xcb platform (DISPLAY is not set)";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
  if (ok && keep != nullptr && *keep == nullptr) {
    *keep = connection;
  } else if (connection != nullptr) {
    xcb_disconnect(connection);
  }
  if (!ok) *why = "cannot connect to the X display " + Quoted(display);
  return ok;
}

// The compositor's socket: WAYLAND_DISPLAY (default wayland-0) under
// XDG_RUNTIME_DIR, or WAYLAND_DISPLAY itself when it is an absolute path.
bool ReachWayland(std::string* why) {
  if (!Env("WAYLAND_SOCKET").empty()) return true;  // a connection handed over by the parent
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      *why = "no Wayland display (XDG_RUNTIME_DIR is not set)";
      return false;
    }
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  bool ok = path.size() < sizeof(address.sun_path);
  if (ok) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
  }
  if (!ok) *why = "cannot connect to the Wayland display " + Quoted(path);
  return ok;
}

}  // namespace

DisplayCheckConnection::~DisplayCheckConnection() { Close(); }

void DisplayCheckConnection::Close() {
  if (m_connection != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(m_connection));
  m_connection = nullptr;
}

bool HasDisplayForPlatform(int argc, char** argv, std::string* reason, DisplayCheckConnection* keep) {
  void** kept = keep != nullptr ? &keep->m_connection : nullptr;
  std::string forced = ArgumentAfter(argc, argv, "-platform");
  if (forced.empty()) forced = Env("QT_QPA_PLATFORM");
  std::string x_display = ArgumentAfter(argc, argv, "-display");
  if (x_display.empty()) x_display = Env("DISPLAY");

  std::string why;
  if (forced.empty()) {
    if (x_display.empty() && Env("WAYLAND_DISPLAY").empty() && Env("WAYLAND_SOCKET").empty()) {
      why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    } else {
      std::string x_why;
      std::string wayland_why;
      if ((!x_display.empty() && ReachX(x_display, &x_why, kept)) || ReachWayland(&wayland_why)) return true;
      why = !x_display.empty() ? x_why : wayland_why;
    }
  } else {
    // The toolkit tries the entries of "a;b" in turn, each "name:options".
    std::string_view rest = forced;
    while (!rest.empty()) {
      const std::size_t semicolon = rest.find(';');
      std::string_view entry = rest.substr(0, semicolon);
      rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
      const std::string_view name = entry.substr(0, entry.find(':'));
      if (name.empty()) continue;
      std::string entry_why;
      if (name == "xcb") {
        if (ReachX(x_display, &entry_why, kept)) return true;
      } else if (name == "wayland" || name == "wayland-egl") {
        if (ReachWayland(&entry_why)) return true;
      } else {
        return true;  // offscreen, minimal, vnc, linuxfb ...: no display server to reach
      }
      if (!why.empty()) why += "; ";
      why += entry_why;
    }
    if (why.empty()) return true;
  }
  if (reason != nullptr) *reason = why;
  return false;
}

}  // namespace torvex
