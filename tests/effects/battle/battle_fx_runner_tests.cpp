// The battle effect runner and the hit-stop clock against recording effect
// services, a recording host and the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/fx_items.h"

namespace torvex::battle {
namespace {

// Records what the runner asks of the host; "se_play" lines take 3 ms and
// others 1 ms of the manual clock, waits move the clock by their length.
class RecordingHost final : public BattleFxHost {
 public:
  // The host keeps a reference to the clock, so the clock must outlive it.
  explicit RecordingHost(ManualClock& clock) : m_clock(clock) {}
  // The call is recorded and the clock moved before the outcome is chosen from the first letters
  // of the text, so lines that fail or throw also show up in calls and take time.
  bool RunScript(const std::string& text, std::string& error) override {
    calls.push_back("run " + text);
    m_clock.AdvanceMs(text.starts_with("se_play") ? 3 : 1);
    // The inner run starts while the outer one is still going on. Its refusal is passed up as this
    // line's error, which lets a test find it in the outer summary.
    if (text.starts_with("nested")) {  // a macro line that expands to battle_fx
      std::string message;
      RunBattleFx("hit", {}, this, message);
      error = message;
      return false;
    }
    if (text.starts_with("throw")) throw std::runtime_error("a delegated line threw");
    if (text.starts_with("bad")) {
      error = "no such command";
      return false;
    }
    // The hook runs after the clock has moved, and not for lines that fail or throw.
    if (onRun) onRun();
    return true;
  }
  // The length must not be negative, since the cast to unsigned would turn it into a huge step.
  // The hook comes after the clock step, so a test can change the mode at the moment a wait ends.
  void WaitMs(int ms) override {
    calls.push_back("wait " + std::to_string(ms));
    m_clock.AdvanceMs(static_cast<std::uint64_t>(ms));
    if (onWait) onWait();
  }
  bool RunEffectScript(const std::string&, std::string&) override { return true; }

  std::vector<std::string> calls;
  std::function<void()> onRun, onWait;

 private:
  ManualClock& m_clock;
};

// The preset table, the hit-stop state, the effect services, skip mode and the animation setting
// outlive a test. SetUp and TearDown reset them so that no test depends on the one before it.
class BattleFxRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleFxPresetTable::Get().ClearForTesting();
    ResetHitStopForTesting();
    BattleFxServices services;
    services.quakeStyle = [this](int axis, int decay) {
      effects.push_back("style " + std::to_string(axis) + " " + std::to_string(decay));
    };
    services.quake = [this](int ms, int power) {
      effects.push_back("quake " + std::to_string(ms) + " " + std::to_string(power));
    };
    services.flash = [this](int ms, int r, int g, int b) {
      effects.push_back("flash " + std::to_string(ms) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                        std::to_string(b));
    };
    services.clearShatter = [this] { effects.push_back("clear shatter"); };
    services.clearShapes = [this] { effects.push_back("clear shapes"); };
    // The names mix slots to stop with slots to leave alone. Slots 1, 4 and 7 begin with bfx in
    // some letter case and are expected to stop, "rain" and "bf" are not, and slot 0 stays out of
    // the expected list despite its name. The slot must be 0 to 7.
    services.particleName = [](int slot) {
      static const char* const kNames[] = {"bfx_zero", "BFX_spark", "rain", "bf", "bfxdust", "", "", "Bfx"};
      return std::string(kNames[slot]);
    };
    services.stopParticles = [this](int slot, int fade) {
      effects.push_back("stop particles " + std::to_string(slot) + " " + std::to_string(fade));
    };
    SetBattleFxServicesForTesting(std::move(services));
  }
  void TearDown() override {
    // The installed services capture this fixture, so they have to be replaced before it is
    // destroyed.
    SetBattleFxServicesForTesting({});
    SetSkipMode(false);
    UserConfig::Instance().gameAnim = true;
    BattleFxPresetTable::Get().ClearForTesting();
    ResetHitStopForTesting();
  }
  // Adds to the shared table without clearing it, so presets defined earlier in the same test stay
  // available.
  void Define(const std::string& text) { ReadBattleFxBlocks(BattleFxPresetTable::Get(), text); }

  // The clock is declared before the host because members are built in this order and the host
  // takes a reference to it.
  ManualClock clock;
  RecordingHost host{clock};
  std::vector<std::string> effects;
};

