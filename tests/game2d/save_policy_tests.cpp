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

}  // namespace
}  // namespace torvex
