// The exports of libtxmovie.so, bound through dlopen as the runtime binds
// them: owned player handles, the flat backend handles and transparent pairs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "movie_media.h"
#include "plugin/include/txmovie.h"

namespace {

using txmovie_test::WaitFor;
using txmovie_test::Wide;

constexpr int32_t kOk = 0;
// A success code, not an error: the pair copy answers it when the caller already has the current
// frame.
constexpr int32_t kFalse = 1;
// HRESULT failures have the top bit set, so as int32_t they are negative; the cast keeps the bit
// pattern.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kPointer = static_cast<int32_t>(0x80004003u);

// Opened once on first use and kept open for the whole run, so bound pointers stay valid.
// RTLD_LOCAL keeps its symbols out of the global scope, which is why the tests look each one up by
// name.
void* Library() {
  static void* library = dlopen(TXMOVIE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return library;
}

// F is a function type taken from the header's declaration, so a call through the result is
// checked against the public signature. A missing export fails the test under its name and yields
// null.
template <typename F>
F* Bind(const char* name) {
  void* symbol = dlsym(Library(), name);
  EXPECT_NE(symbol, nullptr) << name;
  return reinterpret_cast<F*>(symbol);
}
// The name is used only inside decltype and as a string, so this macro does not make the test link
// against the function.
#define TX(name) Bind<decltype(name)>(#name)

TEST(TxMovieExportsTest, LibraryLoadsAndAnswersItsVersion) {
  ASSERT_NE(Library(), nullptr) << dlerror();
  EXPECT_STREQ(TX(TXMovie_GetVersion)(), "1.1.0");
  EXPECT_STREQ(TX(TXMovie_GetBackendName)(nullptr), "None");
  EXPECT_EQ(TX(TXMovie_Initialize)(), kOk);
  // A repeated initialise succeeds just like the first.
  EXPECT_EQ(TX(TXMovie_Initialize)(), kOk);
  EXPECT_NE(dlsym(Library(), "Movie_Play"), nullptr);
  EXPECT_NE(dlsym(Library(), "Movie_Stop"), nullptr);
  EXPECT_EQ(dlsym(Library(), "MovieLog"), nullptr);  // internals stay hidden
}

TEST(TxMovieExportsTest, HandleKeepsItsPathAndRange) {
  const std::string movie = txmovie_test::Mp4();
  const txmovie_test::Pack pack = txmovie_test::MakePack(movie, 500, 500);
  TXMovieHandle* h = TX(TXMovie_CreatePlayer)(1);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(TX(TXMovie_GetBackendName)(h), "MediaFoundation");
  EXPECT_EQ(TX(TXMovie_Play)(h, 0), kFail);  // no path yet
  EXPECT_EQ(TX(TXMovie_Load)(h, Wide(movie).c_str()), kOk);
  // A range of length 0 is refused before it replaces anything, which the successful play on the
  // next line proves.
  EXPECT_EQ(TX(TXMovie_LoadRange)(h, Wide(pack.path).c_str(), 0, 0, u".mp4"), kInvalidArg);
  ASSERT_EQ(TX(TXMovie_Play)(h, 0), kOk);  // the earlier path stayed

  int w = 0, hh = 0, s = 0;
  ASSERT_EQ(TX(TXMovie_GetFrameSize)(h, &w, &hh), kOk);
  EXPECT_EQ(w, 64);
  // A 64 x 48 frame at 4 bytes per pixel needs 256 x 48 = 12288 bytes. The 0xEE fill reveals any
  // write by a call that should fail.
  std::vector<std::uint8_t> dst(64 * 4 * 48, 0xEE);
  EXPECT_EQ(TX(TXMovie_CopyFrameBgra32Cap)(h, dst.data(), 256, 0, &w, &hh, &s), kInvalidArg);
  // One byte short, 12287, must fail without a partial copy; a capacity of 0 is an invalid
  // argument instead.
  EXPECT_EQ(TX(TXMovie_CopyFrameBgra32Cap)(h, dst.data(), 256, 256 * 48 - 1, &w, &hh, &s), kFail);
  EXPECT_EQ(dst[0], 0xEE);
  EXPECT_EQ(TX(TXMovie_CopyFrameBgra32Cap)(h, dst.data(), 256, 256 * 48, &w, &hh, &s), kOk);
  EXPECT_EQ(s, 256);

  // A range plays the movie out of the pack; Load afterwards drops the range.
  EXPECT_EQ(TX(TXMovie_LoadRange)(h, Wide(pack.path).c_str(), pack.offset, pack.length, u".mp4"), kOk);
  EXPECT_EQ(TX(TXMovie_Play)(h, 1), kOk);
  // The same pack is now opened as a whole file. The play that follows fails, where a range left
  // in place would have let it succeed again.
  EXPECT_EQ(TX(TXMovie_Load)(h, Wide(pack.path).c_str()), kOk);
  EXPECT_EQ(TX(TXMovie_Play)(h, 0), kFail);
  TX(TXMovie_DestroyPlayer)(h);
  TX(TXMovie_DestroyPlayer)(nullptr);
}

// Both kinds share one handle type, so the compiler cannot tell them apart. Each function has to
// check the kind itself and answer 0 for the other one.
TEST(TxMovieExportsTest, BackendHandlesAnswerOnlyForTheirOwnKind) {
  BackendHandle* mf = TX(MediaFoundation_Create)();
  BackendHandle* ds = TX(DirectShow_Create)();
  ASSERT_NE(mf, nullptr);
  ASSERT_NE(ds, nullptr);
  const std::u16string avi = Wide(txmovie_test::Avi());
  EXPECT_EQ(TX(DirectShow_LoadFile)(mf, avi.c_str()), 0);
  EXPECT_EQ(TX(MediaFoundation_LoadFile)(mf, avi.c_str()), 1);
  EXPECT_EQ(TX(DirectShow_LoadFile)(ds, avi.c_str()), 1);
  ASSERT_EQ(TX(DirectShow_Start)(ds, nullptr, 0, 0, 1, 1, 0), 1);
  // Both players are started before the queries, so a 0 below comes from the wrong kind and not
  // from an idle player.
  ASSERT_EQ(TX(MediaFoundation_Start)(mf, nullptr, 0, 0, 1, 1, 0), 1);
  EXPECT_GT(TX(MediaFoundation_GetDurationMs)(mf), 0);
  EXPECT_EQ(TX(DirectShow_GetDurationMs)(mf), 0);
  EXPECT_GT(TX(DirectShow_GetDurationMs)(ds), 0);
  EXPECT_EQ(TX(MediaFoundation_IsPlaying)(ds), 0);
  uint64_t index = 0;
  EXPECT_EQ(TX(MediaFoundation_GetCurrentFrameIndex)(mf, &index), 1);
  TX(MediaFoundation_Destroy)(mf);
  TX(DirectShow_Destroy)(ds);
}

// Every pixel has red 0, green 128 and blue 0, so an alpha near 128 can come only from the green
// channel.
std::string AlphaMovie() {
  return txmovie_test::Movie("alpha_green.mp4", "color=c=0x008000:size=64x48:rate=30:duration=1",
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
}

TEST(TxMoviePairTest, AlphaComesFromTheGreenOfTheAlphaMovie) {
  MoviePair* pair = TX(TXMovie_PairOpen)(Wide(txmovie_test::Mp4()).c_str(), Wide(AlphaMovie()).c_str(), 0);
  ASSERT_NE(pair, nullptr);
  // Opening carries on after PairOpen returns, and the state is 0 until it has an answer.
  ASSERT_TRUE(WaitFor([&] { return TX(TXMovie_PairGetState)(pair) != 0; }));
  // 17 is 0x11: 1 in the low four bits for a playing colour movie, and 1 in the next four for a
  // working alpha movie.
  EXPECT_EQ(TX(TXMovie_PairGetState)(pair), 17);
  int w = 0, h = 0, index = -1;
  std::vector<std::uint8_t> dst(64 * 4 * 48);
  ASSERT_TRUE(WaitFor([&] {
    // A last index of -1 matches no frame, so any frame that is ready gets copied.
    return TX(TXMovie_PairCopyFrame)(pair, dst.data(), 256, static_cast<int>(dst.size()), -1, &w, &h, &index) == kOk;
  }));
  EXPECT_NEAR(dst[3], 128, 6);
  // 47 x 256 + 63 x 4 + 3 is 12287, the alpha of the last pixel, so the two checks span the whole
  // frame. The tolerance of 6 allows for lossy video coding.
  EXPECT_NEAR(dst[47 * 256 + 63 * 4 + 3], 128, 6);
  // The same index again: no copy, but the size and index are reported.
  std::vector<std::uint8_t> again(dst.size(), 0xEE);
  int w2 = 0, h2 = 0, index2 = -2;
  const int32_t hr = TX(TXMovie_PairCopyFrame)(pair, again.data(), 256, static_cast<int>(again.size()), index, &w2,
                                               &h2, &index2);
  // The clock runs on between the two calls, so a newer frame may have been copied; the no-copy
  // result is checked only when the index stayed the same.
  if (index2 == index) {
    EXPECT_EQ(hr, kFalse);
    EXPECT_EQ(again[0], 0xEE);
  }
  EXPECT_EQ(w2, 64);
  EXPECT_EQ(h2, 48);
  TX(TXMovie_PairClose)(pair);
}

TEST(TxMoviePairTest, MissingAlphaPlaysOpaque) {
  MoviePair* pair = TX(TXMovie_PairOpen)(Wide(txmovie_test::Mp4()).c_str(), u"/nonexistent/alpha.mp4", 0);
  ASSERT_NE(pair, nullptr);
  // Only the low four bits are waited on, so the bits about the alpha movie cannot end the wait by
  // themselves.
  ASSERT_TRUE(WaitFor([&] { return (TX(TXMovie_PairGetState)(pair) & 0xF) != 0; }));
  // 33 is 0x21: the colour movie plays, and 2 in the upper four bits marks an alpha movie that
  // failed to open.
  EXPECT_EQ(TX(TXMovie_PairGetState)(pair), 33);
  int w = 0, h = 0, index = -1;
  std::vector<std::uint8_t> dst(64 * 4 * 48);
  // Exactly (height - 1) * stride + width * 4 bytes with a wider stride.
  std::vector<std::uint8_t> tight(47 * 300 + 256);
  ASSERT_TRUE(WaitFor([&] {
    return TX(TXMovie_PairCopyFrame)(pair, tight.data(), 300, static_cast<int>(tight.size()), -1, &w, &h, &index) ==
           kOk;
  }));
  EXPECT_EQ(tight[3], 255);
  // With 14355 bytes the last pixel no longer fits, so the copy must fail.
  EXPECT_EQ(TX(TXMovie_PairCopyFrame)(pair, tight.data(), 300, static_cast<int>(tight.size()) - 1, -1, &w, &h,
                                      &index),
            kFail);
  TX(TXMovie_PairClose)(pair);
  EXPECT_EQ(TX(TXMovie_PairGetState)(nullptr), 3);
  EXPECT_EQ(TX(TXMovie_PairCopyFrame)(nullptr, dst.data(), 256, 1, -1, &w, &h, &index), kPointer);
  EXPECT_EQ(TX(TXMovie_PairOpen)(u"", nullptr, 0), nullptr);
  // A colour movie that cannot be opened still yields a pair. The failure arrives later as state
  // 3, so callers must poll, and must close the pair as usual.
  MoviePair* broken = TX(TXMovie_PairOpen)(u"/nonexistent/colour.mp4", nullptr, 0);
  ASSERT_TRUE(WaitFor([&] { return TX(TXMovie_PairGetState)(broken) == 3; }));
  TX(TXMovie_PairClose)(broken);
}

TEST(TxMoviePairTest, LoopingPairCountsOnAcrossPasses) {
  // 30 frames at 60 fps: the second pass starts at index 30.
  const std::string movie = txmovie_test::Movie("pair_30_frames.mp4", "testsrc2=size=64x48:rate=60",
                                                "-frames:v 30 -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  const txmovie_test::Pack pack = txmovie_test::MakePack(movie, 64, 64);
  MoviePair* pair = TX(TXMovie_PairOpenRange)(Wide(pack.path).c_str(), pack.offset, pack.length, nullptr, 0, 0, 1);
  ASSERT_NE(pair, nullptr);
  std::vector<std::uint8_t> dst(64 * 4 * 48);
  int w = 0, h = 0, index = -1, last = -1;
  bool decreased = false;
  ASSERT_TRUE(WaitFor([&] {
    // Passing the last index makes each success a new frame, so the loop follows the index as it
    // moves.
    if (TX(TXMovie_PairCopyFrame)(pair, dst.data(), 256, static_cast<int>(dst.size()), last, &w, &h, &index) == kOk) {
      decreased = decreased || index < last;
      last = index;
    }
    // Index 45 is 15 frames into the second pass. If each pass began again at 0, the index would
    // stop at 29 and the wait would time out.
    return last >= 45;
  }));
  EXPECT_FALSE(decreased);
  // With no alpha movie given, the upper bits stay 0 and only the playing state 1 remains.
  EXPECT_EQ(TX(TXMovie_PairGetState)(pair), 1);
  TX(TXMovie_PairClose)(pair);
}

TEST(TxMoviePairTest, PauseFreezesTheClock) {
  // 5 fps: a pause of two seconds would skip ten frames if it were not
  // taken off the clock.
  const std::string movie = txmovie_test::Movie("pair_5fps.mp4", "testsrc2=size=64x48:rate=5:duration=6",
                                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  MoviePair* pair = TX(TXMovie_PairOpen)(Wide(movie).c_str(), nullptr, 0);
  ASSERT_NE(pair, nullptr);
  std::vector<std::uint8_t> dst(64 * 4 * 48);
  int w = 0, h = 0, index = -1, last = -1;
  // The index moves only on a successful copy, so last is the newest frame taken and stays put
  // while the picture is frozen.
  auto copy = [&] {
    if (TX(TXMovie_PairCopyFrame)(pair, dst.data(), 256, static_cast<int>(dst.size()), last, &w, &h, &index) == kOk) {
      last = index;
    }
  };
  // Waits for the second frame, so the clock is known to be running before the pause.
  ASSERT_TRUE(WaitFor([&] {
    copy();
    return last >= 1;
  }));
  TX(TXMovie_PairPause)(pair, 1);
  // A frame that was due right at the pause may still arrive, so it is taken first and paused_at
  // is read after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  copy();
  const int paused_at = last;
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  copy();
  EXPECT_EQ(last, paused_at);
  TX(TXMovie_PairPause)(pair, 0);
  ASSERT_TRUE(WaitFor([&] {
    copy();
    return last > paused_at;
  }));
  // Four frames at 5 fps allow 0.8 seconds of delay in polling, well below the ten frames that a
  // counted pause would skip.
  EXPECT_LE(last, paused_at + 4);
  TX(TXMovie_PairClose)(pair);
}

}  // namespace