TEST_F(BattleFxRunnerTest, PlaysThePresetAndSummarises) {
  Define(
      "[battlefx name=hit]\nquake 400 12 dir=h\nse_play hit1\nhitstop 60\nfx_number dmg {x} {y} 1234\nwait 300\n"
      "[end_battlefx]\n[battlefx name=x]\n[end_battlefx]\n");
  std::string message;
  EXPECT_TRUE(RunBattleFx(" HIT ", {}, &host, message));
  // The waits of 60 and 300 ms do not count towards the slowest line, which is why the 3 ms of
  // se_play win.
  EXPECT_EQ(message, "battle_fx ok: hit (5 lines, slowest 3 ms: se_play hit1) ");
  // The quake goes straight to the services and is absent here. The hit-stop reaches the host as a
  // wait, and fx_number is passed on with its braces already replaced by the defaults 640 and 360.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"run se_play hit1", "wait 60", "run fx_number dmg 640 360 1234", "wait 300"}));
  EXPECT_EQ(effects, (std::vector<std::string>{"style 1 0", "quake 400 12"}));
  EXPECT_EQ(BattleFxRunDepth(), 0);

  // A successful run puts its summary in front of the text already in message, so the old text has
  // to be cleared first. The refusals further down replace the text instead.
  message.clear();
  EXPECT_TRUE(RunBattleFx("x", {}, &host, message));
  EXPECT_EQ(message, "battle_fx ok: x (0 lines, slowest 0 ms: ) ");

  EXPECT_FALSE(RunBattleFx("nope", {}, &host, message));
  EXPECT_EQ(message, "battle_fx: unknown name: nope");
  EXPECT_FALSE(RunBattleFx("hit", {}, nullptr, message));
  EXPECT_EQ(message, "battle_fx: no scenario running");
}

TEST_F(BattleFxRunnerTest, ADelegatedLineThatThrowsLeavesNoDepthBehind) {
  Define("[battlefx name=boom]\nthrow now\n[end_battlefx]\n[battlefx name=hit]\nwait 10\n[end_battlefx]\n");
  std::string message;
  // The depth must fall back to 0 even when an exception leaves the run. Otherwise the next run
  // would be refused as nested.
  EXPECT_THROW(RunBattleFx("boom", {}, &host, message), std::runtime_error);
  EXPECT_EQ(BattleFxRunDepth(), 0);
  EXPECT_TRUE(RunBattleFx("hit", {}, &host, message));
  EXPECT_EQ(message, "battle_fx ok: hit (1 lines, slowest 0 ms: ) ");
}

TEST_F(BattleFxRunnerTest, BuiltInLinesReadTheirNumbers) {
  // Each case pairs one preset line with the service calls and the host calls it must cause. The
  // lines battle_fx and battle_fx_stop cause neither, yet still count as one line in the summary.
  const struct {
    const char* line;
    std::vector<std::string> effects;
    std::vector<std::string> calls;
  } cases[] = {
      {"quake 300 20 dir=v decay=fast", {"style 2 2", "quake 300 20"}, {}},
      {"quake 300 20 dir=diagonal decay=odd dir=x", {"style 1 0", "quake 300 20"}, {}},
      {"QUAKE", {"style 0 0", "quake 500 8"}, {}},
      {"quake 1e300 -inf", {"style 0 0", "quake 10000 8"}, {}},
      {"quake 99999 999", {"style 0 0", "quake 10000 200"}, {}},
      {"shake 9 x 700", {"style 0 0", "quake 700 9"}, {}},
      {"shake 9 700", {"style 0 0", "quake 500 9"}, {}},
      {"flash 0 255 0 0", {"flash 0 255 0 0"}, {}},
      {"flash 20000", {"flash 10000 255 255 255"}, {}},
      {"flash -5", {"flash 0 255 255 255"}, {}},
      {"flash 100 1e300 -1e300 12.9", {"flash 100 2147483647 -2147483648 12"}, {}},
      {"wait 99999", {}, {"wait 10000"}},
      {"wait abc", {}, {"wait 0"}},
      {"wait 12.7", {}, {"wait 12"}},
      {"hitstop", {}, {"wait 80"}},
      {"hitstop 5000", {}, {"wait 2000"}},
      {"hitstop -5", {}, {}},
      {"battle_fx other", {}, {}},
      {"battle_fx_stop", {}, {}},
      {"\"say hello\" now", {}, {"run \"say hello\" now"}},
  };
  // Missing or unreadable numbers take a default, 500 and 8 for quake and 80 for hitstop, and
  // large ones are capped. shake takes the power first and the length third, so "shake 9 700"
  // keeps 500 ms. Flash colours are limited to the range of int, not to 255, and fractions are
  // cut: 12.9 gives 12.
  for (const auto& c : cases) {
    BattleFxPresetTable::Get().ClearForTesting();
    // A freeze left by an earlier hitstop case would carry over into the next one.
    ResetHitStopForTesting();
    Define(std::string("[battlefx name=one]\n") + c.line + "\n[end_battlefx]\n");
    effects.clear();
    host.calls.clear();
    std::string message;
    EXPECT_TRUE(RunBattleFx("one", {}, &host, message)) << c.line;
    EXPECT_TRUE(message.starts_with("battle_fx ok: one (1 lines")) << c.line << ": " << message;
    EXPECT_EQ(effects, c.effects) << c.line;
    EXPECT_EQ(host.calls, c.calls) << c.line;
  }
  // A closing quote ends its token, so "b c"d gives two tokens, and a quote left open takes the
  // rest of the line.
  EXPECT_EQ(TokenizeFxLine(" a\t\"b c\"d \"open e"), (std::vector<std::string>{"a", "b c", "d", "open e"}));
}

