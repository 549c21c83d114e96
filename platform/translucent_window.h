// A frameless top-level window whose picture carries its own alpha, laid
// over another of our windows (the image questions use one for the dialog
// and one for the shield behind it), and the check whether the desktop
// blends such windows at all. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/window.h"

namespace torvex {

/// True when a compositing manager blends the top-level windows of the
/// display: on X11 the _NET_WM_CM_S<screen> selection has an owner; on
/// Wayland always; false without a window system.
bool IsCompositorRunning();

/// The window rectangle of one of our windows, its frame included (the
/// client area when the window has no frame); false when there is none.
bool GetWindowFrameRect(WindowHandle handle, DesktopRect* rect);

/// Input that reached a translucent window, in its client coordinates.
struct TranslucentWindowEvent {
  enum class Kind : std::uint8_t { kMouseDown, kMouseUp, kKeyDown, kClose };
  Kind kind = Kind::kMouseDown;
  int x = 0, y = 0;
  int button = 0;  ///< 1 left, 2 right, 3 middle, 4 any other
  int key = 0;  ///< Windows virtual-key code
  bool repeat = false;
};

class TranslucentWindow {
 public:
  virtual ~TranslucentWindow() = default;
  virtual WindowHandle Handle() const = 0;
  /// Screen rectangle of the window.
  virtual void SetGeometry(const DesktopRect& rect) = 0;
  virtual DesktopRect Geometry() const = 0;
  /// B G R A rows with straight alpha, shown scaled by `opacity` (0..255).
  virtual void SetPicture(const std::uint8_t* bgra, int width, int height, std::uint8_t opacity) = 0;
  /// Shows the window without taking the keyboard.
  virtual void Show() = 0;
  virtual bool IsVisible() const = 0;
  /// Brings the window above its owner; with `activate` it also takes the
  /// keyboard.
  virtual void Raise(bool activate) = 0;
  /// The next input that reached the window; false when none waits.
  virtual bool TakeEvent(TranslucentWindowEvent* event) = 0;
  /// The pointer's shape over the window: the picture when one is given,
  /// else the standard shape.
  virtual void SetCursor(CursorKind shape, const CursorImage* image) = 0;
};

/// A window over `owner` (kept above it). A `shield` never takes the
/// keyboard and shows a constant, nearly invisible veil; it only catches
/// the pointer. Null without a window system, when the owner is not ours,
/// and where programs cannot place their windows (Wayland): such a window
/// could not lie over its owner.
std::unique_ptr<TranslucentWindow> CreateTranslucentWindow(WindowHandle owner, bool shield);

}  // namespace torvex
