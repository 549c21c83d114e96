// Shared by the Qt window and its dialogs only (window_qt.cpp,
// window_dialogs_qt.cpp).
#pragma once

#include <QString>

#include <string>

#include "platform/window.h"

class QWidget;

namespace torvex::window_qt_internal {

inline QString WindowToQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QWidget* WidgetOf(WindowHandle handle) {
  if (!IsWindowHandle(handle)) return nullptr;
  return static_cast<QWidget*>(handle);
}

}  // namespace torvex::window_qt_internal
