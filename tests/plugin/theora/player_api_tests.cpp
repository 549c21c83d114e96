// The Theora_* exports through dlopen of the built library, as the runtime
// binds them: null handles, settings, a whole run of a short movie, a
// stopped seek and the per-thread state dump.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugin/include/veltheora.h"
#include "platform/text.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

using torvex::testing::OggTheoraMovie;
using torvex::testing::WriteOggTheoraMovie;

// Looks up the player exports by name and calls them through opaque handles, the way a caller that
// links nothing would. The tests cover calls without a player or a movie, full runs that end by
// themselves, copies of the last picture, and the mask calls. In a run the test thread polls the
// playing state while callbacks count events from the playback thread. The fixture keeps the
// library open until the test body is done, so a player must be destroyed inside the test that
// made it.
class TheoraApi : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(VELTHEORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (lib_) dlclose(lib_);
  }
  // The cast is unchecked: each test spells out the signature by hand, and the compiler cannot
  // compare it with the export. A changed parameter list in the library has to be repeated at
  // every lookup of that name.
  template <typename F>
  F Sym(const char* name) {
    void* s = dlsym(lib_, name);
    EXPECT_NE(s, nullptr) << name;
    return reinterpret_cast<F>(s);
  }
  void* lib_ = nullptr;
};

// The frame and end-of-stream counts grow on the playback thread while the test thread reads them,
// so the counters are atomic.
struct Events {
  std::atomic<int> started{0}, stopped{0}, frames{0}, eos{0};
};

TEST_F(TheoraApi, NullHandlesSettingsAndTexts) {
  auto create = Sym<void* (*)()>("Theora_Create");
  auto destroy = Sym<void (*)(void*)>("Theora_Destroy");
  auto isPlaying = Sym<int32_t (*)(void*)>("Theora_IsPlaying");
  auto step = Sym<int32_t (*)(void*)>("Theora_StepFrame");
  auto fps = Sym<double (*)(void*)>("Theora_GetFps");
  auto load = Sym<int32_t (*)(void*, const char16_t*)>("Theora_LoadFile");
  auto setCs = Sym<int32_t (*)(void*, int32_t)>("Theora_SetColorSpace");
  auto getCs = Sym<int32_t (*)(void*)>("Theora_GetColorSpace");
  auto dump = Sym<const char* (*)(void*)>("Theora_DumpState");
  auto lastError = Sym<const char* (*)()>("Theora_GetLastError");
  auto version = Sym<const char* (*)()>("Theora_GetVersionString");
  // A null handle is a valid argument for these calls and gives a neutral answer: 0, 0.0 or a
  // fixed text.
  EXPECT_EQ(isPlaying(nullptr), 0);
  EXPECT_EQ(step(nullptr), 0);
  EXPECT_EQ(fps(nullptr), 0.0);
  EXPECT_STREQ(dump(nullptr), "TheoraPlayer { null }");
  EXPECT_STREQ(version(), "veltheora 1.1.0.0");
  void* player = create();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(load(player, nullptr), 0);
  EXPECT_EQ(load(player, u"/nonexistent/movie.ogv"), 0);
  // Neither failed load leaves a message here, so a caller has to go by the return value.
  EXPECT_STREQ(lastError(), "");
  // The call reports success for 5, yet 0 is read back, while 2 is kept as given. The return value
  // does not tell whether the value was taken.
  EXPECT_EQ(setCs(player, 5), 1);
  EXPECT_EQ(getCs(player), 0);
  EXPECT_EQ(setCs(player, 2), 1);
  EXPECT_EQ(getCs(player), 2);
  // Copied at once because the returned text belongs to the library, and a later call may
  // overwrite it. The copy is also what the last dump is compared with.
  const std::string mine = dump(player);
  // The path is that of the load that failed: the player keeps it even though no movie is open.
  EXPECT_NE(mine.find("TheoraPlayer {\n  path=/nonexistent/movie.ogv,\n  playing=false,\n"), std::string::npos)
      << mine;
  EXPECT_NE(mine.find(",\n  hasAudio=false,\n  useDx12="), std::string::npos) << mine;
  EXPECT_EQ(mine.back(), '}');
  std::string other;
  // Joined before the text is read, so the string is not shared between two running threads.
  std::thread([&] { other = dump(nullptr); }).join();
  EXPECT_EQ(other, "TheoraPlayer { null }");
  EXPECT_EQ(std::string(dump(player)), mine);
  destroy(player);
}

