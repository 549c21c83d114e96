// The torvex program with the test Live2D bridge library in its DLL folder
// shows the bridge's canvas on image layer 3 and among the character slots;
// the sample without it runs as before and never speaks of the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/module.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// What the system script logs of the bridge's answers for canvas 0 sent
// to that display layer.
std::string Live2DProbe(int layer) {
  return "var live2dAttached = Live2D.attach(" + std::to_string(layer) +
         ");\n"
         "System.log(\"live2d probe: \" + live2dAttached + \",\" + Live2D.attachedLayer());\n";
}

struct Live2DRun {
  std::string output;
  fs::path captures;
};

Live2DRun RunLive2DGame(const std::string& name, bool with_bridge, int layer = 3,
                        const std::string& steps = "live2d_steps.txt") {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutSampleGame(work);
  if (with_bridge) {
    fs::copy_file(TORVEX_LIVE2D_TEST_BRIDGE, game / "DLL" / MapLibraryFileName("vellive2d.dll"));
    e2e::InsertAfter(game / "script" / "system" / "Config.txt", "System.setAllowedPlugins(\"", "vellive2d, ");
  }
  e2e::InsertAfter(game / "script" / "system" / "Initialize.txt", "System.wait(10);\n", Live2DProbe(layer));
  Live2DRun result;
  result.captures = work / "captures";
  fs::create_directories(result.captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env =
      e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/" + steps, result.captures);
  run.output = (work / "run.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf(run.output, 4000);
  ReadWholeFileText(run.output, &result.output);
  return result;
}

// Whether the pixel at byte offset i is in the test bridge's colour of canvas 0.
bool IsCanvasColoured(const ImageBgra& image, std::size_t i) {
  return image.pixels[i] == 0xc0 && image.pixels[i + 1] == 0x60 && image.pixels[i + 2] == 0x30;
}

int CanvasColouredPixels(const ImageBgra& image) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) n += IsCanvasColoured(image, i) ? 1 : 0;
  return n;
}

TEST(Live2DBridgeE2E, CanvasShowsOnImageLayerThree) {
  const Live2DRun run = RunLive2DGame("live2d-bridge", true);
  EXPECT_NE(run.output.find("live2d probe: 1,3"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-bridge/run.txt", 6000);
  EXPECT_NE(run.output.find("[Live2D] init: canvas texture="), std::string::npos);
  const ImageBgra frame = e2e::LoadCapture(run.captures, "live2d");
  ASSERT_GT(frame.width, 0);
  // The canvas covers the scene; the message window lies over part of it.
  EXPECT_GT(CanvasColouredPixels(frame), frame.width * frame.height / 20);
  EXPECT_NE(run.output.find("[Live2D] shutdown: "), std::string::npos);
}

// Display layer 101 draws the canvas after slot 0, under the traveller on
// slot 1; 102 draws it over her. Everywhere the canvas shows under her it
// shows over her too, and over her it hides her.
TEST(Live2DBridgeE2E, CanvasBetweenTheSlotsLiesUnderTheSlotsAfterIt) {
  const Live2DRun under = RunLive2DGame("live2d-slot-under", true, 101, "live2d_slot_steps.txt");
  EXPECT_NE(under.output.find("live2d probe: 1,101"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-slot-under/run.txt", 6000);
  const Live2DRun over = RunLive2DGame("live2d-slot-over", true, 102, "live2d_slot_steps.txt");
  EXPECT_NE(over.output.find("live2d probe: 1,102"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-slot-over/run.txt", 6000);
  const ImageBgra below = e2e::LoadCapture(under.captures, "live2d-slot");
  const ImageBgra above = e2e::LoadCapture(over.captures, "live2d-slot");
  ASSERT_GT(below.width, 0);
  ASSERT_EQ(below.width, above.width);
  ASSERT_EQ(below.height, above.height);
  int hidden = 0;
  for (std::size_t i = 0; i + 3 < below.pixels.size(); i += 4) {
    if (IsCanvasColoured(below, i)) {
      EXPECT_TRUE(IsCanvasColoured(above, i)) << "pixel " << i / 4;
      if (!IsCanvasColoured(above, i)) break;
    } else if (IsCanvasColoured(above, i)) {
      ++hidden;
    }
  }
  // The canvas covers the room in both; the traveller (a stand of some
  // 300x600 design pixels) only when it lies over her.
  EXPECT_GT(CanvasColouredPixels(below), below.width * below.height / 20);
  EXPECT_GT(hidden, below.width * below.height / 50);
}

TEST(Live2DBridgeE2E, SampleWithoutTheBridgeRunsOn) {
  const Live2DRun run = RunLive2DGame("live2d-absent", false);
  EXPECT_NE(run.output.find("live2d probe: 0,-1"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-absent/run.txt", 6000);
  EXPECT_EQ(run.output.find("[Live2D]"), std::string::npos);
  const ImageBgra frame = e2e::LoadCapture(run.captures, "live2d");
  EXPECT_EQ(CanvasColouredPixels(frame), 0);
}

}  // namespace
}  // namespace torvex
