// Putting a picture's rectangles into an X window (a private X server), once
// through shared memory and once inside the requests: exactly the named
// rectangles change, at their own places, and a later put changes only its own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/x11_window_manager.h"
#include "platform/x11_image_put.h"

namespace torvex {
namespace {

constexpr int kPutWidth = 200, kPutHeight = 120;
constexpr std::uint32_t kPutBackground = 0x00FF00;  // green, where nothing was put

// B, G, R, X rows of a picture whose every pixel differs from its neighbours.
std::vector<std::uint8_t> PutPattern(int seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kPutWidth) * kPutHeight * 4);
  for (int y = 0; y < kPutHeight; ++y) {
    for (int x = 0; x < kPutWidth; ++x) {
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kPutWidth + x) * 4;
      p[0] = static_cast<std::uint8_t>(x + seed);
      p[1] = static_cast<std::uint8_t>(y * 2 + 1);
      p[2] = static_cast<std::uint8_t>(x + y + seed);
      p[3] = 0;
    }
  }
  return px;
}

bool InsidePutRects(const std::vector<GpuRect>& rects, int x, int y) {
  for (const GpuRect& r : rects) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

class X11ImagePutTest : public ::testing::TestWithParam<bool> {
 protected:
  // The server resets when its last client goes, and refuses connections
  // while it does: one connection stays for the whole suite.
  static void SetUpTestSuite() {
    if (const char* display = std::getenv("DISPLAY")) s_keeper = xcb_connect(display, nullptr);
  }
  static void TearDownTestSuite() {
    if (s_keeper != nullptr) xcb_disconnect(s_keeper);
    s_keeper = nullptr;
  }
  static inline xcb_connection_t* s_keeper = nullptr;
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) GTEST_SKIP() << "no X display";
    m_c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(m_c) != 0) GTEST_SKIP() << "no X server";
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_window = xcb_generate_id(m_c);
    const std::uint32_t background = kPutBackground;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, kPutWidth, kPutHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    xcb_map_window(m_c, m_window);
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
  }
  void TearDown() override {
    if (m_c == nullptr) return;
    if (m_window != 0) xcb_destroy_window(m_c, m_window);
    xcb_disconnect(m_c);
  }
  // Every pixel of the window: the picture's inside `rects`, else `outside`'s.
  void ExpectWindow(const std::vector<std::uint8_t>& picture, const std::vector<GpuRect>& rects,
                    const std::vector<std::uint8_t>* outside) {
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    int w = 0, h = 0;
    std::vector<std::uint8_t> shown;
    ASSERT_TRUE(e2e::ReadWindowPixels(std::getenv("DISPLAY"), std::to_string(m_window), &w, &h, &shown));
    ASSERT_EQ(w, kPutWidth);
    ASSERT_EQ(h, kPutHeight);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
        const std::uint8_t green[3] = {0, 0xFF, 0};
        const std::uint8_t* want = InsidePutRects(rects, x, y) ? picture.data() + at : outside ? outside->data() + at : green;
        if (shown[at] != want[0] || shown[at + 1] != want[1] || shown[at + 2] != want[2]) {
          if (++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_window = 0;
};

TEST_P(X11ImagePutTest, PutsExactlyTheNamedRectangles) {
  std::unique_ptr<X11ImagePut> put = X11ImagePut::Create(m_c, m_window, GetParam());
  ASSERT_NE(put, nullptr);
  const std::vector<std::uint8_t> first = PutPattern(0), second = PutPattern(90);
  // A block inside, one along the right edge, a band of whole rows (whose
  // rows lie edge to edge in the picture) and a single pixel.
  const std::vector<GpuRect> rects{{10, 5, 60, 30}, {150, 0, 200, 120}, {0, 100, 200, 120}, {3, 70, 4, 71}};
  ASSERT_TRUE(put->Put(first.data(), kPutWidth, kPutHeight, kPutWidth * 4, rects));
  ExpectWindow(first, rects, nullptr);
  if (GetParam()) {
    EXPECT_TRUE(put->SharedMemory()) << "a local server takes the segment";
  }
  // The next frame's change alone: the rest keeps the first frame.
  const std::vector<GpuRect> moved{{20, 10, 80, 40}};
  ASSERT_TRUE(put->Put(second.data(), kPutWidth, kPutHeight, kPutWidth * 4, moved));
  std::vector<std::uint8_t> expected(first.size());
  for (int y = 0; y < kPutHeight; ++y) {
    for (int x = 0; x < kPutWidth; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kPutWidth + x) * 4;
      const bool old = InsidePutRects(rects, x, y);
      for (int k = 0; k < 4; ++k) expected[at + k] = old ? first[at + k] : (k == 1 ? 0xFF : 0);
    }
  }
  ExpectWindow(second, moved, &expected);

  // A picture written straight into the segment goes without a copy.
  std::uint8_t* shared = put->SharedPixels(first.size());
  if (!GetParam()) {
    EXPECT_EQ(shared, nullptr) << "no segment: the pixels go inside the requests";
    return;
  }
  ASSERT_NE(shared, nullptr);
  std::vector<std::uint8_t> shown = expected;
  for (int y = 0; y < kPutHeight; ++y) {
    for (int x = 0; x < kPutWidth; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kPutWidth + x) * 4;
      if (InsidePutRects(moved, x, y)) std::memcpy(&shown[at], &second[at], 4);
    }
  }
  const std::vector<std::uint8_t> third = PutPattern(180);
  std::memcpy(shared, third.data(), third.size());
  const std::vector<GpuRect> direct{{100, 50, 140, 90}};
  ASSERT_TRUE(put->PutShared(kPutWidth, kPutHeight, direct));
  ExpectWindow(third, direct, &shown);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryOrRequests, X11ImagePutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SharedMemory" : "InsideTheRequests";
                         });

}  // namespace
}  // namespace torvex
