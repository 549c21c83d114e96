// The action bindings of the 2D modes (defaults, stored form, names, the
// new-key search), the per-frame action state and the on-screen touch pad.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "game2d/config_access_fake.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {
namespace {

// Feeds hand-built input snapshots into the binding table, the action state and the touch pad, and
// compares the masks, vectors and finger ids that come out. Where a touch pad is in play, its
// Update sees the snapshot first; the action state's Update then matches keys against the bindings
// and reads the pad, and ToInputFrame hands the result on. Reset takes the starting snapshot
// before the first Update, and since edges come from the change between updates, snapshots have to
// be sent in sequence.
Game2DRawInput KeysDown(std::initializer_list<int> vks) {
  Game2DRawInput input;
  for (int vk : vks) input.keys[static_cast<std::size_t>(vk)] = 1;
  return input;
}

constexpr std::uint32_t Bit(int action) { return 1u << action; }
// Action numbers serve both as rows of the binding table and as bit positions: kShot is 4, so
// Bit(kShot) is 16.
constexpr int kConfirm = 12, kInteract = 11, kShot = 4, kPause = 14;

TEST(Game2DKeyConfig, DefaultsStoredFormAndSlots) {
  Game2DKeyConfig config;
  EXPECT_EQ(GetBinding(config, kPause, 0), 0x1B);
  EXPECT_EQ(GetBinding(config, kPause, 1), 'P');
  EXPECT_EQ(GetBinding(config, kPause, 2), 9);
  EXPECT_EQ(GetBinding(config, 15, 0), 0x09);
  EXPECT_EQ(GetBinding(config, 15, 2), 8);
  // The pad slot answers -1 for nothing because 0 is a real pad button, A; the key slots use 0.
  EXPECT_EQ(GetBinding(config, 16, 2), -1) << "outside the actions: unbound";
  EXPECT_EQ(GetBinding(config, 0, 3), 0);

  // A stored bit 24 alone unbinds; a pad field of 0x12 or more is no pad; 0
  // and a missing value leave the defaults.
  testing::MapConfigAccess access;
  // Bit 24 marks a value as stored. Without it an entry with no keys and no button would be 0 and
  // could not be told from one that was never set.
  access.values["config.g2d.key.up"] = 1 << 24;
  // The pad field is the button number plus one: 0x12 would be button 17, past the last one at 16,
  // so the button is dropped while the key Q in the low byte still counts. In the next value 0x11
  // is button 16.
  access.values["config.g2d.key.down"] = (1 << 24) | (0x12 << 16) | 'Q';
  access.values["config.g2d.key.left"] = (1 << 24) | (0x11 << 16) | ('B' << 8) | 'A';
  access.values["config.g2d.key.right"] = 0;
  LoadKeyConfig(config, access);
  const Game2DKeyBinding up = GetBindingEntry(config, 0), down = GetBindingEntry(config, 1),
                         left = GetBindingEntry(config, 2), right = GetBindingEntry(config, 3);
  EXPECT_EQ(up.key1 + up.key2, 0);
  EXPECT_EQ(up.pad, -1);
  EXPECT_EQ(down.key1, 'Q');
  EXPECT_EQ(down.pad, -1);
  EXPECT_EQ(left.key2, 'B');
  EXPECT_EQ(left.pad, 16);
  EXPECT_EQ(right.key1, 0x27);
  EXPECT_EQ(right.pad, 15);

  // Out-of-range values are clamped; slot 3 and action 16 change nothing.
  SetBinding(config, kShot, 2, 17);
  // Clamping means unbinding, not moving to the nearest legal value: button 17 turns into -1, and
  // key 300 into 0 rather than 255.
  EXPECT_EQ(GetBinding(config, kShot, 2), -1);
  SetBinding(config, kShot, 0, 300);
  EXPECT_EQ(GetBinding(config, kShot, 0), 0);
  const Game2DKeyConfig before = config;
  SetBinding(config, kShot, 3, 'K');
  SetBinding(config, 16, 0, 'K');
  for (int a = 0; a < kGame2DActionCount; ++a) {
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(GetBinding(config, a, slot), GetBinding(before, a, slot));
  }

  // Saved, then loaded over the defaults: the same table.
  testing::MapConfigAccess saved;
  SaveKeyConfig(config, saved);
  // An action with nothing bound is written too; if up were left out, the load below would bring
  // its default keys back.
  EXPECT_EQ(saved.values.size(), 16u);
  EXPECT_EQ(saved.values.at("config.g2d.key.up"), 1 << 24);
  EXPECT_EQ(saved.values.at("config.g2d.key.pause"), (1 << 24) | (10 << 16) | ('P' << 8) | 0x1B);
  Game2DKeyConfig again;
  LoadKeyConfig(again, saved);
  for (int a = 0; a < kGame2DActionCount; ++a) {
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(GetBinding(again, a, slot), GetBinding(config, a, slot)) << a;
  }
}

TEST(Game2DKeyConfig, NamesOfActionsKeysAndPadButtons) {
  EXPECT_EQ(FindActionByName("menu"), 15);
  EXPECT_EQ(FindActionByName("Up"), std::nullopt);
  EXPECT_EQ(FindActionByName(""), std::nullopt);
  EXPECT_EQ(Game2DActionName(16), "");
  EXPECT_EQ(Game2DActionConfigKey(kShot), "config.g2d.key.shot");
  // A key without a name of its own gets Key and two upper-case hex digits, padded as in Key07.
  // Code 0 is no key and gives an empty name.
  const std::pair<int, const char*> keys[] = {{0x6C, "Key6C"}, {0xE2, "KeyE2"}, {0x30, "0"},   {'Z', "Z"},
                                              {0x60, "Num0"},  {0x69, "Num9"},  {0x70, "F1"},  {0x87, "F24"},
                                              {0x0D, "Enter"}, {0xDC, "\\"},    {0xA5, "RAlt"}, {0, ""},
                                              {0x07, "Key07"}};
  for (const auto& [vk, name] : keys) EXPECT_EQ(KeyName(vk), name) << vk;
  EXPECT_EQ(PadButtonName(0), "A");
  EXPECT_EQ(PadButtonName(16), "Home");
  EXPECT_EQ(PadButtonName(17), "");
  EXPECT_EQ(PadButtonName(-1), "");
}

TEST(Game2DKeyConfig, FirstNewPressReportsTheGenericShiftAndNoMouseButton) {
  Game2DRawInput previous;
  // Windows marks both the left shift code 0xA0 and the generic 0x10 for one press; the generic
  // one has to win for a binding to match either shift.
  Game2DRawInput shift = KeysDown({0xA0, 0x10});
  Game2DRawInput::NewPress press = Game2DRawInput::FirstNewPress(previous, shift);
  EXPECT_EQ(press.kind, 1);
  EXPECT_EQ(press.code, 0x10);
  Game2DRawInput none;
  EXPECT_EQ(Game2DRawInput::FirstNewPress(none, KeysDown({0x01, 0x02, 0x04})).kind, 0);
}

TEST(Game2DActionState, KeysHeldAtTheStartCountOnlyAfterTheirRelease) {
  const Game2DKeyConfig config;
  Game2DActionState state;
  const Game2DRawInput start = KeysDown({0x0D, 0x26});
  state.Reset(start, config);
  state.Update(start, config, nullptr);
  EXPECT_TRUE(state.IsHeld(0)) << "a direction is held at once";
  EXPECT_FALSE(state.IsHeld(kConfirm) || state.IsHeld(kInteract));
  EXPECT_EQ(state.pressed, 0u);
  // Enter is up in this snapshot, which ends its block; the next one then counts as a fresh press.
  state.Update(KeysDown({0x26}), config, nullptr);
  EXPECT_EQ(state.pressed, 0u);
  EXPECT_EQ(state.released, 0u) << "what was never held is not released";
  state.Update(start, config, nullptr);
  EXPECT_EQ(state.pressed, Bit(kConfirm) | Bit(kInteract));
  EXPECT_TRUE(state.IsHeld(kConfirm) && state.IsHeld(kInteract));

  Game2DInputFrame frame;
  state.ToInputFrame(frame);
  // The frame's buttons start at action 4, after the four directions: interact moves from bit 11
  // to 7 and confirm from 12 to 8.
  EXPECT_EQ(frame.held, (Bit(kConfirm) | Bit(kInteract)) >> 4);
  EXPECT_EQ(frame.pressed, (Bit(kConfirm) | Bit(kInteract)) >> 4);
  state.ClearEdges();
  state.Update(KeysDown({}), config, nullptr);
  // Up is among the released ones although it never showed as pressed, since releases follow from
  // what was held.
  EXPECT_EQ(state.released, Bit(0) | Bit(kConfirm) | Bit(kInteract));
  EXPECT_EQ(state.pressed, 0u);

  // Without focus nothing is down.
  Game2DRawInput away = start;
  away.focus = 0;
  state.Update(away, config, nullptr);
  EXPECT_EQ(state.held, 0u);
}

TEST(Game2DActionState, MovementVector) {
  struct Case {
    std::initializer_list<int> keys;
    float stickX, stickY;
    float wantX, wantY;
    bool up;
  };
  // The stick loses a dead zone of 0.2 on each axis and the rest is stretched to the full range:
  // 0.9 gives (0.9 - 0.2) / 0.8 = 0.875, while 0.1 and 0.2 give 0. Diagonals are cut to length 1,
  // so each part is 0.7071. Positive y points down.
  const Case cases[] = {
      {{0x27, 0x28}, 0, 0, 0.70710677f, 0.70710677f, false},
      {{0x27}, 0, -1, 1, 0, true},  // keys win; the stick still holds up
      {{}, 0.1f, -0.9f, 0, -0.875f, true},
      {{}, 1, 1, 0.70710677f, 0.70710677f, false},
      {{}, 0.2f, -0.2f, 0, 0, false},
  };
  const Game2DKeyConfig config;
  for (const Case& c : cases) {
    Game2DActionState state;
    Game2DRawInput input = KeysDown(c.keys);
    input.sticks[0] = c.stickX;
    input.sticks[1] = c.stickY;
    state.Reset(Game2DRawInput{}, config);
    state.Update(input, config, nullptr);
    EXPECT_FLOAT_EQ(state.moveX, c.wantX) << c.stickX << "," << c.stickY;
    EXPECT_FLOAT_EQ(state.moveY, c.wantY) << c.stickX << "," << c.stickY;
    EXPECT_EQ(state.IsHeld(0), c.up);
    EXPECT_LE(state.moveX * state.moveX + state.moveY * state.moveY, 1.0f + 1e-6f);
  }
}

TEST(Game2DActionState, TouchButtonsAndStickReachTheActions) {
  const Game2DKeyConfig config;
  TouchPad2D pad;
  pad.enabled = true;
  pad.AddButton({"shot", kShot, 1100, 600, 56});
  Game2DRawInput input;
  input.fingers[0] = {7, 100, 600, 1};   // the stick, pushed left
  input.fingers[1] = {8, 1100, 600, 1};  // the shot button
  Game2DActionState state;
  state.Reset(Game2DRawInput{}, config);
  // The first pad update sets the stick's origin where finger 7 landed, so a direction needs a
  // second one: 100 units to the left exceed the radius of 96 and give full deflection.
  pad.Update(input);
  input.fingers[0].x = 0;
  pad.Update(input);
  state.Update(input, config, &pad);
  EXPECT_EQ(state.held, Bit(2) | Bit(kShot));
  EXPECT_LT(state.moveX, -0.99f);
  EXPECT_FALSE(state.keysLastUsed);
  state.Update(KeysDown({'Z'}), config, &pad);
  EXPECT_TRUE(state.keysLastUsed);
  // A pad the player turned off (mode 2) is not read.
  pad.displayMode = 2;
  state.Update(input, config, &pad);
  EXPECT_EQ(state.held, 0u);
}

// 1280 x 720, stick radius 96, scale 1.
TEST(TouchPad2D, StickTakesANewFingerOnItsSideAndKeepsTheKnobInItsCircle) {
  TouchPad2D pad;
  pad.enabled = true;
  Game2DRawInput input;
  input.fingers[0] = {3, 10, 710, 1};
  pad.Update(input);
  EXPECT_EQ(pad.stickFinger, 3);
  // The finger landed 10 units from two edges. The origin is moved in to 96 and 720 - 96 = 624 so
  // that the whole circle fits the layout.
  EXPECT_FLOAT_EQ(pad.originX, 96);
  EXPECT_FLOAT_EQ(pad.originY, 624);
  input.fingers[0] = {3, 600, 624, 1};  // far to the right: the knob stops at the circle
  pad.Update(input);
  EXPECT_FLOAT_EQ(pad.knobX, 96 + 96);
  EXPECT_FLOAT_EQ(pad.knobY, 624);
  EXPECT_FLOAT_EQ(pad.directionX, 1);
  EXPECT_TRUE(pad.ClaimsTouch(3));
  // Lifted: back at rest in that very frame.
  input.fingers[0] = {};
  pad.Update(input);
  EXPECT_EQ(pad.stickFinger, -1);
  EXPECT_FLOAT_EQ(pad.knobX, 160);
  EXPECT_FLOAT_EQ(pad.knobY, 560);
  EXPECT_EQ(pad.directionX + pad.directionY, 0.0f);
  EXPECT_FALSE(pad.ClaimsTouch(3));

  // A finger that slides over from the right half does not take it, nor
  // does one that lands on the right half.
  input.fingers[0] = {4, 900, 300, 1};
  pad.Update(input);
  // The pad remembers the fingers it has seen, so number 4 is no longer new when it reaches the
  // stick's half.
  input.fingers[0].x = 200;
  pad.Update(input);
  EXPECT_EQ(pad.stickFinger, -1);
}

TEST(TouchPad2D, SwappedSidesMirrorTheStickAndTheButtons) {
  TouchPad2D pad;
  pad.enabled = true;
  pad.swapSides = true;
  pad.AddButton({"a", kShot, 1100, 600, 56});
  pad.SetStick(160, 560, 96);
  // Positions are given for the unswapped layout and mirrored: the stick's 160 becomes 1120 and
  // the button's 1100 becomes 180.
  EXPECT_FLOAT_EQ(pad.knobX, 1280 - 160);
  EXPECT_EQ(pad.ButtonAt(180, 600), 0);
  EXPECT_EQ(pad.ButtonAt(1100, 600), -1);
  Game2DRawInput input;
  input.fingers[0] = {1, 200, 300, 1};  // the left half is the buttons' side now
  input.fingers[1] = {2, 1000, 300, 1};
  pad.Update(input);
  EXPECT_EQ(pad.stickFinger, 2);
}

TEST(TouchPad2D, OverlappingButtonsTakeTheNearestAndOneFingerEach) {
  TouchPad2D pad;
  pad.enabled = true;
  pad.AddButton({"a", kShot, 1000, 600, 56});
  pad.AddButton({"b", 5, 1060, 600, 56});
  // The centres are 60 apart and each hit circle reaches 67.2, so both cover this point; it is 40
  // from the first and 20 from the second.
  EXPECT_EQ(pad.ButtonAt(1040, 600), 1);
  EXPECT_EQ(pad.ButtonAt(1030, 600), 0) << "a tie goes to the first";
  EXPECT_EQ(pad.ButtonAt(1060 + 67, 600), 1) << "the hit circle is 1.2 times the radius";
  EXPECT_EQ(pad.ButtonAt(1060 + 68, 600), -1);
  Game2DRawInput input;
  input.fingers[0] = {5, 1000, 600, 1};
  // Finger 6 is also nearest to the first button, 5 units against 55. That one is taken, and the
  // finger is not passed on to the second although its hit circle covers the point.
  input.fingers[1] = {6, 1005, 600, 1};
  pad.Update(input);
  EXPECT_EQ(pad.buttonFingers[0], 5);
  EXPECT_EQ(pad.buttonFingers[1], -1);
  EXPECT_TRUE(pad.IsKeyHeld(kShot));
  EXPECT_FALSE(pad.IsKeyHeld(5));
  EXPECT_FALSE(pad.ClaimsTouch(6));

  // Out of focus everything lets go, whatever the fingers say.
  input.focus = 0;
  pad.Update(input);
  EXPECT_FALSE(pad.IsKeyHeld(kShot));
  EXPECT_FALSE(pad.ClaimsTouch(5));
  EXPECT_TRUE(pad.fingersSeen.empty());
}

TEST(TouchPad2D, PlayerSettings) {
  struct Case {
    const char* key;
    std::int32_t value;
    float scale, opacity;
    int mode;
  };
  // Scale and alpha are percentages: scale is kept within 50 to 200, and alpha 5 is raised to 10.
  // A scale of 0 counts as not set, and mode 3 falls back to 0.
  const Case cases[] = {
      {"config.g2d.touch.scale", 30, 0.5f, 0.6f, 0},  {"config.g2d.touch.scale", 500, 2.0f, 0.6f, 0},
      {"config.g2d.touch.scale", 0, 1.0f, 0.6f, 0},   {"config.g2d.touch.alpha", 5, 1.0f, 0.1f, 0},
      {"config.g2d.touch.alpha", 80, 1.0f, 0.8f, 0},  {"config.g2d.touch.mode", 3, 1.0f, 0.6f, 0},
      {"config.g2d.touch.mode", 2, 1.0f, 0.6f, 2},
  };
  for (const Case& c : cases) {
    testing::MapConfigAccess access;
    access.values[c.key] = c.value;
    TouchPad2D pad;
    pad.ReadConfig(access);
    EXPECT_FLOAT_EQ(pad.scale, c.scale) << c.key << " " << c.value;
    EXPECT_FLOAT_EQ(pad.opacity, c.opacity) << c.key << " " << c.value;
    EXPECT_EQ(pad.displayMode, c.mode) << c.key << " " << c.value;
  }
  testing::MapConfigAccess access;
  access.values["config.g2d.touch.swap"] = 1;
  TouchPad2D pad;
  pad.ReadConfig(access);
  EXPECT_TRUE(pad.swapSides);
  pad.SetLayoutSize(5, 100);
  EXPECT_EQ(pad.layoutWidth, 16);
  pad.SetStick(10, 10, 0);
  EXPECT_EQ(pad.radius, 1);
}

}  // namespace
}  // namespace torvex
