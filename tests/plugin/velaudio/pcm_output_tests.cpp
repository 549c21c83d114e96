// PcmOutput on a fake device: format choice, writing and the queue, the
// render thread's fades and padding, device loss and the waveOut path.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/plugin/velaudio/log_capture.h"
#include "plugin/velaudio/pcm_output.h"
#include "tests/plugin/velaudio/fake_audio_system.h"

namespace velaudio::test {
namespace {

// Polls about once a millisecond until the condition holds, and gives up with false after ten
// seconds. The condition runs on the test's own thread with no lock held, so one that reads the
// fake's shared state must take the lock itself. It is tested before the clock, so a condition
// that already holds returns at once.
bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}


// The ramp runs from 100 to 20099 and then starts again, so no sample is zero and real audio can
// be told from padding.
std::vector<std::int16_t> Ramp16(int count) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) v[i] = static_cast<std::int16_t>(100 + i % 20000);
  return v;
}

// The device's rate wins over the source's when the stream is shared float, yet the queue is still
// measured at the source rate: 8 bytes per stereo float frame times 22050 frames is 176400 bytes.
TEST(PcmOutputSetup, SharedFloatMixGivesFloatFormatAtMixRate) {
  LogCapture log;
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  EXPECT_EQ(out.DumpState(), "PcmOutput { backend=None, sampleRate=0, channels=0, queuedBytes=0, wasapiFloat=false }");
  ASSERT_TRUE(out.Init(44100, 2, 8, 16384));
  EXPECT_EQ(out.backend(), PcmBackend::kWasapi);
  EXPECT_TRUE(out.wasapi_float());
  EXPECT_EQ(out.format().tag, kFormatFloat);
  EXPECT_EQ(out.format().samples_per_sec, 48000u);
  EXPECT_EQ(out.GetOutputSampleRate(), 48000);
  EXPECT_TRUE(log.Contains("[PcmOutput::InitWASAPI] WARNING: mix rate=48000 differs from source rate=44100\n"));
  // Four device buffers or half a second, whichever is larger.
  EXPECT_EQ(out.ring_capacity(), 8u * 44100 / 2);

  // A second Init leaves one registered notification client.
  ASSERT_TRUE(out.Init(44100, 2, 8, 16384));
  EXPECT_EQ(sys.state.registered, 1);
  out.Stop();
  EXPECT_EQ(sys.state.registered, 0);
  EXPECT_EQ(out.backend(), PcmBackend::kNone);
}

// Three channels and a zero rate are both rejected before a device client is created, which is why
// the client count stays at zero.
TEST(PcmOutputSetup, BadSourceParametersOpenNothing) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  EXPECT_FALSE(out.Init(44100, 3, 8, 16384));
  EXPECT_FALSE(out.Init(0, 2, 8, 16384));
  EXPECT_EQ(out.backend(), PcmBackend::kNone);
  EXPECT_EQ(sys.state.clients, 0);
}

// Follows the order of attempts when the mix is not float: one exclusive float try, then shared
// 16-bit. That last format keeps the source's own rate and channel count, so a mono frame is 2
// bytes and the output rate stays 44100.
TEST(PcmOutputSetup, ExclusiveProbeFailsWithItsLineThenShared16Bit) {
  LogCapture log;
  FakeAudioSystem sys;
  sys.state.mix.tag = kFormatPcm;  // not float: the shared float attempt is not made
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(44100, 1, 8, 16384));
  EXPECT_EQ(sys.state.exclusive_attempts, 1);
  EXPECT_TRUE(log.Contains("[PcmOutput::InitWASAPI] Exclusive float initialize failed hr=0x8889000e\n"));
  EXPECT_FALSE(out.wasapi_float());
  EXPECT_EQ(out.format().tag, kFormatPcm);
  EXPECT_EQ(out.format().block_align, 2);
  EXPECT_EQ(out.GetOutputSampleRate(), 44100);

  // The switch takes effect at the next Init. The attempt counter runs on across both calls, so an
  // unchanged 1 means no second probe was made.
  out.SetTryExclusive(false);
  ASSERT_TRUE(out.Init(44100, 2, 8, 16384));
  EXPECT_EQ(sys.state.exclusive_attempts, 1);  // only the shared 16-bit attempt this time
}

