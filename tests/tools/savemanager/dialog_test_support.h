// Shared by the manager's dialog tests: a Qt application for the test
// program, finding controls by their control numbers, and driving a modal
// dialog once it shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace torvex_tools::savemanager::testing {

template <typename T>
T* Control(QWidget* dialog, int id) {
  T* child = dialog->findChild<T*>(QString::number(id));
  EXPECT_NE(child, nullptr) << id;
  return child;
}

// Runs `drive` on the first visible dialog named `name` once the event loop
// shows it (a modal dialog's exec runs that loop).
inline void WhenDialogShows(const char* name, std::function<void(QDialog*)> drive) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, [poll, name, drive] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != QLatin1String(name)) continue;
      poll->stop();
      poll->deleteLater();
      drive(dialog);
      return;
    }
  });
  poll->start(5);
}

}  // namespace torvex_tools::savemanager::testing