TEST_F(TheoraApi, ShortMovieRunsToTheEndAndStoppedSeekReportsTheTarget) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 90;
  movie.audioRate = 44100;
  movie.audioChannels = 2;
  const std::string path = dir.File("api.ogv");
  WriteBytes(path, WriteOggTheoraMovie(movie));
  const std::u16string wpath = torvex::Utf8ToWide(path);
  auto create = Sym<void* (*)()>("Theora_Create");
  auto destroy = Sym<void (*)(void*)>("Theora_Destroy");
  auto load = Sym<int32_t (*)(void*, const char16_t*)>("Theora_LoadFile");
  auto start = Sym<int32_t (*)(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>("Theora_Start");
  auto stop = Sym<void (*)(void*)>("Theora_Stop");
  auto isPlaying = Sym<int32_t (*)(void*)>("Theora_IsPlaying");
  auto hasAudio = Sym<int32_t (*)(void*)>("Theora_HasAudio");
  auto frameIndex = Sym<int64_t (*)(void*)>("Theora_GetFrameIndex");
  auto seek = Sym<int32_t (*)(void*, int64_t)>("Theora_SeekMs");
  auto position = Sym<int64_t (*)(void*)>("Theora_GetPositionMs");
  auto setCallbacks = Sym<void (*)(void*, const TheoraCallbacks*)>("Theora_SetCallbacks");
  Events events;
  TheoraCallbacks cb{};
  cb.user = &events;
  cb.onStarted = [](void* u) { static_cast<Events*>(u)->started++; };
  cb.onStopped = [](void* u) { static_cast<Events*>(u)->stopped++; };
  cb.onFrame = [](void* u, int64_t, double) { static_cast<Events*>(u)->frames++; };
  cb.OnEndOfStream = [](void* u) { static_cast<Events*>(u)->eos++; };
  auto frameBitmap = Sym<TheoraFrameBitmap* (*)(void*, void*)>("Theora_GetCurrentFrameBitmap");
  void* player = create();
  EXPECT_EQ(frameBitmap(nullptr, nullptr), nullptr);
  EXPECT_EQ(frameBitmap(player, nullptr), nullptr);  // no frame yet
  ASSERT_EQ(load(player, wpath.c_str()), 1);
  EXPECT_EQ(hasAudio(player), 1);
  setCallbacks(player, &cb);
  ASSERT_EQ(start(player, nullptr, 0, 0, 0, 0, 1, 0), 1);
  EXPECT_EQ(events.started.load(), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The loop also ends at the deadline, so the check after it is what tells a finished movie from
  // one that hangs.
  while (isPlaying(player) == 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(isPlaying(player), 0);
  EXPECT_EQ(events.eos.load(), 1);
  EXPECT_EQ(frameIndex(player), 90);
  // Frames skipped to keep up with the sound have no callback, so this count may lie anywhere from
  // 10 to 90, while the frame index above counts them all.
  EXPECT_GE(events.frames.load(), 10);
  EXPECT_LE(events.frames.load(), 90);
  // The caller owns the copy of the front surface and frees it.
  TheoraFrameBitmap* bitmap = frameBitmap(player, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->width, 320);
  EXPECT_EQ(bitmap->height, 240);
  // Four bytes per pixel with no padding between rows: 320 * 4 = 1280.
  EXPECT_EQ(bitmap->stride, 1280);
  EXPECT_EQ(bitmap->bitsPerPixel, 32);
  std::free(bitmap);
  stop(player);
  // The movie had already ended by itself, yet the explicit stop is still reported, and exactly
  // once.
  EXPECT_EQ(events.stopped.load(), 1);
  // A stopped player seeks at once; this movie is one probe window long, so
  // the seek goes to the start and reports the target.
  ASSERT_EQ(load(player, wpath.c_str()), 1);
  EXPECT_EQ(seek(player, 2000), 1);
  EXPECT_EQ(position(player), 2000);
  // Removing the callbacks first keeps the destruction from reporting into events; the last check
  // sees the count unchanged.
  setCallbacks(player, nullptr);
  destroy(player);
  EXPECT_EQ(events.stopped.load(), 1);
}

// As the movie library starts a movie: no window. The copies then come from
// the decoded frame, not from a surface nothing has drawn into.
TEST_F(TheoraApi, CopiesWithNoWindowHoldTheLastFrame) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  auto create = Sym<void* (*)()>("Theora_Create");
  auto destroy = Sym<void (*)(void*)>("Theora_Destroy");
  auto load = Sym<int32_t (*)(void*, const char16_t*)>("Theora_LoadFile");
  auto start = Sym<int32_t (*)(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>("Theora_Start");
  auto isPlaying = Sym<int32_t (*)(void*)>("Theora_IsPlaying");
  auto frameIndex = Sym<int64_t (*)(void*)>("Theora_GetFrameIndex");
  auto copy = Sym<int32_t (*)(void*, uint8_t*, int32_t, int32_t*, int32_t*, int32_t*)>(
      "Theora_CopyCurrentFrameBgra32");
  auto frameBitmap = Sym<TheoraFrameBitmap* (*)(void*, void*)>("Theora_GetCurrentFrameBitmap");
  constexpr int kW = 75, kH = 45, kFrames = 10;
  struct Clip {
    const char* file;
    const char* pixFmt;
    int shiftX, shiftY;
  };
  // One clip with halved chroma and one with full chroma, so a conversion that assumes a single
  // chroma layout fails on one of them.
  for (const Clip& clip : {Clip{"yuv420.ogv", "yuv420p", 1, 1}, Clip{"yuv444.ogv", "yuv444p", 0, 0}}) {
    SCOPED_TRACE(clip.file);
    const std::string movie = std::string(VELTHEORA_MEDIA_DIR) + "/" + clip.file;
    TempDir dir;
    std::vector<std::uint8_t> ref;
    ASSERT_TRUE(DecodeWithFfmpeg(movie, clip.pixFmt, dir.File("ref.yuv"), &ref));
    // Derived from the reference size, so it fits both layouts: 75 * 45 + 2 * 38 * 23 = 5123 bytes
    // for 4:2:0 and 3 * 3375 = 10125 for 4:4:4.
    const std::size_t frameBytes = ref.size() / kFrames;
    const std::vector<std::uint8_t> expect =
        PlanarFrameToBgra(ref.data() + (kFrames - 1) * frameBytes, kW, kH, clip.shiftX, clip.shiftY);

    void* player = create();
    const std::u16string wpath = torvex::Utf8ToWide(movie);
    ASSERT_EQ(load(player, wpath.c_str()), 1);
    ASSERT_EQ(start(player, nullptr, 0, 0, 0, 0, 0, 0), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (isPlaying(player) == 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(isPlaying(player), 0);
    // The copies below show the current frame, so the run must have reached its last one before
    // they are compared with the reference.
    ASSERT_EQ(frameIndex(player), kFrames);
    // Filled with a marker value so that bytes the copy fails to write show up in the comparison,
    // even where the picture is black.
    std::vector<std::uint8_t> bgra(expect.size(), 0x11);
    int32_t w = 0, h = 0, stride = 0;
    ASSERT_EQ(copy(player, bgra.data(), kW * 4, &w, &h, &stride), 1);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(bgra, expect);
    TheoraFrameBitmap* bitmap = frameBitmap(player, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, kW);
    ASSERT_EQ(bitmap->height, kH);
    std::vector<std::uint8_t> rows;
    // The rows are gathered one at a time by the bitmap's own stride, because a row may be longer
    // than the 75 * 4 = 300 bytes of picture.
    for (int r = 0; r < kH; ++r) {
      const auto* row = static_cast<const std::uint8_t*>(bitmap->bits) + static_cast<std::size_t>(r) * bitmap->stride;
      rows.insert(rows.end(), row, row + kW * 4);
    }
    EXPECT_EQ(rows, expect);
    std::free(bitmap);
    destroy(player);
  }
}

TEST_F(TheoraApi, MaskExportsStoreTheirRecords) {
  auto create = Sym<void* (*)()>("Theora_Create");
  auto destroy = Sym<void (*)(void*)>("Theora_Destroy");
  auto setRect = Sym<int32_t (*)(void*, const MaskRect*)>("Theora_SetMaskRect");
  auto setRects = Sym<int32_t (*)(void*, const MaskRect*, int32_t)>("Theora_SetMaskRects");
  auto animate = Sym<int32_t (*)(void*, const MaskRect*, const MaskRect*, int32_t)>("Theora_AnimateMaskRect");
  auto setBitmap = Sym<int32_t (*)(void*, const MaskBitmap*)>("Theora_SetMaskBitmap");
  // Both names must resolve to the same address: setting and updating the bitmap mask are one
  // function under two exports.
  EXPECT_EQ(dlsym(lib_, "Theora_UpdateMaskBitmap"), reinterpret_cast<void*>(setBitmap));
  const MaskRect a{1, 2, 3, 4, 1, {}};
  const MaskRect b{5, 6, 7, 8, 0, {}};
  // Without a player the mask calls return 0, even when the records passed to them are valid.
  EXPECT_EQ(setRect(nullptr, &a), 0);
  EXPECT_EQ(setRects(nullptr, &a, 1), 0);
  EXPECT_EQ(animate(nullptr, &a, &b, 500), 0);
  EXPECT_EQ(setBitmap(nullptr, nullptr), 0);
  void* player = create();
  EXPECT_EQ(setRect(player, &a), 1);
  // With a player, a null rectangle is an accepted argument and not an error.
  EXPECT_EQ(setRect(player, nullptr), 1);
  const std::vector<MaskRect> many(1000, a);
  EXPECT_EQ(setRects(player, many.data(), 1000), 1);
  // A null array is accepted whatever count comes with it, so the count must not be used to read
  // from it.
  EXPECT_EQ(setRects(player, nullptr, 5), 1);
  // The animation call is stricter than the setters: it refuses a last argument of 0 and a missing
  // end rectangle, and takes the call once both are given.
  EXPECT_EQ(animate(player, &a, &b, 0), 0);
  EXPECT_EQ(animate(player, &a, nullptr, 500), 0);
  EXPECT_EQ(animate(player, &a, &b, 500), 1);
  int pixels = 0;
  // The record points at a local variable, which stays valid until the player is destroyed at the
  // end of the test.
  const MaskBitmap bitmap{&pixels, {1, 2, 3, 4}};
  EXPECT_EQ(setBitmap(player, &bitmap), 1);
  EXPECT_EQ(setBitmap(player, nullptr), 1);
  destroy(player);
}

}  // namespace
}  // namespace veltheora::test
