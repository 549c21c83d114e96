// PcmOutput through SDL2's disk driver: a generated sine reaches the file
// that the driver writes. And the stream the dummy driver cannot open, which
// plays on a clock of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <memory>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "plugin/velaudio/audio_endpoint.h"
#include "plugin/velaudio/pcm_output.h"

namespace velaudio {
namespace {

// Plays half a second of a 1000 Hz sine through PcmOutput, then judges the raw file by properties
// that survive inserted silence: total energy, peak, equal channels and the pitch of the longest
// unbroken piece. A sample by sample comparison would fail whenever the render thread ran late.
TEST(DiskOutput, SineAppearsInTheOutputFile) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("velaudio-disk-" + std::to_string(getpid()) + ".raw")).string();
  // SDL takes the driver and the file name from the environment, so both are set before Init. The
  // last argument 1 overwrites what an earlier test in the same process left there.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    PcmOutput out;
    ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
    ASSERT_EQ(out.backend(), PcmBackend::kWasapi);
    // The file is later read back as 32-bit floats, which holds only if the stream was opened in
    // float format.
    ASSERT_TRUE(out.wasapi_float());
    ASSERT_EQ(out.GetOutputSampleRate(), 48000);
    const int frames = 48000 / 2;
    std::vector<float> sine(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f)
      sine[f * 2] = sine[f * 2 + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * f / 48000.0));
    // Counts here are single floats, not frames: 24000 stereo frames are 48000 floats, or 192000
    // bytes in played_bytes().
    ASSERT_EQ(out.WriteFloat(sine.data(), static_cast<int>(sine.size())), static_cast<int>(sine.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline keeps a stalled device from hanging the test; the exact comparison after the
    // loop then reports the shortfall.
    while (out.played_bytes() < static_cast<std::int64_t>(sine.size() * 4) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(out.played_bytes(), static_cast<std::int64_t>(sine.size() * 4));
    // The device buffer (three periods, 128 ms) drains on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out.Stop();
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  // The division drops an incomplete float at the end of the file, and the copy below moves just
  // the whole ones.
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  // The file holds the sine's energy (all of it unless the device buffer was
  // cut short by Stop on a slow machine); a late render thread may have put
  // silence between its pieces.
  double energy = 0.0;
  float peak = 0.0f;
  // Steps by stereo frame. Left and right were written equal, so a file shifted by one float would
  // pair neighbouring frames and fail the equality check.
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    energy += static_cast<double>(samples[i]) * samples[i] + static_cast<double>(samples[i + 1]) * samples[i + 1];
    peak = std::max(peak, std::fabs(samples[i]));
    ASSERT_EQ(samples[i], samples[i + 1]) << i;
  }
  // A sine of amplitude 0.5 has a mean square of 0.125, so 24000 frames in two channels give 6000.
  // The accepted range is 5400 to 6060: up to a tenth may be lost, but hardly anything may be
  // played twice.
  EXPECT_GT(energy, 24000 * 2 * 0.125 * 0.9);
  EXPECT_LT(energy, 24000 * 2 * 0.125 * 1.01);
  // At 48 frames a cycle, frame 12 falls exactly on the crest, so the peak can be compared closely
  // with 0.5.
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  // The longest stretch without silence runs at 1000 Hz: one sign change every 24 frames.
  const std::size_t frames_in_file = samples.size() / 2;
  std::size_t best_begin = 0, best_len = 0, zeros = 0;
  // SIZE_MAX means that no run is open.
  std::size_t run_begin = SIZE_MAX;
  // Ends the open run just before the given frame and keeps it if it is the longest so far.
  // Without an open run it changes nothing, so the final call after the loop is harmless when the
  // file ends in silence.
  auto close_run = [&](std::size_t end) {
    if (run_begin != SIZE_MAX && end > run_begin && end - run_begin > best_len) {
      best_len = end - run_begin;
      best_begin = run_begin;
    }
    run_begin = SIZE_MAX;
  };
  // Four zero frames in a row count as silence; fewer do not split a run, since the sine itself
  // starts with an exact zero. If frames 100 to 103 are zero, the fourth is seen at f = 103 and
  // the run closes at 100.
  for (std::size_t f = 0; f < frames_in_file; ++f) {
    if (samples[f * 2] != 0.0f) {
      if (run_begin == SIZE_MAX) run_begin = f;
      zeros = 0;
    } else if (++zeros == 4) {
      close_run(f - 3);
    }
  }
  // Takes one to three trailing zeros off a run that is still open at the end of the file.
  close_run(frames_in_file - zeros);
  // 480 frames are ten cycles, enough for the crossing count to say something about the pitch.
  ASSERT_GE(best_len, 480u);
  int crossings = 0;
  for (std::size_t f = best_begin + 1; f < best_begin + best_len; ++f)
    if ((samples[(f - 1) * 2] < 0.0f) != (samples[f * 2] < 0.0f)) ++crossings;
  // A full run of 24000 frames should give 1000 crossings, with a tolerance of 3 plus 2 percent,
  // here 23.
  EXPECT_NEAR(crossings, static_cast<double>(best_len) / 24.0, 3.0 + best_len / 24.0 * 0.02);
}

// An audio system whose stream cannot open, so PcmOutput falls back to the
// SDL queue of 16-bit buffers.
class QueueOnlySystem final : public AudioSystem {
 public:
  // This failure is what moves PcmOutput to the queue; the other calls report success or forward
  // to the real system.
  HResult ActivateDefaultClient(std::unique_ptr<AudioClient>*) override { return kFail; }
  HResult RegisterNotification(DeviceNotifyClient*) override { return kOk; }
  void UnregisterNotification(DeviceNotifyClient*) override {}
  int OpenWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance,
                  std::unique_ptr<WaveOutDevice>* device) override {
    return SdlAudioSystem().OpenWaveOut(format, callback, instance, device);
  }
};

