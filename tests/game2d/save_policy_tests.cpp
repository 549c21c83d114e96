// The save test of the eyecatch and the 2D modes' save policy.
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "runtime/game2d/save_policy.h"

namespace torvex {
namespace {

TEST(SavePolicy, EyecatchAndModePolicy) {
  SetSavePolicyProbes({});
  EXPECT_TRUE(CanSaveNow(true, "SaveSlot")) << "nothing runs";
  bool eyecatch = true;
  bool allowed = false;
  SavePolicyProbes probes;
  probes.eyecatchShowing = [&eyecatch] { return eyecatch; };
  probes.modePolicy = [&allowed](bool* ok, std::string* policy) {
    *ok = allowed;
    *policy = "battle";
    return true;
  };
  SetSavePolicyProbes(probes);
  {
    DebugCapture log;
    EXPECT_FALSE(CanSaveNow(false, nullptr));
    EXPECT_TRUE(log.Contains("セーブ: アイキャッチを出している間はセーブしません"));
  }
  eyecatch = false;
  EXPECT_TRUE(CanSaveNow(false, "QuickSave")) << "no policy check";
  DebugCapture log;
  EXPECT_FALSE(CanSaveNow(true, "QuickSave"));
  EXPECT_FALSE(CanSaveNow(true, "QuickSave"));
  EXPECT_FALSE(CanSaveNow(true, "SaveSlot"));
  const std::string text = log.Text();
  const std::string line = "QuickSave: ゲームの途中ではセーブできません（方針 battle。セーブしない）";
  EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once per text";
  EXPECT_TRUE(log.Contains("SaveSlot: ゲームの途中ではセーブできません"));
  allowed = true;
  EXPECT_TRUE(CanSaveNow(true, "SaveSlot"));
  SetSavePolicyProbes({});
}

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

TEST(SavePolicy, GateByModeAndPolicy) {
  // mode, policy code, at a phase boundary, phase ready -> may save, writes the state
  struct Case {
    std::int32_t mode, policy;
    bool boundary, ready;
    bool may, state;
  };
  const Case cases[] = {
      {0, kSavePolicyCheckpoint, false, false, true, false},  // shmup: never a state
      {0, kSavePolicyDefault, false, false, false, false},
      {0, kSavePolicyField, false, false, true, false},
      {1, kSavePolicyDefault, false, false, true, true},
      {1, kSavePolicyNone, false, false, false, false},
      {1, kSavePolicyScene, false, false, true, true},  // not a platform word: default
      {2, kSavePolicyCheckpoint, false, false, true, true},
      {2, kSavePolicyNone, false, false, false, false},
      {3, kSavePolicyPhase, false, false, false, false},
      {3, kSavePolicyPhase, true, false, true, false},
      {3, kSavePolicyPhase, true, true, true, true},
      {3, kSavePolicyNone, true, true, false, false},
      {4, kSavePolicyDefault, false, false, true, true},
      {4, kSavePolicyPhase, false, false, true, true},
  };
  for (const Case& c : cases) {
    SaveGateState gate;
    gate.requested = gate.hostActive = true;
    gate.mode = c.mode;
    gate.SetPolicy(c.policy);
    gate.atPhaseBoundary = c.boundary;
    gate.phaseReady = c.ready;
    EXPECT_EQ(gate.MaySave(), c.may) << c.mode << " " << c.policy;
    EXPECT_EQ(gate.ShouldWriteG2r1(), c.state) << c.mode << " " << c.policy;
    gate.allowed = false;
    EXPECT_FALSE(gate.MaySave()) << "a message is shown";
    EXPECT_FALSE(gate.ShouldWriteG2r1());
    gate.hostActive = false;
    EXPECT_TRUE(gate.MaySave()) << "no 2D game";
  }
}

}  // namespace
}  // namespace torvex
