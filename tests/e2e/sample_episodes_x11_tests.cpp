// The sample as a player meets it, with real input only: from the title by
// the story's own choices into each of its eight episodes (the 2D walk, the
// stars game, the sim month, the shoot-'em-up, the platform stage, the RPG
// town, the tactics battle and the 3D walk) and back to the story after
// each, on a private X server without a window manager and under openbox.
// A quick save on the line before chapter 2's choice and the ゲーム menu's
// quick load bring the choice back for each of its episodes
// (tests/data/e2e/episodes/steps.txt). Each episode's first and last screens
// are compared with their golden images (tests/data/e2e/episodes/NAME.png).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// One episode as the play meets it: its checkpoints' name, and what the
// log says from its start to its end, in order.
struct Episode {
  const char* name;
  std::vector<std::string> marks;
};

const std::string kBackOnThePages = "表示: \"ここからは頁に綴ります。";

const Episode kEpisodes[] = {
    {"walk",
     {"[Game2D] begin 320x180", "[Script] walk corner", "[Script] walk clear", "[Game2D] g2d_run system/walk → clear",
      "表示: \"ゴールに着きました。", kBackOnThePages}},
    {"stars",
     {"[Script] stars fly", "[Script] stars caught star3 (3)", "[Script] stars again choose:stars_again 2",
      "[Game2D] g2d_run system/stars → clear", "表示: \"つかまえた星: 3\"", kBackOnThePages}},
    {"sim",
     {"[Screen] 開き終わり: simplan", "[Sim] 第 3 週: デート mio / park", "[Sim] 第 4 週: 予定 lesson",
      "[Sim] 結末:", kBackOnThePages}},
    {"shooter",
     {"[Script] shooter intro score 0", "[Game2D] run の終わり: clear", "[Game2D] g2d_run system/Shooter → clear",
      "表示: \"全部倒しました！", kBackOnThePages}},
    {"platform",
     {"[Script] platform map 1", "[Script] platform half score", "[Game2D] run の終わり: stage_clear",
      "表示: \"ゴールです！", kBackOnThePages}},
    {"rpg",
     {"[Script] RpgTown map 1", "[Script] RpgTown event:meadow on field at 5,2",
      "[Script] RpgTown event:brook on field", "表示: \"町の外に出ました。\"", kBackOnThePages}},
    {"tactics",
     {"[Game2D] 戦い b1（草原の戦い）", "[Game2D] run の終わり: clear", "[Game2D] g2d_run system/Tactics → clear",
      "表示: \"勝ちました！", kBackOnThePages}},
    {"walk3d",
     {"[3D action] 開始", "[3D action] 終了: kill:boss", "[Script] Scene3D.runAction -> kill:boss",
      "表示: \"狼を追い払いましたね。お見事です。\"", "表示: \"最後に行き先を選んでください。"}},
};

// The design row the message window's opaque part starts at.
constexpr int kMessageWindowTop = 600;

// Pixels of a design-size capture, scaled as the goldens are, more than 2
// steps off the golden `golden` at or below the design row `top`; -1 when
// the golden is missing or of another size.
int UnlikePixelsBelow(const ImageBgra& frame, const std::string& golden, int top) {
  ImageBgra expected;
  if (DecodeImageFile(std::string(TORVEX_E2E_DATA_DIR) + "/" + golden + ".png", &expected) != ImageCodecStatus::kOk) {
    return -1;
  }
  const ImageBgra actual = e2e::ScaleDesignArea(frame);
  if (actual.width != expected.width || actual.height != expected.height) return -1;
  const auto below = [&](const ImageBgra& image) {
    const int from = top * image.height / 720;
    ImageBgra band = image;
    band.height = image.height - from;
    band.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(from) * image.stride, image.pixels.end());
    return band;
  };
  return e2e::CountUnlikePixels(below(actual), below(expected), actual.height, 2);
}

class SampleEpisodesRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleEpisodesRealInputTest, TheStoryLeadsIntoEveryEpisodeAndBackWithRealInput) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("Episodes") + (window_manager ? "Openbox" : ""));
  const fs::path game = e2e::LayOutSampleGame(work), captures = work / "captures";
  fs::create_directories(captures);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/episodes/steps.txt";

  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::XInputDriver driver(x, window_manager);
  // From the 3D walk's HUD on, a click where the pointer stands about three
  // times a second, until the wolf falls (it comes at its own pace).
  const fs::path output = work / "output.txt";
  int shots = 0;
  e2e::TapWhile(
      output,
      [](const std::string& log) {
        return log.find("[TestSteps] チェックポイント walk3d-hud") != std::string::npos &&
               log.find("[3D action] 終了:") == std::string::npos;
      },
      {"xdotool", "click", "1"}, std::chrono::milliseconds(300), 400, &shots)(x, driver);
  e2e::ProgramRun run = e2e::RealInputRun(work, steps, x, driver, 900);
  run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
  const auto start = std::chrono::steady_clock::now();
  const int code = e2e::RunProgram(run);
  std::printf("episodes: %d requests, %d shots, %lld s\n", driver.carried(), shots,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()));
  ASSERT_EQ(code, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty()) << driver.failures().front();
  e2e::ExpectSampleAsShipped(game);

  // Every episode was entered from the choice, ended its own way and came
  // back to the story, one after the other; every one after the first was
  // reached again from the quick save.
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  std::size_t at = log.find("[QuickSave] SaveState");
  ASSERT_NE(at, std::string::npos);
  for (const Episode& episode : kEpisodes) {
    SCOPED_TRACE(episode.name);
    if (&episode != &kEpisodes[0] && &episode != &kEpisodes[std::size(kEpisodes) - 1]) {
      at = log.find("[QuickSave] LoadState", at);
      ASSERT_NE(at, std::string::npos);
    }
    at = e2e::ExpectInOrder(log, episode.marks, at);
    ASSERT_NE(at, std::string::npos);
  }
  EXPECT_GT(shots, 0);
  for (const char* lost : {"時間切れです", "星は逃げてしまいました", "やられてしまいました", "途中でやめました",
                           "負けてしまいました", "また今度、ゆっくり歩きましょう"}) {
    EXPECT_EQ(log.find(lost), std::string::npos) << lost;
  }

  // The first and last screen of each episode, and the story's screen
  // after the 3D walk. Real input lands a frame or so later than synthetic
  // input now and then: 0.1 % of the pixels may be more than 2 steps off, as
  // in the other real-input plays. The tactics board's cursor blinks with
  // the battle's clock. The shoot-'em-up's score follows the frames the
  // held keys land in, and with it the HUD's digits, the shots in flight and
  // the closing line's number (1 % of the pixels from one run to the next):
  // 2 % may be off there, where the frame moved by one pixel is 3 % off.
  const GoldenTolerance real_input{2, 0.001}, shooter_score{2, 0.02};
  const std::string diffs = (work / "diff").string();
  std::vector<std::string> names;
  for (const Episode& episode : kEpisodes) {
    names.push_back(episode.name + std::string("-first"));
    names.push_back(episode.name + std::string("-last"));
  }
  names.push_back("walk3d-back");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ImageBgra frame = e2e::LoadCapture(captures, name);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720);
    const std::string golden = "episodes/" + name;
    if (name == "tactics-first") {
      EXPECT_TRUE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR, diffs, golden));
    } else if (name == "walk3d-last" && std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      // The walk's closing line over the view from where the player
      // stopped, which follows how long the window system held W: the
      // message window below the view is compared.
      EXPECT_EQ(UnlikePixelsBelow(frame, golden, kMessageWindowTop), 0);
      EXPECT_GT(UnlikePixelsBelow(MovedRightByOnePixel(frame), golden, kMessageWindowTop), 0);
    } else {
      const GoldenTolerance tolerance = name == "shooter-last" ? shooter_score : real_input;
      EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR, diffs, golden, tolerance));
      e2e::ExpectGoldenRejectsAlteredCopies(frame, golden, work / "altered", tolerance);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleEpisodesRealInputTest, ::testing::Bool(), e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex
