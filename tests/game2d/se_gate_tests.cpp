// The sound-effect gate over a recording player, and the host's sounds
// passing through it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_se_gate.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/worlds/world_request.h"

namespace torvex {
namespace {

// Plays nothing and records what the gate lets through, so a test can compare the gate's answers
// with what reached the player.
class GateRecordingPlayer final : public game2d::IGame2DSePlayer {
 public:
  std::vector<std::string> started;       // names, in PlayVoice order
  std::vector<std::int32_t> stopped;      // handles
  std::map<std::string, float> lengths;   // what Length answers (-1 otherwise)
  std::int32_t unloads = 0;
  bool refuseVoices = false;
  // Handles count up from 1 in the order of starting, so the tests can name a stopped voice by its
  // place: handle 1 is the first one started.
  std::int32_t nextHandle = 1;
  std::map<std::string, std::string> defined;  // name -> file

  bool Define(const std::string& name, const std::string& file) override {
    // A refused definition leaves an earlier entry under the same name as it was.
    if (name.empty() || file.empty()) return false;
    defined[name] = file;
    return true;
  }
  bool Play(const std::string& name, float volume, float pan) override { return PlayVoice(name, volume, pan) >= 0; }
  void UnloadAll() override { ++unloads; }
  std::int32_t PlayVoice(const std::string& name, float, float) override {
    // A refusal records nothing and uses up no handle.
    if (refuseVoices) return -1;
    started.push_back(name);
    return nextHandle++;
  }
  void StopVoice(std::int32_t handle) override { stopped.push_back(handle); }
  float Length(const std::string& name) override {
    const auto found = lengths.find(name);
    return found != lengths.end() ? found->second : -1.0f;
  }
};

Game2DSeGateRule GateRule(std::int32_t interval_ms, std::int32_t same_name, float duration, std::int32_t priority,
                          std::int32_t per_instant) {
  return Game2DSeGateRule{interval_ms, same_name, duration, priority, per_instant};
}

// The player is declared before the gate and therefore destroyed after it, so the gate's pointer
// holds for the gate's whole life.
class Game2DSeGateTest : public ::testing::Test {
 protected:
  void SetUp() override { gate.SetPlayer(&player); }
  GateRecordingPlayer player;
  Game2DSeGate gate;
};

TEST_F(Game2DSeGateTest, DefaultRuleKeepsOneVoiceAnInstantAndFiftyMsBetweenPlays) {
  EXPECT_TRUE(gate.PlayDefault("hit", 1.0, 1, 0));
  EXPECT_FALSE(gate.PlayDefault("hit", 1.0, 1, 0)) << "same clock";
  EXPECT_TRUE(gate.PlayDefault("coin", 1.0, 1, 0)) << "another name has its own record";
  // 40 ms after the play at 1.0 is too soon for the default 50 ms; 60 ms, at 1.06, is enough. The
  // refused tries in between do not restart the interval.
  EXPECT_FALSE(gate.PlayDefault("hit", 1.04, 1, 0));
  EXPECT_TRUE(gate.PlayDefault("hit", 1.06, 1, 0));
  EXPECT_EQ(player.started, (std::vector<std::string>{"hit", "coin", "hit"}));
  EXPECT_EQ(gate.VoiceCount(), 3u);
}

TEST_F(Game2DSeGateTest, PerInstantLimitLetsThatManyThroughAtOneClock) {
  // The interval of 50 ms does not apply within one clock value, or the second of the three would
  // be refused. A same-name limit of 0 means no limit.
  gate.SetNamed("coin", GateRule(50, 0, 0.3f, 64, 3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(gate.PlayDefault("coin", 2.0, 1, 0)) << i;
  EXPECT_FALSE(gate.PlayDefault("coin", 2.0, 1, 0)) << "the fourth";
  EXPECT_FALSE(gate.PlayDefault("coin", 2.01, 1, 0)) << "a new instant still keeps the interval";
  EXPECT_EQ(gate.RuleFor("coin").perInstantLimit, 3);
  EXPECT_EQ(gate.RuleFor("other").perInstantLimit, 1) << "names without a rule take the default";

  // With no interval and no same-name limit, only the limit for one instant can refuse the second
  // play.
  gate.SetNamed("zero", GateRule(0, 0, 0.3f, 64, 0));
  EXPECT_TRUE(gate.PlayDefault("zero", 2.0, 1, 0));
  EXPECT_FALSE(gate.PlayDefault("zero", 2.0, 1, 0)) << "a limit below 1 counts as 1";
}

TEST_F(Game2DSeGateTest, SameNameLimitCountsOnlyVoicesStillSounding) {
  // Four voices start at 0, 0.1, 0.2 and 0.3 and last 1.0 s each, so all of them sound at 0.5. A
  // voice has ended once the clock reaches its end, which frees a place at exactly 1.0.
  gate.SetDefaultRule(GateRule(0, 4, 1.0f, 64, 1));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(gate.PlayDefault("step", 0.1 * i, 1, 0)) << i;
  EXPECT_FALSE(gate.PlayDefault("step", 0.5, 1, 0)) << "a fifth while four sound";
  EXPECT_TRUE(gate.PlayDefault("jump", 0.5, 1, 0)) << "other names are not counted";
  EXPECT_TRUE(gate.PlayDefault("step", 1.0, 1, 0)) << "the first ended at 1.0";
  // Three of the first four steps, the jump and the new step.
  EXPECT_EQ(gate.VoiceCount(), 5u);
}

TEST_F(Game2DSeGateTest, TwelveVoicesGiveWayToTheLowestPriorityAndOldest) {
  // Ten seconds outlast the whole test, so no place is freed by a voice ending, and with the other
  // limits off only the total of twelve decides.
  gate.SetDefaultRule(GateRule(0, 0, 10.0f, 64, 1));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(gate.Play("v" + std::to_string(i), 0.01 * i, 64, 1, 0)) << i;
  ASSERT_TRUE(player.stopped.empty());

  // Priority 10 is below the 64 of every sounding voice, so there is no voice it may replace.
  EXPECT_FALSE(gate.Play("low", 1.0, 10, 1, 0));
  EXPECT_TRUE(player.stopped.empty()) << "a refused request stops nothing";
  // Equal priority is enough to take a place. All twelve have 64, so age decides: handle 1 goes
  // first, and the next request takes handle 2.
  EXPECT_TRUE(gate.Play("equal", 1.0, 64, 1, 0));
  EXPECT_EQ(player.stopped, (std::vector<std::int32_t>{1})) << "the oldest of equal priority";
  EXPECT_TRUE(gate.PlayDefault("unstated", 1.0, 1, 0)) << "the rule's priority 64";
  EXPECT_EQ(player.stopped, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(gate.VoiceCount(), 12u);
}

TEST_F(Game2DSeGateTest, PrioritiesAreKeptTo0To255AndNegativeMeansTheRules) {
  gate.SetDefaultRule(GateRule(0, 0, 10.0f, 64, 1));
  // 300 is kept as 255. Were it stored as 300, the plays at 255 below would rank lower and be
  // refused.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(gate.Play("top" + std::to_string(i), 0.01 * i, 300, 1, 0)) << i;
  EXPECT_FALSE(gate.Play("default", 1.0, -5, 1, 0)) << "-5 takes the default rule's 64";
  gate.SetNamed("alarm", GateRule(0, 0, 10.0f, 255, 1));
  EXPECT_TRUE(gate.Play("alarm", 1.0, -5, 1, 0)) << "-5 takes the name's 255, equal to the kept 300";
  EXPECT_TRUE(gate.Play("max", 1.0, 255, 1, 0));
  EXPECT_EQ(player.stopped, (std::vector<std::int32_t>{1, 2}));
}

// Each case gives its name a same-name limit of 1 and no interval, so a second play is refused
// exactly as long as the first voice sounds. For the known length of 2.0 s that means refused at
// 4.96 and let through at 5.0, although the rule's duration is 0.3.
TEST_F(Game2DSeGateTest, AVoiceLastsTheEffectsLengthElseTheRulesDurationElseATwentiethOfASecond) {
  struct Case {
    const char* label;
    float length;    // what the player reports after Define; 0: not defined
    float duration;  // of the name's rule
    double lasts;
  };
  const Case cases[] = {
      {"known length", 2.0f, 0.3f, 2.0},
      {"unknown length", 0.0f, 0.25f, 0.25},
      {"unknown length, duration 0", 0.0f, 0.0f, 0.05},
      {"unknown length, negative duration", 0.0f, -1.0f, 0.05},
  };
  for (const Case& c : cases) {
    // Every case starts at clock 3.0 again, so voices and rules of the case before must be gone.
    gate.Reset();
    const std::string name = c.label;
    // For the other cases the player has no length and answers -1, which leaves the rule's
    // duration to decide; a duration of 0 or less gives 0.05 s.
    if (c.length > 0) {
      player.lengths[name] = c.length;
      ASSERT_TRUE(gate.Define(name, "se/x.ogg")) << c.label;
    }
    gate.SetNamed(name, GateRule(0, 1, c.duration, 64, 1));
    const double start = 3.0;
    ASSERT_TRUE(gate.PlayDefault(name, start, 1, 0)) << c.label;
    EXPECT_FALSE(gate.PlayDefault(name, start + c.lasts * 0.98, 1, 0)) << c.label << ": still sounding";
    EXPECT_TRUE(gate.PlayDefault(name, start + c.lasts, 1, 0)) << c.label << ": ended";
  }

  // A failed definition leaves the length unknown, even after a good one.
  gate.Reset();
  player.lengths["bad"] = 5.0f;
  ASSERT_TRUE(gate.Define("bad", "se/bad.ogg"));
  // The empty file name makes the player refuse.
  EXPECT_FALSE(gate.Define("bad", ""));
  gate.SetNamed("bad", GateRule(0, 1, 0.5f, 64, 1));
  ASSERT_TRUE(gate.PlayDefault("bad", 0, 1, 0));
  // Had the 5 s of the good definition been kept, the first voice would still sound here and block
  // this play.
  EXPECT_TRUE(gate.PlayDefault("bad", 0.5, 1, 0));
}

TEST_F(Game2DSeGateTest, AClockThatWentBackForgetsStaleVoicesAndLastPlays) {
  // The voice started at 5.0 would sound until 15.0, and the same-name limit of 1 would block
  // "hit" until then. A clock below that start shows that the voice belongs to an earlier run, so
  // it is dropped along with the last play.
  gate.SetDefaultRule(GateRule(50, 1, 10.0f, 64, 1));
  ASSERT_TRUE(gate.PlayDefault("hit", 5.0, 1, 0));
  ASSERT_FALSE(gate.PlayDefault("hit", 5.5, 1, 0)) << "still sounding";
  EXPECT_TRUE(gate.PlayDefault("hit", 0.0, 1, 0)) << "a new run at 0";
  // Only the new voice is left.
  EXPECT_EQ(gate.VoiceCount(), 1u);

  // Reset unloads the effects and forgets names and voices; the default stays.
  gate.SetNamed("coin", GateRule(0, 0, 1.0f, 64, 5));
  gate.Reset();
  EXPECT_EQ(player.unloads, 1);
  EXPECT_EQ(gate.VoiceCount(), 0u);
  // The rule's 5 has gone and the default's 1 answers again.
  EXPECT_EQ(gate.RuleFor("coin").perInstantLimit, 1);
  EXPECT_EQ(gate.DefaultRule().sameNameLimit, 1);
  // The reset left neither a voice nor a last play for "hit", so only the clock itself can be the
  // reason for the refusal.
  EXPECT_FALSE(gate.PlayDefault("hit", std::nan(""), 1, 0)) << "a clock that is not a number";
}

TEST_F(Game2DSeGateTest, WithoutAPlayerOrAVoiceNothingIsCounted) {
  // A gate that was never given a player must refuse every request and still allow a reset.
  Game2DSeGate silent;
  EXPECT_FALSE(silent.PlayDefault("hit", 0, 1, 0));
  EXPECT_FALSE(silent.Play("hit", 1.0, 255, 1, 0));
  EXPECT_FALSE(silent.Define("hit", "se/hit.ogg"));
  silent.Reset();
  EXPECT_EQ(silent.VoiceCount(), 0u);

  // A voice the player did not start is refused; the victim stays stopped
  // and the refusal does not use up the instant.
  gate.SetDefaultRule(GateRule(0, 0, 10.0f, 64, 1));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(gate.Play("v" + std::to_string(i), 0.01 * i, 64, 1, 0));
  player.refuseVoices = true;
  // The gate stops handle 1 to make room before it asks the player, so the count falls from 12 to
  // 11 and stays there when the player refuses.
  EXPECT_FALSE(gate.PlayDefault("hit", 1.0, 1, 0));
  EXPECT_EQ(player.stopped, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(gate.VoiceCount(), 11u);
  player.refuseVoices = false;
  // Same name and same clock as the refused try: with one voice an instant, this passes only
  // because the refusal was not counted.
  EXPECT_TRUE(gate.PlayDefault("hit", 1.0, 1, 0));
  EXPECT_EQ(player.stopped, (std::vector<std::int32_t>{1})) << "room was left";
}

// ---- the host's sounds ----

class GatePlatform final : public testing::PicturePlatformStub {
 public:
  GateRecordingPlayer se;
  // The host finds its sound player through the platform, which is how its sounds come to be
  // recorded here.
  game2d::IGame2DSePlayer* SePlayer() override { return &se; }
};

class Game2DHostSeGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host().SetPlatform(&m_platform);
    // The host is one object for the whole process, so a run left over from another test is ended
    // first.
    host().End();
  }
  void TearDown() override {
    // The run has to end while the platform is still set, and the platform must be unset before
    // the fixture, which owns it, is destroyed.
    host().End();
    // A reset of the gate keeps the default rule, so a changed one would last into later tests
    // unless it is put back here.
    host().SeGate().SetDefaultRule(Game2DSeGateRule{});
    host().SetPlatform(nullptr);
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  GatePlatform m_platform;
};

TEST_F(Game2DHostSeGateTest, WorldAndUiSoundsPassTheGateAtTheGameClock) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Counted from here, since setting up and starting the run may already have unloaded effects.
  const std::int32_t unloads = m_platform.se.unloads;
  WorldRequest2D request;
  request.type = kWorldRequestSound;
  request.name = "hit";
  // Two world requests and one UI sound fall on the same game clock, and all of them meet the same
  // record for "hit", so a single voice starts.
  host().RunWorldRequest(request);
  host().RunWorldRequest(request);
  host().UiDrawContext().PlaySound("hit");
  EXPECT_EQ(m_platform.se.started, (std::vector<std::string>{"hit"})) << "one voice an instant";
  // Moves the clock by 100 ms, past the default interval of 50 ms.
  host().Step(0.1);
  host().UiDrawContext().PlaySound("hit");
  EXPECT_EQ(m_platform.se.started.size(), 2u) << "the clock moved on";

  host().End();
  EXPECT_EQ(m_platform.se.unloads, unloads + 1) << "the end unloads the effects";
  EXPECT_EQ(host().SeGate().VoiceCount(), 0u);
  host().SetPlatform(nullptr);
  EXPECT_EQ(host().SeGate().Player(), nullptr) << "the gate follows the host's player";
}

TEST_F(Game2DHostSeGateTest, SetSeGateSetsTheDefaultOrOneNamesRule) {
  using Value = Game2DScriptBinding::Value;
  struct Case {
    std::vector<Value> args;
    // "any" has no rule of its own, so reading it gives the default rule.
    const char* name;  // whose rule is read
    Game2DSeGateRule want;
  };
  // The cases run in this order on one gate. "*", an empty name and no name at all set the default
  // rule, and arguments left out take the standard values, not the ones set before: the second
  // case brings the interval back from 0 to 50. Priority and the limit for one instant read 64 and
  // 1 throughout.
  const Case cases[] = {
      {{Value::Text("*"), Value::Number(0)}, "any", GateRule(0, 4, 0.3f, 64, 1)},
      {{}, "any", GateRule(50, 4, 0.3f, 64, 1)},
      {{Value::Text(""), Value::Number(20), Value::Number(2), Value::Number(0.5)}, "any", GateRule(20, 2, 0.5f, 64, 1)},
      {{Value::Text("hit"), Value::Number(100), Value::Number(1), Value::Number(0)}, "hit", GateRule(100, 1, 0, 64, 1)},
  };
  for (const Case& c : cases) {
    Value out;
    ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSeGate", c.args, out));
    EXPECT_EQ(out.number, 1);
    const Game2DSeGateRule& got = host().SeGate().RuleFor(c.name);
    EXPECT_EQ(got.intervalMs, c.want.intervalMs) << c.name;
    EXPECT_EQ(got.sameNameLimit, c.want.sameNameLimit) << c.name;
    EXPECT_FLOAT_EQ(got.duration, c.want.duration) << c.name;
    EXPECT_EQ(got.priority, c.want.priority) << c.name;
    EXPECT_EQ(got.perInstantLimit, c.want.perInstantLimit) << c.name;
  }
  // 20 comes from the third case; the fourth gave 100 to "hit" alone.
  EXPECT_EQ(host().SeGate().DefaultRule().intervalMs, 20) << "a named rule leaves the default";
}

// Static because the log sink is a lambda without captures and has to reach the lines from there.
std::vector<std::string>& PreloadLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(Game2DHostSeGateTest, PreloadSeDefinesTheAliasWithItsFileOrItself) {
  using Value = Game2DScriptBinding::Value;
  SetGame2DLogSink([](const char* line) { PreloadLogLines().emplace_back(line); });
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Starting the run may have logged something, and the check for an empty log below must cover
  // the preloads only.
  PreloadLogLines().clear();
  m_platform.se.lengths["coin"] = 0.5f;
  Value out;
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "preloadSe", {Value::Text("coin")}, out));
  EXPECT_EQ(out.number, 1);
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "preloadSe", {Value::Text("hit"), Value::Text("se/hit.ogg")}, out));
  // With one argument the alias serves as the file too.
  EXPECT_EQ(m_platform.se.defined, (std::map<std::string, std::string>{{"coin", "coin"}, {"hit", "se/hit.ogg"}}));
  // The gate counts the effect's length: a second voice 0.4 s on still sounds.
  host().SeGate().SetNamed("coin", GateRule(0, 1, 0.05f, 64, 1));
  EXPECT_TRUE(host().SeGate().PlayDefault("coin", 10.0, 1, 0));
  // By the rule's 0.05 s the first voice would have ended at 10.05; by the effect's 0.5 s it
  // sounds until 10.5 and blocks this one.
  EXPECT_FALSE(host().SeGate().PlayDefault("coin", 10.4, 1, 0));
  EXPECT_TRUE(PreloadLogLines().empty());
  // A file given as empty text is not replaced by the alias: the definition fails, the script gets
  // 0 and one line is logged.
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "preloadSe", {Value::Text("miss"), Value::Text("")}, out));
  EXPECT_EQ(out.number, 0);
  EXPECT_EQ(PreloadLogLines(), std::vector<std::string>{"[Game2D] Game2D.preloadSe: 先読みできません: \n"});
  ResetGame2DLogForTest();
}

}  // namespace
}  // namespace torvex
