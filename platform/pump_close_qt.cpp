// A close of a game window that the window system asks for (its close box,
// Alt+F4, the message a window manager sends, a compositor's close) while
// the waits leave the toolkit's dispatch alone, inside work the end for a
// lost display waits for (DisplayEndDeferral). The window's input and the
// rest of the window system's notices wait for the work's end; the close is
// the player asking the program to end, as SIGTERM is, so it raises the
// quit latch at once and the work goes on as under any quit. The close
// itself reaches the window once the toolkit dispatches again, under that
// quit.
//
// The close is looked for where the toolkit keeps it without dispatching
// anything (the toolkit's dispatch is what ends the process on a display it
// finds gone). Under X it is a client message in the toolkit's queue of
// events read from the server. At a Wayland compositor the toolkit's reader
// thread leaves the compositor's messages to the main thread; they are
// handed to the toolkit here while the connection is sound, and the close
// among them comes to the window at once (the compositor's), where the
// pump's filter takes it (HoldWindowSystemClose), or joins the toolkit's
// queue of window-system events (the window's own decoration), which both
// display systems share and which is looked at here as well.
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <dlfcn.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace torvex::pump_internal {
namespace {

// What the look needs of the connection of one application object: under
// X the atoms of a close message (WM_PROTOCOLS carrying WM_DELETE_WINDOW),
// asked of the server once, and the toolkit's mark of how far its queue was
// read; at a Wayland compositor the display and the two calls of its
// library that the toolkit loaded (found where the toolkit runs on it).
struct CloseWatch {
  const QCoreApplication* app = nullptr;
  bool x11 = false;
  xcb_atom_t protocols = XCB_ATOM_NONE;
  xcb_atom_t delete_window = XCB_ATOM_NONE;
  qint32 peeker = -1;
  wl_display* wayland = nullptr;
  decltype(&wl_display_get_error) wayland_error = nullptr;
  decltype(&wl_display_dispatch_pending) wayland_dispatch = nullptr;
};
CloseWatch g_watch;  // main thread only

xcb_atom_t ExistingAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// Sets the watch up for the application object now running.
void WatchApplication() {
  if (g_watch.app == g_app) return;
  g_watch = CloseWatch{};
  g_watch.app = g_app;
  const QString platform = QGuiApplication::platformName();
  g_watch.x11 = platform == QLatin1String("xcb");
  auto* x11 = g_watch.x11 ? g_app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 != nullptr && x11->connection() != nullptr) {
    g_watch.protocols = ExistingAtom(x11->connection(), "WM_PROTOCOLS");
    g_watch.delete_window = ExistingAtom(x11->connection(), "WM_DELETE_WINDOW");
    g_watch.peeker = QX11Info::generatePeekerId();
  }
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (platform.startsWith(QLatin1String("wayland")) && native != nullptr) {
    g_watch.wayland = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    g_watch.wayland_error =
        reinterpret_cast<decltype(&wl_display_get_error)>(::dlsym(RTLD_DEFAULT, "wl_display_get_error"));
    g_watch.wayland_dispatch =
        reinterpret_cast<decltype(&wl_display_dispatch_pending)>(::dlsym(RTLD_DEFAULT, "wl_display_dispatch_pending"));
  }
}

// Under X: false where there is nothing to look at (no atoms).
bool XWatchReady() {
  return g_watch.x11 && g_watch.protocols != XCB_ATOM_NONE && g_watch.delete_window != XCB_ATOM_NONE &&
         g_watch.peeker >= 0;
}

bool IsGameWindowId(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->handle() != nullptr && static_cast<xcb_window_t>(window->winId()) == id) return IsEngineWindow(window);
  }
  return false;
}

// The toolkit's peek, from where the last look ended (after a dispatch,
// from the queue's start again): true at a close message for a game window.
bool IsGameWindowClose(xcb_generic_event_t* event, void*) {
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
  return message->format == 32 && message->type == g_watch.protocols &&
         message->data.data32[0] == g_watch.delete_window && IsGameWindowId(message->window);
}

// At a Wayland compositor: the messages the toolkit's reader thread has
// read are handed to the toolkit, unless the connection is in error (the
// loss is the waits' own to find). Their input joins the toolkit's queue,
// delivered once the toolkit dispatches again.
void LetCompositorMessagesIn() {
  if (g_watch.wayland == nullptr || g_watch.wayland_error == nullptr || g_watch.wayland_dispatch == nullptr) return;
  if (g_watch.wayland_error(g_watch.wayland) != 0) return;
  g_watch.wayland_dispatch(g_watch.wayland);
}

// The toolkit's queue of window-system events holds a close of a game
// window (the first close queued is looked at).
bool GameWindowCloseQueued() {
  auto* close = static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(
      QWindowSystemInterfacePrivate::peekWindowSystemEvent(QWindowSystemInterfacePrivate::Close));
  return close != nullptr && close->window != nullptr && IsEngineWindow(close->window);
}

}  // namespace

void HearWindowSystemCloses() {
  if (g_app == nullptr || g_quit.load() || g_display_lost.load() != 0) return;
  WatchApplication();
  if (XWatchReady() &&
      QX11Info::peekEventQueue(&IsGameWindowClose, nullptr, QX11Info::PeekFromCachedIndex, g_watch.peeker)) {
    PostQuit(0);
    return;
  }
  LetCompositorMessagesIn();
  if (!g_quit.load() && GameWindowCloseQueued()) PostQuit(0);
}

bool HoldWindowSystemClose(QObject* obj, QEvent* ev) {
  if (ev->type() != QEvent::Close || !ev->spontaneous() || !IsEngineWindow(obj) || !WaitsOutsideToolkit()) {
    return false;
  }
  // The window's close comes again once the toolkit dispatches, after the
  // work, under the quit raised now.
  ev->ignore();
  QWindowSystemInterface::handleCloseEvent(static_cast<QWindow*>(obj));
  PostQuit(0);
  return true;
}

}  // namespace torvex::pump_internal
