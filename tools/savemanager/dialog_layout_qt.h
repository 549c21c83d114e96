// Shared by the manager's Qt dialogs: controls placed in dialog units of
// the dialogs' 9-point font, named by their control numbers, and centring.
#pragma once

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include "platform/text_canvas.h"

namespace torvex_tools::savemanager {

// One horizontal dialog unit is a quarter of the font's average character
// width, one vertical unit an eighth of its height: 7 x 15 pixels here.
inline QRect DialogUnits(int x, int y, int width, int height) {
  return QRect(x * 7 / 4, y * 15 / 8, width * 7 / 4, height * 15 / 8);
}

inline QFont DialogFont() {
  QFont font(QString::fromStdString(torvex::MapFontFamily("Segoe UI")));
  font.setPixelSize(12);
  return font;
}

// Places a control and names it after its control number (0: unnamed).
template <typename Widget>
Widget* Place(Widget* widget, int id, int x, int y, int width, int height) {
  widget->setGeometry(DialogUnits(x, y, width, height));
  if (id != 0) widget->setObjectName(QString::number(id));
  return widget;
}

// Centres the window in the available area of the screen it is on; left
// where it is when no screen is known.
inline void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect work = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  window->move(work.left() + (work.width() - frame.width()) / 2, work.top() + (work.height() - frame.height()) / 2);
}

}  // namespace torvex_tools::savemanager
