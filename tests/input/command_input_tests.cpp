// The command-input recogniser: notation, the history window, the button of
// the last step, and the manager feeding it from player 0's pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "runtime/input/command_input.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

struct Entry {
  std::uint8_t direction;
  std::uint16_t buttons;
};

// Each row: commands registered in order, the history fed to player 0 and
// the ids answered executed (every other registered id must not be).
struct RecogniserCase {
  const char* what;
  std::vector<const char*> notations;  // empty: the presets
  std::vector<Entry> history;
  std::vector<std::int32_t> executed;
};

TEST(CommandRecogniser, TableOfNotationsAndHistories) {
  constexpr std::uint16_t A = kCommandButtonA, B = kCommandButtonB;
  const RecogniserCase cases[] = {
      {"quarter circle with neutral between, A held", {}, {{2, 0}, {5, 0}, {3, 0}, {3, 0}, {5, 0}, {6, A}}, {1}},
      {"A released at the newest entry", {}, {{2, 0}, {3, 0}, {6, A}, {6, 0}}, {}},
      {"stick back to neutral while A stays held", {}, {{2, 0}, {3, 0}, {6, 0}, {5, A}, {5, A}}, {1}},
      {"directions out of order", {}, {{6, 0}, {3, 0}, {2, A}}, {}},
      {"B of 214B", {}, {{2, 0}, {1, 0}, {4, B}}, {3}},
      {"A of 214B is not B", {}, {{2, 0}, {1, 0}, {4, A}}, {}},
      {"spaces, 0 and + are skipped", {"2 3 6 a", "2+30 6A"}, {{2, 0}, {3, 0}, {6, A}}, {1, 2}},
      {"a leading button belongs to no step", {"A236"}, {{2, 0}, {3, 0}, {6, 0}}, {1}},
      {"5 matches any direction", {"5A"}, {{8, A}}, {1}},
      {"the same notation twice", {"236A", "236A"}, {{2, 0}, {3, 0}, {6, A}}, {1, 2}},
      {"nothing usable never matches", {"", "0+ "}, {{5, A}}, {}},
      {"only the last step's button is tested", {"2A3B"}, {{2, 0}, {3, B}}, {1}},
  };
  for (const RecogniserCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandInputRecognizer r;
    r.Reset(60);
    std::int32_t expected_last = 0;
    if (c.notations.empty()) {
      r.RegisterPresets();
      expected_last = 3;
    } else {
      for (const char* n : c.notations) EXPECT_EQ(r.Register(n, "cmd"), ++expected_last);
    }
    ASSERT_EQ(static_cast<std::int32_t>(r.definitions().size()), expected_last);
    for (const Entry& e : c.history) r.Feed(e.direction, e.buttons, 0);
    for (std::int32_t id = 1; id <= expected_last; ++id) {
      const bool want = std::find(c.executed.begin(), c.executed.end(), id) != c.executed.end();
      EXPECT_EQ(r.IsRecognized(id, 0), want) << "id " << id;
      EXPECT_FALSE(r.IsRecognized(id, 1)) << "player 1 is never fed";
    }
  }
}

TEST(CommandRecogniser, NotationStepsAndPresetNames) {
  CommandInputRecognizer r;
  r.Register("2 3 6 a", "");
  r.Register("A236", "");
  r.RegisterPresets();
  const auto& defs = r.definitions();
  ASSERT_EQ(defs.size(), 5u);
  for (int i : {0, 1, 2}) {
    ASSERT_EQ(defs[i].steps.size(), 3u);
    EXPECT_EQ(defs[i].steps[0].direction, 2);
    EXPECT_EQ(defs[i].steps[1].direction, 3);
    EXPECT_EQ(defs[i].steps[2].direction, 6);
    EXPECT_EQ(defs[i].steps[2].buttons, i == 1 ? 0 : kCommandButtonA);
  }
  EXPECT_EQ(defs[2].name, "Hadouken");
  EXPECT_EQ(defs[3].name, "Shoryuken");
  EXPECT_EQ(defs[4].name, "Tatsumaki");
}

TEST(CommandRecogniser, TheWindowKeepsTheNewestEntriesOnly) {
  CommandInputRecognizer r;
  r.Reset(60);
  r.RegisterPresets();
  r.Feed(2, 0, 0);
  r.Feed(3, 0, 0);
  r.Feed(6, 0, 0);
  for (int i = 0; i < 56; ++i) r.Feed(5, kCommandButtonA, 0);  // 59 entries: 2 still inside
  EXPECT_TRUE(r.IsRecognized(1, 0));
  r.Feed(5, kCommandButtonA, 0);  // 60
  EXPECT_TRUE(r.IsRecognized(1, 0));
  r.Feed(5, kCommandButtonA, 0);  // 61: the 2 leaves the window
  EXPECT_FALSE(r.IsRecognized(1, 0));
  EXPECT_EQ(r.history(0).size(), 60u);
  r.Feed(2, 0, 7);  // players outside 0..3 are ignored
  EXPECT_FALSE(r.IsRecognized(1, 4));
  EXPECT_FALSE(r.IsRecognized(1, -1));
}

TEST(CommandRecogniser, StickThresholdsGiveNumpadDirections) {
  struct Row {
    float x, y;
    std::uint8_t direction;
  } rows[] = {{0, 0, 5},      {0, -0.51f, 2},   {0.51f, -0.51f, 3}, {0.51f, 0, 6},   {0.51f, 0.51f, 9},
              {0, 0.51f, 8},  {-0.51f, 0.51f, 7}, {-0.51f, 0, 4},   {-0.51f, -0.51f, 1}, {0.49f, -0.49f, 5}};
  for (const Row& r : rows) EXPECT_EQ(StickToNumpadDirection(r.x, r.y), r.direction) << r.x << "," << r.y;
}

// The manager feeds player 0's left stick and A once per Update, and knows
// nothing of commands before its first Update.
TEST(CommandInputOfTheManager, AVirtualPadPerformsAQuarterCircle) {
  InputManager& m = InputManager::Instance();
  ClearKeyStates();
  m.Shutdown();
  EXPECT_EQ(m.RegisterCommand("236A", "x"), -1);
  m.RegisterPresetCommands();
  EXPECT_FALSE(m.IsCommandExecuted(1, 0));
  {
    auto pad = std::make_unique<VirtualGamePad>();
    ASSERT_TRUE(pad->IsAttached());
    m.Update();
    m.RegisterPresetCommands();
    // SDL's Y points down: down is positive.
    const struct {
      std::int16_t x, y;
      std::uint16_t buttons;
    } moves[] = {{0, 32767, 0}, {32767, 32767, 0}, {32767, 0, 0}, {32767, 0, pad_button::kA}};
    for (const auto& move : moves) {
      pad->SetSdlAxes(move.x, move.y, 0, 0);
      pad->SetButtons(move.buttons);
      m.Update();
    }
    EXPECT_TRUE(m.IsCommandExecuted(1, 0));
    EXPECT_FALSE(m.IsCommandExecuted(2, 0));
    EXPECT_FALSE(m.IsCommandExecuted(1, 4));
    pad->SetButtons(0);
    m.Update();
    EXPECT_FALSE(m.IsCommandExecuted(1, 0));
  }
  PollGamePads();
  m.Shutdown();
  EXPECT_FALSE(m.IsCommandExecuted(1, 0));
}

}  // namespace
}  // namespace torvex
