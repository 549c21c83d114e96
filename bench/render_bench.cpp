// Drawing and reading back a 1280x720 frame of 16 full-screen quads with each
// scaling filter, on lavapipe with all threads and with two.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_pipeline.h"
#include "runtime/render/render_scaler.h"

namespace {

using namespace torvex;

// CPU time of the whole process (every lavapipe thread included).
double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void BM_DrawFrame(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  int threads = static_cast<int>(state.range(1));
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // llvmpipe's rasteriser threads; read when the device is made.
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  RenderCoreDevice device;
  if (!device.Initialize(NativeWindowInfo{}, false, nullptr, 1280, 720)) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  {
    RenderCorePipeline pipeline;
    if (!pipeline.Initialize(&device)) {
      state.SkipWithError("pipeline failed");
      return;
    }
    RenderCoreScaler scaler;
    scaler.Initialize(&device, &pipeline);
    ScalingFilterSettings filter;
    filter.kind = kind;
    scaler.SetScalingFilter(filter);
    MultiCoreOptions mc;
    mc.enabled = threads > 1 ? 1 : 0;
    mc.coreCount = threads;
    scaler.SetMultiCoreOptions(mc);

    GpuTextureDesc desc;
    desc.width = 853;
    desc.height = 480;
    GpuTexturePtr texture;
    device.Device()->CreateTexture(desc, &texture);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.width) * desc.height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    device.Device()->UploadTexture(texture.get(), GpuState::kShaderResource, pixels.data(), desc.width * 4,
                                   GpuState::kShaderResource);
    std::vector<ScalerSprite> sprites(16);
    for (auto& s : sprites) {
      s.texture = texture.get();
      s.fullScreen = 1;
      s.alphaBlend = 1;
      s.opacity = 0.5f;
    }
    sprites[0].clearFirst = 1;
    std::vector<std::uint8_t> frame;
    // Warm-up: lavapipe compiles its shader variants on first use.
    for (int i = 0; i < 2; ++i) {
      scaler.DrawSprites(sprites.data(), static_cast<int>(sprites.size()));
      scaler.WaitForIdle();
    }
    const double cpu_start = ProcessCpuMs();
    for (auto _ : state) {
      scaler.DrawSprites(sprites.data(), static_cast<int>(sprites.size()));
      scaler.WaitForIdle();
      device.Device()->ReadTexture(device.BackBuffer(0), GpuState::kPresent, &frame);
      benchmark::DoNotOptimize(frame.data());
    }
    state.counters["process_cpu_ms"] =
        benchmark::Counter((ProcessCpuMs() - cpu_start) / static_cast<double>(state.iterations()));
    scaler.Shutdown();
    pipeline.Shutdown();
  }
  state.SetLabel(std::string(kind == 0 ? "Lanczos" : kind == 1 ? "Cubic" : kind == 2 ? "SharpLinear" : "Linear") +
                 (state.range(1) <= 0 ? " all threads" : " 2 threads"));
}

BENCHMARK(BM_DrawFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 2}})
    ->ArgNames({"filter", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