TEST(PcmOutputWrite, SixteenBitToFloatDeviceAndHalfFrames) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  // With the mix at the source rate, queue sizes follow directly from the samples written.
  sys.state.mix.samples_per_sec = 44100;
  ASSERT_TRUE(out.Init(44100, 2, 8, 16384));
  auto samples = Ramp16(1000);
  samples[0] = -32768;
  samples[1] = 16384;
  // Write counts samples, not frames or bytes. The queue holds them as floats, so 1000 samples
  // become 4000 bytes, or 500 stereo frames.
  EXPECT_EQ(out.Write(samples.data(), 1000), 1000);
  EXPECT_EQ(out.queued_bytes(), 4000);
  EXPECT_EQ(out.GetQueuedFrames(), 500);
  // Only whole frames are accepted: 999 samples hold 499 stereo frames, so 998 are taken and the
  // odd one is left to the caller.
  EXPECT_EQ(out.Write(samples.data(), 999), 998);
  EXPECT_EQ(out.Write(nullptr, 10), 0);
  EXPECT_EQ(out.Write(samples.data(), 0), 0);
  out.Stop();
  EXPECT_EQ(out.Write(samples.data(), 10), 0);
}

TEST(PcmOutputWrite, MonoPanOnStereoDevice) {
  struct Case {
    float pan;
    float left;
    float right;
  };
  // Pan lowers the opposite side and leaves the near side at full gain: 0.5 halves the left
  // channel only. A pan as small as 0.0005 counts as centre, since a left gain of 0.9995 would
  // fail the float comparison below.
  for (const Case& c : {Case{0.5f, 0.5f, 1.0f}, Case{-0.5f, 1.0f, 0.5f}, Case{0.0005f, 1.0f, 1.0f}}) {
    SCOPED_TRACE(c.pan);
    FakeAudioSystem sys;
    PcmOutput out(&sys);
    ASSERT_TRUE(out.Init(48000, 1, 8, 16384));
    out.SetPan(c.pan);
    const float one = 0.5f;
    ASSERT_EQ(out.WriteFloat(&one, 1), 1);
    // Asks for exactly the one frame queued. A larger request would be an underrun, and its fade
    // would change the sample being checked.
    ASSERT_TRUE(sys.Pump(1));
    const auto got = AsFloats(sys.LastRelease());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0], 0.5f * c.left);
    EXPECT_FLOAT_EQ(got[1], 0.5f * c.right);
  }
}

TEST(PcmOutputWrite, FloatConversions) {
  FakeAudioSystem sys;
  // Refusing shared float, with the exclusive attempt switched off, leaves only the 16-bit format,
  // so WriteFloat has to convert.
  sys.state.accept_float_shared = false;
  PcmOutput out(&sys);
  out.SetTryExclusive(false);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  ASSERT_FALSE(out.wasapi_float());
  const float in[4] = {1.5f, -2.0f, 0.25f, -0.25f};
  ASSERT_EQ(out.WriteFloat(in, 4), 4);
  ASSERT_TRUE(sys.Pump(2));
  const auto bytes = sys.LastRelease();
  std::int16_t got[4];
  std::memcpy(got, bytes.data(), 8);
  // Input is clamped to the range -1 to 1, scaled by 32767 and cut toward zero. So -2.0 gives
  // -32767, never -32768, and 0.25 gives 8191.75, stored as 8191.
  EXPECT_EQ(got[0], 32767);
  EXPECT_EQ(got[1], -32767);
  EXPECT_EQ(got[2], 8191);
  EXPECT_EQ(got[3], -8191);

  std::vector<std::int16_t> conv;
  const std::vector<float> quarter(8, 0.25f);
  // The same 8191.75 becomes 8192 in a full block of eight but 8191 in a shorter run, so equal
  // input can differ by one step depending on the length of the call.
  out.ConvertFloatToPcm16(quarter.data(), 8, &conv);
  EXPECT_EQ(conv, std::vector<std::int16_t>(8, 8192));  // rounded in blocks of eight
  out.ConvertFloatToPcm16(quarter.data(), 7, &conv);
  EXPECT_EQ(conv, std::vector<std::int16_t>(7, 8191));  // truncated one by one
}

