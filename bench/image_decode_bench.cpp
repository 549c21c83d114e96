// Decode speed of one 4096x4096 image with alpha: VKC with each codec (and
// with each predictor) against PNG. Bytes processed = decoded BGRA bytes.
// BM_VkcPredictor decodes the same picture without and with a predictor in
// each iteration and reports the time ratio ("x_no_predictor").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/image_codec.h"
#include "runtime/render/image/vkc_loader.h"
#include "tools/vkc_writer.h"

namespace {

// At four bytes a pixel the decoded picture is 4096 * 4096 * 4 = 67,108,864 bytes, or 64 MiB.
constexpr int kSide = 4096;

// A picture-like image: smooth gradients, soft shapes, a little grain and
// an alpha ramp with a fully opaque centre.
const std::vector<std::uint8_t>& SourceRgba() {
  // Built once, on the first call, and then shared by every benchmark in the process, so all
  // codecs compress the same pixels and the returned reference stays valid.
  static const std::vector<std::uint8_t> s_pixels = [] {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kSide) * kSide * 4);
    std::uint32_t state = 12345;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // A linear congruential step that wraps modulo 2^32. The fixed start value makes the
        // grain, and with it the file sizes, repeat from run to run. The grain comes from high
        // bits, as the low bits of such a generator have short periods.
        state = state * 1664525u + 1013904223u;
        const int grain = static_cast<int>((state >> 28) & 3);
        const int dx = x - kSide / 2, dy = y - kSide / 2;
        // The radius is 4096 / 3 = 1365 in whole numbers. The largest sum, 2048 * 2048 * 2 =
        // 8,388,608 at the corner, fits an int.
        const bool disc = dx * dx + dy * dy < (kSide / 3) * (kSide / 3);
        std::uint8_t* o = &p[(static_cast<std::size_t>(y) * kSide + x) * 4];
        // The cast keeps the low eight bits, so grain can wrap at the bright edge: x = 4095 with
        // grain 3 gives 255 + 3 = 258, stored as 2.
        o[0] = static_cast<std::uint8_t>((x >> 4) + grain);
        o[1] = static_cast<std::uint8_t>((disc ? 200 : (y >> 4)) + grain);
        o[2] = static_cast<std::uint8_t>(((x + y) >> 5) + grain);
        // Outside the disc alpha climbs one step every 8 columns and reaches 255 at x = 2040; the
        // cap holds it there, where x = 4095 would give 511.
        o[3] = static_cast<std::uint8_t>(disc ? 255 : std::min(255, (x >> 3)));
      }
    }
    return p;
  }();
  return s_pixels;
}

std::vector<std::uint8_t> MakeVkc(int compression, int predictor) {
  torvex::testing::VkcWriteOptions o;
  o.width = kSide;
  o.height = kSide;
  o.channels = 4;
  o.compression = compression;
  o.predictor = predictor;
  return torvex::testing::WriteVkc(o, SourceRgba());
}

void BM_Vkc(benchmark::State& state) {
  // Encoding happens before the loop, so only decoding is timed.
  const auto file = MakeVkc(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  // One untimed decode: the output vector's pages are then in place, as for
  // a caller that decodes into the same buffer again.
  torvex::VKCLoader::LoadFromMemory(file.data(), file.size(), &pixels, &w, &h, &stride);
  for (auto _ : state) {
    if (!torvex::VKCLoader::LoadFromMemory(file.data(), file.size(), &pixels, &w, &h, &stride)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  // Counts decoded bytes and not file bytes, which keeps the rates of codecs with different
  // compression comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}

// Answers -1 when the decode fails, a value no steady-clock span can take, so callers test for a
// negative result.
double DecodeSeconds(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>* pixels) {
  int w = 0, h = 0, stride = 0;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = torvex::VKCLoader::LoadFromMemory(file.data(), file.size(), pixels, &w, &h, &stride);
  benchmark::DoNotOptimize(pixels->data());
  return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
}

void BM_VkcPredictor(benchmark::State& state) {
  const int codec = static_cast<int>(state.range(0));
  const auto plain = MakeVkc(codec, 0);
  const auto filtered = MakeVkc(codec, static_cast<int>(state.range(1)));
  std::vector<std::uint8_t> pixels;
  // Untimed, so that the first timed decode does not pay for growing the buffer that both variants
  // share.
  DecodeSeconds(filtered, &pixels);
  double plain_total = 0, filtered_total = 0;
  for (auto _ : state) {
    // Both variants are decoded in the same iteration, so drift in the machine's speed touches
    // both totals.
    const double p = DecodeSeconds(plain, &pixels);
    const double f = DecodeSeconds(filtered, &pixels);
    if (p < 0 || f < 0) {
      state.SkipWithError("decode failed");
      break;
    }
    plain_total += p;
    filtered_total += f;
    // Only the filtered decode counts as the iteration's time, as the registration uses manual
    // time; the printed time and byte rate therefore leave out the plain decode.
    state.SetIterationTime(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
  // The max avoids dividing by zero if no iteration was completed.
  state.counters["no_predictor_ms"] = plain_total * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  // Above 1 means the predictor costs time: totals of 0.9 s filtered and 0.6 s plain give 1.5.
  state.counters["x_no_predictor"] = plain_total > 0 ? filtered_total / plain_total : 0.0;
}

void BM_Png(benchmark::State& state) {
  const auto& rgba = SourceRgba();
  torvex::ImageBgra bgra;
  bgra.width = bgra.height = kSide;
  bgra.stride = kSide * 4;
  // The source is in RGBA order, so it is reordered to match the image type before encoding.
  bgra.pixels = torvex::testing::ToBgra(rgba, 4);
  std::vector<std::uint8_t> file;
  if (!torvex::EncodePng(bgra, &file)) {
    state.SkipWithError("encode failed");
    return;
  }
  torvex::EnsureImageCodecs();
  torvex::ImageBgra out;
  // An untimed first decode, as in the VKC benchmarks, so that the loop reuses the same output
  // image.
  torvex::DecodeImageMemory(file.data(), file.size(), &out);
  for (auto _ : state) {
    if (torvex::DecodeImageMemory(file.data(), file.size(), &out) != torvex::ImageCodecStatus::kOk) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}

// Arguments: compression (0 zlib, 1 zstd, 2 lz4, 3 xz), predictor.
BENCHMARK(BM_Vkc)
    ->ArgNames({"codec", "predictor"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// Arguments: compression, predictor (1 left, 2 up, 3 average, 4 Paeth).
BENCHMARK(BM_VkcPredictor)
    ->ArgNames({"codec", "predictor"})
    ->ArgsProduct({{1, 2}, {1, 2, 3, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// Uses the same minimum time as the VKC runs and takes no arguments, since there is a single PNG
// file to decode.
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
