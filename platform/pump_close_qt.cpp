// A close of a game window that the window system asks for (its close box,
// Alt+F4, the message a window manager sends) while the waits leave the
// toolkit's dispatch alone, inside work the end for a lost display waits for
// (DisplayEndDeferral). The window's input and the rest of the window
// system's notices wait for the work's end; the close is the player asking
// the program to end, as SIGTERM is, so it raises the quit latch at once and
// the work goes on as under any quit. The close itself reaches the window
// once the toolkit dispatches again, under that quit.
//
// Under X the close is a client message in the toolkit's queue of events
// read from the server. It is read there without dispatching anything: the
// toolkit's dispatch is what ends the process on a display it finds gone.
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace torvex::pump_internal {
namespace {

// What the look needs of the X connection of one application object: the
// atoms of a close message (WM_PROTOCOLS carrying WM_DELETE_WINDOW), asked
// of the server once, and the toolkit's mark of how far its queue was read.
struct CloseWatch {
  const QCoreApplication* app = nullptr;
  bool x11 = false;
  xcb_atom_t protocols = XCB_ATOM_NONE;
  xcb_atom_t delete_window = XCB_ATOM_NONE;
  qint32 peeker = -1;
};
CloseWatch g_watch;  // main thread only

xcb_atom_t ExistingAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// Sets the watch up for the application object now running; false where
// there is nothing to look at (no X, no atoms).
bool WatchReady() {
  if (g_watch.app != g_app) {
    g_watch = CloseWatch{};
    g_watch.app = g_app;
    g_watch.x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    auto* x11 = g_watch.x11 ? g_app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
      g_watch.protocols = ExistingAtom(x11->connection(), "WM_PROTOCOLS");
      g_watch.delete_window = ExistingAtom(x11->connection(), "WM_DELETE_WINDOW");
      g_watch.peeker = QX11Info::generatePeekerId();
    }
  }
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

}  // namespace

void HearWindowSystemCloses() {
  if (g_app == nullptr || g_quit.load() || g_display_lost.load() != 0 || !WatchReady()) return;
  if (QX11Info::peekEventQueue(&IsGameWindowClose, nullptr, QX11Info::PeekFromCachedIndex, g_watch.peeker)) {
    PostQuit(0);
  }
}

}  // namespace torvex::pump_internal
