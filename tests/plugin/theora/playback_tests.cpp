// Playback on the player object: start, the playback thread and the end of
// the stream, stop from inside a handler, seek by bisection, loops with cue
// points, and frame steps while paused. Movies play in real time without a
// window; waits are generous for loaded machines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "plugin/theora/player/theora_player.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

using torvex::testing::OggTheoraMovie;
using torvex::testing::ReadFrameNumber;
using torvex::testing::WriteOggTheoraMovie;

// Writes generated movies to a temporary directory, loads them into a player object and watches
// the run through callbacks, the captured debug text and the player's own counters. A run goes
// load, set callbacks, start; the frames are then reported from the playback thread while the test
// polls for a condition with a time limit. Counters is the state the two threads share. The seek
// tests need no running thread: they search a file for pages or move a loaded player, then read
// what comes next.
std::u16string WriteMovie(const TempDir& dir, const std::string& name, const OggTheoraMovie& movie,
                          std::size_t* size = nullptr) {
  const std::string path = dir.File(name);
  const std::vector<std::uint8_t> bytes = WriteOggTheoraMovie(movie);
  if (size) *size = bytes.size();
  WriteBytes(path, bytes);
  return torvex::Utf8ToWide(path);
}

// Written by the callbacks while the test thread reads, hence the atomics. The plain members
// player and stopAtFrame are set before Start and left alone afterwards.
struct Counters {
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  std::atomic<int> frames{0};
  std::atomic<int> eos{0};
  std::atomic<double> lastPts{-1.0};
  std::atomic<double> minPtsAfterEos{1e9};
  TheoraPlayer* player = nullptr;
  // With -1 no reported frame matches, so the handler does not stop the player unless a test asks
  // for it.
  int stopAtFrame = -1;
  // The two flags bracket the handler's sleep: the first is set once Stop has returned, the second
  // just before the handler itself returns.
  std::atomic<bool> stopReturned{false};
  std::atomic<bool> handlerReturned{false};
};

// The lambdas capture nothing, so they convert to plain function pointers and reach their state
// through the user pointer. The Counters object must therefore outlive the playback that reports
// to it.
TheoraCallbacks MakeCallbacks(Counters* c) {
  TheoraCallbacks cb{};
  cb.user = c;
  cb.onStarted = [](void* u) { static_cast<Counters*>(u)->started++; };
  cb.onStopped = [](void* u) { static_cast<Counters*>(u)->stopped++; };
  cb.onFrame = [](void* u, std::int64_t index, double pts) {
    auto* c = static_cast<Counters*>(u);
    c->frames++;
    c->lastPts = pts;
    if (index == c->stopAtFrame) {
      // This runs on the playback thread, which cannot wait for its own end, so Stop has to return
      // while the thread is still inside this handler.
      c->player->Stop();
      c->stopReturned = true;
      // The thread is still inside the handler while the caller destroys.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      c->handlerReturned = true;
    }
  };
  cb.OnEndOfStream = [](void* u) { static_cast<Counters*>(u)->eos++; };
  return cb;
}

