// The scene-transition and eyecatch players through their scenario commands,
// under the offscreen platform with a virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/api/api_message_text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/media/media_folders.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/transitions/transition_players.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_window_services.h"
#include "tests/scenario/transition_play_fixture.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// x of the one part follows the time line: x == t.
constexpr const char* kSlide =
    "transition 1\nlength 1000\nout 600\nhold 400\ncover 300\nlayer a @fill\nkey a x 0 1000 0 1000\n";

class TransitionPlayersTest : public TransitionPlaybackTest {
 protected:
  void SetUp() override {
    TransitionPlaybackTest::SetUp();
    SetFxTextureFactory({[this](const std::uint8_t*, std::int32_t, std::int32_t) { return m_next++; },
                         [this](const std::string& path, const char*, std::int32_t* w, std::int32_t* h) {
                           if (path != "pic.png") return 0;
                           *w = 1280;
                           *h = 720;
                           return m_next++;
                         },
                         [](std::int32_t) {}});
    SceneTransCustomDefs::Instance().definitions = {{"sweep", kSlide}};
    m_engine.scriptPath = "scenario/players_test.txt";
    m_watch = "__scenetrans_0";
  }
  void TearDown() override {
    if (IsSceneTransCoverHeld()) DropSceneTransitionCover();
    SceneTransCustomDefs::Instance().definitions.clear();
    SetSkipMode(false);
    SetSceneSkip(false);
    UserConfig::Instance().skip = false;
    UserConfig::Instance().gameAnim = true;
    ReadFlags::Set().clear();
    SetFxTextureFactory({});
    TransitionPlaybackTest::TearDown();
  }
  // Runs one command at statement `index`; the result without its line prefix.
  std::string Run(const std::string& name, std::vector<std::string> args, std::size_t index = 7,
                  bool* ok = nullptr) {
    SimpleScript::Call call = Statement(name, args);
    m_engine.currentIndex = index;
    m_at = 0;
    m_times.clear();
    m_alphas.clear();
    std::string result;
    const bool answer = m_engine.HandleCommand(call, result);
    if (ok != nullptr) *ok = answer;
    const std::string prefix = "[Line 3] ";
    return result.rfind(prefix, 0) == 0 ? result.substr(prefix.size()) : result;
  }
  // Every recorded x of the watched item from virtual ms `from` on (-1 when none).
  float XAtOrAfter(std::uint64_t at) const {
    const std::vector<float> xs = XsFrom(at);
    return xs.empty() ? -1.0f : xs.front();
  }
  std::vector<float> XsFrom(std::uint64_t from) const {
    std::vector<float> xs;
    for (const auto& [when, x] : m_times) {
      if (when >= from) xs.push_back(x);
    }
    return xs;
  }

  ScenarioScriptEngine m_engine;
  int m_next = 1;
};

TEST_F(TransitionPlayersTest, SkipDecisions) {
  struct Case {
    bool fast_forward, skip_mode, read, allowed, config_skip;
    SkipDecision expected;
  };
  const Case cases[] = {
      {true, false, false, false, false, SkipDecision::kSkip},  // fast-forward skips even noskip
      {false, false, true, true, true, SkipDecision::kPlay},
      {false, true, true, true, false, SkipDecision::kSkip},
      {false, true, false, true, false, SkipDecision::kPlayStopSkip},
      {false, true, false, true, true, SkipDecision::kSkip},
      {false, true, true, false, true, SkipDecision::kPlay},
  };
  for (const Case& c : cases) {
    SetSceneSkip(c.fast_forward);
    SetSkipMode(c.skip_mode);
    UserConfig::Instance().skip = c.config_skip;
    EXPECT_EQ(DecideTransitionSkip(c.read, c.allowed), c.expected)
        << c.fast_forward << c.skip_mode << c.read << c.allowed << c.config_skip;
  }
  EXPECT_STREQ(SkipDecisionWord(SkipDecision::kPlayStopSkip), "play-stop-skip");
}

TEST_F(TransitionPlayersTest, ReadTransitionsSkipAndUnreadOnesStopSkipping) {
  EXPECT_EQ(Run("scene_trans", {"sweep"}), "scene_trans ok: sweep");
  EXPECT_GE(m_at, 1000u);
  EXPECT_EQ(FxItemFind("__scenetrans_0"), nullptr);
  SetSkipMode(true);
  EXPECT_EQ(Run("scene_trans", {"sweep"}), "scene_trans skipped: sweep");
  EXPECT_EQ(m_at, 0u);
  EXPECT_TRUE(GetSkipMode());
  // Another statement is unread: skipping stops and the transition plays.
  EXPECT_EQ(Run("scene_trans", {"sweep"}, 8), "scene_trans ok: sweep");
  EXPECT_FALSE(GetSkipMode());
  EXPECT_GE(m_at, 1000u);
  // Scene fast-forward skips an unread one too, without pictures.
  SetSceneSkip(true);
  EXPECT_EQ(Run("scene_trans", {"sweep", "bg=room"}, 9), "scene_trans skipped: sweep");
  EXPECT_EQ(m_at, 0u);
  // A type that is neither built in nor defined fails even while skipping.
  bool ok = true;
  EXPECT_NE(Run("scene_trans", {"nothere"}, 7, &ok).find("画面遷移の型が見つかりません"), std::string::npos);
  EXPECT_FALSE(ok);
}

