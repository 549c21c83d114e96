// The compositor check and the translucent windows over a private X server:
// the check follows the owner of the compositor's manager selection (taken
// and given up here by a connection of the test's own), and a translucent
// window is made only over one of our windows.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/pump.h"
#include "platform/translucent_window.h"
#include "platform/window.h"
#include "x11_pump.h"

namespace torvex {
namespace {

class TranslucentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
  }
};

// Takes the selection of screen 0 for a window of its own, as a compositor
// does on start-up; gives it up when destroyed.
class SelectionOwner {
 public:
  SelectionOwner() : m_c(xcb_connect(std::getenv("DISPLAY"), nullptr)) {
    if (xcb_connection_has_error(m_c) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_window = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (atom != nullptr) xcb_set_selection_owner(m_c, m_window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));  // the server has it
  }
  ~SelectionOwner() {
    // Destroying the owner window gives the selection up at once; the
    // round trip makes sure the server has done so.
    if (m_window != 0) xcb_destroy_window(m_c, m_window);
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    xcb_disconnect(m_c);
  }

 private:
  xcb_connection_t* m_c;
  xcb_window_t m_window = 0;
};

TEST_F(TranslucentWindowTest, CompositorCheckFollowsTheSelectionOwner) {
  EXPECT_FALSE(IsCompositorRunning()) << "a bare X server blends nothing";
  {
    SelectionOwner owner;
    EXPECT_TRUE(IsCompositorRunning());
  }
  EXPECT_FALSE(IsCompositorRunning()) << "the selection goes with its owner";
}

TEST_F(TranslucentWindowTest, MadeOnlyOverOurWindowAndPlacedWhereAsked) {
  EXPECT_EQ(CreateTranslucentWindow(nullptr, false), nullptr);
  WindowCreateInfo info;
  info.title = "owner";
  info.client_width = 320;
  info.client_height = 180;
  info.visible = true;
  std::string error;
  std::unique_ptr<PlatformWindow> owner = CreatePlatformWindow(info, WindowCallbacks{}, &error);
  ASSERT_TRUE(owner) << error;
  owner->Show();
  for (int i = 0; i < 20; ++i) PumpPendingMessages();
  DesktopRect frame;
  ASSERT_TRUE(GetWindowFrameRect(owner->Handle(), &frame));
  EXPECT_GE(frame.width, 320);
  EXPECT_GE(frame.height, 180);
  for (const bool shield : {false, true}) {
    std::unique_ptr<TranslucentWindow> window = CreateTranslucentWindow(owner->Handle(), shield);
    ASSERT_TRUE(window);
    const DesktopRect at{40, 30, 320, 180};
    window->SetGeometry(at);
    const std::uint8_t pixel[4] = {10, 20, 30, 128};
    window->SetPicture(pixel, 1, 1, 255);
    window->Show();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->Geometry(), at);
    TranslucentWindowEvent event;
    EXPECT_FALSE(window->TakeEvent(&event)) << "no input reached it";
  }
}

}  // namespace
}  // namespace torvex