// Polls every 10 ms and gives false once the time is up, so a hung player fails the test instead
// of blocking it. The condition is tested before the clock, and one that already holds returns at
// once.
template <typename Pred>
bool WaitFor(Pred pred, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(TheoraPlayback, ThreeSecondMovieRunsToTheEndOnce) {
  TempDir dir;
  struct Case {
    const char* name;
    int audioRate;
  } cases[] = {{"silent", 0}, {"sound", 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OggTheoraMovie movie;
    movie.frames = 90;
    movie.audioRate = c.audioRate;
    movie.audioChannels = 2;
    Counters counters;
    // Declared after the counters and so destroyed before them: the callbacks have a valid target
    // for as long as the player exists.
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(WriteMovie(dir, std::string(c.name) + ".ogv", movie), 0, 0));
    const TheoraCallbacks cb = MakeCallbacks(&counters);
    player.SetCallbacks(&cb);
    ASSERT_TRUE(player.Start(nullptr, 0, 0, 0, 0, 1, false));
    EXPECT_EQ(counters.started.load(), 1);
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    EXPECT_EQ(counters.eos.load(), 1);
    // Frames dropped to catch up still count; without sound none is dropped.
    EXPECT_EQ(player.frameIndex(), 90);
    if (c.audioRate == 0) {
      EXPECT_EQ(counters.frames.load(), 90);
    } else {
      // With sound, late frames are skipped without a callback, so the number reported depends on
      // the machine's load. Only a low floor is checked, while the frame index above must still be
      // exact.
      EXPECT_GE(counters.frames.load(), 10);
    }
    // Presentation times are frame end times.
    EXPECT_NEAR(counters.lastPts.load(), 3.0, 0.01);
    // Running out of frames is reported as end of stream and not as a stop. The stopped count
    // rises only after the Stop below.
    EXPECT_EQ(counters.stopped.load(), 0);
    if (c.audioRate == 0) {
      // Loading and starting again without a stop in between.
      ASSERT_TRUE(player.Load(WriteMovie(dir, "again.ogv", movie), 0, 0));
      ASSERT_TRUE(player.Start(nullptr, 0, 0, 0, 0, 1, false));
      // The callbacks were set once, before the first start, so a count of 2 shows that they
      // survive loading another movie.
      EXPECT_EQ(counters.started.load(), 2);
    }
    player.Stop();
    EXPECT_GE(counters.stopped.load(), 1);
    // The second run is stopped long before its three seconds are over, so it adds no end of
    // stream.
    EXPECT_EQ(counters.eos.load(), 1);
  }
}

TEST(TheoraPlayback, StartWithoutMovieFailsAndStopFromHandlerDetaches) {
  {
    torvex::DebugCapture capture;
    TheoraPlayer empty;
    EXPECT_FALSE(empty.Start(nullptr, 0, 0, 0, 0, 1, false));
    EXPECT_TRUE(capture.Contains("Invalid FPS detected (<=0)"));
    EXPECT_FALSE(empty.IsPlaying());
  }
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 60;
  Counters counters;
  counters.stopAtFrame = 5;
  torvex::DebugCapture capture;
  // Held by pointer so that the test picks the moment of destruction, while the handler is still
  // asleep.
  auto player = std::make_unique<TheoraPlayer>();
  counters.player = player.get();
  ASSERT_TRUE(player->Load(WriteMovie(dir, "stop.ogv", movie), 0, 0));
  const TheoraCallbacks cb = MakeCallbacks(&counters);
  player->SetCallbacks(&cb);
  ASSERT_TRUE(player->Start(nullptr, 0, 0, 0, 0, 1, false));
  ASSERT_TRUE(WaitFor([&] { return counters.stopReturned.load(); }));
  // The player already counts as stopped here, although its thread has not yet left the handler.
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(capture.Contains("Stop: called from playback thread; detached worker to avoid deadlock"));
  // Destroying waits for the detached thread.
  player.reset();
  // The handler sleeps 300 ms after stopReturned is set, and WaitFor notices that flag within
  // about 10 ms. The second flag can therefore be set by now only if the destructor waited.
  EXPECT_TRUE(counters.handlerReturned.load());
  // Frame indices start at 1, so stopping at index 5 means five callbacks and none after them.
  EXPECT_EQ(counters.frames.load(), 5);
  EXPECT_EQ(counters.eos.load(), 0);
  EXPECT_GE(counters.stopped.load(), 1);
}

TEST(TheoraSeek, FindGranulePageKeepsToSerialAndWindow) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 20;
  const std::string path = dir.File("probe.ogv");
  // The filler contains no page, so the first one begins at byte 1000. The offset expected below
  // is thus counted from the start of the file.
  std::vector<std::uint8_t> bytes(1000, 0x55);
  const std::vector<std::uint8_t> ogg = WriteOggTheoraMovie(movie);
  bytes.insert(bytes.end(), ogg.begin(), ogg.end());
  WriteBytes(path, bytes);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::int64_t offset = -1;
  std::int64_t granule = -1;
  // Junk is passed over; header pages with granule 0 count as found.
  ASSERT_TRUE(FindGranulePage(file, 0, 0, &offset, &granule));
  EXPECT_EQ(offset, 1000);
  EXPECT_EQ(granule, 0);
  // A serial that no page has finds nothing; so does an offset past the end.
  EXPECT_FALSE(FindGranulePage(file, 0, 12345, &offset, &granule));
  EXPECT_FALSE(FindGranulePage(file, static_cast<std::int64_t>(bytes.size()) + 10, 0, &offset, &granule));
  std::fclose(file);
}

TEST(TheoraSeek, StoppedSeekLandsOnTheKeyframeBeforeTheTargetInsideTheRange) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.width = 640;
  movie.height = 480;
  movie.frames = 600;
  movie.audioRate = 44100;
  movie.audioChannels = 2;
  const std::vector<std::uint8_t> ogg = WriteOggTheoraMovie(movie);
  // Guards the test itself: in a short file a seek may simply go to the start, and the search for
  // a keyframe would not be exercised.
  ASSERT_GT(ogg.size(), 4u * 131072u);
  // The movie sits between 300000 bytes of filler and another 200000 behind it. A seek that forgot
  // the start of the range, or searched past its end, would land in the filler.
  std::vector<std::uint8_t> file(300000, 0x11);
  file.insert(file.end(), ogg.begin(), ogg.end());
  file.resize(file.size() + 200000, 0x22);
  const std::string path = dir.File("range.bin");
  WriteBytes(path, file);
  struct Case {
    const char* name;
    std::int64_t start, length;
  } cases[] = {{"range", 300000, static_cast<std::int64_t>(ogg.size())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    torvex::DebugCapture capture;
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(torvex::Utf8ToWide(path), c.start, c.length));
    ASSERT_TRUE(player.RequestSeek(12000));
    // The player was never started, so the seek is complete when the call returns. The position
    // reports the requested time itself, not the time of the keyframe where decoding resumes.
    EXPECT_EQ(player.positionMs(), 12000);
    EXPECT_NEAR(static_cast<double>(player.scheduler().NowMs()), 12000.0, 1000.0);
    EXPECT_EQ(player.audioFramesWritten(), 0);
    EXPECT_EQ(player.audioQueueSize(), 0u);
    // Frame 360 is at 12 s; keyframes come every 16 frames.
    // Keyframe 352 carries granule 353 << 6 (frame numbers count from 1).
    EXPECT_TRUE(capture.Contains("SeekMs: keyframe granule=" + std::to_string(353 << 6) + " offset="));
    EXPECT_TRUE(capture.Contains("SeekMs: completed seek to 12000 ms; scheduler aligned"));
    // The first picture decoded is a keyframe at or before the target.
    ogg_packet packet{};
    th_ycbcr_buffer planes;
    double pts = 0.0;
    int number = -1;
    for (int i = 0; i < 2000 && number < 0; ++i) {
      ASSERT_TRUE(player.demuxer().ReadVideoPacket(player.theoraStream(), &packet));
      // Packets that give no picture are passed over, so number takes the first frame that really
      // decodes.
      if (player.decoder().DecodePacket(packet, &planes, &pts)) number = ReadFrameNumber(planes[0].data, planes[0].stride);
    }
    // If nothing decoded, number is still -1 and -1 % 16 is -1, so this check fails as well. The
    // lower bound below rules out a seek that fell back to the start of the movie.
    EXPECT_EQ(number % 16, 0);
    EXPECT_LE(number, 352);
    EXPECT_GT(number, 0);
  }
}

