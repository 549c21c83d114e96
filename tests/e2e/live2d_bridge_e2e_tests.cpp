// The torvex program with the test Live2D bridge library in its DLL folder
// shows the bridge's canvas on image layer 3; the sample without it runs as
// before and never speaks of the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/module.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// What the system script logs of the bridge's answers.
constexpr const char* kLive2DProbe =
    "var live2dAttached = Live2D.attach(3);\n"
    "System.log(\"live2d probe: \" + live2dAttached + \",\" + Live2D.attachedLayer());\n";

struct Live2DRun {
  std::string output;
  fs::path captures;
};

Live2DRun RunLive2DGame(const std::string& name, bool with_bridge) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutSampleGame(work);
  if (with_bridge) {
    fs::copy_file(TORVEX_LIVE2D_TEST_BRIDGE, game / "DLL" / MapLibraryFileName("vellive2d.dll"));
    e2e::InsertAfter(game / "script" / "system" / "Config.txt", "System.setAllowedPlugins(\"", "vellive2d, ");
  }
  e2e::InsertAfter(game / "script" / "system" / "Initialize.txt", "System.wait(10);\n", kLive2DProbe);
  Live2DRun result;
  result.captures = work / "captures";
  fs::create_directories(result.captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env =
      e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/live2d_steps.txt", result.captures);
  run.output = (work / "run.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf(run.output, 4000);
  ReadWholeFileText(run.output, &result.output);
  return result;
}

// Pixels of the capture in the test bridge's colour of canvas 0.
int CanvasColouredPixels(const ImageBgra& image) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i] == 0xc0 && image.pixels[i + 1] == 0x60 && image.pixels[i + 2] == 0x30) ++n;
  }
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