TEST_F(BattleFxRunnerTest, FailuresNestingAndSkipping) {
  Define(
      "[battlefx name=hit]\nbad line\nnested\nset a\n[end_battlefx]\n"
      "[battlefx name=plain]\nset a\nwait 100\nset b\n[end_battlefx]\n"
      "[battlefx name=kept always=1]\nwait 10\nquake 1\nshake 1\nflash 1\nhitstop 1\nse x\nse_play x\n"
      "particle_playasset x\nfx_circle\nbfx_ring\nChara.move\nset a\nwait 10\n[end_battlefx]\n");
  std::string message;
  // A failing line does not fail the run: its error is added in brackets and the next line still
  // runs. All three lines take 1 ms, and the first of them is named as the slowest.
  EXPECT_TRUE(RunBattleFx("hit", {}, &host, message));
  EXPECT_EQ(message,
            "battle_fx ok: hit (3 lines, slowest 1 ms: bad line) [bad line: no such command] "
            "[nested: battle_fx: cannot nest battle_fx] ");
  EXPECT_EQ(BattleFxRunDepth(), 0);

  // Skip mode refuses presets without always=1 and runs only the quiet lines of the others.
  SetSkipMode(true);
  host.calls.clear();
  EXPECT_TRUE(RunBattleFx("plain", {}, &host, message));
  EXPECT_EQ(message, "battle_fx skipped (skip / animation off): plain");
  EXPECT_TRUE(host.calls.empty());
  message.clear();
  EXPECT_TRUE(RunBattleFx("kept", {}, &host, message));
  // Of the thirteen lines just "set a" runs, and the summary counts that one alone. Waits, screen
  // effects, sounds, particles and the Chara line are left out.
  EXPECT_EQ(message, "battle_fx ok: kept (1 lines, slowest 1 ms: set a) ");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"run set a"}));
  EXPECT_TRUE(effects.empty());
  SetSkipMode(false);

  // Turning the animation setting off has the same effect as skip mode, with the same reply and a
  // true result.
  UserConfig::Instance().gameAnim = false;
  EXPECT_TRUE(RunBattleFx("plain", {}, &host, message));
  EXPECT_EQ(message, "battle_fx skipped (skip / animation off): plain");
  UserConfig::Instance().gameAnim = true;

  // Skip mode switched on during a wait ends the run after that wait.
  host.calls.clear();
  host.onWait = [] { SetSkipMode(true); };
  message.clear();
  EXPECT_TRUE(RunBattleFx("plain", {}, &host, message));
  // The wait itself is counted, which makes two lines; "set b" is never reached.
  EXPECT_EQ(message, "battle_fx ok: plain (2 lines, slowest 1 ms: set a) ");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"run set a", "wait 100"}));
  // The hook has to go before the next run, or its first wait would switch skip mode on again.
  host.onWait = nullptr;
  SetSkipMode(false);

  // Switched on during a run of an always preset: the rest runs in always mode.
  host.calls.clear();
  host.onRun = [] { SetSkipMode(true); };
  Define("[battlefx name=late always=1]\nset a\nwait 50\nset b\n[end_battlefx]\n");
  message = "[earlier] ";
  EXPECT_TRUE(RunBattleFx("late", {}, &host, message));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"run set a", "run set b"}));
  EXPECT_EQ(message, "battle_fx ok: late (2 lines, slowest 1 ms: set a) [earlier] ");  // the caller's text follows
}

