// The message window's own fade met by the story, played on the sample's
// window by the real torvex program from the test scenario of
// tests/data/e2e/fade_line, with synthetic steps and with real input on a
// private X server (without and under openbox): a line shown while the
// window fades out keeps its window, and one click goes on from it; a
// fade-out with no line after it hides the window at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

using Input = e2e::PlayInput;

class MessageFadeE2E : public e2e::PlayInputTest {};

// The sample's window lies over rows 520 to 719: the name and the buttons
// above row 557, the dark body below it, a line's text in rows 574 to 604.
constexpr e2e::PixelBox kAboveText{0, 0, 1280, 570};
constexpr e2e::PixelBox kBodyBelowText{30, 610, 1250, 710};
constexpr e2e::PixelBox kWindow{0, 520, 1280, 720};
constexpr int kBodyPixels = 1220 * 100;

TEST_P(MessageFadeE2E, ALineShownDuringAFadeOutKeepsItsWindowAndAFadeAloneHidesIt) {
  const fs::path work = Work("fade_line");
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "fade_line";
  ASSERT_EQ(e2e::PlayTestOpening(work, data, GetParam()), 0)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The click on the line went on at once: it had no window to bring back.
  e2e::ExpectInOrder(log, {"フェードで消す 1500ms", "表示: \"窓が消えはじめてすぐの行です。\"", "表示: \"次の行です。\"",
                           "フェードで消す 600ms", "表示: \"最後の行です。\""});
  EXPECT_EQ(log.find("[クリック待ち] 入力: メッセージ復帰"), std::string::npos);

  const fs::path captures = work / "captures";
  const ImageBgra line_10 = e2e::LoadCapture(captures, "line-10");
  const ImageBgra line_160 = e2e::LoadCapture(captures, "line-160");
  const ImageBgra fading = e2e::LoadCapture(captures, "fading-10");
  const ImageBgra hidden = e2e::LoadCapture(captures, "hidden");
  const ImageBgra room = e2e::LoadCapture(captures, "room");
  ASSERT_EQ(line_10.width, 1280);
  ASSERT_EQ(line_10.height, 720);
  // The line's window is drawn whole from its first frames on and stays so
  // after the fade's 1500 ms.
  EXPECT_EQ(e2e::CountUnlikePixelsIn(line_10, line_160, kAboveText, 2), 0);
  EXPECT_EQ(e2e::CountUnlikePixelsIn(line_10, line_160, kBodyBelowText, 2), 0);
  EXPECT_GT(e2e::CountUnlikePixelsIn(line_160, room, kBodyBelowText, 24), kBodyPixels * 9 / 10);
  // The fade with no line after it is on the way at its tenth frame and has
  // taken the whole window by its end.
  EXPECT_GT(e2e::CountUnlikePixelsIn(fading, room, kBodyBelowText, 24), kBodyPixels * 9 / 10);
  EXPECT_GT(e2e::CountUnlikePixelsIn(fading, line_160, kBodyBelowText, 2), kBodyPixels * 9 / 10);
  EXPECT_EQ(e2e::CountUnlikePixelsIn(hidden, room, kWindow, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MessageFadeE2E,
                         ::testing::Values(Input::kSynthetic, Input::kX11, Input::kX11Openbox), e2e::PlayInputName);

}  // namespace
}  // namespace torvex
