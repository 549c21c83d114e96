// The 3D action mode's per-frame poll on the key table and a virtual pad,
// with the foreground window given by the test, and the mouse-look switch.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "platform/cursor_display.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/scene3d_action_pad.h"
#include "runtime/scene3d/action/scene3d_action_host.h"

namespace torvex {
namespace {

class ActionInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeyStates();
    InputManager::Instance().Shutdown();
    m_host.isForeground = [this](void*) { return m_in_front; };
    // The pad and the window test as start-up hands them to the loop.
    Scene3DActionLoopHooks hooks;
    AddScene3DActionInputHooks(&hooks);
    SetScene3DActionLoopHooks(std::move(hooks));
  }
  void TearDown() override {
    m_host.SetMouseLook(nullptr, false);
    m_pad.reset();
    PollGamePads();
    ClearKeyStates();
    InputManager::Instance().Shutdown();
    SetScene3DActionLoopHooks({});
  }
  vk3d::ActionInput3D Poll(std::initializer_list<int> keys) {
    ClearKeyStates();
    for (int vk : keys) SetKeyStateDown(vk, true);
    vk3d::ActionInput3D frame;
    m_host.PollInput(nullptr, &frame);
    return frame;
  }
  Scene3DActionHost m_host;
  bool m_in_front = true;
  std::unique_ptr<VirtualGamePad> m_pad;
};

TEST_F(ActionInputTest, KeysMoveOnceJumpOnTheEdgeAndClampWithTheStick) {
  EXPECT_EQ(Poll({kVkW, kVkUp}).moveY, 1.0f);
  EXPECT_EQ(Poll({kVkS}).moveY, -1.0f);
  EXPECT_EQ(Poll({kVkA, kVkD}).moveX, 0.0f);
  const vk3d::ActionInput3D first = Poll({kVkSpace, kVkShift});
  EXPECT_TRUE(first.jump);
  EXPECT_TRUE(first.run);
  EXPECT_FALSE(Poll({kVkSpace}).jump) << "held Space jumps in the first poll only";
  // F is not looked at in the frame of E's edge, so its edge comes a frame
  // later; then both are held and nothing fires.
  Poll({});
  EXPECT_TRUE(Poll({kVkE, kVkF}).interact);
  EXPECT_TRUE(Poll({kVkE, kVkF}).interact);
  EXPECT_FALSE(Poll({kVkE, kVkF}).interact);
  const bool third = m_host.world.camera.thirdPerson;
  Poll({kVkV});
  Poll({kVkV});
  EXPECT_NE(m_host.world.camera.thirdPerson, third) << "one flip per press";
  // Without mouse look the left button neither holds nor attacks.
  const vk3d::ActionInput3D click = Poll({kVkLeftButton});
  EXPECT_FALSE(click.fireHeld || click.firePressed);

  m_pad = std::make_unique<VirtualGamePad>();
  ASSERT_TRUE(m_pad->IsAttached());
  m_pad->SetSdlAxes(0, -32768, 0, 0);  // stick fully forward (SDL's Y points down)
  EXPECT_EQ(Poll({kVkW}).moveY, 1.0f) << "clamped";
}

TEST_F(ActionInputTest, WithAnotherWindowInFrontOnlyThePadCounts) {
  m_pad = std::make_unique<VirtualGamePad>();
  ASSERT_TRUE(m_pad->IsAttached());
  Poll({});
  m_in_front = false;
  m_pad->SetSdlAxes(32767, 0, 32767, 32767);
  m_pad->SetButtons(pad_button::kA | pad_button::kY);
  const vk3d::ActionInput3D frame = Poll({kVkW, kVkSpace, kVkShift});
  EXPECT_EQ(frame.moveY, 0.0f);
  EXPECT_GT(frame.moveX, 0.99f);
  EXPECT_GT(frame.lookX, 11.9f);
  EXPECT_GT(frame.lookY, 11.9f) << "stick down (SDL +) turns the view down";
  EXPECT_TRUE(frame.jump) << "the pad's A";
  EXPECT_TRUE(frame.interact) << "the pad's Y";
  EXPECT_FALSE(frame.run);
  m_in_front = true;
  m_pad->SetButtons(0);
  m_pad->SetSdlAxes(0, 0, 0, 0);
  EXPECT_TRUE(Poll({kVkSpace}).jump) << "the edge memory was cleared while behind";
}

TEST_F(ActionInputTest, MouseLookHidesOnceAndFeedsTheRawMotion) {
  m_host.AddRawMotion(5, 5);  // ignored while off
  m_host.SetMouseLook(nullptr, true);
  const int hidden = SystemCursorCounter();
  EXPECT_LT(hidden, 0);
  m_host.SetMouseLook(nullptr, true);
  EXPECT_EQ(SystemCursorCounter(), hidden) << "a second switch-on is ignored";
  m_host.AddRawMotion(3, -4);
  m_host.AddRawMotion(1, 1);
  const vk3d::ActionInput3D look = Poll({kVkLeftButton});
  EXPECT_EQ(look.lookX, 4.0f);
  EXPECT_EQ(look.lookY, -3.0f);
  EXPECT_TRUE(look.fireHeld && look.firePressed);
  const vk3d::ActionInput3D held = Poll({kVkLeftButton});
  EXPECT_TRUE(held.fireHeld);
  EXPECT_FALSE(held.firePressed);
  EXPECT_EQ(held.lookX, 0.0f);
  m_host.SetMouseLook(nullptr, false);
  EXPECT_EQ(SystemCursorCounter(), 0) << "shown again with the fewest shows";
}

}  // namespace
}  // namespace torvex