TEST_F(BattleFxRunnerTest, HitStopFreezesTheEffectClock) {
  host.calls.clear();
  // Lengths of zero or less start no freeze and ask the host for no wait.
  HitStop(0, &host);
  HitStop(-5, &host);
  EXPECT_FALSE(IsHitStopFrozen());
  EXPECT_TRUE(host.calls.empty());

  // 5000 ms is capped to 2000; the host wait moves the clock past the end.
  const double before = GetFreezeAwareClockMs();
  HitStop(5000, &host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 2000"}));
  EXPECT_FALSE(IsHitStopFrozen());  // folded by the reader, no other call needed
  EXPECT_NEAR(GetFreezeAwareClockMs(), before, 1e-6);
  clock.AdvanceMs(100);
  EXPECT_NEAR(GetFreezeAwareClockMs(), before + 100, 1e-6);

  // Three 2000 ms stops one second apart make one freeze of 4 s.
  ResetHitStopForTesting();
  const double start = GetFreezeAwareClockMs();
  // The stops begin at 0, 1000 and 2000 ms, and each moves the end to 2000 ms after its own start,
  // so the last one ends at 4000. Overlapping freezes are not added up, which would give 6000.
  // With a null host nothing waits, and the test moves the clock itself.
  for (int i = 0; i < 3; ++i) {
    HitStop(2000, nullptr);
    EXPECT_NEAR(GetFreezeAwareClockMs(), start, 1e-6);
    clock.AdvanceMs(1000);
    EXPECT_NEAR(GetFreezeAwareClockMs(), start, 1e-6);
  }
  EXPECT_TRUE(IsHitStopFrozen());
  // The character motions read the same clock from the host clock's reading.
  EXPECT_NEAR(ToFreezeAwareMs(static_cast<double>(NowUs()) / 1000.0), start, 1e-6);
  clock.AdvanceMs(999);  // 3999 ms since the first
  EXPECT_TRUE(IsHitStopFrozen());
  clock.AdvanceMs(1);
  EXPECT_FALSE(IsHitStopFrozen());
  clock.AdvanceMs(250);
  EXPECT_NEAR(GetFreezeAwareClockMs(), start + 250, 1e-6);

  // StopBattleFx mid-freeze lets the clock go on at once.
  ResetHitStopForTesting();
  HitStop(1000, nullptr);
  const double frozen = GetFreezeAwareClockMs();
  clock.AdvanceMs(300);
  effects.clear();
  // Just the 300 ms that were really frozen are taken off, not the full 1000, so 50 ms later the
  // effect clock stands 50 ms further on. Particles are stopped with a fade of 120.
  StopBattleFx();
  EXPECT_FALSE(IsHitStopFrozen());
  clock.AdvanceMs(50);
  EXPECT_NEAR(GetFreezeAwareClockMs(), frozen + 50, 1e-6);
  EXPECT_EQ(effects, (std::vector<std::string>{"clear shatter", "clear shapes", "quake 0 0", "stop particles 1 120",
                                               "stop particles 4 120", "stop particles 7 120"}));

  // Ending a freeze that is already over takes off only its own length.
  ResetHitStopForTesting();
  const double calm = GetFreezeAwareClockMs();
  HitStop(500, nullptr);
  clock.AdvanceMs(800);
  EndHitStopNow();
  // Of the 800 ms that passed, 500 were frozen, which leaves 300.
  EXPECT_NEAR(GetFreezeAwareClockMs(), calm + 300, 1e-6);

  // While effects are skipped a hit-stop neither freezes nor waits.
  host.calls.clear();
  SetSkipMode(true);
  HitStop(500, &host);
  EXPECT_FALSE(IsHitStopFrozen());
  EXPECT_TRUE(host.calls.empty());
}

// A timed item has its start tick moved on by the frozen time, so its progress stands still during
// a freeze. An item with extra frames keeps its start tick.
TEST_F(BattleFxRunnerTest, CompensationDelaysTimedFxItems) {
  FxItem& timed = FxItemCreate("timed", 0, 1, 1);
  timed.startTick = 1000;
  FxItem& framed = FxItemCreate("framed", 0, 1, 1);
  framed.startTick = 1000;
  framed.extraFrames.push_back(5);
  CompensateFreezeTime();  // the first call only takes the total in
  HitStop(200, nullptr);
  // 120.5 ms of the freeze have passed: the tick moves by 120 and the half is kept. The next 0.5
  // ms completes another millisecond and gives 1121.
  clock.AdvanceUs(120500);
  CompensateFreezeTime();
  EXPECT_EQ(FxItemFind("timed")->startTick, 1120u);  // whole milliseconds; the half carries over
  clock.AdvanceUs(500);
  CompensateFreezeTime();
  EXPECT_EQ(FxItemFind("timed")->startTick, 1121u);
  clock.AdvanceMs(500);
  CompensateFreezeTime();
  // Altogether 621 ms have passed, but the freeze lasted 200, so the start tick ends at 1000 +
  // 200.
  EXPECT_EQ(FxItemFind("timed")->startTick, 1200u);
  EXPECT_EQ(FxItemFind("framed")->startTick, 1000u);
  // The items live outside the fixture, which does not remove them, so the test does it itself.
  FxItemRemove("timed");
  FxItemRemove("framed");
}

}  // namespace
}  // namespace torvex::battle
