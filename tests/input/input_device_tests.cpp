// The players' devices on SDL's virtual joystick attached as a game
// controller: sticks, triggers, buttons, motors, a pad that comes late and
// the throttled reads of a missing pad.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "runtime/input/input_device.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

TEST(StickDeadZone, AnswersZeroInsideAndScalesOutside) {
  struct Row {
    float in, out;
  } rows[] = {{0.575f, 0.49999997f}, {0.15f, 0.0f}, {-0.15f, 0.0f}, {0.1f, 0.0f},
              {-1.0f, -1.0f},        {1.0f, 1.0f},  {0.0f, 0.0f}};
  for (const Row& r : rows) EXPECT_EQ(ApplyStickDeadZone(r.in, 0.15f), r.out) << r.in;
  EXPECT_NEAR(ApplyStickDeadZone(32767.0f / 32768.0f, 0.15f), 0.99996f, 1e-5f);
}

TEST(InputDeviceKind, NamesAsScriptsCompareThem) {
  const char* names[] = {"None", "XInput", "DirectInput", "RawInput", "AndroidNative", "Switch", "iOS", "Custom"};
  for (int kind = 0; kind < 8; ++kind) EXPECT_STREQ(InputDeviceKindName(kind), names[kind]);
  EXPECT_STREQ(InputDeviceKindName(8), "None");
  EXPECT_STREQ(InputDeviceKindName(-1), "None");
  EXPECT_STREQ(GetInputDeviceKindName(nullptr), "None");
}

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeyStates();
    InputManager::Instance().Shutdown();
  }
  void TearDown() override {
    m_pad.reset();
    PollGamePads();  // the slot is freed for the next test
    InputManager::Instance().Shutdown();
  }
  VirtualGamePad& Attach() {
    m_pad = std::make_unique<VirtualGamePad>();
    EXPECT_TRUE(m_pad->IsAttached());
    return *m_pad;
  }
  std::unique_ptr<VirtualGamePad> m_pad;
};

// SDL's trigger range 0..32767 for a byte the pad reports.
std::int16_t SdlTrigger(int byte) { return static_cast<std::int16_t>((byte * 32767 + 127) / 255); }

TEST_F(VirtualPadTest, SticksTriggersAndMotorsGoThroughTheUnifiedDevice) {
  VirtualGamePad& pad = Attach();
  InputManager& m = InputManager::Instance();
  m.Update();
  ASSERT_EQ(m.GetControllerBackend(0), "XInput");
  EXPECT_EQ(m.GetConnectedControllerCount(), 1);
  EXPECT_EQ(m.GetControllerBackend(1), "None");

  // SDL's Y points down: pushing up (-) answers positive.
  pad.SetSdlAxes(18842, -18842, 4915, -32768);
  pad.SetSdlTriggers(SdlTrigger(12), SdlTrigger(13));
  m.Update();
  EXPECT_NEAR(m.GetLeftStickX(0), 0.5000144f, 1e-6f);
  EXPECT_NEAR(m.GetLeftStickY(0), 0.5000144f, 1e-6f);
  EXPECT_EQ(m.GetRightStickX(0), 0.0f);  // 4915 / 32768 is inside the dead zone
  EXPECT_NEAR(m.GetRightStickY(0), 0.99996f, 1e-5f);
  EXPECT_EQ(m.GetLeftTrigger(0), 0.0f);  // 12 / 255 is under the threshold
  EXPECT_NEAR(m.GetRightTrigger(0), 0.051f, 0.0005f);
  EXPECT_EQ(m.GetLeftStickX(1), 0.0f);

  m.SetVibration(0, 1.5f, -0.2f);
  EXPECT_EQ(pad.LastLowRumble(), 65535);
  EXPECT_EQ(pad.LastHighRumble(), 0);
  m.SetVibration(0, 0.5f, 1.0f);
  EXPECT_EQ(pad.LastLowRumble(), 32767);
  EXPECT_EQ(pad.LastHighRumble(), 65535);
  m.StopAllVibration();
  EXPECT_EQ(pad.LastLowRumble(), 0);
  EXPECT_EQ(pad.LastHighRumble(), 0);
}

TEST_F(VirtualPadTest, ButtonIdsWithoutAMappingAnswerFalse) {
  VirtualGamePad& pad = Attach();
  InputManager& m = InputManager::Instance();
  m.Update();
  pad.SetButtons(0xFFFF);
  m.Update();
  UnifiedInputDevice* device = m.GetDevice(0);
  ASSERT_NE(device, nullptr);
  for (int id : {9, 10, 15, 16, 21, 22, 23, 24, -1}) {
    EXPECT_FALSE(device->IsDown(id)) << id;
    EXPECT_FALSE(device->WasPressed(id)) << id;
  }
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14}) {
    EXPECT_TRUE(device->IsDown(id)) << id;
    EXPECT_TRUE(device->WasPressed(id)) << id;
  }
  pad.SetButtons(pad_button::kA);
  m.Update();
  EXPECT_TRUE(device->IsDown(kButtonA));
  EXPECT_TRUE(device->IsDown(kButtonConfirm));  // 5 and 12 read the same button
  EXPECT_FALSE(device->WasPressed(kButtonConfirm));
  EXPECT_TRUE(device->WasReleased(kButtonCancel));
  // The pad's actions reach the manager's queries.
  pad.SetButtons(pad_button::kB | pad_button::kDpadDown);
  m.Update();
  EXPECT_TRUE(m.IsCancelRequested());
  EXPECT_TRUE(m.IsDownRequested());
  EXPECT_FALSE(m.IsSkipRequested());  // no pad button maps to skip
}

TEST_F(VirtualPadTest, APadPluggedInLaterGivesThePlayerItsBackend) {
  InputManager& m = InputManager::Instance();
  m.Update();
  EXPECT_EQ(m.GetControllerBackend(0), "None");
  VirtualGamePad& pad = Attach();
  m.Update();
  EXPECT_EQ(m.GetControllerBackend(0), "XInput");
  EXPECT_TRUE(m.IsControllerConnected(0));
  pad.SetButtons(pad_button::kStart);
  m.Update();
  EXPECT_TRUE(m.IsSystemMenuRequested());
}

TEST_F(VirtualPadTest, AMissingPadIsReadAtMostOncePerSecond) {
  ManualClock clock;
  clock.SetUs(10'000'000);
  Attach();
  InputManager& m = InputManager::Instance();
  m.Update();
  ASSERT_TRUE(m.IsControllerConnected(0));
  clock.AdvanceMs(5000);
  m_pad.reset();
  m.Update();  // the read that finds it gone is not held back
  EXPECT_FALSE(m.IsControllerConnected(0));
  EXPECT_EQ(m.GetControllerBackend(0), "XInput");  // the backend stays
  m.Update();  // read again: the stamp the throttle counts from
  Attach();
  clock.AdvanceMs(999);
  m.Update();
  EXPECT_FALSE(m.IsControllerConnected(0));
  clock.AdvanceMs(1);
  m.Update();
  EXPECT_TRUE(m.IsControllerConnected(0));
}

}  // namespace
}  // namespace torvex