TEST(PcmOutputWrite, FullQueueGrowsAndTakesEverything) {
  FakeAudioSystem sys;
  sys.state.mix.tag = kFormatPcm;
  PcmOutput out(&sys);
  out.SetTryExclusive(false);
  ASSERT_TRUE(out.Init(8000, 1, 8, 16384));
  const std::uint64_t capacity = out.ring_capacity();
  ASSERT_EQ(capacity, 8000u);
  // Half the capacity in samples is 4000, or 8000 bytes at 2 bytes each, which is exactly the
  // ring's size. Even this exact fit makes the ring double to 16000 bytes.
  const auto samples = Ramp16(static_cast<int>(capacity / 2));
  EXPECT_EQ(out.Write(samples.data(), static_cast<int>(samples.size())), static_cast<int>(samples.size()));
  EXPECT_EQ(out.ring_capacity(), 2 * capacity);
}

TEST(PcmOutputQueue, FlushWithFadeKeepsAtMost64Frames) {
  struct Case {
    int frames;
    bool paused;
    std::int64_t dropped;
  };
  // While playing, up to 64 frames stay queued to carry the fade: 10 frames all stay, and 1000
  // lose 936. While paused there is no sound to fade, so all 1000 go.
  for (const Case& c : {Case{10, false, 0}, Case{1000, false, 936}, Case{1000, true, 1000}}) {
    SCOPED_TRACE(c.frames);
    FakeAudioSystem sys;
    PcmOutput out(&sys);
    ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
    out.SetPaused(c.paused);
    const std::vector<float> ones(static_cast<std::size_t>(c.frames) * 2, 1.0f);
    ASSERT_EQ(out.WriteFloat(ones.data(), static_cast<int>(ones.size())), c.frames * 2);
    EXPECT_EQ(out.FlushWithFade(), c.dropped);
    EXPECT_EQ(out.GetQueuedFrames(), c.frames - c.dropped);
  }
}

TEST(PcmOutputQueue, QueuedBufferCountCountsWholeBuffers) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  // Gives 1824 samples, or 912 stereo frames. Divided by 480 frames per device buffer that is 1.9,
  // and the part-filled buffer is not counted.
  const std::vector<float> data(480 * 2 * 19 / 10, 0.1f);  // 1.9 device buffers
  ASSERT_GT(out.WriteFloat(data.data(), static_cast<int>(data.size())), 0);
  EXPECT_EQ(out.GetQueuedBufferCount(), 1u);
}

TEST(PcmOutputRender, UnderrunFadesTheTailAndPadsWithSilence) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  // Completions may arrive on another thread after Pump has returned, hence the atomic counter and
  // the wait further down.
  std::atomic<int> played{0};
  out.SetCompletionCallback([&](int frames) { played += frames; });
  const std::vector<float> ones(200, 1.0f);  // 100 frames
  ASSERT_EQ(out.WriteFloat(ones.data(), 200), 200);
  ASSERT_TRUE(sys.Pump(480));
  const auto got = AsFloats(sys.LastRelease());
  ASSERT_EQ(got.size(), 960u);
  // Of the 100 queued frames the first 68 pass unchanged and the last 32 fall from 31/32 to
  // exactly zero. The other 380 frames of the request are silence.
  for (int f = 0; f < 68; ++f) ASSERT_EQ(got[f * 2], 1.0f) << f;
  for (int i = 0; i < 32; ++i) {
    EXPECT_FLOAT_EQ(got[(68 + i) * 2], static_cast<float>(31 - i) / 32.0f);
    EXPECT_FLOAT_EQ(got[(68 + i) * 2 + 1], static_cast<float>(31 - i) / 32.0f);
  }
  for (std::size_t i = 200; i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << i;
  // Only real audio is reported: 100 frames, or 800 bytes at 8 bytes each, not the 480 frames
  // handed to the device.
  EXPECT_TRUE(WaitFor([&] { return played.load() == 100; }));
  EXPECT_EQ(out.played_bytes(), 800);
}

