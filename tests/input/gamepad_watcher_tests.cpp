// The pad watcher's passes on a fake pad and a fake clock: repeat timing,
// stick thresholds, single presses, cancel, the enabled switch and the
// connection log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game_controller.h"
#include "runtime/input/gamepad_watcher.h"

namespace torvex {
namespace {

struct FakePad {
  int slot = 0;  // the slot the pad sits in; -1: none
  std::uint16_t buttons = 0;
  std::int16_t lx = 0, ly = 0;
  GamepadFocus focus{true, true};
  std::vector<std::string> posted;  // "down 38", "repeat 38", "up 38", "click", "escape"
  std::vector<std::string> log;
  int reads = 0;

  GamepadWatcherSinks Sinks() {
    GamepadWatcherSinks s;
    s.read_pad = [this](int index, std::uint16_t* b, std::int16_t* x, std::int16_t* y) {
      ++reads;
      if (index != slot) return false;
      *b = buttons;
      *x = lx;
      *y = ly;
      return true;
    };
    s.focus = [this] { return focus; };
    s.post_key = [this](int vk, bool down, bool repeated) {
      posted.push_back(std::string(!down ? "up " : repeated ? "repeat " : "down ") + std::to_string(vk));
    };
    s.post_cancel = [this](bool in_front) { posted.push_back(in_front ? "click" : "escape"); };
    s.log = [this](const char* line) { log.push_back(line); };
    return s;
  }
  std::vector<std::string> Take() { return std::exchange(posted, {}); }
};

using Lines = std::vector<std::string>;

TEST(GamepadWatcher, DpadUpRepeatsAfter400ThenEvery90AndReleases) {
  FakePad pad;
  GamepadWatcherCore watcher(pad.Sinks());
  watcher.Pass(0, true);
  pad.buttons = pad_button::kDpadUp;
  // Passes every 16 ms from t=16 while held: the first at once, the next at
  // the first pass >= 400 ms after the press, then at passes >= 90 ms apart.
  std::vector<std::uint64_t> repeat_times;
  for (std::uint64_t t = 16; t <= 16 + 16 * 40; t += 16) {
    watcher.Pass(t, true);
    for (const std::string& line : pad.Take()) {
      if (line == "repeat 38") repeat_times.push_back(t);
      else EXPECT_EQ(line, t == 16 ? "down 38" : "") << t;
    }
  }
  ASSERT_GE(repeat_times.size(), 3u);
  EXPECT_EQ(repeat_times[0], 16u + 400u);  // 416 is a pass time
  EXPECT_EQ(repeat_times[1], 16u + 400u + 96u);
  EXPECT_EQ(repeat_times[2], 16u + 400u + 192u);
  pad.buttons = 0;
  watcher.Pass(1000, true);
  EXPECT_EQ(pad.Take(), Lines{"up 38"});
}

TEST(GamepadWatcher, StickBeyondThresholdsActsAsArrowKeys) {
  struct Row {
    std::int16_t lx, ly;
    Lines posted;
  } rows[] = {
      {0, 16000, {}},
      {0, 16001, {"down 38"}},
      {0, -16001, {"down 40"}},
      {-16000, 0, {}},
      {-16001, 0, {"down 37"}},
      {16001, 16001, {"down 38", "down 39"}},
  };
  for (const Row& r : rows) {
    FakePad pad;
    GamepadWatcherCore watcher(pad.Sinks());
    watcher.Pass(0, true);
    pad.lx = r.lx;
    pad.ly = r.ly;
    watcher.Pass(16, true);
    EXPECT_EQ(pad.Take(), r.posted) << r.lx << "," << r.ly;
  }
}

TEST(GamepadWatcher, SinglePressButtonsAndCancel) {
  FakePad pad;
  GamepadWatcherCore watcher(pad.Sinks());
  watcher.Pass(0, true);
  pad.buttons = pad_button::kA | pad_button::kStart | pad_button::kLeftShoulder;
  for (std::uint64_t t = 16; t < 2000; t += 16) watcher.Pass(t, true);
  EXPECT_EQ(pad.Take(), (Lines{"down 13", "down 33", "down 27"}));  // no repeats
  pad.buttons = pad_button::kB;
  watcher.Pass(2000, true);
  EXPECT_EQ(pad.Take(), (Lines{"up 13", "click", "up 33", "up 27"}));  // in table order
  pad.buttons = 0;
  watcher.Pass(2016, true);
  EXPECT_TRUE(pad.Take().empty());  // B's release posts nothing
  pad.focus = {true, false};        // a dialog of the game has the keyboard
  pad.buttons = pad_button::kB;
  watcher.Pass(2032, true);
  EXPECT_EQ(pad.Take(), Lines{"escape"});
}

TEST(GamepadWatcher, RightShoulderFlagOnlyWhileTheGameIsInFrontAndEnabled) {
  FakePad pad;
  GamepadWatcherCore watcher(pad.Sinks());
  pad.buttons = pad_button::kRightShoulder;
  watcher.Pass(0, true);
  EXPECT_TRUE(watcher.right_shoulder_held());
  pad.focus = {true, false};
  watcher.Pass(16, true);
  EXPECT_FALSE(watcher.right_shoulder_held());
  pad.focus = {true, true};
  watcher.Pass(32, false);
  EXPECT_FALSE(watcher.right_shoulder_held());
  EXPECT_TRUE(watcher.connected());
}

TEST(GamepadWatcher, DisablingReleasesHeldKeysOnceThenPostsNothing) {
  FakePad pad;
  GamepadWatcherCore watcher(pad.Sinks());
  watcher.Pass(0, true);
  pad.buttons = pad_button::kDpadDown;
  watcher.Pass(16, true);
  EXPECT_EQ(pad.Take(), Lines{"down 40"});
  watcher.Pass(32, false);
  EXPECT_EQ(pad.Take(), Lines{"up 40"});
  for (std::uint64_t t = 48; t < 1000; t += 16) watcher.Pass(t, false);
  EXPECT_TRUE(pad.Take().empty());
}

TEST(GamepadWatcher, AnotherProgramInFrontMapsNothing) {
  FakePad pad;
  pad.focus = {false, false};
  GamepadWatcherCore watcher(pad.Sinks());
  pad.buttons = pad_button::kA | pad_button::kB;
  watcher.Pass(0, true);
  EXPECT_TRUE(pad.Take().empty());
}

TEST(GamepadWatcher, LogsConnectionChangesOnceAndRescansEvery60thFailedPass) {
  FakePad pad;
  pad.slot = 2;
  GamepadWatcherCore watcher(pad.Sinks());
  for (std::uint64_t t = 0; t < 10 * 16; t += 16) watcher.Pass(t, true);  // found by the first scan
  EXPECT_EQ(pad.log, Lines{"[ゲームパッド] つながった\n"});
  EXPECT_TRUE(watcher.connected());
  // The first read found nothing and scanned all four slots; from then on
  // every 60th failed read scans them again.
  pad.slot = -1;
  pad.reads = 0;
  for (int i = 0; i < 59; ++i) watcher.Pass(1000 + 16 * i, true);
  EXPECT_EQ(pad.reads, 59);  // only the current slot
  EXPECT_EQ(pad.log.back(), "[ゲームパッド] 外れた\n");
  watcher.Pass(5000, true);
  EXPECT_EQ(pad.reads, 59 + 5);
  pad.slot = 1;
  watcher.Pass(5016, true);  // slot 2 is still the one read: wait for the next scan
  EXPECT_FALSE(watcher.connected());
  EXPECT_EQ(pad.log.size(), 2u);
}

TEST(GamepadWatcher, WithoutAPadTheThreadSleepsUntilTheNextScan) {
  FakePad pad;
  pad.slot = -1;
  GamepadWatcherCore watcher(pad.Sinks());
  watcher.Pass(0, true);  // the first pass scans every slot
  EXPECT_EQ(pad.reads, 5);
  // The passes before the next scan would read only the empty slot: they
  // are left out, and the scan comes at the pass it would have come at.
  const int passes = watcher.PassesUntilRescan();
  EXPECT_EQ(passes, 60);
  watcher.SkipIdlePasses(passes - 1);
  pad.slot = 1;
  watcher.Pass(60 * 16, true);
  EXPECT_EQ(pad.reads, 5 + 1 + 2);  // the empty slot, then the scan up to slot 1
  EXPECT_TRUE(watcher.connected());
  EXPECT_EQ(watcher.PassesUntilRescan(), 1);  // a connected pad is read every pass
}

}  // namespace
}  // namespace torvex
