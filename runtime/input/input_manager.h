// The input manager as the script API's waits use it. Until the input
// subsystem is built no device is read: nothing is ever pressed.
#pragma once

#include <string>

namespace torvex {

class InputManager final {
 public:
  static InputManager& Instance();
  /// Reads the devices once (the edges below refer to this update).
  void Update();
  /// Escape pressed since the previous update.
  bool EscapePressed() const;
  /// Left or right mouse button pressed since the previous update.
  bool LeftPressed() const;
  bool RightPressed() const;
  bool LeftHeld() const;
  bool RightHeld() const;
};

/// True when the main window is the foreground window and the cursor lies in
/// its client area.
bool IsCursorInMainClient();

/// The text that the window's text entry typed (UTF-16).
std::u16string& GetTextBuffer();

}  // namespace torvex
