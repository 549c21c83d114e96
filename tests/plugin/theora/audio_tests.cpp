// The audio path: Vorbis PCM against Debian's ffmpeg, the resampler's
// conversions, and the SDL output writing queued samples to the disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/debug_output.h"
#include "plugin/theora/audio/vorbis_audio_track.h"
#include "plugin/theora/audio/device_output.h"
#include "plugin/theora/player/audio_resampler.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

TEST(VorbisTrack, PcmMatchesFfmpeg) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  const std::string movie = dir.File("av.ogv");
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f", "lavfi",
                     "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "2", "-c:v", "libtheora",
                     "-c:a", "libvorbis", movie}),
            0);
  const std::string raw = dir.File("av.f32");
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-i", movie, "-vn", "-f", "f32le", "-acodec", "pcm_f32le", raw}), 0);
  const std::vector<std::uint8_t> ref = ReadBytes(raw);
  ASSERT_GT(ref.size(), 44100u * 2 * 4 / 2);

  OggTheoraDemuxer demuxer;
  demuxer.set_stop_at_data_end(true);
  TheoraDecoder decoder;
  VorbisAudioTrack track;
  ogg_stream_state vs{}, as{};
  ogg_packet first{};
  ASSERT_TRUE(demuxer.Open(torvex::Utf8ToWide(movie), 0, 0));
  ASSERT_TRUE(demuxer.ReadHeaders(&vs, &first, &decoder));
  ASSERT_NE(demuxer.vorbisSerial(), 0);
  ASSERT_TRUE(demuxer.ReadVorbisHeaders(&as, &first, &track));
  ASSERT_TRUE(track.InitFromParsedHeaders());
  EXPECT_EQ(track.sampleRate(), 44100);
  EXPECT_EQ(track.channels(), 2);
  EXPECT_EQ(track.GetPositionMs(), 0);
  std::vector<float> all, pcm;
  ogg_packet packet;
  bool firstPacket = true;
  while (demuxer.ReadAudioPacket(&as, &packet)) {
    ASSERT_TRUE(track.DecodePacket(packet, &pcm));
    // The first packet only primes the block overlap.
    if (firstPacket) {
      EXPECT_TRUE(pcm.empty());
    }
    firstPacket = false;
    all.insert(all.end(), pcm.begin(), pcm.end());
  }
  EXPECT_GT(track.GetPositionMs(), 900);
  const std::size_t refCount = ref.size() / 4;
  // ffmpeg trims the last packet to the stream's final granule position.
  ASSERT_GE(all.size(), refCount);
  ASSERT_LE(all.size() - refCount, 2u * 2048);
  float maxDiff = 0;
  for (std::size_t i = 0; i < refCount; ++i) {
    float v;
    std::memcpy(&v, ref.data() + i * 4, 4);
    maxDiff = std::max(maxDiff, std::fabs(v - all[i]));
  }
  EXPECT_LT(maxDiff, 1e-4f);
  ogg_stream_clear(&vs);
  ogg_stream_clear(&as);

  // Header packets are not audio; a reset starts the decoder over.
  torvex::DebugCapture capture;
  ogg_packet header{};
  std::uint8_t bytes[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
  header.packet = bytes;
  header.bytes = sizeof bytes;
  pcm.assign(3, 1.0f);
  EXPECT_FALSE(track.DecodePacket(header, &pcm));
  EXPECT_EQ(pcm.size(), 3u);
  EXPECT_TRUE(capture.Contains("[WARN] DecodePacket: vorbis_synthesis failed, r="));
  track.Reset();
  EXPECT_TRUE(capture.Contains("Vorbis reset: dsp=0, block=0, ready=1"));
  EXPECT_EQ(track.GetPositionMs(), 0);
}

TEST(VorbisTrack, NotReadyTrackRefusesPacketsAndResets) {
  torvex::DebugCapture capture;
  VorbisAudioTrack track;
  EXPECT_FALSE(track.InitFromParsedHeaders());
  EXPECT_TRUE(capture.Contains("[ERROR] Vorbis headers invalid (rate/channels)"));
  std::vector<float> pcm{1.0f};
  ogg_packet packet{};
  EXPECT_FALSE(track.DecodePacket(packet, &pcm));
  EXPECT_EQ(pcm.size(), 1u);
  track.Reset();
  EXPECT_FALSE(track.ready());
}

std::vector<float> Ramp(int frames, int channels, float start) {
  std::vector<float> v;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) v.push_back(start + 0.0001f * i + 0.01f * c);
  }
  return v;
}