// A stream that runs dry and then goes on is an underrun, counted on the
// output and in the process total; one that ends, never starts, is paused
// or is flushed on purpose leaves a gap that is not.
TEST(PcmOutputRender, UnderrunsCountGapsInAStreamThatGoesOn) {
  const std::vector<float> frames100(200, 0.25f);
  const std::vector<float> frames480(960, 0.25f);
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  // The total is shared by the whole process, so other tests may already have added to it; only
  // the difference is checked.
  const std::uint64_t total_before = PcmOutput::TotalUnderruns();

  ASSERT_EQ(out.WriteFloat(frames100.data(), 200), 200);
  ASSERT_TRUE(sys.Pump(480));  // asks for 480, finds 100
  EXPECT_EQ(out.underruns(), 0u) << "the gap may still be the stream's end";
  // It is this write that turns the earlier gap into an underrun, because it shows that the stream
  // went on.
  ASSERT_EQ(out.WriteFloat(frames100.data(), 200), 200);
  EXPECT_EQ(out.underruns(), 1u);
  // Ran out exactly at a wake's end: the next wake finds nothing.
  ASSERT_TRUE(sys.Pump(100));
  // Draining the queue exactly is not a gap in itself. These frames arrive before the next wake,
  // so the count stays at 1; only the second of the two wakes below finds the queue empty.
  ASSERT_EQ(out.WriteFloat(frames480.data(), 960), 960);
  ASSERT_TRUE(sys.Pump(480));
  ASSERT_TRUE(sys.Pump(480));
  ASSERT_EQ(out.WriteFloat(frames100.data(), 200), 200);
  EXPECT_EQ(out.underruns(), 2u);
  EXPECT_EQ(PcmOutput::TotalUnderruns(), total_before + 2);
}

TEST(PcmOutputRender, SilenceEndsPausesAndFlushesAreNoUnderruns) {
  const std::vector<float> frames100(200, 0.25f);
  const std::vector<float> second(48000 * 2, 0.25f);
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  // Open and never written: the device asks and gets silence.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sys.Pump(480));
  // A stream's end: its last wake is short and nothing follows.
  ASSERT_EQ(out.WriteFloat(frames100.data(), 200), 200);
  // The first wake is short and the next two find nothing, but with no write after them none is
  // counted.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sys.Pump(480));
  EXPECT_EQ(out.underruns(), 0u);

  // The player stops its output at a stream's end; the next stream opens it
  // again, is paused and resumed.
  out.Stop();
  // The gap left by the finished stream must not carry over the reopening, or the first write here
  // would count as an underrun.
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  ASSERT_GT(out.WriteFloat(second.data(), static_cast<int>(second.size())), 0);
  ASSERT_TRUE(sys.Pump(480));
  out.SetPaused(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sys.Pump(480));
  out.SetPaused(false);
  ASSERT_TRUE(sys.Pump(480));
  // A seek drops the queue; the new position's samples follow the gap.
  out.FlushWithFade();
  // These wakes use up the few frames the flush kept and then run dry. The write that follows
  // would count as an underrun if the flush had not marked the gap as intended.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(sys.Pump(480));
  ASSERT_EQ(out.WriteFloat(frames100.data(), 200), 200);
  EXPECT_EQ(out.underruns(), 0u);
}

