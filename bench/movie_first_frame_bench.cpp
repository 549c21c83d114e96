// Time to the first frame of a window movie inside a pack: the entry stored
// raw and read in place by the movie library, against the same movie stored
// compressed and first extracted to a temporary file. The movie (20 s of
// 1280x720 H.264 at 30 frames a second, made with ffmpeg) plays through the
// movie library built here. Each form runs seven times, alternating; the
// medians, ranges and their ratio are printed with the machine's load.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "image/image_test_util.h"
#include "platform/files.h"
#include "platform/module.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/media/movie/packed_movie.h"
#include "runtime/plugins/plugin_loader.h"

namespace {

constexpr int kRuns = 7;

using FrameIndexFn = int (*)(std::uint64_t*);

using torvex_bench::Median;

/// Milliseconds from preparing the pack entry to the library's first frame;
/// negative when no frame came within 10 s.
double FirstFrameMs(const std::string& entry_name) {
  using Clock = std::chrono::steady_clock;
  torvex::MovieDllBinding& binding = torvex::MovieDllBinding::Instance();
  const auto start = Clock::now();
  std::string path = "pack:///" + entry_name;
  std::string entry;
  torvex::PreparePackedMovie(&path, &entry, true);
  if (!binding.PlayMovie(path, 0, 0, false)) return -1.0;
  const auto frame_index =
      reinterpret_cast<FrameIndexFn>(torvex::GetProcAddressSafe(binding.Module(), "Movie_GetCurrentFrameIndex"));
  double ms = -1.0;
  while (frame_index != nullptr && Clock::now() - start < std::chrono::seconds(10)) {
    std::uint64_t index = UINT64_MAX;
    if (frame_index(&index) != 0 && index != UINT64_MAX) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  binding.Stop();
  torvex::CleanupMovieTempFiles();  // the next extraction starts afresh
  return ms;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string work = torvex::MakePrivateTempFolder("torvex-moviebench-");
  if (work.empty()) return 1;
  const std::string movie = work + "/movie.mp4";
  const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=20 "
                           "-c:v libx264 -preset veryfast -crf 18 -g 30 -pix_fmt yuv420p '" +
                           movie + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the movie\n");
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  if (!torvex::ReadWholeFile(movie, &bytes)) return 1;
  torvex::testing::TestPackEntry packed = torvex::testing::BytesEntry(u"movie/packed.mp4", bytes);
  packed.compress = true;
  const std::string game = work + "/game";
  fs::create_directories(game + "/DLL");
  fs::copy_file(TORVEX_TXMOVIE_LIBRARY, game + "/DLL/" + torvex::MapLibraryFileName("txmovie.dll"));
  if (!torvex::testing::MountPack(game + "/packs", {torvex::testing::BytesEntry(u"movie/raw.mp4", bytes), packed})) {
    return 1;
  }
  setenv("TMPDIR", work.c_str(), 1);
  torvex::SetPluginExeFolderForTest(game);
  torvex::MovieDllBinding& binding = torvex::MovieDllBinding::Instance();
  binding.SetHostWindowSource([](void** window, int* w, int* h) {
    static int host = 0;
    *window = &host;
    *w = 1280;
    *h = 720;
    return true;
  });
  binding.SetDllName("txmovie.dll");
  if (!binding.Bind()) {
    std::fprintf(stderr, "the movie library did not load\n");
    return 1;
  }

  std::vector<double> in_place, extracted;
  FirstFrameMs("movie/raw.mp4");  // warm-up: library start and file cache
  for (int i = 0; i < kRuns; ++i) {
    in_place.push_back(FirstFrameMs("movie/raw.mp4"));
    extracted.push_back(FirstFrameMs("movie/packed.mp4"));
  }
  binding.Shutdown();
  torvex::RemoveMovieTempFolder();
  double load[3] = {0, 0, 0};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  auto range = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  const auto [ip_lo, ip_hi] = range(in_place);
  const auto [ex_lo, ex_hi] = range(extracted);
  std::printf("movie: %.1f MB, %d runs each, load average %.2f %.2f %.2f\n", bytes.size() / 1048576.0, kRuns, load[0],
              load[1], load[2]);
  std::printf("first frame in place:  median %.1f ms (%.1f .. %.1f)\n", Median(in_place), ip_lo, ip_hi);
  std::printf("first frame extracted: median %.1f ms (%.1f .. %.1f)\n", Median(extracted), ex_lo, ex_hi);
  std::printf("extracted / in place: %.2f\n", Median(extracted) / Median(in_place));
  std::error_code ec;
  fs::remove_all(work, ec);
  return ip_lo < 0 || ex_lo < 0 ? 1 : 0;
}
