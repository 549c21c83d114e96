// Starting openbox and the window manager's close message, over xcb.
#include "e2e/x11_window_manager.h"

#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e/e2e_support.h"

namespace torvex::e2e {

namespace {

// Whether the window manager of `display` takes a new window in within a
// second: a window of our own is mapped and waited for until it lies in a
// frame (it is destroyed again either way).
bool ManagesANewWindow(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool framed = false;
  const xcb_setup_t* setup = xcb_connection_has_error(c) == 0 ? xcb_get_setup(c) : nullptr;
  if (setup != nullptr) {
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 8, 8, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!framed && std::chrono::steady_clock::now() < deadline) {
      if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr)) {
        framed = tree->parent != root;
        std::free(tree);
      }
      if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return framed;
}

std::string DisplayIn(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    if (entry.rfind("DISPLAY=", 0) == 0) return entry.substr(8);
  }
  return "";
}

}  // namespace

pid_t StartOpenbox(const std::vector<std::string>& env, std::string* why) {
  // On a loaded machine openbox now and then never announces itself (it
  // was seen neither to exit nor to come up within 90 s): each try waits
  // up to 10 s, then a fresh openbox is started, three tries in all. It
  // announces itself before it takes windows in, and a window mapped in
  // between was seen never to be shown: it runs once it has framed a window
  // of ours.
  std::string tries;
  const std::string display = DisplayIn(env);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    pid_t wm = Spawn({"openbox", "--sm-disable"}, env, -1);
    bool announced = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wm > 0 && std::chrono::steady_clock::now() < deadline) {
      std::string out;
      if (!announced) {
        announced = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, &out) == 0 &&
                    out.find("window id") != std::string::npos;
      }
      if (announced && ManagesANewWindow(display)) return wm;
      int status = 0;
      if (::waitpid(wm, &status, WNOHANG) == wm) {
        tries += " try " + std::to_string(attempt) + ": exited with status " + std::to_string(status) + ";";
        wm = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (wm > 0) {
      tries += " try " + std::to_string(attempt) + (announced ? ": announced, but framed no window" : ": no announcement") +
               " in 10 s;";
    }
    Stop(&wm);
  }
  *why = "openbox did not start:" + tries;
  return -1;
}

namespace {

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

// Whether the compositor selection of screen 0 has an owner.
bool CompositorSelectionOwned(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool owned = false;
  if (xcb_connection_has_error(c) == 0) {
    const xcb_atom_t selection = InternAtom(c, "_NET_WM_CM_S0");
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    owned = selection != XCB_ATOM_NONE && owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
  }
  xcb_disconnect(c);
  return owned;
}

}  // namespace

pid_t StartCompositor(const std::vector<std::string>& env, const std::string& display, std::string* why) {
  pid_t compositor = Spawn({"xcompmgr"}, env, -1);
  for (int i = 0; compositor > 0 && i < 400; ++i) {
    if (CompositorSelectionOwned(display)) return compositor;
    int status = 0;
    if (::waitpid(compositor, &status, WNOHANG) == compositor) {
      *why = "xcompmgr exited with status " + std::to_string(status);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  Stop(&compositor);
  *why = "xcompmgr did not take the compositor selection in 10 s";
  return -1;
}

namespace {

// The program's top-level window that `window` is, or lies in: the nearest
// of itself and its ancestors that a window manager manages (it carries
// WM_STATE), else, without one, the ancestor just below the root. A native
// child (the drawing surface, the menu band) is found under the program's
// process id too, with the toolkit's name for a title and no icon. 0 when
// the window is gone.
xcb_window_t TopLevelOf(xcb_connection_t* c, xcb_window_t window) {
  const xcb_atom_t wm_state = InternAtom(c, "WM_STATE");
  xcb_window_t at = window;
  while (at != 0) {
    if (wm_state != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* state =
          xcb_get_property_reply(c, xcb_get_property(c, 0, at, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
      const bool managed = state != nullptr && state->type != XCB_ATOM_NONE;
      std::free(state);
      if (managed) return at;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
    if (tree == nullptr) return 0;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == XCB_WINDOW_NONE || parent == root) return at;
    at = parent;
  }
  return 0;
}

}  // namespace

int KeyboardMappingChangesDuring(const std::string& display, const std::function<void()>& act) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return -1;
  }
  // A round trip before and after: the changes counted are those the
  // server made while `act` ran, its input included (the server handles
  // the input it was sent before the next request).
  const auto round_trip = [c] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
  round_trip();
  act();
  round_trip();
  int changes = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
    if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY &&
        reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER) {
      ++changes;
    }
    std::free(event);
  }
  xcb_disconnect(c);
  return changes;
}

