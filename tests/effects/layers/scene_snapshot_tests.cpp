// Scene snapshots and the synchronous background transitions: the snapshot's
// life, its dissolve through a rule or a cross-fade, the fade through a
// colour, and the transition loop's end on a quit. Time runs on the host's
// test clock, which moves a little on every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "api/api_host_test_util.h"
#include "platform/pump.h"
#include "render/recording_frame_target.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/render/render_core.h"

namespace torvex::testing {
namespace {

class Snapshots : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetComposedFrameTargetForTest(&m_target);
    UserConfig::Instance().gameAnim = true;
    GetHostScreen().surroundings.UseClock([this] {
      m_now += m_step;
      if (m_on_read) m_on_read();
      return m_now;
    });
  }
  void TearDown() override {
    ClearQuit();
    GetRenderCore().ClearScreenFade();
    HostTest::TearDown();
    SetComposedFrameTargetForTest(nullptr);
    UserConfig::Instance().gameAnim = true;
  }
  RecordingFrameTarget m_target;
  double m_step = 1.0;
  std::function<void()> m_on_read;
};

TEST_F(Snapshots, BeginCancelAndNothingToRun) {
  EXPECT_FALSE(Call("Transition", "runSnapshot", {Arg("fade"), Num("300")}));
  EXPECT_EQ(m_result, "[Line 1] Transition.runSnapshot failed");
  EXPECT_EQ(Call("Transition", "isSnapshotHeld"), true);
  EXPECT_EQ(m_result, "[Line 1] 0");

  ASSERT_TRUE(TransitionBeginSnapshot());
  const int first = GetSceneSnapshot().texture;
  EXPECT_EQ(m_target.transition.texture, first);  // the frozen frame covers the scene
  ASSERT_TRUE(TransitionBeginSnapshot());
  EXPECT_EQ(m_target.live.count(first), 0u);  // the first capture went before the second
  EXPECT_NE(GetSceneSnapshot().texture, first);
  TransitionCancelSnapshot();
  EXPECT_FALSE(IsSnapshotHeld());
  EXPECT_EQ(m_target.transition.texture, 0);
  EXPECT_EQ(m_target.live.size(), 0u);

  m_target.failSnapshots = true;
  EXPECT_FALSE(TransitionBeginSnapshot());
  EXPECT_FALSE(IsSnapshotHeld());
}