TEST(TheoraSeek, LoopReturnsToTheLoopStartAndCuePointsFireOnce) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 45;
  Counters counters;
  torvex::DebugCapture capture;
  TheoraPlayer player;
  ASSERT_TRUE(player.Load(WriteMovie(dir, "loop.ogv", movie), 0, 0));
  ASSERT_TRUE(player.SetLoopRange(1000, 1400));
  // The cue handler captures nothing and is given a null user pointer, so its counter has to be
  // static. It is cleared before use because a static keeps its value when the test is repeated in
  // one process.
  static std::atomic<int> cueFired{0};
  cueFired = 0;
  ASSERT_TRUE(player.AddCuePoint(500, [](void*) { cueFired++; }, nullptr));
  const TheoraCallbacks cb = MakeCallbacks(&counters);
  player.SetCallbacks(&cb);
  ASSERT_TRUE(player.Start(nullptr, 0, 0, 0, 0, 1, true));
  ASSERT_TRUE(WaitFor([&] { return capture.Contains("SeekMs: completed seek to 1000 ms; scheduler aligned"); }));
  // A second pass past the cue point's time.
  ASSERT_TRUE(WaitFor([&] { return player.frameIndex() >= 70; }));
  EXPECT_TRUE(player.IsPlaying());
  // Going round the loop is not reported as an end of stream.
  EXPECT_EQ(counters.eos.load(), 0);
  EXPECT_TRUE(capture.Contains("Playback reached EOS; looping"));
  player.Stop();
  // Read after Stop, when playback can no longer add to it. The cue at 500 ms lies before the loop
  // start at 1000 ms.
  EXPECT_EQ(cueFired.load(), 1);
}

TEST(TheoraStep, StepWhilePausedAdvancesExactlyOneFrame) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 60;
  Counters counters;
  TheoraPlayer player;
  {
    torvex::DebugCapture capture;
    EXPECT_FALSE(player.StepFrame());
    EXPECT_TRUE(capture.Contains("StepFrame called"));
  }
  ASSERT_TRUE(player.Load(WriteMovie(dir, "step.ogv", movie), 0, 0));
  const TheoraCallbacks cb = MakeCallbacks(&counters);
  player.SetCallbacks(&cb);
  ASSERT_TRUE(player.Start(nullptr, 0, 0, 0, 0, 1, false));
  ASSERT_TRUE(WaitFor([&] { return player.frameIndex() >= 3; }));
  player.SetPaused(true);
  // Gives a frame already under way when the pause was set time to finish; otherwise it could be
  // counted as part of the step.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::int64_t index = player.frameIndex();
  const int frames = counters.frames.load();
  ASSERT_TRUE(player.StepFrame());
  EXPECT_EQ(player.frameIndex(), index + 1);
  // The step reports its frame before it returns, so the callback count is checked without
  // waiting.
  EXPECT_EQ(counters.frames.load(), frames + 1);
  // The position is the end time of the stepped frame: from index 3 the step goes to 4, and 4 *
  // 1000 / 30 = 133.3 ms.
  EXPECT_NEAR(static_cast<double>(player.positionMs()), (index + 1) * 1000.0 / 30.0, 1.0);
  // Paused: the thread shows nothing further.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(player.frameIndex(), index + 1);
  std::vector<std::uint8_t> bgra(320 * 240 * 4);
  int w = 0, h = 0, stride = 0;
  ASSERT_TRUE(player.CopyFrameBgra32(bgra.data(), 320 * 4, &w, &h, &stride));
  EXPECT_EQ(w, 320);
  player.Stop();
}

}  // namespace
}  // namespace veltheora::test
