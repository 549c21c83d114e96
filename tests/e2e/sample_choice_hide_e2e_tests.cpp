// The message window's hide button at a choice, played on the sample game
// by the real torvex program with synthetic steps and with real input on a
// private X server (without and under openbox). The test scenario
// tests/data/e2e/choice_hide adds the button to the sample's window (a new
// system script beside the game's; the sample ships without one) and shows
// a choice of two with a time limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "choice_hide";

class SampleChoiceHideE2E : public e2e::PlayInputTest {};

// Each press of the hide button takes both bands away with the window, and
// the line says so; Down then changes nothing on the screen, and the time
// limit, shorter than the hidden wait, does not run out. Return, a left
// click and a right click each bring bands and window back as they were;
// Down and Return then take the first band.
TEST_P(SampleChoiceHideE2E, TheHideButtonTakesTheChoicesWithTheWindow) {
  const fs::path work = Work("choice_hide");
  ASSERT_EQ(e2e::PlayTestOpening(work, kData, GetParam()), 0)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf((work / "output.txt").string(), 4000);
  const std::string hidden = "[選択肢] 隠す（メッセージウィンドウの「隠す」ボタン）";
  e2e::ExpectInOrder(log, {"[選択肢] 選ぶのを待つ（2 個）", hidden, "[選択肢] 戻す（キー）", hidden,
                           "[選択肢] 戻す（左クリック）", hidden, "[選択肢] 戻す（右クリック）",
                           "[選択肢] 抜ける: \"east\"", "表示: \"東へ進みました。\""});
  EXPECT_EQ(e2e::CountOf(log, hidden), 3u);

  const fs::path captures = work / "captures";
  const ImageBgra shown = e2e::LoadCapture(captures, "hide-shown");
  ASSERT_EQ(shown.width * 10000 + shown.height, 1280 * 10000 + 720);
  // The two bands (x 280..1000, 56 high, 66 apart from y 199) and the
  // window's text area.
  const e2e::PixelBox bands{280, 199, 1000, 321};
  const e2e::PixelBox text{64, 574, 1214, 700};
  const int band_area = 720 * 122, text_area = 1150 * 126;
  const ImageBgra gone = e2e::LoadCapture(captures, "hide-hidden");
  EXPECT_GT(e2e::CountUnlikePixelsIn(shown, gone, bands, 8), band_area / 2) << "the bands went";
  EXPECT_GT(e2e::CountUnlikePixelsIn(shown, gone, text, 8), text_area / 2) << "the window went";
  const ImageBgra after_down = e2e::LoadCapture(captures, "hide-after-down");
  EXPECT_EQ(e2e::CountUnlikePixelsIn(gone, after_down, bands, 2), 0) << "Down brought nothing";
  EXPECT_EQ(e2e::CountUnlikePixelsIn(gone, after_down, text, 2), 0) << "Down brought nothing";
  // The time gauge's white fill, 18 above the bands: what is left of the
  // limit.
  const auto gauge_left = [](const ImageBgra& frame) {
    int white = 0;
    for (int x = 280; x < 1000; ++x) {
      const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(184) * frame.stride + x * 4];
      white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
    }
    return white;
  };
  EXPECT_GT(gauge_left(shown), 650) << "the limit has just begun";
  for (const char* back : {"hide-back-key", "hide-back-click", "hide-back-right"}) {
    const ImageBgra again = e2e::LoadCapture(captures, back);
    EXPECT_GT(gauge_left(again), gauge_left(shown) / 2) << back << ": the hidden time did not count";
    EXPECT_LT(e2e::CountUnlikePixelsIn(shown, again, bands, 8), band_area / 100) << back << ": the bands are back";
    EXPECT_LT(e2e::CountUnlikePixelsIn(shown, again, text, 8), text_area / 100) << back << ": the window is back";
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SampleChoiceHideE2E,
                         ::testing::Values(e2e::PlayInput::kSynthetic, e2e::PlayInput::kX11,
                                           e2e::PlayInput::kX11Openbox),
                         e2e::PlayInputName);

}  // namespace
}  // namespace torvex