TEST(PcmOutputRender, PauseFadesOutThenSilenceAndResumesAtTheSameSample) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  std::vector<float> data(48000 * 2);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = 0.5f;
  ASSERT_GT(out.WriteFloat(data.data(), static_cast<int>(data.size())), 0);
  ASSERT_TRUE(sys.Pump(100));
  // The played count can lag behind the release, so it has to settle at 100 frames, or 800 bytes,
  // before the pause begins.
  ASSERT_TRUE(WaitFor([&] { return out.played_bytes() == 800; }));

  out.SetPaused(true);
  ASSERT_TRUE(sys.Pump(480));
  auto got = AsFloats(sys.LastRelease());
  int faded = 0;
  for (std::size_t f = 0; f < 480; ++f) {
    if (got[f * 2] != 0.0f) ++faded;
    if (f > 0 && f < 64) {
      EXPECT_LE(got[f * 2], got[(f - 1) * 2]);
    }
  }
  EXPECT_LE(faded, 64);
  EXPECT_GT(faded, 0);
  ASSERT_TRUE(sys.Pump(480));
  got = AsFloats(sys.LastRelease());
  for (float v : got) ASSERT_EQ(v, 0.0f);
  // The frames heard during the fade-out are not counted as played.
  EXPECT_EQ(out.played_bytes(), 800);

  out.SetPaused(false);
  ASSERT_TRUE(sys.Pump(480));
  got = AsFloats(sys.LastRelease());
  EXPECT_GT(got[0], 0.0f);
  EXPECT_LT(got[0], 0.5f / 32);  // the fade-in starts near zero
  // The fade-in is complete by frame 63, so it spans at most 64 frames.
  EXPECT_FLOAT_EQ(got[63 * 2], 0.5f);
  EXPECT_FLOAT_EQ(got[100 * 2], 0.5f);
  EXPECT_TRUE(WaitFor([&] { return out.played_bytes() == 800 + 480 * 8; }));
}

TEST(PcmOutputRender, DeviceLostReleaseReplaysTheQueuedAudioOnTheNewStream) {
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  std::vector<float> data(2000);
  // Each sample has its own value, and steps of 1/4096 are exact in a float, so a lost or repeated
  // sample would show in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) / 4096.0f;
  ASSERT_EQ(out.WriteFloat(data.data(), 2000), 2000);
  {
    std::lock_guard lock(sys.state.mutex);
    sys.state.fail_next_release = kDeviceInvalidated;
  }
  // The failing wake consumes nothing and rebuilds the stream; the new
  // client's first wake carries the same audio.
  ASSERT_TRUE(sys.Pump(480));
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard l(sys.state.mutex);
    // The client count is tested first, so the second client's list is indexed only once that
    // client exists.
    return sys.state.clients == 2 && !sys.state.releases[1].empty();
  }));
  const auto got = AsFloats(sys.LastRelease());
  ASSERT_GE(got.size(), 960u);
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(got[i], data[i]) << i;
  EXPECT_EQ(out.backend(), PcmBackend::kWasapi);
}

TEST(PcmOutputRender, DefaultDeviceChangeReinitialises) {
  LogCapture log;
  FakeAudioSystem sys;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(48000, 2, 8, 16384));
  DeviceNotifyClient* notify;
  {
    std::lock_guard l(sys.state.mutex);
    notify = sys.state.notify;
  }
  ASSERT_NE(notify, nullptr);
  // Flow 0 is render and role 2 is communications, as the log line below spells out. The stream is
  // rebuilt asynchronously, so the test waits for the success line before counting clients.
  notify->OnDefaultDeviceChanged(0, 2, u"{new-device}");  // communications role too
  ASSERT_TRUE(WaitFor([&] { return log.Contains("ReinitializeWASAPI succeeded after device change"); }));
  EXPECT_TRUE(log.Contains("[PcmOutput::NotifyDefaultDeviceChangedAsync] flow=Render role=Communications id={new-device}\n"));
  EXPECT_EQ(sys.state.clients, 2);
  notify->OnDefaultDeviceChanged(1, 0, u"capture");  // capture changes are ignored
  out.Stop();
  EXPECT_EQ(sys.state.clients, 2);
}

