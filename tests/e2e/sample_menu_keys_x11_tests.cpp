// The keys of the window's menu stay the menu's while a 2D game runs, with
// real input on a private X server (xdotool), without a window manager and
// under openbox: Alt+G opens the ゲーム menu, Escape closes it with the bar
// still lit and Escape again leaves the bar; neither Escape reaches the
// game. In the RPG town the party menu stays closed, in the shoot-'em-up
// the pause screen does not open; a fresh key after that is the game's
// again. The steps are in tests/data/e2e/menu_keys/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

const fs::path kMenuKeysData = fs::path(TORVEX_E2E_DATA_DIR) / "menu_keys";

// What a play left: its terminal output and the folder of its captures.
struct MenuKeysPlay {
  std::string log;
  fs::path captures;
};

// Plays `steps` (a file of menu_keys/) from the start position `start` with
// real input.
MenuKeysPlay PlayMenuKeys(const std::string& name, bool window_manager, const char* steps,
                          const std::vector<std::string>& start) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (name + (window_manager ? "Openbox" : "Bare"));
  const fs::path game = e2e::LayOutSampleGame(work);
  MenuKeysPlay play{{}, work / "captures"};
  fs::create_directories(play.captures);
  e2e::XServer x;
  std::string why;
  EXPECT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  if (!why.empty()) return play;
  e2e::XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = e2e::RealInputRun(work, (kMenuKeysData / steps).string(), x, driver, 240);
  run.args = start;
  run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  EXPECT_TRUE(ReadWholeFileText(run.output, &play.log));
  EXPECT_EQ(play.log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf(run.output, 4000);
  return play;
}

// Pixels of the pause screen's つづける blue (60, 120, 200) inside that
// button's box, 240 x 60 at (520, 310) of the design picture.
int PauseContinueBluePixels(const ImageBgra& frame) {
  int count = 0;
  for (int y = 310; y < 370 && y < frame.height; ++y) {
    for (int x = 520; x < 760 && x < frame.width; ++x) {
      const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y) * frame.stride + x * 4];
      if (std::abs(p[2] - 60) <= 8 && std::abs(p[1] - 120) <= 8 && std::abs(p[0] - 200) <= 8) ++count;
    }
  }
  return count;
}

class SampleMenuKeysRealInputTest : public ::testing::TestWithParam<bool> {};

// The town's field is still while the hero stands: after the menu's keys it
// is the picture from before them, and the party menu that Tab opens then
// changes it.
TEST_P(SampleMenuKeysRealInputTest, LeavingTheMenuBarOpensNoPartyMenuInTheRpgTown) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const MenuKeysPlay play =
      PlayMenuKeys("MenuKeysRpg", window_manager, "rpg-town.txt", e2e::StartAt("scenario/rpgtown.txt", "start"));
  ASSERT_NE(e2e::ExpectInOrder(play.log, {"[Script] RpgTown map 1", "[TestSteps] チェックポイント town-after",
                                          "[TestSteps] チェックポイント town-menu"}),
            std::string::npos);
  const ImageBgra before = e2e::LoadCapture(play.captures, "town-before");
  const e2e::PixelBox whole{0, 0, before.width, before.height};
  EXPECT_EQ(e2e::CountUnlikePixelsIn(before, e2e::LoadCapture(play.captures, "town-after"), whole, 2), 0);
  EXPECT_GT(e2e::CountUnlikePixelsIn(before, e2e::LoadCapture(play.captures, "town-menu"), whole, 2), 10000);
}

// The stage plays on after the menu's keys with no pause screen over it;
// the Escape after them opens it.
TEST_P(SampleMenuKeysRealInputTest, LeavingTheMenuBarOpensNoPauseScreenInTheShooter) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const MenuKeysPlay play =
      PlayMenuKeys("MenuKeysShooter", window_manager, "shooter.txt", e2e::StartAt("scenario/pages.txt", "begin"));
  const std::string pause = "[Game2D] ポーズの画面: stagepause";
  const std::size_t after_menu = play.log.find("[TestSteps] チェックポイント shooter-after-menu");
  ASSERT_NE(after_menu, std::string::npos);
  EXPECT_EQ(play.log.find(pause), play.log.rfind(pause)) << "the pause screen opened once";
  EXPECT_NE(e2e::ExpectInOrder(play.log, {pause, "[TestSteps] チェックポイント shooter-pause",
                                          "[Game2D] run の終わり: cancel", "表示: \"途中でやめました。"},
                               after_menu),
            std::string::npos);
  EXPECT_EQ(PauseContinueBluePixels(e2e::LoadCapture(play.captures, "shooter-after-menu")), 0);
  EXPECT_GT(PauseContinueBluePixels(e2e::LoadCapture(play.captures, "shooter-pause")), 8000);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleMenuKeysRealInputTest, ::testing::Bool(), e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex
