#include <gtest/gtest.h>

#include <vector>

#include "runtime/render/fullscreen.h"

namespace torvex {
namespace {

// A window that records what the manager does to it.
class FakeWindow final : public FullscreenWindow {
 public:
  WindowRect rect{50, 60, 50 + 800, 60 + 600};
  WindowRect monitor{0, 0, 1920, 1080};
  WindowFrameStyle style;
  bool menu = true;
  bool monitor_ok = true;
  bool last_top_most = false;
  int moves = 0;
  std::vector<bool> deferrals;

  bool GetWindowRect(WindowRect* r) const override {
    *r = rect;
    return true;
  }
  WindowFrameStyle GetFrameStyle() const override { return style; }
  void SetFrameStyle(const WindowFrameStyle& s) override { style = s; }
  bool GetMonitorRect(WindowRect* r) const override {
    *r = monitor;
    return monitor_ok;
  }
  bool SetWindowRect(const WindowRect& r, bool top_most) override {
    rect = r;
    last_top_most = top_most;
    ++moves;
    return true;
  }
  bool HasMenuBar() const override { return menu; }
  void SetMenuBarAttached(bool attached) override { menu = attached; }
  void GetClientSize(int* w, int* h) const override {
    *w = rect.Width();
    *h = rect.Height();
  }
  void DeferSwapChainResize(bool defer) override { deferrals.push_back(defer); }
};

TEST(FullscreenManagerTest, EnterAndLeaveRestoresTheWindow) {
  FakeWindow w;
  w.style.top_most = true;
  FullscreenManager fm;
  EXPECT_FALSE(fm.SetFullscreen(nullptr, nullptr, true));
  ASSERT_TRUE(fm.SetFullscreen(&w, nullptr, true));
  EXPECT_TRUE(fm.IsFullscreen());
  EXPECT_EQ(w.rect.right, 1920);
  EXPECT_TRUE(w.last_top_most);
  EXPECT_FALSE(w.style.framed);
  EXPECT_FALSE(w.menu);
  EXPECT_EQ(w.deferrals, (std::vector<bool>{true, false}));

  FullscreenManager copy = fm;  // copyable, as the process-wide instance is
  ASSERT_TRUE(copy.SetFullscreen(&w, nullptr, false));
  EXPECT_FALSE(copy.IsFullscreen());
  EXPECT_EQ(w.rect.left, 50);
  EXPECT_EQ(w.rect.bottom, 660);
  EXPECT_TRUE(w.style.framed);
  EXPECT_TRUE(w.last_top_most);  // it was top-most before
  EXPECT_TRUE(w.menu);
}

TEST(FullscreenManagerTest, EdgeCases) {
  FakeWindow w;
  w.menu = false;
  FullscreenManager fm;
  const int moves = w.moves;
  EXPECT_TRUE(fm.SetFullscreen(&w, nullptr, false));  // not full screen: nothing happens
  EXPECT_EQ(w.moves, moves);
  ASSERT_TRUE(fm.SetFullscreen(&w, nullptr, true));
  EXPECT_TRUE(w.deferrals.empty());  // no menu bar, no deferral
  w.monitor_ok = false;
  FullscreenManager other;
  EXPECT_FALSE(other.SetFullscreen(&w, nullptr, true));
  EXPECT_FALSE(other.IsFullscreen());
}

TEST(VirtualFullscreenTest, LeavingLandsAtTheDefaultWindow) {
  FakeWindow w;
  EXPECT_FALSE(SetVirtualFullscreen(nullptr, true));
  ASSERT_TRUE(SetVirtualFullscreen(&w, true));
  EXPECT_EQ(w.rect.right, 1920);
  EXPECT_FALSE(w.style.framed);
  ASSERT_TRUE(SetVirtualFullscreen(&w, false));
  EXPECT_EQ(w.rect.left, 100);
  EXPECT_EQ(w.rect.top, 100);
  EXPECT_EQ(w.rect.Width(), 1280);
  EXPECT_EQ(w.rect.Height(), 720);
  EXPECT_TRUE(w.style.framed);
}

}  // namespace
}  // namespace torvex
