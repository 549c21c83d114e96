// PcmOutput through SDL2's disk driver: a generated sine reaches the file
// that the driver writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "plugin/velaudio/pcm_output.h"

namespace velaudio {
namespace {

TEST(DiskOutput, SineAppearsInTheOutputFile) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("velaudio-disk-" + std::to_string(getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    PcmOutput out;
    ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
    ASSERT_EQ(out.backend(), PcmBackend::kWasapi);
    ASSERT_TRUE(out.wasapi_float());
    ASSERT_EQ(out.GetOutputSampleRate(), 48000);
    const int frames = 48000 / 2;
    std::vector<float> sine(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f)
      sine[f * 2] = sine[f * 2 + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * f / 48000.0));
    ASSERT_EQ(out.WriteFloat(sine.data(), static_cast<int>(sine.size())), static_cast<int>(sine.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.played_bytes() < static_cast<std::int64_t>(sine.size() * 4) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(out.played_bytes(), static_cast<std::int64_t>(sine.size() * 4));
    out.Stop();
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  // Find the first loud left sample, then check 1000 Hz and the level over 0.1 s.
  std::size_t first = 0;
  while (first + 1 < samples.size() && std::fabs(samples[first]) < 0.01f) ++first;
  first -= first % 2;
  ASSERT_GT(samples.size(), first + 9600);
  int crossings = 0;
  float peak = 0.0f;
  for (std::size_t i = first + 2; i < first + 9600; i += 2) {
    if ((samples[i - 2] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
    peak = std::max(peak, std::fabs(samples[i]));
    ASSERT_EQ(samples[i], samples[i + 1]);
  }
  EXPECT_NEAR(crossings, 200, 4);  // 100 periods in 0.1 s
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

}  // namespace
}  // namespace velaudio
