// The torvex program with the test Live2D bridge library in its DLL folder
// shows the bridge's canvas on image layer 3 and among the character slots;
// a model loaded in one run is saved with the game and shown again on its
// layer when a second run loads the save; without the library the game
// runs as before and never speaks of the bridge. The game is a test game of
// its own (tests/data/e2e/live2d_game), which allows the bridge and runs the
// probe the test writes at its start.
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

// The model the first run of the save test loads: a white square of the
// test bridge at (900, 200), on a canvas of its own on image layer 5.
constexpr const char* kLive2DModelLoad =
    "Live2D.loadModel(\"hana\", \"models\", \"hana.model3.json\");\n"
    "Live2D.setPosition(\"hana\", 900, 200);\n"
    "Live2D.setVisible(\"hana\", 0.5);\n"
    "Live2D.attachModel(\"hana\", 5);\n";

// Writes the system script Live2DProbe that the test game's start-up runs:
// the probe of `layer`, then the lines `more`.
void WriteLive2DProbe(const fs::path& game, int layer, const std::string& more = "") {
  const std::string text = "// @torvex\n" + Live2DProbe(layer) + more;
  ASSERT_TRUE(WriteWholeFile((game / "script" / "system" / "Live2DProbe.txt").string(), text));
}

// The test game live2d_game laid out in `work`, which allows the bridge and
// probes it at its start on `layer`, with the test bridge in its DLL folder
// when asked; the game folder.
fs::path LayOutLive2DGame(const fs::path& work, bool with_bridge, int layer = 3) {
  const fs::path game = e2e::LayOutStoryTestGame(work, fs::path(TORVEX_E2E_DATA_DIR) / "live2d_game");
  if (with_bridge) fs::copy_file(TORVEX_LIVE2D_TEST_BRIDGE, game / "DLL" / MapLibraryFileName("vellive2d.dll"));
  EXPECT_FALSE(fs::exists(game / "script" / "system" / "Live2DProbe.txt"));
  WriteLive2DProbe(game, layer);
  return game;
}

Live2DRun PlayLive2DGame(const fs::path& work, const fs::path& game, const std::string& steps,
                         const std::string& run_name) {
  Live2DRun result;
  result.captures = work / ("captures-" + run_name);
  fs::create_directories(result.captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/" + steps, result.captures);
  run.output = (work / (run_name + ".txt")).string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
  ReadWholeFileText(run.output, &result.output);
  return result;
}

// Whether the pixel at byte offset i is in the test bridge's colour of canvas 0.
bool IsCanvasColoured(const ImageBgra& image, std::size_t i) {
  return image.pixels[i] == 0xc0 && image.pixels[i + 1] == 0x60 && image.pixels[i + 2] == 0x30;
}

Live2DRun RunLive2DGame(const std::string& name, bool with_bridge, int layer = 3,
                        const std::string& steps = "live2d_steps.txt") {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = LayOutLive2DGame(work, with_bridge, layer);
  return PlayLive2DGame(work, game, steps, "run");
}

// Pixels of the capture in the test bridge's colour of canvas 0.
int CanvasColouredPixels(const ImageBgra& image) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) n += IsCanvasColoured(image, i) ? 1 : 0;
  return n;
}

// Pixels of the capture in the test bridge's colour of canvas 1.
int ModelCanvasPixels(const ImageBgra& image) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i] == 0x60 && image.pixels[i + 1] == 0x30 && image.pixels[i + 2] == 0xc0) ++n;
  }
  return n;
}

// White pixels of the model's square around its place, in capture pixels.
int ModelSquarePixels(const ImageBgra& image, int cx, int cy, int half) {
  int n = 0;
  for (int y = cy - half; y < cy + half; ++y) {
    for (int x = cx - half; x < cx + half; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
      if (i + 3 < image.pixels.size() && image.pixels[i] == 0xff && image.pixels[i + 1] == 0xff &&
          image.pixels[i + 2] == 0xff) {
        ++n;
      }
    }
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

TEST(Live2DBridgeE2E, SavedModelComesBackOnItsLayerInASecondRun) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "live2d-save";
  const fs::path game = LayOutLive2DGame(work, true);
  fs::create_directories(game / "GameData" / "models");
  ASSERT_TRUE(WriteWholeFile((game / "GameData" / "models" / "hana.model3.json").string(), "{}", 2));
  WriteLive2DProbe(game, 3, kLive2DModelLoad);

  const Live2DRun first = PlayLive2DGame(work, game, "live2d_save_steps.txt", "save");
  ASSERT_NE(first.output.find("[Live2D] loadModel hana: ok"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-save/save.txt", 6000);
  const ImageBgra saved = e2e::LoadCapture(first.captures, "live2d-saved");
  ASSERT_GT(saved.width, 0);

  // The second run loads no model of its own: only the save brings it.
  WriteLive2DProbe(game, 3);
  const Live2DRun second = PlayLive2DGame(work, game, "live2d_load_steps.txt", "load");
  EXPECT_EQ(e2e::CountOf(second.output, "[Live2D] loadModel hana: ok"), 1u)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-save/load.txt", 6000);
  const ImageBgra loaded = e2e::LoadCapture(second.captures, "live2d-loaded");
  ASSERT_EQ(loaded.width, saved.width);

  // Canvas 1 (the model's own) covers canvas 0 on layer 3: it is on layer 5
  // again, with the model's square at its saved place.
  const int cx = 900 * saved.width / 1280;
  const int cy = 200 * saved.width / 1280;
  const int half = 32 * saved.width / 1280;
  for (const ImageBgra* frame : {&saved, &loaded}) {
    EXPECT_GT(ModelCanvasPixels(*frame), frame->width * frame->height / 20);
    EXPECT_EQ(CanvasColouredPixels(*frame), 0);
    EXPECT_GE(ModelSquarePixels(*frame, cx, cy, half - 1), (2 * half - 2) * (2 * half - 2));
  }
}

TEST(Live2DBridgeE2E, WithoutTheBridgeTheGameRunsOn) {
  const Live2DRun run = RunLive2DGame("live2d-absent", false);
  EXPECT_NE(run.output.find("live2d probe: 0,-1"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/live2d-absent/run.txt", 6000);
  EXPECT_EQ(run.output.find("[Live2D]"), std::string::npos);
  const ImageBgra frame = e2e::LoadCapture(run.captures, "live2d");
  EXPECT_EQ(CanvasColouredPixels(frame), 0);
}

}  // namespace
}  // namespace torvex