TEST_F(TransitionPlayersTest, RefusedWhilePlayingOrCovered) {
  RaiseEyecatchCount();
  bool ok = true;
  EXPECT_EQ(Run("scene_trans", {"sweep"}, 7, &ok), "アイキャッチ・画面遷移の途中では画面遷移を出せません");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Run("eyecatch", {"pic.png"}, 7, &ok), "アイキャッチの途中ではアイキャッチを出せません");
  EXPECT_FALSE(ok);
  LowerEyecatchCount();
  EXPECT_EQ(Run("scene_trans_out", {}), "scene_trans_out: 覆っていません（何もしない）");
  EXPECT_EQ(Run("scene_trans_in", {"sweep"}), "scene_trans_in ok: sweep");
  EXPECT_TRUE(IsSceneTransCoverHeld());
  EXPECT_EQ(Run("scene_trans", {"sweep"}, 7, &ok),
            "scene_trans_in で覆っている間は scene_trans を使えません（先に scene_trans_out で開いてください）");
  EXPECT_FALSE(ok);
}

// The eyecatch count that the save gate reads: 1 for as long as a timed
// eyecatch or transition plays, however it ends, and never raised by a start
// that fails or by a held cover.
TEST_F(TransitionPlayersTest, TheEyecatchCountIsRaisedExactlyWhileOnePlays) {
  int seen = -1;
  SetTransitionFrameHookForTesting([&] {
    m_clock->AdvanceMs(kStepMs);
    m_at += kStepMs;
    seen = std::max(seen, EyecatchCount());
    auto it = m_inputs.find(m_at);
    if (it != m_inputs.end()) {
      for (const InputEvent& e : it->second) InjectInputEvent(e);
    }
  });
  struct Case {
    const char* name;
    std::vector<std::string> args;
    decltype(m_inputs) inputs;
  };
  const Case cases[] = {
      {"eyecatch", {"pic.png", "500", "100", "100"}, {}},
      {"eyecatch", {"pic.png", "2000", "100", "100"}, {{300, {LeftClick()}}}},  // clicked away
      {"scene_trans", {"sweep"}, {}},
  };
  std::size_t index = 30;
  for (const Case& c : cases) {
    seen = -1;
    m_inputs = c.inputs;
    Run(c.name, c.args, index++);
    EXPECT_EQ(seen, 1) << c.name;
    EXPECT_EQ(EyecatchCount(), 0) << c.name;
  }
  seen = -1;
  bool ok = true;
  Run("eyecatch", {"gone.png"}, index++, &ok);
  EXPECT_FALSE(ok);
  EXPECT_LE(seen, 0) << "a failed start raises nothing";
  EXPECT_EQ(Run("scene_trans_in", {"sweep"}, index++), "scene_trans_in ok: sweep");
  EXPECT_EQ(EyecatchCount(), 0) << "a held cover is no transition being shown";
}

TEST_F(TransitionPlayersTest, WithoutGameAnimationTheCoveredPictureStandsStill) {
  UserConfig::Instance().gameAnim = false;
  EXPECT_EQ(Run("scene_trans", {"sweep"}), "scene_trans ok: sweep");
  // out point - cover point = 300 ms at out point - 1 ms.
  const std::vector<float> xs = XsFrom(2 * kStepMs);  // after the one covered frame at 300
  ASSERT_FALSE(xs.empty());
  for (float x : xs) EXPECT_FLOAT_EQ(x, 599.0f);
  EXPECT_GE(m_at, 300u);
  EXPECT_LE(m_at, 300u + 2 * kStepMs);
  // The cover goes up at once.
  EXPECT_EQ(Run("scene_trans_in", {"sweep"}), "scene_trans_in ok: sweep");
  EXPECT_LE(m_at, kStepMs);
  EXPECT_FLOAT_EQ(FxItemFind("__scenetrans_0")->manualX, 600.0f);
}