std::string MainWindowAmong(const std::string& display, const std::vector<std::string>& windows) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return "";
  }
  xcb_window_t best = 0;
  long long best_area = 0;
  for (const std::string& found : windows) {
    const xcb_window_t top = TopLevelOf(c, static_cast<xcb_window_t>(std::strtoul(found.c_str(), nullptr, 10)));
    if (top == 0 || top == best) continue;
    // Menus and tooltips are no window the player works in, and a question
    // or tool window in one of its own stands over the main window (it is
    // transient for it).
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
    bool ordinary = attributes != nullptr && attributes->override_redirect == 0 &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_get_property_reply_t* owner = xcb_get_property_reply(
        c, xcb_get_property(c, 0, top, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (owner == nullptr || xcb_get_property_value_length(owner) > 0) ordinary = false;
    std::free(owner);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    const long long area = geometry != nullptr ? 1LL * geometry->width * geometry->height : 0;
    std::free(geometry);
    if (ordinary && area > best_area) {
      best = top;
      best_area = area;
    }
  }
  xcb_disconnect(c);
  return best != 0 ? std::to_string(best) : "";
}

bool SendDeleteWindow(const std::string& display, const std::string& window) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  auto atom = [c](const char* name) { return InternAtom(c, name); };
  // The message goes to the top-level window, as a window manager sends it.
  const xcb_window_t target = TopLevelOf(c, static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 10)));
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  bool sent = message.window != 0 && message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE;
  if (sent) {
    // Checked, and the answer waited for before hanging up: a busy server
    // that reads the request only after the connection has closed drops it.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&message));
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    sent = error == nullptr;
    std::free(error);
  }
  xcb_disconnect(c);
  return sent;
}

bool ReadWindowPixels(const std::string& display, const std::string& window, int* width, int* height,
                      std::vector<std::uint8_t>* pixels) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_window_t id = static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 10));
  bool read = false;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  if (geometry != nullptr) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width, geometry->height, ~0u), nullptr);
    if (image != nullptr) {
      const std::uint8_t* data = xcb_get_image_data(image);
      pixels->assign(data, data + xcb_get_image_data_length(image));
      *width = geometry->width;
      *height = geometry->height;
      read = true;
      std::free(image);
    }
    std::free(geometry);
  }
  xcb_disconnect(c);
  return read;
}

std::uint64_t WindowPixelHash(const std::string& display, const std::string& window) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  if (!ReadWindowPixels(display, window, &width, &height, &pixels)) return 0;
  // FNV-1a over the bytes.
  std::uint64_t hash = 1469598103934665603ull;
  for (const std::uint8_t b : pixels) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

namespace {

// Runs `read` on a fresh connection; false when the server cannot be reached.
template <typename Read>
bool WithX11Connection(const std::string& display, Read&& read) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const bool ok = xcb_connection_has_error(c) == 0 && read(c);
  xcb_disconnect(c);
  return ok;
}

xcb_window_t X11WindowId(const std::string& window) {
  return static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 10));
}

// The whole value of a property of the window, in 32-bit units for format
// 32 and bytes for format 8.
bool ReadX11Property(xcb_connection_t* c, xcb_window_t id, const char* name, const char* type,
                     std::vector<std::uint8_t>* bytes, int* format) {
  const xcb_atom_t property = InternAtom(c, name), type_atom = InternAtom(c, type);
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, property, type_atom, 0, 1u << 24), nullptr);
  if (reply == nullptr) return false;
  const int length = xcb_get_property_value_length(reply);
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
  bytes->assign(data, data + length);
  *format = reply->format;
  const bool found = reply->type == type_atom && length > 0;
  std::free(reply);
  return found;
}

}  // namespace

bool ReadWindowSize(const std::string& display, const std::string& window, int* width, int* height) {
  return WithX11Connection(display, [&](xcb_connection_t* c) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, X11WindowId(window)), nullptr);
    if (geometry == nullptr) return false;
    *width = geometry->width;
    *height = geometry->height;
    std::free(geometry);
    return true;
  });
}

bool ReadWindowTitle(const std::string& display, const std::string& window, std::string* title) {
  return WithX11Connection(display, [&](xcb_connection_t* c) {
    std::vector<std::uint8_t> bytes;
    int format = 0;
    if (!ReadX11Property(c, X11WindowId(window), "_NET_WM_NAME", "UTF8_STRING", &bytes, &format) || format != 8) {
      return false;
    }
    title->assign(bytes.begin(), bytes.end());
    return true;
  });
}

