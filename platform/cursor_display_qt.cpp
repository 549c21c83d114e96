/*
 * Hides and shows the mouse cursor, and reads and moves the pointer, through Qt. A display counter
 * is turned into at most one Qt override cursor: a blank one is pushed when the counter drops
 * below 0 and popped when it returns to 0. Pointer calls need a running QGuiApplication and answer
 * false without one.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>

#include "platform/cursor_display.h"

namespace torvex {
namespace {

int g_counter = 0;
bool g_overridden = false;

void Apply() {
  const bool hide = g_counter < 0;
  // Qt stacks override cursors, so going from -1 to -2 must not push a second one.
  if (hide == g_overridden || QGuiApplication::instance() == nullptr) return;
  if (hide) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
  g_overridden = hide;
}

}  // namespace

int ShowSystemCursor(bool show) {
  g_counter += show ? 1 : -1;
  Apply();
  return g_counter;
}

int SystemCursorCounter() { return g_counter; }

bool GetPointerScreenPos(int* x, int* y) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QPoint p = QCursor::pos();
  *x = p.x();
  *y = p.y();
  return true;
}

bool WarpPointer(int x, int y) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QCursor::setPos(x, y);
  return QCursor::pos() == QPoint(x, y);
}

bool WarpPointerBy(int dx, int dy) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return false;
  if (dx == 0 && dy == 0) return true;
  if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
    // The X request carries 16-bit offsets; clamping keeps a large move from wrapping round to the
    // opposite direction.
    auto offset = [](int d) { return static_cast<std::int16_t>(std::clamp(d, -32768, 32767)); };
    xcb_connection_t* connection = x11->connection();
    xcb_warp_pointer(connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, offset(dx), offset(dy));
    xcb_flush(connection);
    return true;
  }
  const QPoint from = QCursor::pos();
  return WarpPointer(from.x() + dx, from.y() + dy);
}

}  // namespace torvex
