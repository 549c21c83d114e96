// The save gate: the policy words, the context by mode and policy, and the
// eyecatch and policy refusals with their log lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/eyecatch_count.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/ui/ui_parts_layer.h"

namespace torvex {
namespace {

TEST(SavePolicy, WordsParseWithBlanksAndAnyCase) {
  struct Case {
    const char* word;
    std::int32_t code;  // -1: refused
  };
  const Case cases[] = {{" Scene\r\n", 5}, {"\tNONE", 1}, {"checkpoint", 2}, {"Field", 3}, {"phase ", 4},
                        {"default", 0},    {"", 0},         {"Phase2", -1},     {"non e", -1}};
  for (const Case& c : cases) {
    std::int32_t code = 77;
    EXPECT_EQ(ParseSavePolicy(c.word, &code), c.code >= 0) << c.word;
    EXPECT_EQ(code, c.code >= 0 ? c.code : 77) << c.word;
  }
  EXPECT_STREQ(SavePolicyName(4), "phase");
  EXPECT_STREQ(SavePolicyName(9), "default");
}

TEST(SavePolicy, ContextByModeAndPolicy) {
  // mode, stored policy, at phase start, block ready -> allows the save, writes the block
  struct Case {
    std::int32_t mode, policy;
    bool phaseStart, ready;
    bool allows, block;
  };
  const Case cases[] = {
      {0, kSavePolicyDefault, false, false, false, false},  // shmup: none unless asked
      {0, kSavePolicyCheckpoint, false, false, true, false},  // allowed, never a block
      {0, kSavePolicyField, false, false, true, false},
      {0, kSavePolicyScene, false, false, false, false},
      {1, kSavePolicyDefault, false, false, true, true},
      {1, kSavePolicyNone, false, false, false, false},
      {1, kSavePolicyPhase, false, false, true, true},  // not a platform word: default
      {1, kSavePolicyScene, false, false, true, true},
      {1, 42, false, false, true, true},
      {2, kSavePolicyCheckpoint, false, false, true, true},
      {2, kSavePolicyNone, false, false, false, false},
      {3, kSavePolicyPhase, false, false, false, false},
      {3, kSavePolicyPhase, true, false, true, false},
      {3, kSavePolicyPhase, true, true, true, true},
      {3, kSavePolicyNone, true, true, false, false},
      {4, kSavePolicyDefault, false, false, true, true},
      {4, kSavePolicyPhase, false, false, true, true},
      {4, kSavePolicyNone, false, false, false, false},
  };
  for (const Case& c : cases) {
    Game2DSaveContext context;
    context.inConversation = context.active = true;
    context.mode = c.mode;
    context.AdmitPolicy(c.policy);
    context.atPhaseStart = c.phaseStart;
    context.blockReady = c.ready;
    EXPECT_EQ(context.AllowsSave(), c.allows) << c.mode << " " << c.policy;
    EXPECT_EQ(context.WritesBlock(), c.block) << c.mode << " " << c.policy;
    context.safe = false;
    EXPECT_FALSE(context.AllowsSave()) << "a modal message is shown";
    EXPECT_FALSE(context.WritesBlock());
    context.active = false;
    EXPECT_TRUE(context.AllowsSave()) << "no 2D game";
    context.active = true;
    context.inConversation = false;
    EXPECT_TRUE(context.AllowsSave()) << "not in a conversation";
    EXPECT_FALSE(context.WritesBlock());
  }
}

// The gate as the slot and resume-file writers ask it, over the process's
// 2D host.
class SaveGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lines().clear();
    SetGame2DLogSink([](const char* line) { Lines().emplace_back(line); });
  }
  void TearDown() override {
    while (EyecatchCount() > 0) LowerEyecatchCount();
    host().UiLayer().Reset();
    host().End();
    host().SetSavePolicyCode(0);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  // The gate's lines since the last call (the host logs its begin and end too).
  static std::vector<std::string> TakeLines() {
    std::vector<std::string> taken;
    for (const std::string& line : Lines()) {
      if (line.find("セーブ") != std::string::npos) taken.push_back(line);
    }
    Lines().clear();
    return taken;
  }
  // The gate logs a label's refusal once per process: a label that no
  // earlier run of a test in this process has used, `base` the first time.
  static std::string FreshLabel(const std::string& base) {
    static std::map<std::string, int> uses;
    const int n = uses[base]++;
    return n == 0 ? base : base + "#" + std::to_string(n);
  }
};

TEST_F(SaveGateTest, AnEyecatchRefusesEverySaveBeforeThePolicyIsAsked) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  ASSERT_TRUE(host().SetSavePolicyWord("none"));
  const std::string quick = FreshLabel("QuickSave");
  RaiseEyecatchCount();
  RaiseEyecatchCount();
  EXPECT_FALSE(CheckSaveAllowed(false, nullptr)) << "even outside a conversation";
  EXPECT_FALSE(CheckSaveAllowed(true, quick.c_str()));
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Game2D] セーブ: アイキャッチを出している間はセーブしません\n",
                                                    "[Game2D] " + quick + ": アイキャッチを出している間はセーブしません\n"}));
  LowerEyecatchCount();
  EXPECT_FALSE(CheckSaveAllowed(true, "SaveSlot")) << "one of two still shows";
  LowerEyecatchCount();
  LowerEyecatchCount();
  EXPECT_EQ(EyecatchCount(), 0) << "never below zero";
  TakeLines();

  // The policy's refusal is logged once per label, the first time only.
  EXPECT_FALSE(CanSaveNow());
  EXPECT_FALSE(CheckSaveAllowed(true, quick.c_str()));
  EXPECT_FALSE(CheckSaveAllowed(true, quick.c_str()));
  EXPECT_TRUE(CheckSaveAllowed(false, quick.c_str())) << "not in a conversation";
  EXPECT_EQ(TakeLines(), std::vector<std::string>{
                             "[Game2D] " + quick + ": ゲームの途中ではセーブできません（方針 none。セーブしない）\n"});
  host().End();
  EXPECT_TRUE(CheckSaveAllowed(true, quick.c_str())) << "no 2D game";
}