TEST_F(TransitionPlayersTest, CoverOpensAtTheAskedSpeedOrRebuilt) {
  struct Case {
    std::vector<std::string> out_args;
    std::uint64_t low, high;  // virtual ms of the opening
  };
  const Case cases[] = {
      {{}, 400, 400 + 2 * kStepMs},             // the stored out section of 400 ms
      {{"out=200"}, 200, 200 + 2 * kStepMs},  // twice as fast
      {{"out=0"}, 0, 0},                       // at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_args.empty() ? std::string("-") : c.out_args[0]);
    ASSERT_EQ(Run("scene_trans_in", {"sweep"}), "scene_trans_in ok: sweep");
    EXPECT_GE(m_at, 600u);
    EXPECT_FLOAT_EQ(FxItemFind("__scenetrans_0")->manualX, 600.0f);
    EXPECT_EQ(Run("scene_trans_out", c.out_args), "scene_trans_out ok");
    EXPECT_GE(m_at, c.low);
    EXPECT_LE(m_at, c.high);
    EXPECT_FALSE(IsSceneTransCoverHeld());
    EXPECT_EQ(FxItemFind("__scenetrans_0"), nullptr);
  }
  // A failing rebuild keeps the cover; another type opens with new pictures.
  ASSERT_EQ(Run("scene_trans_in", {"sweep"}), "scene_trans_in ok: sweep");
  bool ok = true;
  EXPECT_NE(Run("scene_trans_out", {"nothere"}, 7, &ok).find("画面遷移の型が見つかりません"), std::string::npos);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(IsSceneTransCoverHeld());
  EXPECT_NE(FxItemFind("__scenetrans_0"), nullptr);
  m_watch = "__scenetrans_o0";
  EXPECT_EQ(Run("scene_trans_out", {"fade"}), "scene_trans_out ok");
  EXPECT_EQ(FxItemFind("__scenetrans_0"), nullptr);
  ASSERT_FALSE(m_alphas.empty());
  EXPECT_GT(m_alphas.front().second, 0.9f);  // the new opening starts covered
  EXPECT_FALSE(IsSceneTransCoverHeld());
}

TEST_F(TransitionPlayersTest, PictureEyecatchTimesAndClicks) {
  m_watch = "__eyecatch_0";
  // show 2000, in 500, out 500: fade in, stand, fade out over 3000 ms.
  EXPECT_EQ(Run("eyecatch", {"pic.png", "2000", "500", "500"}), "eyecatch ok: pic.png");
  EXPECT_GE(m_at, 3000u);
  EXPECT_LE(m_at, 3000u + 2 * kStepMs);
  EXPECT_NEAR(AlphaAt(250), 0.5f, 0.03f);
  EXPECT_FLOAT_EQ(AlphaAt(1500), 1.0f);
  EXPECT_NEAR(AlphaAt(2750), 0.5f, 0.03f);
  EXPECT_EQ(FxItemFind("__eyecatch_0"), nullptr);
  // A click while it stands begins the exit; a click in the exit ends it.
  m_inputs = {{1000, {LeftClick()}}};
  EXPECT_EQ(Run("eyecatch", {"pic.png", "2000", "500", "500"}, 8), "eyecatch ok: pic.png");
  EXPECT_LE(m_at, 1000u + 500u + 3 * kStepMs);
  m_inputs = {{1000, {LeftClick()}}, {1200, {LeftClick()}}};
  EXPECT_EQ(Run("eyecatch", {"pic.png", "2000", "500", "500"}, 9), "eyecatch ok: pic.png");
  EXPECT_LE(m_at, 1200u + 2 * kStepMs);
  // noskip: clicks do nothing.
  m_inputs = {{1000, {LeftClick()}}};
  EXPECT_EQ(Run("eyecatch", {"pic.png", "2000", "500", "500", "noskip=1"}, 10), "eyecatch ok: pic.png");
  EXPECT_GE(m_at, 3000u);
  // Read and in skip mode: skipped without a picture.
  SetSkipMode(true);
  EXPECT_EQ(Run("eyecatch", {"pic.png", "2000", "500", "500"}, 10), "eyecatch skipped: pic.png");
  EXPECT_EQ(m_at, 0u);
  SetSkipMode(false);
  bool ok = true;
  EXPECT_EQ(Run("eyecatch", {"gone.png"}, 7, &ok), "アイキャッチの絵が見つかりません: gone.png");
  EXPECT_FALSE(ok);
}

