// The transition frame loop under Qt's offscreen platform with a virtual
// clock: each pumped frame advances the clock and may inject input.
#include <gtest/gtest.h>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/transitions/transition_players.h"
#include "tests/scenario/transition_play_fixture.h"

namespace torvex {
namespace {

// The fixture's key runs x from 0 to 1000 over 1000 ms, so a recorded x is the time-line position.
// The hold point is 400 and the out point 600. Both values of skip must behave alike, since a
// click that ends a hold is not a skip.
TEST_F(TransitionPlaybackTest, WaitClickHoldsUntilAClickThenPlaysTheExit) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    SceneTransParams params;
    params.wait_click = true;
    params.skip = skip;
    m_inputs = {{3000, {LeftClick()}}};
    EXPECT_TRUE(Play(params, false));
    EXPECT_FLOAT_EQ(XAt(1000), 400.0f);
    EXPECT_FLOAT_EQ(XAt(2995), 400.0f);
    // The click moves the position from 400 straight to 600, leaving 1000 - 600 = 400 ms of exit.
    // The next check allows 10 ms less.
    EXPECT_NEAR(XAt(3010), 605.0f, 10.0f);  // the exit plays from the out point in full
    EXPECT_GE(m_times.back().first, 3000u + 390u);
    EXPECT_TRUE(m_changed);
  }
}

TEST_F(TransitionPlaybackTest, AutoModeHoldsForTheAutoDelay) {
  SetAutoMode(true);
  GetAutoSkipState().autoDelayMs = 500;
  SceneTransParams params;
  params.wait_click = true;
  EXPECT_TRUE(Play(params, false));
  EXPECT_FLOAT_EQ(XAt(850), 400.0f);
  // The hold starts at 400 and the 500 ms delay ends it at 900. Unlike a click, this resumes from
  // the hold point, so at 1000 x is 400 + 100 = 500.
  EXPECT_NEAR(XAt(1000), 500.0f, 10.0f);
  SetAutoMode(false);
  // Neither SetUp nor TearDown touches autoDelayMs, so the test puts it back itself.
  GetAutoSkipState().autoDelayMs = 3000;
}

TEST_F(TransitionPlaybackTest, ClickWhileCoveringJumpsToTheCoveredMoment) {
  SceneTransParams params;
  m_inputs = {{100, {LeftClick()}}};
  bool changed_at_jump = false;
  EXPECT_TRUE(Play(params, false));
  for (const auto& [when, x] : m_times) {
    // The hook records a frame before injecting its input, so a click at 100 can show at 105 at
    // the earliest. Frame times are multiples of 5, so 110 is hit exactly; if that frame were
    // missing, the flag would stay false and the test would fail.
    if (when == 110) changed_at_jump = x >= 600.0f;
  }
  EXPECT_TRUE(changed_at_jump);
  EXPECT_TRUE(m_changed);
  // After the jump to 600, 400 ms remain, plus two frames of slack: 510 at most.
  EXPECT_LE(m_times.back().first, 100u + 400u + 2 * kStepMs);
  // A click after the out point ends the loop at once.
  m_inputs = {{800, {LeftClick()}}};
  EXPECT_TRUE(Play(params, false));
  EXPECT_LE(m_times.back().first, 800u + kStepMs);  // input arrives with the next frame
}

// Ctrl ends the loop when both ctrl_flag and params.skip are set. The key is never released here;
// TearDown injects the key-up so that it does not stay held for the next test.
TEST_F(TransitionPlaybackTest, CtrlEndsOnlyATransitionAlreadySeen) {
  SceneTransParams params;
  m_inputs = {{50, {Key(0x11, true)}}};
  EXPECT_TRUE(Play(params, true));
  EXPECT_LE(m_times.back().first, 50u + kStepMs);
  m_inputs = {{50, {Key(0x11, true)}}};
  EXPECT_TRUE(Play(params, false));
  EXPECT_GE(m_times.back().first, 1000u);
  params.skip = false;
  EXPECT_TRUE(Play(params, true));
  EXPECT_GE(m_times.back().first, 1000u);
}

TEST_F(TransitionPlaybackTest, HeldSpaceDoesNotClick) {
  SceneTransParams params;
  params.wait_click = true;
  // The press at 1000 is an auto-repeat and must leave the hold alone; the fresh press at 2000
  // releases it.
  m_inputs = {{1000, {Key(0x20, true, true)}}, {2000, {Key(0x20, true)}}};
  EXPECT_TRUE(Play(params, false));
  EXPECT_FLOAT_EQ(XAt(1990), 400.0f);
  EXPECT_GT(m_times.back().first, 2000u);
}

