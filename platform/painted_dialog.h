// A modal dialog whose whole client area its client paints (into a text
// canvas of the client size) and whose keys and mouse input the client
// handles, as a window that draws itself with no controls. Enter ends it
// with 1, Escape and the close box with 2. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

namespace torvex {

class TextCanvas;

struct PaintedDialogSpec {
  std::string caption;
  int clientWidth = 400;
  int clientHeight = 300;
  int minClientWidth = 0;  ///< 0: no minimum
  int minClientHeight = 0;
  bool resizable = true;
};

/// What the client may ask of its dialog.
class PaintedDialogHost {
 public:
  virtual ~PaintedDialogHost() = default;
  virtual void RequestPaint() = 0;
  /// Ends the modal run with the code once the current event is handled.
  virtual void EndDialog(int code) = 0;
  virtual void SetMouseCapture(bool captured) = 0;
  virtual bool HasMouseCapture() const = 0;
  virtual bool HasKeyboardFocus() const = 0;
  /// Dots per inch of the screen the dialog is on.
  virtual int Dpi() const = 0;
};

class PaintedDialogClient {
 public:
  virtual ~PaintedDialogClient() = default;
  /// Before the first resize; the host lives until the dialog ends.
  virtual void Attach(PaintedDialogHost* host) = 0;
  virtual void Resized(int width, int height) = 0;
  /// Paints the whole client area.
  virtual void Paint(TextCanvas* canvas) = 0;
  /// Windows virtual-key code and the kMod* bits of platform/pump.h.
  virtual void KeyDown(int key, std::uint32_t modifiers) = 0;
  /// 1 left, 2 right; client coordinates.
  virtual void MouseButton(int x, int y, int button, bool down, bool doubleClick) = 0;
  virtual void MouseMove(int x, int y) = 0;
  /// Wheel delta in 1/120 notches: vertical positive away from the user,
  /// horizontal positive for a tilt to the right.
  virtual void Wheel(int delta, bool horizontal, std::uint32_t modifiers) = 0;
  virtual void CaptureLost() = 0;
};

/// Shows the dialog centred over the owner (else the work area) and runs it
/// modally (the owner takes no input meanwhile); answers the code it ended with (1 or
/// 2), or 0 when it cannot be shown (no GUI, a platform that shows nothing
/// while no test driver is set, or the program quitting).
int ShowPaintedDialog(WindowHandle owner, const PaintedDialogSpec& spec, PaintedDialogClient* client);

/// Drives a painted dialog from a test, through the same event path as
/// real input.
class PaintedDialogDriver {
 public:
  virtual ~PaintedDialogDriver() = default;
  virtual void Key(int qtKey, std::uint32_t modifiers) = 0;
  virtual void Wheel(int x, int y, int delta, std::uint32_t modifiers) = 0;
  /// A sideways wheel of `notches` to the right (negative: to the left),
  /// delivered as the window system delivers a tilt.
  virtual void TiltWheel(int x, int y, int notches, std::uint32_t modifiers) = 0;
  virtual void Press(int x, int y, int button) = 0;
  virtual void Release(int x, int y, int button) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void ResizeClient(int width, int height) = 0;
  virtual void ClientSize(int* width, int* height) const = 0;
  /// The painted client area as BGRA rows (stride 4 x width).
  virtual bool Grab(int* width, int* height, std::string* bgra) = 0;
  virtual bool Finished() const = 0;
};
/// Test seam: when set, each painted dialog is shown (also offscreen) and
/// the driver runs inside its modal loop; a dialog the driver leaves open
/// ends with 2.
using PaintedDialogTestDriver = std::function<void(PaintedDialogDriver& driver)>;
void SetPaintedDialogTestDriver(PaintedDialogTestDriver driver);

}  // namespace torvex
