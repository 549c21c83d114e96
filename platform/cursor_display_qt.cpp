#include <QCursor>
#include <QGuiApplication>

#include "platform/cursor_display.h"

namespace torvex {
namespace {

int g_counter = 0;
bool g_overridden = false;

void Apply() {
  const bool hide = g_counter < 0;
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

}  // namespace torvex