TEST_F(TransitionPlaybackTest, SectionsAndQuit) {
  SceneTransParams params;
  std::uint64_t frames = 0;
  m_at = 0;
  // This variant goes straight to the end of the section: one frame, with the item already at 300.
  EXPECT_TRUE(PlaySection(m_def, {"t0"}, params, 0, 300, true, false, &frames));
  EXPECT_EQ(frames, 1u);
  EXPECT_FLOAT_EQ(FxItemFind("t0")->manualX, 300.0f);
  m_at = 0;
  EXPECT_TRUE(PlaySection(m_def, {"t0"}, params, 100, 300, false, false, &frames));
  // 200 ms at 5 ms a frame is 40 frames; one fewer is accepted.
  EXPECT_GE(frames, 39u);
  RequestQuit();
  m_at = 0;
  m_times.clear();
  EXPECT_FALSE(Play(params, false));
  // A pending quit still lets one frame through before the loop gives up and returns false.
  EXPECT_EQ(m_times.size(), 1u);
  ClearQuitRequest();
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// Generated rule pictures become textures of the image sink.
class NumberingSink final : public ImageTextureSink {
 public:
  // Ids start at 1001, apart from the small numbers the FX texture factory hands out in the test
  // below.
  int CreateSystemUiTextureFromBgra32(const std::uint8_t*, int, int, int) override { return 1000 + ++m_next; }
  void ReleaseTexture(int) override {}

 private:
  int m_next = 0;
};

TEST_F(TransitionPlaybackTest, CommandsParsePlayAndReport) {
  int next = 1;
  NumberingSink sink;
  SetImageTextureSink(&sink);
  SetFxTextureFactory({[&](const std::uint8_t*, std::int32_t, std::int32_t) { return next++; }, {}, [](std::int32_t) {}});
  ScenarioScriptEngine engine;
  std::string result;
  EXPECT_FALSE(engine.HandleCommand(Statement("eyecatch", {"x.png", "keep=TRUE"}), result));
  EXPECT_EQ(result, "[Line 3] eyecatch: keep の値が読めません: TRUE");
  // The upper-case name is still recognised, and the message reports it in lower case.
  EXPECT_FALSE(engine.HandleCommand(Statement("SCENE_TRANS_OUT", {"fade", "abc"}), result));
  EXPECT_EQ(result, "[Line 3] scene_trans_out: 出ms の値が読めません: abc");

  m_at = 0;
  EXPECT_TRUE(engine.HandleCommand(Statement("scene_trans", {"iris", "200", "show=100"}), result)) << result;
  EXPECT_EQ(result, "[Line 3] scene_trans ok: iris");
  // Covering for 200, showing for 100 and opening for 200 add up to 500 ms.
  EXPECT_GE(m_at, 500u);
  EXPECT_EQ(FxItemFind("__scenetrans_0"), nullptr);  // taken down
  EXPECT_TRUE(engine.HandleCommand(Statement("scene_trans_in", {"fade", "100"}), result)) << result;
  EXPECT_TRUE(IsSceneTransCoverHeld());
  EXPECT_FLOAT_EQ(FxItemFind("__scenetrans_0")->manualAlpha, 1.0f);
  // A lone number is taken as the opening time, with no type before it.
  EXPECT_TRUE(engine.HandleCommand(Statement("scene_trans_out", {"100"}), result)) << result;
  EXPECT_FALSE(IsSceneTransCoverHeld());
  EXPECT_EQ(FxItemFind("__scenetrans_0"), nullptr);
  // The factory captures the local counter by reference and the sink is a local object, so both
  // registrations must be cleared before the test returns or they would dangle.
  SetFxTextureFactory({});
  SetImageTextureSink(nullptr);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST_F(TransitionPlaybackTest, RestoredCoverStandsAtItsCoveredMoment) {
  int next = 1;
  SetFxTextureFactory({[&](const std::uint8_t*, std::int32_t, std::int32_t) { return next++; }, {}, [](std::int32_t) {}});
  SceneTransCustomDefs::Instance().definitions = {
      {"slow", "transition 1\nlength 2000\nout 1500\nlayer a @fill\nkey a x 0 2000 0 2000\n"}};
  RestoreSceneTransitionCover("slow", {"se=boom.ogg"});
  ASSERT_TRUE(IsSceneTransCoverHeld());
  // The restore pumps no frames: the item stands at the out point, 1500, at once.
  EXPECT_FLOAT_EQ(FxItemFind("__scenetrans_0")->manualX, 1500.0f);
  EXPECT_TRUE(GetSceneTransitionState().active);
  EXPECT_EQ(GetSceneTransitionState().definition, "slow");

  ScenarioScriptEngine engine;
  std::string result;
  m_at = 0;
  EXPECT_TRUE(engine.HandleCommand(Statement("scene_trans_out", {}), result)) << result;
  EXPECT_FALSE(IsSceneTransCoverHeld());
  EXPECT_FALSE(GetSceneTransitionState().active);
  // Without arguments the stored definition's own exit plays, 2000 - 1500 = 500 ms.
  EXPECT_GE(m_at, 500u);

  RestoreSceneTransitionCover("gone", {});  // neither built in nor defined
  EXPECT_FALSE(IsSceneTransCoverHeld());
  // The definitions live in a singleton, so leftovers would be visible to later tests.
  SceneTransCustomDefs::Instance().definitions.clear();
  SetFxTextureFactory({});
}

}  // namespace
}  // namespace torvex