// Sends one second of 16-bit mono through the queue and expects each sample back once and in
// order, with silence allowed only between them.
TEST(DiskOutput, WaveOutQueuePlaysEveryHeaderInOrder) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("velaudio-wave-" + std::to_string(getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::vector<std::int16_t> samples(22050);
  // Values run from 1 to 1000 and start again, never 0, so a zero in the file can only be silence
  // and may be dropped when reading back.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(1 + i % 1000);
  {
    QueueOnlySystem system;
    PcmOutput out(&system);
    ASSERT_TRUE(out.Init(22050, 1, 4, 4096));
    ASSERT_EQ(out.backend(), PcmBackend::kWaveOut);
    // Atomic, so that the completion callback may add to it from another thread while the test
    // runs.
    std::atomic<std::int64_t> frames{0};
    out.SetCompletionCallback([&](int n) { frames += n; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t sent = 0;
    while (sent < samples.size() && std::chrono::steady_clock::now() < until) {
      // Write may take fewer samples than offered; the loop moves on by what was accepted and
      // sleeps so that buffers can come free.
      sent += static_cast<std::size_t>(out.Write(samples.data() + sent, static_cast<int>(samples.size() - sent)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sent, samples.size());
    while (out.played_bytes() < 44100 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(out.played_bytes(), 44100);
    // With one channel a frame is a sample, so the completed buffers must add up to 22050 frames,
    // matching the 44100 bytes above.
    EXPECT_EQ(frames.load(), 22050);
    EXPECT_EQ(out.GetQueuedBufferCount(), 0u);
    out.Stop();
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::vector<std::int16_t> heard;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    if (v != 0) heard.push_back(v);  // silence may sit between buffers
  }
  // Comparing whole vectors catches lost, repeated and swapped buffers alike.
  EXPECT_EQ(heard, samples);
}

// The dummy driver opens one device; the second stream is played by the clock.
TEST(DummyOutput, ClockedStreamPlaysInTimeOnlyWhileStartedAndWakesWithOnePeriodLeft) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<AudioClient> first, clocked;
  WaveFormat mix;
  ASSERT_EQ(SdlAudioSystem().ActivateDefaultClient(&first), kOk);
  ASSERT_EQ(first->GetMixFormat(&mix), kOk);
  // This client takes the dummy driver's one device and stays alive to the end of the test, so the
  // second one has to run on its clock.
  ASSERT_EQ(first->Initialize(ShareMode::kShared, mix), kOk);
  ASSERT_EQ(SdlAudioSystem().ActivateDefaultClient(&clocked), kOk);
  ASSERT_EQ(clocked->Initialize(ShareMode::kShared, mix), kOk);
  AutoResetEvent event;
  std::uint32_t frames = 0, padding = 0;
  ASSERT_EQ(clocked->SetEventHandle(&event), kOk);
  ASSERT_EQ(clocked->GetBufferSize(&frames), kOk);
  ASSERT_EQ(frames % 3, 0u);
  const std::uint32_t period = frames / 3;
  // Converts elapsed time to frames at the mix rate, rounding down: at 48000 Hz, 20 ms are 20000
  // microseconds, or 960 frames.
  const auto frames_in = [&](std::chrono::steady_clock::duration d) {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count() *
                                      mix.samples_per_sec / 1000000);
  };
  // Tops the buffer up to full. The padding is read first because only the frames not still held
  // may be requested.
  auto fill_up = [&] {
    std::uint8_t* data = nullptr;
    ASSERT_EQ(clocked->GetCurrentPadding(&padding), kOk);
    ASSERT_EQ(clocked->GetBuffer(frames - padding, &data), kOk);
    ASSERT_EQ(clocked->ReleaseBuffer(frames - padding), kOk);
  };
  fill_up();
  // Not started: nothing plays and nobody is woken.
  EXPECT_FALSE(event.Wait(100));
  ASSERT_EQ(clocked->GetCurrentPadding(&padding), kOk);
  EXPECT_EQ(padding, frames);

  ASSERT_EQ(clocked->Start(), kOk);
  // Each round begins with three periods held, so a wake with one left is due after two. With a
  // period of 800 frames, the wake may come no earlier than 1500 frames and may find at most 900
  // held.
  for (int wake = 0; wake < 3; ++wake) {
    const auto filled = std::chrono::steady_clock::now();
    ASSERT_TRUE(event.Wait(2000)) << wake;
    // Woken with about one period left, not before two had played.
    EXPECT_GE(frames_in(std::chrono::steady_clock::now() - filled), 2 * period - period / 8) << wake;
    ASSERT_EQ(clocked->GetCurrentPadding(&padding), kOk);
    EXPECT_LE(padding, period + period / 8) << wake;
    fill_up();
  }
  // What is held drains with the time, between wakes too.
  const auto filled = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(clocked->GetCurrentPadding(&padding), kOk);
  // The min keeps the unsigned subtraction from wrapping if the machine slept longer than the
  // whole buffer lasts.
  EXPECT_LE(padding, frames - std::min(frames, frames_in(std::chrono::steady_clock::now() - filled)));

  ASSERT_EQ(clocked->Stop(), kOk);
  std::uint32_t stopped_at = 0;
  ASSERT_EQ(clocked->GetCurrentPadding(&stopped_at), kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_EQ(clocked->GetCurrentPadding(&padding), kOk);
  // A stopped stream must keep its frames: 60 ms later the padding is still what it was right
  // after Stop.
  EXPECT_EQ(padding, stopped_at);
}

}  // namespace
}  // namespace velaudio