TEST_F(Snapshots, RunDissolvesOverItsDurationAndDrops) {
  WritePng("data7/rule/swirl.png", 16, 16);
  SetKindExtension("image", "png");
  struct Case {
    const char* rule;
    bool through_rule;
  } cases[] = {{"NONE", false}, {"missing_rule", false}, {"swirl", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(TransitionBeginSnapshot());
    const int texture = GetSceneSnapshot().texture;
    std::vector<float> progress;
    int rule = -1;
    m_on_read = [&] {
      if (m_target.transition.texture == texture && m_target.transitionSets > 0) {
        if (progress.empty() || progress.back() != m_target.transition.progress) {
          progress.push_back(m_target.transition.progress);
        }
        rule = m_target.transition.rule;
      }
    };
    const double start = m_now;
    EXPECT_TRUE(TransitionRunSnapshot(c.rule, 300, 64)) << c.rule;
    m_on_read = nullptr;
    EXPECT_GE(m_now - start, 300.0) << c.rule;
    EXPECT_LT(m_now - start, 320.0) << c.rule;
    EXPECT_EQ(rule != 0, c.through_rule) << c.rule;
    if (c.through_rule) EXPECT_EQ(rule, RuleImageCache::Instance().GetTexture("swirl"));
    // Only a rule that will not load says that it falls back to a cross-fade.
    const bool fell_back = ReadDebugLog().find(std::string("[場面切替] ルール画像が使えないのでクロスフェードで代替: ") +
                                               c.rule) != std::string::npos;
    EXPECT_EQ(fell_back, std::string(c.rule) == "missing_rule") << c.rule;
    ASSERT_GE(progress.size(), 10u) << c.rule;  // redrawn about every 16 ms
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(IsSnapshotHeld());
    EXPECT_EQ(m_target.live.count(texture), 0u);
    EXPECT_EQ(m_target.transition.texture, 0);
  }
}

TEST_F(Snapshots, NoTimeWithGameAnimationsOffOrZeroMs) {
  for (bool anim : {false, true}) {
    UserConfig::Instance().gameAnim = anim;
    ASSERT_TRUE(TransitionBeginSnapshot());
    const double start = m_now;
    EXPECT_TRUE(TransitionRunSnapshot("fade", anim ? 0 : 500, 64));
    EXPECT_LT(m_now - start, 5.0);
    EXPECT_FALSE(IsSnapshotHeld());
  }
}

TEST_F(Snapshots, FadeThroughSwitchesAfterTheFirstHalfAndItsHold) {
  WritePng("old.png", 64, 36);
  WritePng("new.png", 64, 36);
  ASSERT_TRUE(SetScenarioBackground("old"));
  double switched = -1;
  m_on_read = [&] {
    if (switched < 0 && GetHostScreen().layers[0].name == "new") switched = m_now;
  };
  const double start = m_now;
  EXPECT_TRUE(Call("Transition", "fadeThrough", {Arg("new"), Num("1001")}));
  m_on_read = nullptr;
  ASSERT_GE(switched, 0);
  EXPECT_GE(switched - start, 550.0);
  EXPECT_LT(switched - start, 556.0);
  EXPECT_GE(m_now - start, 1050.0);
  EXPECT_LT(m_now - start, 1062.0);
}

// A cross-fade dissolves the old background into the new one at an even
// pace: a quarter of the way through, a quarter of the new picture shows.
TEST_F(Snapshots, CrossfadeDissolvesAtAnEvenPace) {
  WritePng("old.png", 64, 36);
  WritePng("new.png", 64, 36);
  ASSERT_TRUE(SetScenarioBackground("old"));
  // The window's animation timer ticks the layers every 50 ms meanwhile;
  // the new picture's opacity is taken against the share of the fade run.
  std::vector<std::pair<float, float>> seen;
  double last_tick = m_now;
  bool inside = false;
  m_on_read = [&] {
    if (inside) return;
    inside = true;
    if (m_now - last_tick >= 50.0) {
      TickAnimations(m_now - last_tick);
      last_tick = m_now;
    }
    const ImageLayer& l = GetHostScreen().layers[0];
    if (l.name == "new" && l.transition == 1 && l.durationMs > 0) {
      seen.emplace_back(std::min(1.0f, l.elapsedMs / l.durationMs), l.opacity);
    }
    inside = false;
  };
  EXPECT_TRUE(Call("Transition", "crossfade", {Arg("new"), Num("1000")}));
  m_on_read = nullptr;
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& s) { return s.first > 0.2f && s.first < 0.8f; }));
  float worst = 0;
  for (const auto& [share, opacity] : seen) worst = std::max(worst, std::fabs(opacity - share));
  EXPECT_LT(worst, 0.001f);
  EXPECT_EQ(GetHostScreen().layers[0].transition, 0);
  EXPECT_FLOAT_EQ(GetHostScreen().layers[0].opacity, 1.0f);
}

TEST_F(Snapshots, CrossfadeWithAMissingPictureKeepsTheOld) {
  WritePng("old.png", 64, 36);
  ASSERT_TRUE(SetScenarioBackground("old"));
  EXPECT_TRUE(Call("Transition", "crossfade", {Arg("nothing_here"), Num("300")}));
  EXPECT_EQ(m_result, "[Line 1] Transition.crossfade ok");
  EXPECT_EQ(GetHostScreen().layers[0].name, "old");
}

TEST_F(Snapshots, QuitDuringTheDissolveEndsItAndKeepsTheQuit) {
  ASSERT_TRUE(TransitionBeginSnapshot());
  const double start = m_now;
  m_on_read = [&] {
    if (m_now - start >= 100.0) PostQuit(0);
  };
  EXPECT_TRUE(TransitionRunSnapshot("fade", 5000, 64));
  m_on_read = nullptr;
  EXPECT_LT(m_now - start, 200.0);
  EXPECT_FALSE(IsSnapshotHeld());
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 0);
}

}  // namespace
}  // namespace torvex::testing
