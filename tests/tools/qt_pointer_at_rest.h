// Puts the X server's pointer back where a fresh server has it, the middle
// of the screen. A click made with xdotool leaves the pointer over the
// control it clicked, and a window shown later at the same place would be
// drawn with that control under the mouse.
#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

inline void PutPointerAtRest() {
  const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
  QCursor::setPos(centre);
}