bool ReadWindowIcon(const std::string& display, const std::string& window, std::vector<WindowIconPicture>* pictures) {
  pictures->clear();
  return WithX11Connection(display, [&](xcb_connection_t* c) {
    std::vector<std::uint8_t> bytes;
    int format = 0;
    if (!ReadX11Property(c, X11WindowId(window), "_NET_WM_ICON", "CARDINAL", &bytes, &format) || format != 32) {
      return false;
    }
    std::vector<std::uint32_t> cards(bytes.size() / 4);
    std::memcpy(cards.data(), bytes.data(), cards.size() * 4);
    // Width, height, then width * height pixels, one picture after another.
    for (std::size_t at = 0; at < cards.size();) {
      if (cards.size() - at < 2) return false;
      WindowIconPicture picture;
      picture.width = static_cast<int>(cards[at]);
      picture.height = static_cast<int>(cards[at + 1]);
      const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
      at += 2;
      if (picture.width <= 0 || picture.height <= 0 || cards.size() - at < count) return false;
      picture.argb.assign(cards.begin() + static_cast<std::ptrdiff_t>(at),
                          cards.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
      pictures->push_back(std::move(picture));
    }
    return !pictures->empty();
  });
}

bool ReadClipboardText(const std::string& display, std::string* text) {
  text->clear();
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t requestor = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    screen->root_visual, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t clipboard = InternAtom(c, "CLIPBOARD");
  const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
  const xcb_atom_t property = InternAtom(c, "TORVEX_TEST_CLIPBOARD");
  xcb_convert_selection(c, requestor, clipboard, utf8, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  bool got = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!got && std::chrono::steady_clock::now() < deadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
      if (notify->property != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (reply != nullptr) {
          text->assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
          got = true;
          std::free(reply);
        }
      }
      std::free(event);
      break;
    }
    std::free(event);
  }
  xcb_destroy_window(c, requestor);
  xcb_disconnect(c);
  return got;
}

namespace {
// The XFixes extension, looked up by xcb under this id (its address is the
// key of xcb's cache).
xcb_extension_t g_xfixes = {"XFIXES", 0};
}  // namespace

bool ReadPointerCursor(const std::string& display, PointerCursor* cursor) {
  *cursor = PointerCursor{};
  return WithX11Connection(display, [&](xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_xfixes);
    if (ext == nullptr || ext->present == 0) return false;
    // The extension answers nothing before the client has told its version
    // (QueryVersion, minor 0); GetCursorImageAndName is minor 25. No
    // header of the extension is installed, so the requests are sent raw.
    const auto request = [c](std::uint8_t minor, const void* body, std::size_t size) {
      std::uint8_t bytes[12] = {};
      if (size > 0) std::memcpy(bytes + 4, body, size);
      iovec parts[3];  // xcb uses the two before the request's own
      parts[2] = {bytes, 4 + size};
      xcb_protocol_request_t req = {1, &g_xfixes, minor, 1};
      const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &req);
      return static_cast<std::uint8_t*>(xcb_wait_for_reply(c, sequence, nullptr));
    };
    const std::uint32_t version[2] = {5, 0};
    std::free(request(0, version, sizeof version));
    std::uint8_t* reply = request(25, nullptr, 0);
    if (reply == nullptr) return false;
    std::uint16_t width = 0, height = 0, xhot = 0, yhot = 0, nbytes = 0;
    std::memcpy(&width, reply + 12, 2);
    std::memcpy(&height, reply + 14, 2);
    std::memcpy(&xhot, reply + 16, 2);
    std::memcpy(&yhot, reply + 18, 2);
    std::memcpy(&nbytes, reply + 28, 2);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    cursor->width = width;
    cursor->height = height;
    cursor->hot_x = xhot;
    cursor->hot_y = yhot;
    cursor->argb.resize(count);
    std::memcpy(cursor->argb.data(), reply + 32, count * 4);
    cursor->name.assign(reinterpret_cast<const char*>(reply + 32 + count * 4), nbytes);
    std::free(reply);
    return width > 0 && height > 0;
  });
}

int StackingPlace(const std::string& display, const std::string& window) {
  int place = -1;
  WithX11Connection(display, [&](xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The root's child that holds the window: the window itself, or the
    // window manager's frame around it.
    xcb_window_t top = X11WindowId(window);
    for (int depth = 0; depth < 16; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
      if (tree == nullptr) return false;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == root || parent == XCB_NONE) break;
      top = parent;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      if (children[i] == top) place = i;
    }
    std::free(tree);
    return place >= 0;
  });
  return place;
}

}  // namespace torvex::e2e