TEST(PcmOutputWaveOut, FallbackClampsHeadersAndRefusesWhenAllAreBusy) {
  LogCapture log;
  FakeAudioSystem sys;
  sys.state.activate_fails = true;
  PcmOutput out(&sys);
  // With WASAPI activation failing, Init falls back to waveOut. The request for 1 header of 512
  // bytes is raised to 2 headers of 1024; one log line gives the requested sizes and the other the
  // sizes used.
  ASSERT_TRUE(out.Init(44100, 2, 1, 512));
  EXPECT_EQ(out.backend(), PcmBackend::kWaveOut);
  EXPECT_TRUE(log.Contains("[PcmOutput::Init] WaveOut initialized headerCount=1 perBufferSize=512\n"));
  EXPECT_TRUE(log.Contains("[PcmOutput::InitWaveOut] WaveOut initialized headers=2 perBuffer=1024"));
  EXPECT_EQ(out.FlushWithFade(), 0);
  std::atomic<int> played{0};
  out.SetCompletionCallback([&](int frames) { played += frames; });
  const auto samples = Ramp16(2000);
  // Unlike the WASAPI queue, this path does not grow: it takes what fits, 2048 bytes, and returns
  // the count so the caller can offer the rest later.
  EXPECT_EQ(out.Write(samples.data(), 2000), 1024);  // two headers of 512 samples
  EXPECT_EQ(out.GetQueuedBufferCount(), 2u);
  EXPECT_EQ(out.Write(samples.data(), 10), 0);
  EXPECT_EQ(out.queued_bytes(), 2048);
  WaveHeader* first = sys.state.wave_written.front();
  // Plays the driver's part: the flags change first, then the completion is delivered. One header
  // is 1024 bytes, or 256 frames of 16-bit stereo.
  first->flags = (first->flags & ~kHeaderInQueue) | kHeaderDone;
  sys.CompleteWaveHeader(first);
  EXPECT_EQ(played.load(), 256);
  EXPECT_EQ(out.played_bytes(), 1024);
  WaveHeader stranger;
  std::uint8_t byte = 0;
  stranger.data = &byte;
  sys.CompleteWaveHeader(&stranger);
  EXPECT_TRUE(log.Contains("[PcmOutput::WaveOutProc] WOM_DONE for unknown header\n"));
  EXPECT_EQ(out.played_bytes(), 1024);
}

// A device marks a header done before it calls back: the header is written
// again only once that completion has been counted, so no played byte is lost;
// a header whose write failed is free again at once.
TEST(PcmOutputWaveOut, AHeaderIsReusedOnlyOnceItsCompletionIsCounted) {
  FakeAudioSystem sys;
  sys.state.activate_fails = true;
  PcmOutput out(&sys);
  ASSERT_TRUE(out.Init(44100, 2, 1, 512));  // two headers of 1024 bytes
  std::atomic<int> played{0};
  out.SetCompletionCallback([&](int frames) { played += frames; });
  const auto samples = Ramp16(2048);
  ASSERT_EQ(out.Write(samples.data(), 1024), 1024);
  WaveHeader* first = sys.state.wave_written.front();
  first->flags = (first->flags & ~kHeaderInQueue) | kHeaderDone;
  // The first header is already flagged done but its completion has not been delivered, and the
  // second is still queued, so nothing can be taken.
  EXPECT_EQ(out.Write(samples.data() + 1024, 512), 0);
  sys.CompleteWaveHeader(first);
  EXPECT_EQ(out.played_bytes(), 1024);
  ASSERT_EQ(out.Write(samples.data() + 1024, 512), 512);
  ASSERT_EQ(sys.state.wave_written.size(), 3u);
  // The list records writes, not distinct headers. Its third entry is the reuse of the header
  // completed above, so three completions give 3072 bytes, or 768 frames.
  for (WaveHeader* h : {sys.state.wave_written[1], sys.state.wave_written[2]}) {
    h->flags = (h->flags & ~kHeaderInQueue) | kHeaderDone;
    sys.CompleteWaveHeader(h);
  }
  EXPECT_EQ(out.played_bytes(), 3072);
  EXPECT_EQ(played.load(), 768);
  // A write the device refuses leaves its header free for the next one.
  sys.state.wave_write_fails = true;
  EXPECT_EQ(out.Write(samples.data(), 512), 0);
  sys.state.wave_write_fails = false;
  // Taking all 1024 samples needs both headers; had the refused write kept one, only 512 would
  // fit.
  EXPECT_EQ(out.Write(samples.data(), 1024), 1024);
}

}  // namespace
}  // namespace velaudio::test
