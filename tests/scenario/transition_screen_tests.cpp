// Scene transitions drawn by the render core offscreen, read back at chosen
// moments of their time lines: one built by hand, and the sample game's own
// as its chapter 1 plays them.
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "scenario/sample_game_folder.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/render_core.h"
#include "runtime/save/location/save_location.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr int kW = 160;
constexpr int kH = 90;

// One drawn frame: width kW, BGRA.
std::vector<std::uint8_t> Frame() {
  RenderCore& core = GetRenderCore();
  core.StepSystemUiForTest();
  core.DrawFrame();
  int w = 0, h = 0;
  std::vector<std::uint8_t> frame;
  EXPECT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
  EXPECT_EQ(w, kW);
  return frame;
}

std::array<int, 3> PixelAt(const std::vector<std::uint8_t>& frame, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
  if (i + 2 >= frame.size()) return {-1, -1, -1};
  return {frame[i + 2], frame[i + 1], frame[i]};
}

std::array<int, 3> CentrePixel() { return PixelAt(Frame(), kW / 2, kH / 2); }

// The frame as a PNG in the build folder, for review.
void WritePngFrame(const std::vector<std::uint8_t>& frame, const std::string& name) {
  std::filesystem::create_directories(TORVEX_TEST_PICTURE_DIR);
  ImageBgra image;
  image.width = kW;
  image.height = static_cast<int>(frame.size() / (kW * 4));
  image.stride = kW * 4;
  image.pixels = frame;
  std::vector<std::uint8_t> png;
  if (!EncodePng(image, &png)) return;
  WriteWholeFile(std::string(TORVEX_TEST_PICTURE_DIR) + "/" + name + ".png", png.data(), png.size());
}

// Mean absolute difference of two frames per channel.
double Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
  }
  return sum / (static_cast<double>(a.size()) * 3 / 4);
}

// The brightest grey level in rows y0..y1 of the frame.
int Brightest(const std::vector<std::uint8_t>& frame, int y0, int y1) {
  int best = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < kW; ++x) {
      const auto p = PixelAt(frame, x, y);
      best = std::max(best, (p[0] + p[1] + p[2]) / 3);
    }
  }
  return best;
}

TEST(TransitionScreen, CoverShowsAtItsCoveredMoment) {
  RenderCore& core = GetRenderCore();
  if (!core.InitializeOffscreen(kW, kH)) GTEST_SKIP() << "no Vulkan device";
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiFadeOutMs(0);
  GetHostScreen().surroundings.SetCompositionSize(kW, kH);  // no main window here
  SceneTransParams params;
  params.type = "fade";
  params.color = 0x3366CC;
  params.color_given = true;
  SceneTransDefinition def;
  std::string error;
  ASSERT_TRUE(ResolveSceneTransType(params, false, def, error)) << error;
  std::vector<std::string> fx, rules;
  ASSERT_TRUE(PrepareTransitionPictures(def, params, "__scenetrans_", fx, rules, error)) << error;
  def.Apply(fx, 0);  // fade starts invisible
  RefreshTransitionScreen();
  const auto before = CentrePixel();
  def.Apply(fx, def.cover);
  RefreshTransitionScreen();
  const auto covered = CentrePixel();
  EXPECT_NE(before, covered);
  EXPECT_NEAR(covered[0], 0x33, 6);
  EXPECT_NEAR(covered[1], 0x66, 6);
  EXPECT_NEAR(covered[2], 0xCC, 6);
  RemoveTransitionPictures(fx, rules);
  GetHostScreen().surroundings.SetCompositionSize(0, 0);
  core.Finalize();
}


