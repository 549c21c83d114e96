// Sound rows of the engine: the latched BGM fade and the keep-same flags.
#include <gtest/gtest.h>

#include "api_test_util.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex::testing {
namespace {

class SoundRowsTest : public ApiTest {
 protected:
  // Volume, the pending restore and both keep-same flags are global, so they are reset here for
  // the next test.
  void TearDown() override {
    GetSoundSettings() = SoundSettings();
    SetBgmKeepSame(false);
    GetSeLoopRegistry().keepSameDefault = false;
    ApiTest::TearDown();
  }
};

TEST_F(SoundRowsTest, SilencedBgmComesBackAfterAStop) {
  EXPECT_FALSE(Call("Sound", "fadeBgm", {Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] Sound.fadeBgm requires 2 arguments (volume, durationMs)");
  // A duration of 0 applies the volume at once, so it can be checked without letting time pass.
  EXPECT_TRUE(Call("Sound", "fadeBgm", {Arg("0", false), Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] Sound.fadeBgm ok");
  EXPECT_EQ(GetSoundSettings().bgm_volume, 0);
  EXPECT_TRUE(Call("", "bgm_stop"));
  // Stopping after a fade to 0 brings the volume back to 100 and marks the restore as pending;
  // otherwise the next track would start silent.
  EXPECT_EQ(GetSoundSettings().bgm_volume, 100);
  EXPECT_TRUE(GetSoundSettings().bgm_restore_pending);

  EXPECT_TRUE(Call("Sound.bgm", "fade", {Arg("50", false), Arg("0", false)}));
  EXPECT_TRUE(Call("", "bgm_stop"));
  // A volume of 50 is not silence, so the stop leaves it alone.
  EXPECT_EQ(GetSoundSettings().bgm_volume, 50);
}

TEST_F(SoundRowsTest, KeepSameFlagsAnswerTheStoredState) {
  EXPECT_TRUE(Call("Sound", "setBgmKeepSame", {Arg("true", false)}));
  EXPECT_EQ(m_result, "[Line 1] Sound.setBgmKeepSame on");
  EXPECT_TRUE(GetBgmKeepSame());
  EXPECT_TRUE(Call("Sound.se", "setLoopKeepSame", {Arg("1", false)}));
  // The call through Sound.se answers under the flat name Sound.setSeLoopKeepSame.
  EXPECT_EQ(m_result, "[Line 1] Sound.setSeLoopKeepSame on");
  EXPECT_TRUE(GetSeLoopRegistry().keepSameDefault);
  EXPECT_FALSE(Call("Sound", "setSeLoopKeepSame"));
  EXPECT_EQ(m_result, "[Line 1] Sound.setSeLoopKeepSame requires 1 argument");
}

}  // namespace
}  // namespace torvex::testing
