// A shown 1280 x 720 main window for the dialog tests that run a question
// over the game's window; the pump must be started first.
#pragma once

#include <string>

#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/main_window.h"

namespace torvex::testing {

/// Creates and shows the window as the main window; false with the error.
inline bool ShowDialogTestMainWindow(MainWindow* window, const char* title, std::string* error) {
  WindowCreateInfo info;
  info.title = title;
  info.client_width = 1280;
  info.client_height = 720;
  if (!window->Create(info, error)) return false;
  SetMainWindow(window);
  window->platform()->Show();
  while (PumpPendingMessages() > 0) {
  }
  return true;
}

/// Undoes ShowDialogTestMainWindow.
inline void CloseDialogTestMainWindow(MainWindow* window) {
  SetMainWindow(nullptr);
  window->Destroy();
}

}  // namespace torvex::testing
