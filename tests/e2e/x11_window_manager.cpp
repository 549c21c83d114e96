// Starting openbox and the window manager's close message, over xcb.
#include "e2e/x11_window_manager.h"

#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e/e2e_support.h"

namespace torvex::e2e {

pid_t StartOpenbox(const std::vector<std::string>& env, std::string* why) {
  // On a loaded machine openbox now and then never announces itself (it
  // was seen neither to exit nor to come up within 90 s): each try waits
  // up to 10 s, then a fresh openbox is started, three tries in all.
  std::string tries;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    pid_t wm = Spawn({"openbox", "--sm-disable"}, env, -1);
    for (int i = 0; wm > 0 && i < 400; ++i) {
      std::string out;
      if (RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, &out) == 0 &&
          out.find("window id") != std::string::npos) {
        return wm;
      }
      int status = 0;
      if (::waitpid(wm, &status, WNOHANG) == wm) {
        tries += " try " + std::to_string(attempt) + ": exited with status " + std::to_string(status) + ";";
        wm = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (wm > 0) tries += " try " + std::to_string(attempt) + ": no announcement in 10 s;";
    Stop(&wm);
  }
  *why = "openbox did not start:" + tries;
  return -1;
}

bool SendDeleteWindow(const std::string& display, const std::string& window) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
  };
  // The window found for the program may be its drawing child; the message
  // goes to the top-level window above it, as a window manager sends it.
  xcb_window_t target = static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 10));
  while (target != 0) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, target), nullptr);
    if (tree == nullptr) break;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == XCB_WINDOW_NONE || parent == root) break;
    target = parent;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  const bool sent = message.window != 0 && message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE;
  if (sent) {
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return sent;
}

}  // namespace torvex::e2e
