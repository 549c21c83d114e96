// Full screen as a borderless window over its monitor (never an exclusive
// mode), with the windowed geometry, frame, stacking and menu bar restored
// afterwards.
#pragma once

#include <cstdint>

namespace torvex {

class GpuSwapChain;

struct WindowRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
};

/// Window frame state saved on entering full screen (the window styles).
struct WindowFrameStyle {
  bool framed = true;      ///< caption, system menu and sizing frame
  bool maximised = false;
  bool minimised = false;
  bool top_most = false;
};

/// What full-screen switching needs of a window; the window side implements it.
class FullscreenWindow {
 public:
  virtual ~FullscreenWindow() = default;
  /// Outer rectangle in screen coordinates.
  virtual bool GetWindowRect(WindowRect* rect) const = 0;
  virtual WindowFrameStyle GetFrameStyle() const = 0;
  virtual void SetFrameStyle(const WindowFrameStyle& style) = 0;
  /// Rectangle of the monitor nearest to the window.
  virtual bool GetMonitorRect(WindowRect* rect) const = 0;
  /// Moves and sizes the outer rectangle and sets the stacking.
  virtual bool SetWindowRect(const WindowRect& rect, bool top_most) = 0;
  virtual bool HasMenuBar() const = 0;
  /// Detaches (false) or reattaches (true) the menu bar band.
  virtual void SetMenuBarAttached(bool attached) = 0;
  virtual void GetClientSize(int* width, int* height) const = 0;
  /// Swap-chain resize deferral of the main window (resizes collect while true).
  virtual void DeferSwapChainResize(bool defer) = 0;
};

class FullscreenManager final {
 public:
  FullscreenManager() = default;
  ~FullscreenManager() = default;
  FullscreenManager(const FullscreenManager&) = default;
  FullscreenManager& operator=(const FullscreenManager&) = default;

  bool IsFullscreen() const { return m_fullscreen; }
  /// Enters or leaves full screen; false (logged) when a window step fails.
  bool SetFullscreen(FullscreenWindow* window, GpuSwapChain* swap_chain, bool enable);

 private:
  bool m_fullscreen = false;
  WindowRect m_saved_rect;
  WindowFrameStyle m_saved_style;
  bool m_saved_menu = false;  ///< a menu bar was detached on entering
};

/// Stateless variant: borderless over the monitor, or back to a framed
/// 1280x720 window at (100, 100).
bool SetVirtualFullscreen(FullscreenWindow* window, bool enable);

}  // namespace torvex
