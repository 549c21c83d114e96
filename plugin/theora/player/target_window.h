// The window a player draws to, as the platform layer gives it: the player
// only asks whether it can be drawn to, blits pictures and lays text over it.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace veltheora {

class TargetWindow {
 public:
  virtual ~TargetWindow() = default;
  /// False once the window is gone.
  virtual bool IsWindow() const = 0;
  virtual bool IsVisible() const = 0;
  /// False when the client area cannot be read.
  virtual bool GetClientSize(int* width, int* height) const = 0;
  /// Stretches the source rectangle (0, 0, srcW, srcH) of a BGRA picture
  /// over the destination rectangle; halftone asks for smooth scaling.
  virtual bool StretchBlit(const std::uint8_t* bgra, int stride, int srcW, int srcH, int dstX, int dstY, int dstW,
                           int dstH, bool halftone) = 0;
  /// Blends a straight-alpha BGRA layer of the client size over the window.
  virtual void BlendOverlay(const std::uint8_t* bgra, int width, int height, int stride) = 0;
  /// The surface a swap chain presents to; false when the window cannot take
  /// one. A result of type kNone asks for an offscreen target.
  virtual bool GetNativeWindow(torvex::NativeWindowInfo* /*info*/) const { return false; }
  /// The outer window size that gives the client size; false when unknown.
  virtual bool AdjustWindowSize(int /*clientW*/, int /*clientH*/, int* /*outerW*/, int* /*outerH*/) const {
    return false;
  }
  /// Resizes the window to the outer size, keeping its position.
  virtual bool SetWindowSize(int /*width*/, int /*height*/) { return false; }
};

}  // namespace veltheora