// The player who asked for a refused save is told so on screen each time
// (the log says it once); the quick-resume file, written unasked, and an
// allowed save show nothing.
TEST_F(SaveGateTest, ARefusedSaveThePlayerAskedForShowsANoticeEveryTime) {
  std::vector<std::string> notices;
  game2d::Game2DScreenHooks hooks;
  hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
  game2d::SetGame2DScreenHooks(std::move(hooks));
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DShmup));
  EXPECT_FALSE(CheckSaveAllowed(true, "NoticeQuickSave"));
  EXPECT_FALSE(CheckSaveAllowed(true, "NoticeQuickSave"));
  EXPECT_FALSE(CheckSaveAllowed(true, "NoticeResume", false));
  EXPECT_EQ(notices,
            (std::vector<std::string>{"ゲームの途中ではセーブできません", "ゲームの途中ではセーブできません"}));
  ASSERT_TRUE(host().SetSavePolicyWord("checkpoint"));
  EXPECT_TRUE(CheckSaveAllowed(true, "NoticeQuickSave"));
  EXPECT_EQ(notices.size(), 2u);
  game2d::SetGame2DScreenHooks({});
}

TEST_F(SaveGateTest, ModeDefaultsAndAModalMessage) {
  struct Case {
    Game2DModeKind mode;
    const char* word;
    bool allowed;
    const char* line;  // the refusal, after the label
  };
  const Case cases[] = {
      {kGame2DShmup, "", false, ": ゲームの途中ではセーブできません（方針 none。セーブしない）"},
      {kGame2DShmup, "checkpoint", true, nullptr},
      {kGame2DPlatform, "", true, nullptr},
      {kGame2DPlatform, "phase", true, nullptr},
      {kGame2DFree, "none", false, ": ゲームの途中ではセーブできません（方針 none。セーブしない）"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string label = FreshLabel("ModeCase" + std::to_string(n++));
    ASSERT_TRUE(host().BeginMode(320, 180, 60, c.mode));
    ASSERT_TRUE(host().SetSavePolicyWord(c.word)) << c.word;
    EXPECT_EQ(CanSaveNow(), c.allowed) << label;
    EXPECT_EQ(CheckSaveAllowed(true, label.c_str()), c.allowed) << label;
    EXPECT_EQ(TakeLines(), c.line != nullptr ? std::vector<std::string>{"[Game2D] " + label + c.line + "\n"}
                                             : std::vector<std::string>{})
        << label;
    if (c.mode == kGame2DShmup) {
      std::vector<std::uint8_t> block{1};
      EXPECT_FALSE(host().WriteResumeBlock(true, &block)) << "a shoot-'em-up save carries no resume block";
      EXPECT_TRUE(block.empty());
    }
    host().End();
  }

  // A modal message of the 2D UI makes any mode unsafe to save.
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  ASSERT_TRUE(host().UiLayer().Message("待って"));
  EXPECT_FALSE(CanSaveNow());
  const std::string modal = FreshLabel("ModalCase");
  EXPECT_FALSE(CheckSaveAllowed(true, modal.c_str()));
  EXPECT_EQ(TakeLines(), std::vector<std::string>{
                             "[Game2D] " + modal + ": ゲームの途中ではセーブできません（方針 checkpoint。セーブしない）\n"});
}

}  // namespace
}  // namespace torvex