TEST_F(TransitionPlayersTest, MessageWindowComesBackUnlessTheSceneChanged) {
  struct Case {
    std::vector<std::string> args;
    bool visible_after;
  };
  const Case cases[] = {
      {{"sweep"}, true},
      {{"sweep", "bg=room"}, false},
      {{"sweep", "hide=none"}, true},
  };
  std::size_t index = 20;
  // Outlives the loop: the frame hook below stays installed for the eyecatches.
  bool hidden_while_playing = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    SetMessageWindowVisible(true);
    hidden_while_playing = false;
    m_inputs.clear();
    SetTransitionFrameHookForTesting([&] {
      m_clock->AdvanceMs(kStepMs);
      m_at += kStepMs;
      if (m_at == 100) hidden_while_playing = !IsMessageWindowVisible();
    });
    EXPECT_EQ(Run("scene_trans", c.args, index++), "scene_trans ok: sweep");
    EXPECT_EQ(hidden_while_playing, c.args.back() != "hide=none");
    EXPECT_EQ(IsMessageWindowVisible(), c.visible_after);
  }
  // The eyecatch hides it too, and gives it back only with keep.
  for (bool keep : {false, true}) {
    SetMessageWindowVisible(true);
    EXPECT_EQ(Run("eyecatch", {"pic.png", "100", "50", "50", keep ? "keep=1" : "keep=0"}, index++),
              "eyecatch ok: pic.png");
    EXPECT_EQ(IsMessageWindowVisible(), keep);
  }
}

TEST_F(TransitionPlayersTest, EyecatchHoldsForClicksAutoModeAndStillPictures) {
  m_watch = "__eyecatch_0";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool auto_mode, game_anim;
    std::map<std::uint64_t, std::vector<InputEvent>> inputs;
    std::uint64_t low, high;  // virtual ms the eyecatch lasts
  };
  // show 200, in 100, out 100: 400 ms unheld.
  const Case cases[] = {
      {"click hold", {"pic.png", "200", "100", "100", "wait=click"}, false, true, {{2000, {LeftClick()}}}, 2100, 2110},
      {"noskip click releases the hold", {"pic.png", "200", "100", "100", "wait=click", "noskip=1"}, false, true,
       {{2000, {LeftClick()}}}, 2100, 2110},
      {"auto delay", {"pic.png", "200", "100", "100", "wait=click"}, true, true, {}, 900, 910},
      {"still picture", {"pic.png", "200", "100", "100"}, false, false, {}, 200, 205},
      {"still picture clicked", {"pic.png", "200", "100", "100"}, false, false, {{50, {LeftClick()}}}, 50, 60},
  };
  std::size_t index = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAutoMode(c.auto_mode);
    GetAutoSkipState().autoDelayMs = 500;
    UserConfig::Instance().gameAnim = c.game_anim;
    m_inputs = c.inputs;
    EXPECT_EQ(Run("eyecatch", c.args, index++), "eyecatch ok: pic.png");
    EXPECT_GE(m_at, c.low);
    EXPECT_LE(m_at, c.high);
    if (!c.game_anim) {
      EXPECT_FLOAT_EQ(AlphaAt(10), 1.0f);  // the fully shown state
    }
  }
  SetAutoMode(false);
  GetAutoSkipState().autoDelayMs = 3000;
}

TEST_F(TransitionPlayersTest, DefinitionEyecatchWithBuiltinPictures) {
  const fs::path root = fs::path(testing::TempDir()) / "eyecatch_players";
  fs::create_directories(root / "ec");
  StorageResolver::Instance().SetBaseDir(root.string());
  SetFolderOfKind("eyecatch", "ec");
  std::ofstream(root / "ec" / "burst.txt", std::ios::binary)
      << "eyecatch 1\nlength 1000\nout 700\nhold 300\nlayer a @speed_FF8000\nlayer b @fill\n"
         "key a x 0 1000 0 1000\n";
  std::ofstream(root / "ec" / "broken.txt", std::ios::binary)
      << "eyecatch 1\nlength 100\nlayer a none.png\n";
  m_watch = "__eyecatch_0";
  EXPECT_EQ(Run("eyecatch_def", {"burst"}), "eyecatch ok: burst");
  EXPECT_GE(m_at, 1000u);
  EXPECT_LE(m_at, 1000u + 2 * kStepMs);
  EXPECT_NEAR(XAtOrAfter(500), 500.0f, 2 * kStepMs);
  // A show time shorter than the out point starts the exit early.
  EXPECT_EQ(Run("eyecatch_def", {"burst", "200"}, 8), "eyecatch ok: burst");
  EXPECT_NEAR(XAtOrAfter(300), 800.0f, 2 * kStepMs);
  EXPECT_LE(m_at, 500u + 2 * kStepMs);
  bool ok = true;
  EXPECT_EQ(Run("eyecatch_def", {"broken"}, 7, &ok), "アイキャッチの絵が見つかりません: ec/none（部品 a）");
  EXPECT_FALSE(ok);
  EXPECT_EQ(FxItemFind("__eyecatch_0"), nullptr);
  SetFolderOfKind("eyecatch", "");
  StorageResolver::Instance().SetBaseDir("");
}

}  // namespace
}  // namespace torvex
