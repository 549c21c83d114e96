// A typical story frame through the compositor on an offscreen 1280x720
// target: a background, three character sprites with alpha, the message
// window as a composited overlay and one screen fade running; and each of
// those parts alone. The compositor redraws only what changed, so every
// measured frame changes something: the whole picture (the background
// swaps between two pictures: a full redraw), or only the message window's
// text (a line typing itself: the typical partial frame). Reports wall time
// (the benchmark's time) and the whole process's CPU time (lavapipe's
// threads included) per frame; a frame of the other kind than the one
// measured stops the run with an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "runtime/render/render_core.h"

namespace {

using namespace torvex;

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::vector<std::uint8_t> Picture(int w, int h, bool alpha, std::uint8_t seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x + seed);
      p[1] = static_cast<std::uint8_t>(y * 2 + seed);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      // A character: opaque body inside an ellipse, transparent around it.
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      p[3] = !alpha ? 255 : (dx * dx + dy * dy < 0.8 ? 255 : (dx * dx + dy * dy < 1.0 ? 128 : 0));
    }
  }
  return px;
}

// Parts of the frame, for measuring them one by one.
enum Part : int { kBackground = 1, kCharacters = 2, kWindow = 4, kFade = 8, kAll = 15 };
// What changes between two measured frames.
enum Redraw : int { kFull = 0, kTyping = 1 };

void RunFrames(benchmark::State& state, int threads, int parts, Redraw redraw) {
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  RenderCore core;
  if (!core.InitializeOffscreen(1280, 720)) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  core.SetVsyncEnabled(true);  // no pacing: measure the work only
  const auto bg = Picture(1280, 720, false, 0);
  const auto bg2 = Picture(1280, 720, false, 7);
  const auto chara = Picture(400, 600, true, 50);
  auto window = Picture(1180, 200, true, 90);
  core.BeginTextureUploadBatch();
  const int bg_ids[2] = {core.CreateSystemUiTextureFromBgra32(bg.data(), 1280, 720, 1280 * 4),
                         core.CreateSystemUiTextureFromBgra32(bg2.data(), 1280, 720, 1280 * 4)};
  int chara_ids[3];
  for (int& id : chara_ids) id = core.CreateSystemUiTextureFromBgra32(chara.data(), 400, 600, 400 * 4);
  core.EndTextureUploadBatch();

  std::vector<SystemUiSprite> sprites;
  SystemUiSprite s;
  s.textureId = bg_ids[0];
  s.width = 1280;
  s.height = 720;
  if (parts & kBackground) sprites.push_back(s);
  for (int i = 0; i < 3 && (parts & kCharacters); ++i) {
    s.textureId = chara_ids[i];
    s.x = 40 + i * 420;
    s.y = 120;
    s.width = 400;
    s.height = 600;
    sprites.push_back(s);
  }
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetSystemUiSprites(sprites.data(), sprites.size());
  if (parts & kWindow) {
    core.SetOverlayPixelsBgra32(window.data(), 1180, 200, 1180 * 4);
    core.SetOverlayWithSystemUi(true);
    core.SetOverlaySpriteOption(1);
    core.SetOverlayRect(50, 500, 1180, 200);
  }
  // One fade running for the whole measurement, so slow that its opacity
  // stays on one 1/255 step (a step redraws the whole frame).
  if (parts & kFade) core.StartScreenFade(0, 0, 0, 1000000000, 0, 0);

  for (int i = 0; i < 3; ++i) {  // lavapipe compiles its variants on first use
    core.DrawFrame();
    core.Present();
  }
  core.GetScaler()->WaitForIdle();
  // A full redraw: the background (or, without one, the first sprite) shows
  // the other picture. Typing: one more 28x28 glyph cell of the window's
  // text changes, as a typewriter line does, and only that cell is written.
  const bool swap_background = redraw == kFull && !sprites.empty() && (parts & kBackground);
  const bool retype = redraw == kTyping && (parts & kWindow);
  if (redraw == kFull && !swap_background) {
    state.SkipWithError("a full redraw needs the background");
    return;
  }
  if (redraw == kTyping && !retype) {
    state.SkipWithError("typing needs the message window");
    return;
  }
  std::uint64_t frame = 0;
  const double cpu_start = ProcessCpuMs();
  for (auto _ : state) {
    ++frame;
    if (swap_background) {
      sprites[0].textureId = bg_ids[frame & 1];
      core.SetSystemUiSprites(sprites.data(), sprites.size());
    } else if (retype) {
      const int cell = static_cast<int>(frame % 40);
      for (int y = 40; y < 68; ++y) {
        for (int x = 20 + cell * 28; x < 48 + cell * 28; ++x) {
          std::uint8_t* p = &window[(static_cast<std::size_t>(y) * 1180 + x) * 4];
          p[0] = p[1] = p[2] = static_cast<std::uint8_t>(frame * 37);
          p[3] = 255;
        }
      }
      // As the message window hands it: only the cell that changed.
      const GpuRect changed{20 + cell * 28, 40, 48 + cell * 28, 68};
      if (!core.SetOverlayRegionBgra32(window.data(), 1180, 200, 1180 * 4, changed, core.OverlayContentSerial())) {
        state.SkipWithError("the overlay refused the changed cell");
        break;
      }
    }
    core.DrawFrame();
    core.Present();
    core.GetScaler()->WaitForIdle();
    // A figure of the wrong kind of frame would measure nothing it names.
    if (core.LastFramePartial() != (redraw == kTyping)) {
      state.SkipWithError(redraw == kTyping ? "the typing frame was redrawn whole" : "the full redraw drew only a part");
      break;
    }
  }
  state.counters["process_cpu_ms"] =
      benchmark::Counter((ProcessCpuMs() - cpu_start) / static_cast<double>(state.iterations()));
  state.SetLabel(std::to_string(threads) + " lavapipe threads, " +
                 (redraw == kFull ? "full redraw" : "typing (message window only)"));
  core.Finalize();
}

// Arguments: lavapipe threads, what changes between frames.
void BM_StoryFrame(benchmark::State& state) {
  RunFrames(state, static_cast<int>(state.range(0)), kAll, static_cast<Redraw>(state.range(1)));
}

// One part alone, redrawn whole (arguments: part, threads); the background
// part includes the frame's clear, the others are drawn over the cleared
// frame and over the background that makes the redraw whole.
void BM_StoryFramePart(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  RunFrames(state, static_cast<int>(state.range(1)), part == kBackground ? part : part | kBackground, kFull);
}

BENCHMARK(BM_StoryFrame)
    ->ArgsProduct({{8, 2}, {kFull, kTyping}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StoryFramePart)
    ->ArgsProduct({{kBackground, kCharacters, kWindow, kFade}, {2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
