// The sound output: buffer rules, format conversion, resampling, the device.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/debug_output.h"

namespace torvex {
namespace {

// Drives the mixer through its two kinds of output: OpenPull hands out samples on request, so
// exact values can be compared, while OpenDevice plays in real time and is watched through
// GetState. A voice is created for a format, given a buffer with Submit and then started; until
// Start it adds only silence. The switches for refusing loops and failing the device start are
// static and outlive a mixer, so a test that sets one puts it back.
PcmFormat Pcm16(std::uint16_t channels, std::uint32_t rate) {
  // Two bytes a sample: stereo at 48000 gives 4 bytes a frame and 192000 bytes a second.
  return {channels, rate, 16, static_cast<std::uint16_t>(channels * 2), rate * channels * 2u};
}

TEST(AudioMixer, RefusesBadBuffersAndFormats) {
  auto mixer = AudioMixer::OpenPull(2, 1000);
  // The frame size and byte rate fit together, which leaves the bit depth as the reason for
  // refusal.
  EXPECT_EQ(mixer->CreateVoice({1, 1000, 12, 2, 2000}), AudioVoiceId{0}) << "12-bit";
  EXPECT_EQ(mixer->CreateVoice({0, 1000, 16, 0, 0}), AudioVoiceId{0});
  const AudioVoiceId voice = mixer->CreateVoice(Pcm16(1, 1000));
  ASSERT_NE(voice, AudioVoiceId{0});
  std::vector<std::uint8_t> bytes(20);  // 10 frames
  struct Case {
    const char* name;
    AudioBuffer buffer;
    bool ok;
  };
  // After the data pointer and byte size come play begin and length, then loop begin, length and
  // count, counted in frames. With 10 frames, a play range of 5 + 6 and a loop of 8 + 4 both run
  // past the end. A play length of 0 means up to the end, so beginning at frame 10 leaves nothing
  // to play.
  const std::vector<Case> cases = {
      {"whole", {bytes.data(), 20, 0, 0, 0, 0, 0}, true},
      {"play begin past the end", {bytes.data(), 20, 10, 0, 0, 0, 0}, false},
      {"play range past the end", {bytes.data(), 20, 5, 6, 0, 0, 0}, false},
      {"loop past the end", {bytes.data(), 20, 0, 0, 8, 4, kAudioLoopInfinite}, false},
      {"loop before play begin", {bytes.data(), 20, 5, 0, 2, 3, kAudioLoopInfinite}, true},
      {"no data", {nullptr, 20, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mixer->Submit(voice, c.buffer), c.ok) << c.name;
  AudioMixer::SetRefuseLoopBeforePlayBegin(true);
  // The same buffer was accepted in the loop above; only the switch changes the answer.
  EXPECT_FALSE(mixer->Submit(voice, cases[4].buffer));
  AudioMixer::SetRefuseLoopBeforePlayBegin(false);
  EXPECT_FALSE(mixer->Submit(AudioVoiceId{999}, cases[0].buffer));
}

TEST(AudioMixer, MixesWithMatrixVolumeAndRate) {
  auto mixer = AudioMixer::OpenPull(2, 1000);
  const AudioVoiceId voice = mixer->CreateVoice({1, 500, 8, 1, 500});  // 8-bit at half the output rate
  std::vector<std::uint8_t> bytes = {192, 64};                        // +0.5, -0.5
  ASSERT_TRUE(mixer->Submit(voice, {bytes.data(), 2, 0, 0, 0, 0, 0}));
  mixer->SetVolume(voice, 0.5f);
  mixer->SetOutputMatrix(voice, {1.0f, 0.0f});
  mixer->SetMasterVolume(0.5f);
  // Filled with 9 so that the silent pull has to overwrite the samples, not just leave them alone.
  std::vector<float> out(12, 9.0f);
  mixer->Pull(out.data(), 6);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}))
      << "a voice that is not started is silent";
  mixer->Start(voice);
  mixer->Pull(out.data(), 6);
  // Volume, matrix and master volume scale 0.5 to 0.5 * 0.5 * 1 * 0.5 = 0.125 on the left, with 0
  // on the right. At half the output rate the voice advances half a frame per output frame: 0.125,
  // the midpoint 0, -0.125, the held -0.125, then silence.
  EXPECT_EQ(out, (std::vector<float>{0.125f, 0, 0, 0, -0.125f, 0, -0.125f, 0, 0, 0, 0, 0}))
      << "half-way frames are interpolated; the last frame holds";
  // Counted in frames of the source, not in the four output frames they were stretched to.
  EXPECT_EQ(mixer->GetState(voice).samples_played, 2U);
  EXPECT_EQ(mixer->GetState(voice).buffers_queued, 0U);
}

TEST(AudioMixer, InterpolatesAcrossTheLoopSeam) {
  auto mixer = AudioMixer::OpenPull(1, 1000);
  const AudioVoiceId voice = mixer->CreateVoice({1, 500, 8, 1, 500});
  std::vector<std::uint8_t> bytes = {160, 192, 64};  // 0.25, 0.5, -0.5; loop over the last two
  ASSERT_TRUE(mixer->Submit(voice, {bytes.data(), 3, 0, 0, 1, 2, kAudioLoopInfinite}));
  mixer->Start(voice);
  std::vector<float> out(7);
  mixer->Pull(out.data(), 7);
  // Read positions advance by 0.5. The sixth value lies between the last frame (-0.5) and the
  // loop's first (0.5), giving 0; the seventh is the loop's first frame again. Holding the last
  // frame at the seam would give -0.5 there.
  EXPECT_EQ(out, (std::vector<float>{0.25f, 0.375f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f}));
}

TEST(AudioMixer, DeviceStartsAndPlaysOrFailsOnRequest) {
  AudioMixer::SetDeviceStartFails(true);
  std::string error;
  EXPECT_EQ(AudioMixer::OpenDevice(&error), nullptr);
  EXPECT_FALSE(error.empty());
  AudioMixer::SetDeviceStartFails(false);

  auto mixer = AudioMixer::OpenDevice(&error);  // the dummy driver under test
  ASSERT_NE(mixer, nullptr) << error;
  EXPECT_GT(mixer->OutputChannels(), 0);
  const AudioVoiceId voice = mixer->CreateVoice(Pcm16(2, 48000));
  // A tenth of a second of silence; the endless loop keeps the voice running however long the
  // waits below take.
  std::vector<std::uint8_t> bytes(4 * 4800);
  ASSERT_TRUE(mixer->Submit(voice, {bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0, 0,
                                    kAudioLoopInfinite}));
  mixer->Start(voice);
  // Waits for the device to consume something, for about two seconds at the least before giving
  // up.
  for (int i = 0; i < 200 && mixer->GetState(voice).samples_played == 0; ++i) SleepMs(10);
  EXPECT_GT(mixer->GetState(voice).samples_played, 0U);
  mixer->Stop(voice);
  const std::uint64_t stopped = mixer->GetState(voice).samples_played;
  // A voice still running would advance by about 2400 frames in this time.
  SleepMs(50);
  EXPECT_EQ(mixer->GetState(voice).samples_played, stopped) << "Stop keeps the position";
}

// Opening the output device silences ALSA's own error lines (a machine
// without a sound card gets dozens while SDL probes): neither the terminal
// nor the debug output shows them. A PCM name that ALSA does not know makes
// it report on any machine.
TEST(AudioMixer, SoundLibraryErrorsReachNeitherTheTerminalNorTheDebugOutput) {
  // Loaded at run time, so the test needs no link to ALSA and is skipped where the library is
  // absent.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) GTEST_SKIP() << "no ALSA here";
  using PcmOpenFn = int (*)(void** pcm, const char* name, int stream, int mode);
  auto pcm_open = reinterpret_cast<PcmOpenFn>(dlsym(alsa, "snd_pcm_open"));
  ASSERT_NE(pcm_open, nullptr);
  DebugCapture debug;
  std::string error;
  // Opened before the failing call, since opening is what silences ALSA, and held open until the
  // output has been read.
  auto device = AudioMixer::OpenDevice(&error);  // the dummy driver in tests
  std::fflush(stderr);
  // The redirection works on the descriptor because a C library writes to stderr below any C++
  // stream. The copy is needed to bring the real terminal back.
  const int saved = dup(2);
  std::FILE* terminal = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  dup2(fileno(terminal), 2);
  void* pcm = nullptr;
  EXPECT_LT(pcm_open(&pcm, "torvex_no_such_output", 0, 0), 0);
  // Flushed while descriptor 2 still leads to the temporary file; buffered text would otherwise
  // reach the terminal and escape the check.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string printed(4096, '\0');
  std::rewind(terminal);
  // Cuts the text to what was read, at most its first 4096 bytes.
  printed.resize(std::fread(printed.data(), 1, printed.size(), terminal));
  std::fclose(terminal);
  device.reset();
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
  EXPECT_FALSE(debug.Contains("ALSA lib")) << debug.Text();
  dlclose(alsa);
}

}  // namespace
}  // namespace torvex
