#include "runtime/render/fullscreen.h"

#include <cstdio>

#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

WindowFrameStyle Borderless(const WindowFrameStyle& style) {
  WindowFrameStyle s = style;
  s.framed = false;
  s.maximised = false;
  s.minimised = false;
  return s;
}

}  // namespace

bool FullscreenManager::SetFullscreen(FullscreenWindow* window, GpuSwapChain*, bool enable) {
  if (!window) return false;
  // The swap chain never holds an exclusive mode here, so there is nothing to leave.
  if (enable) {
    WindowRect rect;
    if (!window->GetWindowRect(&rect)) {
      DebugOut("[FullscreenManager] GetWindowRect failed\n");
      return false;
    }
    m_saved_rect = rect;
    m_saved_style = window->GetFrameStyle();
    m_saved_menu = window->HasMenuBar();
    if (m_saved_menu) {
      window->DeferSwapChainResize(true);
      window->SetMenuBarAttached(false);
    }
    window->SetFrameStyle(Borderless(m_saved_style));
    WindowRect monitor;
    if (!window->GetMonitorRect(&monitor)) {
      DebugOut("[FullscreenManager] GetMonitorInfoW failed\n");
      return false;
    }
    DebugOut("[FullscreenManager] Setting HWND_TOPMOST for fullscreen\n");
    if (!window->SetWindowRect(monitor, true)) {
      DebugPrintf("[FullscreenManager] SetWindowPos failed GetLastError=0x%08lX\n", 0ul);
      return false;
    }
    m_fullscreen = true;
    if (m_saved_menu) window->DeferSwapChainResize(false);
    int cw = 0, ch = 0;
    window->GetClientSize(&cw, &ch);
    char line[192];
    std::snprintf(line, sizeof(line), "[全画面] 入 モニタ=%dx%d クライアント=%dx%d 帯を外した=%d\n", monitor.Width(),
                  monitor.Height(), cw, ch, m_saved_menu ? 1 : 0);
    DiagLog::Write(line);
    return true;
  }
  if (!m_fullscreen) return true;
  window->SetFrameStyle(m_saved_style);
  WindowRect rect = m_saved_rect;
  if (rect.Width() < 1 || rect.Height() < 1) {
    window->GetWindowRect(&m_saved_rect);
    rect = m_saved_rect;
  }
  m_fullscreen = false;
  if (rect.Width() > 0 && rect.Height() > 0 && !window->SetWindowRect(rect, m_saved_style.top_most)) {
    DebugPrintf("[FullscreenManager] Restore SetWindowPos failed GetLastError=0x%08lX\n", 0ul);
    return false;
  }
  if (m_saved_menu) {
    window->DeferSwapChainResize(true);
    window->SetMenuBarAttached(true);
    window->DeferSwapChainResize(false);
    m_saved_menu = false;
  }
  return true;
}

bool SetVirtualFullscreen(FullscreenWindow* window, bool enable) {
  if (!window) return false;
  WindowFrameStyle style = window->GetFrameStyle();
  if (enable) {
    window->SetFrameStyle(Borderless(style));
    WindowRect monitor;
    if (!window->GetMonitorRect(&monitor)) return false;
    window->SetWindowRect(monitor, style.top_most);
    return true;
  }
  style.framed = true;
  style.top_most = false;
  window->SetFrameStyle(style);
  window->SetWindowRect(WindowRect{100, 100, 100 + 1280, 100 + 720}, false);
  return true;
}

}  // namespace torvex
