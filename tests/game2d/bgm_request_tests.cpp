// The 2D music requests on a clock the tests move by hand: the two halves
// of a crossfade, changes while one is pending, stops, the position while
// a change waits, the failed deferred start; the sound distance range and
// the pan; and the host's ticks, flush at end and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "platform/clock.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/bgm_request_state.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/world_request.h"
#include "tests/game2d/quiet_rpg_host.h"

namespace torvex {
namespace {

std::vector<std::string>& MusicLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// The BGM of the engine as the requests see it: one track (a start of the
// playing one changes nothing) and every call written down.
class MusicPlatform final : public testing::PicturePlatformStub {
 public:
  std::string playing;
  bool refuse = false;
  std::vector<std::string> calls;

  bool PlayBgm(const std::string& name, std::int32_t fade_ms) override {
    if (SameBgm(playing, name)) return true;
    if (refuse) return false;
    playing = name;
    calls.push_back("play " + name + " " + std::to_string(fade_ms));
    return true;
  }
  void StopBgm(std::int32_t) override {
    playing.clear();
    calls.push_back("stop");
  }
  std::string CurrentBgm() override { return playing; }
  std::int32_t BgmPosition() override { return playing.empty() ? -1 : 1234; }
  void SetBgmVolume(std::int32_t volume, std::int32_t fade_ms) override {
    calls.push_back("volume " + std::to_string(volume) + " " + std::to_string(fade_ms));
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

class BgmRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { m_platform.playing = "bgm/a.ogg"; }
  MusicPlatform m_platform;
  BgmRequestState m_bgm;
};

TEST_F(BgmRequestTest, ACrossfadeFadesOutOverTheFirstHalfAndStartsTheTrackAtTheFirstTickAfterDue) {
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/b", 1000, 10.0));
  EXPECT_EQ(m_platform.Take(), (Calls{"volume 0 500"}));
  EXPECT_EQ(m_bgm.Name(&m_platform), "bgm/b") << "the pending track is the current one";
  EXPECT_EQ(m_bgm.Position(&m_platform), -1) << "even though the old track is still heard";
  m_bgm.Tick(&m_platform, 10.499);
  EXPECT_TRUE(m_platform.Take().empty());
  m_bgm.Tick(&m_platform, 10.5);
  EXPECT_EQ(m_platform.Take(), (Calls{"play bgm/b 500"}));
  EXPECT_FALSE(m_bgm.Pending());
  EXPECT_EQ(m_bgm.Position(&m_platform), 1234);

  // A fade of 1 ms: 1 ms out, then the track without a fade-in.
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/c", 1, 20.0));
  m_bgm.Tick(&m_platform, 20.001);
  EXPECT_EQ(m_platform.Take(), (Calls{"volume 0 1", "play bgm/c 0"}));
}

TEST_F(BgmRequestTest, AnotherTrackWhileAChangeIsPendingKeepsItsDueTimeAndThePlayingTrackCallsItOff) {
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/b", 1000, 10.0));
  m_platform.Take();
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/c", 2000, 10.2));
  EXPECT_TRUE(m_platform.Take().empty()) << "no second fade-out";
  EXPECT_TRUE(m_bgm.Play(&m_platform, "BGM\\C.wav|loop=1", 2000, 10.3)) << "the same change is under way";
  m_bgm.Tick(&m_platform, 10.5);
  EXPECT_EQ(m_platform.Take(), (Calls{"play bgm/c 1000"}));

  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/d", 1000, 30.0));
  m_platform.Take();
  EXPECT_TRUE(m_bgm.Play(&m_platform, "bgm/c", 800, 30.1)) << "the playing track again";
  EXPECT_EQ(m_platform.Take(), (Calls{"volume 100 400"}));
  EXPECT_FALSE(m_bgm.Pending());
  m_bgm.Tick(&m_platform, 40.0);
  EXPECT_TRUE(m_platform.Take().empty()) << "bgm/d never starts";
}

TEST_F(BgmRequestTest, StopsFallDueAfterTheirFadeOrHalfOfItWhenAChangeWasFadingOut) {
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/b", 1000, 10.0));
  m_platform.Take();
  m_bgm.Stop(&m_platform, 1000, 10.1);
  EXPECT_TRUE(m_platform.Take().empty()) << "the music is fading out already";
  EXPECT_EQ(m_bgm.Name(&m_platform), "");
  m_bgm.Stop(&m_platform, 5000, 10.2);
  m_bgm.Tick(&m_platform, 10.599);
  EXPECT_TRUE(m_platform.Take().empty()) << "a second stop keeps the first's due time";
  m_bgm.Tick(&m_platform, 10.6);
  EXPECT_EQ(m_platform.Take(), (Calls{"stop"})) << "bgm/b is never started";

  m_platform.playing = "bgm/a";
  m_bgm.Stop(&m_platform, 300, 20.0);
  EXPECT_EQ(m_platform.Take(), (Calls{"volume 0 300"}));
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/e", 400, 20.1)) << "a stop pending: the track starts directly";
  EXPECT_EQ(m_platform.Take(), (Calls{"play bgm/e 400"}));
  EXPECT_FALSE(m_bgm.Pending());
  m_bgm.Stop(&m_platform, 0, 20.2);
  EXPECT_EQ(m_platform.Take(), (Calls{"stop"}));
}

TEST_F(BgmRequestTest, ARefusedDeferredStartIsLoggedAndTheSilentTrackIsNoLongerReported) {
  SetGame2DLogSink([](const char* line) {
      // The text alone, without the "[Game2D] " head and the line end.
      std::string text(line);
      if (text.rfind("[Game2D] ", 0) == 0) text.erase(0, 9);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      MusicLogLines().push_back(text);
    });
  MusicLogLines().clear();
  ASSERT_TRUE(m_bgm.Play(&m_platform, "bgm/missing", 1000, 10.0));
  m_platform.refuse = true;
  m_bgm.Flush(&m_platform);
  EXPECT_EQ(m_platform.Take(), (Calls{"volume 0 500", "stop"}));
  EXPECT_EQ(MusicLogLines(), (Calls{"Game2D.playBgm: 曲を鳴らせません: bgm/missing"}));
  EXPECT_EQ(m_bgm.Name(&m_platform), "");
  ResetGame2DLogForTest();

  // Without a platform nothing is asked for and nothing plays.
  BgmRequestState none;
  EXPECT_FALSE(none.Play(nullptr, "bgm/a", 0, 0));
  none.Stop(nullptr, 100, 0);
  EXPECT_FALSE(none.Pending());
  EXPECT_EQ(none.Name(nullptr), "");
  EXPECT_EQ(none.Position(nullptr), -1);
}

TEST(BgmSoundPlacement, DistanceRangeAndPan) {
  BgmRequestState range;
  range.SetSeDistance(-5, 300);
  EXPECT_EQ(range.near, 0);
  EXPECT_EQ(range.far, 300);
  EXPECT_FLOAT_EQ(DistanceFade(range.near, range.far, 150, 0, 0, 0), 0.5f);
  range.SetSeDistance(100, 50);
  EXPECT_FLOAT_EQ(DistanceFade(range.near, range.far, 5000, 0, 0, 0), 1.0f) << "far <= near: off";
  range.SetSeDistance(std::nanf(""), std::numeric_limits<float>::infinity());
  EXPECT_EQ(range.near, 0);
  EXPECT_EQ(range.far, 0);

  EXPECT_FLOAT_EQ(PanFromOffset(800, 400, 800), 1.0f) << "right edge";
  EXPECT_FLOAT_EQ(PanFromOffset(0, 400, 800), -1.0f) << "left edge";
  EXPECT_FLOAT_EQ(PanFromOffset(5000, 400, 800), 1.0f);
  EXPECT_FLOAT_EQ(PanFromOffset(-5000, 400, 800), -1.0f);
  EXPECT_FLOAT_EQ(PanFromOffset(600, 400, 800), 0.5f);
  EXPECT_FLOAT_EQ(PanFromOffset(600, 400, 0), 0.0f);
}

// The host: the engine's clock, the flush at the end of a game and the
// cancel.
TEST(Game2DHostMusic, ChangesFallDueOnTheEnginesClockEndCarriesThemOutAndACancelBringsTheLevelBack) {
  MusicPlatform platform;
  platform.playing = "bgm/a";
  Game2DHost& host = Game2DHost::Instance();
  host.SetPlatform(&platform);
  ASSERT_TRUE(host.Begin(320, 180, 60));
  {
    ManualClock clock;
    ASSERT_TRUE(host.PlayBgm("bgm/z", 1000));
    clock.AdvanceMs(499);
    host.TickBgm();
    EXPECT_EQ(platform.Take(), (Calls{"volume 0 500"}));
    clock.AdvanceMs(1);
    host.TickBgm();
    EXPECT_EQ(platform.Take(), (Calls{"play bgm/z 500"}));
  }
  ASSERT_TRUE(host.PlayBgm("bgm/b", 600000));
  EXPECT_EQ(host.BgmName(), "bgm/b");
  EXPECT_EQ(host.BgmPosition(), -1);
  host.TickBgm();
  host.End();
  EXPECT_EQ(platform.Take(), (Calls{"volume 0 300000", "play bgm/b 300000"}));

  ASSERT_TRUE(host.PlayBgm("bgm/c", 600000));
  host.CancelBgmRequest();
  host.CancelBgmRequest();
  EXPECT_EQ(platform.Take(), (Calls{"volume 0 300000", "volume 100 0"})) << "once, only while pending";
  EXPECT_EQ(host.BgmName(), "bgm/b");
  EXPECT_EQ(host.BgmPosition(), 1234);
  host.SetPlatform(nullptr);
}

// An RPG host that keeps the services the 2D host hands it.
class ServicesKeeper final : public testing::QuietRpgHost {
 public:
  void SetServices(IGame2DRpgServices* given) override { services = given; }
  IGame2DRpgServices* services = nullptr;
};

// The genre hosts' music goes straight to the engine: a script's change
// under way is called off with the level back at full, and the current BGM
// is the one that plays, not the one being faded to.
TEST(Game2DHostMusic, TheGenreHostsChangeTheMusicAtOnceAndCallOffAScriptsChange) {
  MusicPlatform platform;
  platform.playing = "bgm/field";
  Game2DHost& host = Game2DHost::Instance();
  IGame2DRpgModeHost* rpg_before = host.RpgHost();
  ServicesKeeper keeper;
  host.AttachGenreHosts(&keeper, host.TacticsHost());
  ASSERT_NE(keeper.services, nullptr);
  host.SetPlatform(&platform);
  ASSERT_TRUE(host.Begin(320, 180, 60));
  IGame2DRpgServices& services = *keeper.services;
  ASSERT_TRUE(host.PlayBgm("bgm/town", 1000));
  EXPECT_EQ(services.CurrentBgm(), "bgm/field");
  EXPECT_TRUE(services.PlayBgm("bgm/battle", 500));
  EXPECT_EQ(platform.Take(), (Calls{"volume 0 500", "volume 100 0", "play bgm/battle 500"}));
  host.TickBgm();
  host.End();
  EXPECT_EQ(platform.Take(), Calls{}) << "the script's change to bgm/town is gone";
  // With no change pending the track changes without a fade-out first.
  ASSERT_TRUE(host.Begin(320, 180, 60));
  EXPECT_TRUE(services.PlayBgm("bgm/field", 500));
  EXPECT_EQ(platform.Take(), (Calls{"play bgm/field 500"}));
  ASSERT_TRUE(host.PlayBgm("bgm/town", 1000));
  services.StopBgm(800);
  EXPECT_EQ(platform.Take(), (Calls{"volume 0 500", "volume 100 0", "stop"}));
  host.End();
  host.SetPlatform(nullptr);
  host.AttachGenreHosts(rpg_before, host.TacticsHost());
}

// The script methods: fades (a text by its leading number) rounded and held
// to 0..600000, an empty path and a track that cannot start logged and
// answered 0.
TEST(Game2DHostMusic, ScriptMethodsHoldTheirFadesAndReportATrackThatCannotStart) {
  SetGame2DLogSink([](const char* line) { MusicLogLines().emplace_back(line); });
  MusicLogLines().clear();
  MusicPlatform platform;
  Game2DHost& host = Game2DHost::Instance();
  host.SetPlatform(&platform);
  using Value = Game2DScriptBinding::Value;
  Value out;
  struct Case {
    Value fade;
    const char* call;
  };
  const Case cases[] = {{Value::Number(700000), "play bgm/a 600000"}, {Value::Number(299.6), "play bgm/a 300"},
                        {Value::Number(-5), "play bgm/a 0"},          {Value::Text("800"), "play bgm/a 800"},
                        {Value::Number(std::nan("")), "play bgm/a 0"}};
  for (const Case& c : cases) {
    platform.playing.clear();
    ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "playBgm", {Value::Text("bgm/a"), c.fade}, out));
    EXPECT_EQ(out.number, 1);
    EXPECT_EQ(platform.Take(), (Calls{c.call}));
  }
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "currentBgm", {}, out));
  EXPECT_EQ(out.text, "bgm/a");
  platform.playing.clear();
  platform.refuse = true;
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "playBgm", {Value::Text("bgm/none")}, out));
  EXPECT_EQ(out.number, 0);
  EXPECT_NE(std::find_if(MusicLogLines().begin(), MusicLogLines().end(),
                         [](const std::string& line) { return line.find("曲を鳴らせません: bgm/none") != std::string::npos; }),
            MusicLogLines().end());
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "playBgm", {Value::Text("")}, out));
  EXPECT_EQ(out.number, 0);
  EXPECT_EQ(MusicLogLines().back(), "[Game2D] Game2D.playBgm: 曲の道が空です\n");
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSeDistance", {Value::Number(10), Value::Text("x")}, out));
  EXPECT_EQ(host.BgmRequests().near, 10);
  EXPECT_EQ(host.BgmRequests().far, 0) << "an unreadable text counts as 0";
  host.SetPlatform(nullptr);
  ResetGame2DLogForTest();
}

}  // namespace
}  // namespace torvex