TEST(AudioResampler, Conversions) {
  AudioResampler r;
  std::vector<float> out;
  // Equal formats: a plain copy, values beyond 1 included.
  r.Configure(44100, 2, 44100, 2);
  std::vector<float> in = {1.5f, -0.5f, 0.25f, 0.0f};
  r.Process(in, &out);
  EXPECT_EQ(out, in);

  // Mono 44100 into stereo 48000: 1087 frames from a first block of 1000,
  // the same value on both channels, then the position trimmed to ~2.68.
  r.Configure(44100, 1, 48000, 2);
  r.Process(Ramp(1000, 1, 0.0f), &out);
  ASSERT_EQ(out.size(), 1087u * 2);
  for (std::size_t i = 0; i < out.size(); i += 2) EXPECT_EQ(out[i], out[i + 1]);
  EXPECT_NEAR(r.position(), 2.68, 0.01);

  // Stereo into mono at one rate: (L + R) / 2, the last two frames held back.
  r.Configure(48000, 2, 48000, 1);
  r.Process({0.2f, 0.4f, 1.0f, 0.0f, 0.6f, 0.6f, 0.1f, 0.1f}, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  r.Process({0.0f, 0.0f}, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0], 0.6f);

  // A conversion clamps 1.5 to 1.0; a 2-frame first block gives nothing.
  AudioResampler clamp;
  clamp.Configure(48000, 1, 48000, 2);
  clamp.Process({0.0f, 0.0f}, &out);
  EXPECT_TRUE(out.empty());
  clamp.Process({1.5f, 0.0f}, &out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  clamp.Process({0.0f, 0.0f}, &out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);

  // Unconfigured or reconfigured: nothing, then a fresh start.
  AudioResampler none;
  none.Process({0.5f}, &out);
  EXPECT_TRUE(out.empty());
  clamp.Configure(48000, 1, 44100, 2);
  EXPECT_EQ(clamp.historySize(), 0u);
  EXPECT_EQ(clamp.position(), 0.0);
}

TEST(AudioResampler, BlocksJoinWithoutSeams) {
  // One long block and the same input in small blocks give the same output.
  const std::vector<float> in = Ramp(3000, 2, -0.2f);
  AudioResampler whole, pieces;
  whole.Configure(44100, 2, 48000, 2);
  pieces.Configure(44100, 2, 48000, 2);
  std::vector<float> a, b, part;
  whole.Process(in, &a);
  for (std::size_t i = 0; i < in.size(); i += 2 * 128) {
    const std::size_t end = std::min(in.size(), i + 2 * 128);
    pieces.Process(std::vector<float>(in.begin() + i, in.begin() + end), &part);
    b.insert(b.end(), part.begin(), part.end());
  }
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5f);
}

TEST(WasapiOutputTest, NotInitialisedOutputRefusesEverything) {
  WasapiOutput out;
  EXPECT_FALSE(out.IsReady());
  EXPECT_EQ(out.GetPlayedMs(), -1);
  EXPECT_FALSE(out.EnqueueSamples({0.1f, 0.2f}));
  EXPECT_FALSE(out.Start());
  EXPECT_FALSE(out.RestartAfterSeek());
  out.Shutdown();
}

TEST(WasapiOutputTest, QueuedSamplesReachTheDiskDriver) {
  TempDir dir;
  const std::string file = dir.File("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  WasapiOutput out;
  ASSERT_TRUE(out.Initialize(48000, 2));
  EXPECT_TRUE(out.IsReady());
  EXPECT_EQ(out.outputRate_, 48000);
  EXPECT_EQ(out.outputCh_, 2);
  EXPECT_FALSE(out.EnqueueSamples({}));
  std::vector<float> samples(4800 * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 2 == 0) ? 0.25f : -0.5f;
  ASSERT_TRUE(out.EnqueueSamples(samples));
  ASSERT_TRUE(out.EnqueueSamples({0.1f}));
  EXPECT_EQ(out.GetQueuedFrames(), 4800);
  ASSERT_TRUE(out.Start());
  // Generous bound for a loaded machine; the driver writes in real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && out.GetPlayedMs() < 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  out.Stop();
  EXPECT_EQ(out.GetPlayedMs(), 100);
  EXPECT_EQ(out.GetQueuedFrames(), 0);
  out.Shutdown();
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::vector<std::uint8_t> bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 4800u * 2 * 4);
  // The driver writes silence while the queue is empty; all 4800 frames
  // arrive, in order.
  std::size_t count = 0;
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    float l, r;
    std::memcpy(&l, bytes.data() + i, 4);
    std::memcpy(&r, bytes.data() + i + 4, 4);
    if (l == 0.0f && r == 0.0f) continue;
    EXPECT_FLOAT_EQ(l, 0.25f);
    EXPECT_FLOAT_EQ(r, -0.5f);
    ++count;
  }
  EXPECT_EQ(count, 4800u);
}

}  // namespace
}  // namespace veltheora::test