// The sample game: Initialize defines the chapter preset and the curtain;
// chapter 1 opens with its chapter transition, walks on through the
// curtain and rests with an eyecatch. Each runs against a virtual clock and
// the frame is read back at its covered moment and after it.
class SampleTransitionScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    RenderCore& core = GetRenderCore();
    if (!core.InitializeOffscreen(kW, kH)) GTEST_SKIP() << "no Vulkan device";
    m_core = true;
    core.SetSystemUiFadeInMs(0);
    core.SetSystemUiFadeOutMs(0);
    SetImageTextureSink(&core);
    GetHostScreen().surroundings.SetCompositionSize(kW, kH);
    m_window = CreatePlatformWindow(WindowCreateInfo{"sample", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    m_game = CopySampleGame("sample-transitions");
    ASSERT_FALSE(m_game.empty());
    StorageResolver::SetExeDirectoryForTesting(m_game);
    StorageResolver::Instance().Reset();
    ClearQuit();
    ClearQuitRequest();
  }
  void TearDown() override {
    SetTransitionFrameHookForTesting(nullptr);
    SetScenarioWaitPassHookForTesting(nullptr);
    m_clock.reset();
    ClearQuit();
    ClearQuitRequest();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
    if (m_core) {
      SetImageTextureSink(nullptr);
      GetHostScreen().surroundings.SetCompositionSize(0, 0);
      GetRenderCore().Finalize();
    }
    RemoveSampleGame(m_game);
  }

  // Runs scenario text against the virtual clock (5 ms a frame); the frames
  // drawn at the virtual moments `at` are kept.
  std::map<int, std::vector<std::uint8_t>> Run(ScenarioScriptEngine& scenario, const std::string& text,
                                               const std::vector<int>& at) {
    std::map<int, std::vector<std::uint8_t>> frames;
    if (!m_clock) m_clock = std::make_unique<ManualClock>();
    int now = 0;
    SetScenarioWaitPassHookForTesting([&] { m_clock->AdvanceMs(5); });
    SetTransitionFrameHookForTesting([&] {
      if (std::find(at.begin(), at.end(), now) != at.end()) frames[now] = Frame();
      m_clock->AdvanceMs(5);
      now += 5;
    });
    std::string errors;
    EXPECT_TRUE(scenario.Execute(text, errors)) << errors;
    SetTransitionFrameHookForTesting(nullptr);
    SetScenarioWaitPassHookForTesting(nullptr);
    m_last_ms = now;
    return frames;
  }

  // The line of chapter 1 that starts with `head`; with `through` every line
  // from the top down to it.
  std::string Chapter1(const std::string& head, bool through) const {
    std::ifstream in(std::string(TORVEX_SAMPLE_GAME_DIR) + "/script/scenario/chapter1.txt");
    std::string line, text;
    while (std::getline(in, line)) {
      if (through) text += line + "\n";
      if (line.rfind(head, 0) == 0) return through ? text : line + "\n";
    }
    ADD_FAILURE() << "chapter 1 has no line " << head;
    return {};
  }

  bool m_core = false;
  std::unique_ptr<ManualClock> m_clock;  // from the first run on
  std::unique_ptr<PlatformWindow> m_window;
  std::string m_game;
  int m_last_ms = 0;
};

TEST_F(SampleTransitionScreen, ChapterOneTransitionsShowOnScreen) {
  ScenarioScriptEngine scenario;
  SystemScriptEngine system;
  system.SetScenarioEngine(&scenario);
  std::string result;
  system.ExecuteString("Scripts.execStorage(\"system/Initialize\");", result);
  ASSERT_NE(SceneTransCustomDefs::Instance().FindPreset("chapter"), nullptr);
  ASSERT_NE(SceneTransCustomDefs::Instance().FindDefinition("curtain"), nullptr);

  // The chapter title: the room, then the covering lines with the caption,
  // then the room again (the transition's bg) once it has opened.
  const std::string opening = Chapter1("scene_trans chapter", true);
  const std::size_t last = opening.rfind("scene_trans chapter");
  Run(scenario, opening.substr(0, last), {});
  TickAnimations(1000);  // the main loop's ticks fade the room in
  RebuildSystemUiSprites();
  const std::vector<std::uint8_t> room = Frame();
  SceneTransParams params;
  std::string error;
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"chapter", "300"}, SceneTransDefault::Instance(), params, error));
  SceneTransDefinition chapter;
  ASSERT_TRUE(ResolveSceneTransType(params, false, chapter, error)) << error;
  const int covered_at = (chapter.cover / 5 + 2) * 5;
  auto frames = Run(scenario, opening.substr(last), {5, covered_at, 700});
  ASSERT_EQ(frames.size(), 3u);
  const std::vector<std::uint8_t> after = Frame();
  WritePngFrame(room, "sample_chapter_room");
  WritePngFrame(frames[5], "sample_chapter_start");
  WritePngFrame(frames[covered_at], "sample_chapter_covered");
  WritePngFrame(frames[700], "sample_chapter_held");
  WritePngFrame(after, "sample_chapter_after");
  EXPECT_LT(Difference(frames[5], room), 20) << "the cover has only begun";
  EXPECT_LT(Difference(room, after), 3) << "the room is back";
  EXPECT_GT(Difference(frames[covered_at], room), 40) << "the cover hides the room";
  EXPECT_GT(Brightest(frames[covered_at], 0, kH - 1), 200) << "white lines";
  EXPECT_GE(m_last_ms, chapter.eyecatch.length);

  // The curtain of the game's own: #203040 at its covered moment (400 ms).
  frames = Run(scenario, Chapter1("scene_trans curtain", false), {5, 405});
  ASSERT_EQ(frames.size(), 2u);
  const auto curtain = PixelAt(frames[405], kW / 2, kH / 2);
  EXPECT_NEAR(curtain[0], 0x20, 4);
  EXPECT_NEAR(curtain[1], 0x30, 4);
  EXPECT_NEAR(curtain[2], 0x40, 4);
  EXPECT_LT(Difference(frames[5], Frame()), 12);

  // The eyecatch: the logo (480 x 120, its own size in the design frame,
  // from the top-left corner) shows over the scene.
  const std::vector<std::uint8_t> before = Frame();
  frames = Run(scenario, Chapter1("eyecatch", false), {500});
  ASSERT_EQ(frames.size(), 1u);
  WritePngFrame(frames[500], "sample_eyecatch_shown");
  const auto logo = PixelAt(frames[500], 30, 7), scene = PixelAt(before, 30, 7);
  EXPECT_GT(std::abs(logo[0] - scene[0]) + std::abs(logo[1] - scene[1]) + std::abs(logo[2] - scene[2]), 60);
  EXPECT_GE(m_last_ms, 1000);
}

}  // namespace
}  // namespace torvex
