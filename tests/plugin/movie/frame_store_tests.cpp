// The media-framework frame store: pitches inferred from delivered NV12
// samples, limited-range conversion, odd sizes, the BGRA cache and the
// caller's buffer checks.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/movie/frame_store.h"

namespace txmovie {
namespace {

// An NV12 frame of one colour with both pitches `pitch`.
std::vector<std::uint8_t> Nv12(int width, int height, int pitch, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  // Rounded up, so an odd height keeps a chroma row for its last luma row: height 9 gives 5.
  const int c = (height + 1) / 2;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * (height + c), 0);
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) frame[r * pitch + x] = y;
  }
  for (int r = 0; r < c; ++r) {
    // Pairs round up too: width 17 has 9 pairs, or 18 bytes, so an odd width needs a pitch of at
    // least width + 1.
    for (int k = 0; k < (width + 1) / 2; ++k) {
      frame[(height + r) * pitch + 2 * k] = u;
      frame[(height + r) * pitch + 2 * k + 1] = v;
    }
  }
  return frame;
}

TEST(FrameStoreTest, Nv12PitchComesFromTheSampleSize) {
  MfFrameStore store;
  store.DescribeStream(1916, 8, 0);
  store.SetFormat(MfFrameStore::kNv12);
  // 1920 * (8 + 4) = 23040 bytes; divided by the 12 rows, that gives the pitch of 1920 expected
  // below, not the width of 1916.
  const auto padded = Nv12(1916, 8, 1920, 16, 128, 128);
  EXPECT_TRUE(store.OnProcessSample(padded.data(), padded.size()));
  EXPECT_EQ(store.YPitch(), 1920);
  EXPECT_EQ(store.ChromaPitch(), 1920);
  std::uint64_t index = 0;
  EXPECT_TRUE(store.GetCurrentFrameIndex(&index));
  EXPECT_EQ(index, 0u);

  // A quotient of 8192 or more keeps the pitches; a short sample is dropped.
  const std::vector<std::uint8_t> huge(static_cast<std::size_t>(8192) * 12, 16);
  EXPECT_FALSE(store.OnProcessSample(huge.data(), huge.size()));
  EXPECT_EQ(store.YPitch(), 1920);
  // One byte less than an unpadded frame: 1916 * 8 * 3 / 2 = 22992, so 22991 bytes cannot hold the
  // picture.
  const std::vector<std::uint8_t> small(1916 * 8 * 3 / 2 - 1, 16);
  store.OnProcessSample(small.data(), small.size());
  EXPECT_TRUE(store.GetCurrentFrameIndex(&index));
  EXPECT_EQ(index, 1u);  // the huge one counted, the short one did not
}

TEST(FrameStoreTest, LimitedRangeBlackAndWhiteInBothMatrices) {
  // With u = v = 128 the chroma terms vanish, so both matrices must map luma 16 to 0 and 235 to
  // 255, with alpha filled in as 255.
  for (int matrix : {0, 1}) {
    std::uint8_t px[4];
    auto convert = matrix == 1 ? YuvToBgraBt709 : YuvToBgraBt601;
    convert(16, 128, 128, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    convert(235, 128, 128, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
  }
}

// Tag 1 gives matrix 1 and tag 2 gives 0, whatever the size. Tag 0 leaves it to the size, where
// 720 rows give 1 and 719 give 0. A stream without width gives 0 even with tag 1.
TEST(FrameStoreTest, ColourMatrixFollowsSizeThenTag) {
  struct Case {
    int width, height, tag, matrix;
  } cases[] = {{1280, 720, 0, 1}, {1280, 719, 0, 0}, {1920, 1080, 2, 0}, {64, 48, 1, 1}, {0, 48, 1, 0}};
  for (const Case& c : cases) {
    MfFrameStore store;
    store.DescribeStream(c.width, c.height, c.tag);
    EXPECT_EQ(store.GetCurrentFrameColorSpace(), c.matrix) << c.width << "x" << c.height << " tag " << c.tag;
  }
}

TEST(FrameStoreTest, OddSizesCopyEdgeChroma) {
  MfFrameStore store;
  store.DescribeStream(17, 9, 0);
  store.SetFormat(MfFrameStore::kNv12);
  // Pitch 32 leaves room for the 18 chroma bytes of a 17-pixel row.
  auto frame = Nv12(17, 9, 32, 100, 0, 0);
  // Chroma pair 8 (the odd last pixel) of row 4 gets its own values.
  frame[(9 + 4) * 32 + 16] = 77;
  frame[(9 + 4) * 32 + 17] = 88;
  ASSERT_TRUE(store.OnProcessSample(frame.data(), frame.size()));
  std::vector<std::uint8_t> y(17 * 9), u(9 * 5), v(9 * 5);
  int w, h, ys, us, vs;
  ASSERT_TRUE(store.CopyCurrentFrameYuv420(y.data(), 17, u.data(), 9, v.data(), 9, &w, &h, &ys, &us, &vs));
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 9);
  // Chroma row 4, column 8 is the last sample of the 9x5 plane; it is lost if either half size is
  // rounded down.
  EXPECT_EQ(u[4 * 9 + 8], 77);
  EXPECT_EQ(v[4 * 9 + 8], 88);
  // A U pitch of 8 cannot hold the 9 samples of a row, so the copy is refused although the other
  // planes fit.
  EXPECT_FALSE(store.CopyCurrentFrameYuv420(y.data(), 17, u.data(), 8, v.data(), 9, &w, &h, &ys, &us, &vs));

  std::vector<std::uint8_t> bgra(17 * 4 * 9);
  ASSERT_TRUE(store.CopyCurrentFrameBgra32Cap(bgra.data(), 17 * 4, bgra.size(), &w, &h, &ys));
  std::uint8_t expected[4];
  YuvToBgraBt601(100, 77, 88, expected);
  // The last pixel, x = 16 and y = 8, takes pair 16 / 2 = 8 of chroma row 8 / 2 = 4, the one
  // changed above. Its bytes are 608 to 611, the end of the 612-byte buffer.
  EXPECT_EQ(std::vector<std::uint8_t>(bgra.begin() + (8 * 17 + 16) * 4, bgra.begin() + (8 * 17 + 17) * 4),
            std::vector<std::uint8_t>(expected, expected + 4));
}

TEST(FrameStoreTest, OddWidthWithoutRoomForTheLastPairIsRefused) {
  // Pitch = width = 17: the last chroma pair would end one byte past the frame.
  MfFrameStore store;
  store.DescribeStream(17, 9, 0);
  store.SetFormat(MfFrameStore::kNv12);
  // 17 * 14 = 238 bytes. The last pair starts at (9 + 4) * 17 + 16 = 237, so its V would be byte
  // 238, outside the frame.
  const std::vector<std::uint8_t> tight(17 * (9 + 5), 16);
  store.OnProcessSample(tight.data(), tight.size());
  std::vector<std::uint8_t> bgra(17 * 4 * 9);
  int w, h, s;
  EXPECT_FALSE(store.CopyCurrentFrameBgra32Cap(bgra.data(), 17 * 4, bgra.size(), &w, &h, &s));
}

TEST(FrameStoreTest, BgraCacheAndCallerBuffers) {
  MfFrameStore store;
  // Starts at 7 so that the check below proves the failed call wrote UINT64_MAX itself.
  std::uint64_t index = 7;
  EXPECT_FALSE(store.GetCurrentFrameIndex(&index));
  EXPECT_EQ(index, UINT64_MAX);
  store.DescribeStream(8, 4, 0);
  store.SetFormat(MfFrameStore::kNv12);
  const auto frame = Nv12(8, 4, 16, 235, 128, 128);
  store.OnProcessSample(frame.data(), frame.size());
  std::vector<std::uint8_t> dst(8 * 4 * 4, 0xAA);
  int w, h, s;
  ASSERT_TRUE(store.CopyCurrentFrameBgra32Cap(dst.data(), 32, dst.size(), &w, &h, &s));
  ASSERT_TRUE(store.CopyCurrentFrameBgra32Cap(dst.data(), 32, dst.size(), &w, &h, &s));
  // The second copy of one sample comes from the cache.
  EXPECT_EQ(store.Conversions(), 1);
  // The same bytes again: a new sample makes the cache stale even when its content is equal.
  store.OnProcessSample(frame.data(), frame.size());
  ASSERT_TRUE(store.CopyCurrentFrameBgra32Cap(dst.data(), 32, dst.size(), &w, &h, &s));
  EXPECT_EQ(store.Conversions(), 2);
  EXPECT_EQ(dst[0], 255);

  // A fresh fill of 0xAA shows that a refused copy writes nothing. The two refusals are a buffer
  // of 127 bytes where 128 are needed, and a stride of 31 where a row takes 32.
  std::vector<std::uint8_t> untouched(dst.size(), 0xAA);
  EXPECT_FALSE(store.CopyCurrentFrameBgra32Cap(untouched.data(), 32, untouched.size() - 1, &w, &h, &s));
  EXPECT_EQ(untouched[0], 0xAA);
  EXPECT_FALSE(store.CopyCurrentFrameBgra32Cap(untouched.data(), 31, untouched.size(), &w, &h, &s));

  // RGB32 keeps the fourth byte; its YUV copy is refused.
  store.DescribeStream(2, 1, 0);
  store.SetFormat(MfFrameStore::kRgb32);
  const std::uint8_t rgb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  store.OnProcessSample(rgb, sizeof rgb);
  std::uint8_t out[8] = {};
  ASSERT_TRUE(store.CopyCurrentFrameBgra32Cap(out, 8, 8, &w, &h, &s));
  // The fourth byte comes through as delivered, where the YUV conversion puts 255.
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(out[7], 8);
  std::uint8_t y[2], u[1], v[1];
  int ys, us, vs;
  // The planes are large enough for 2x1, so it is the format that gets the copy refused, not a
  // buffer check.
  EXPECT_FALSE(store.CopyCurrentFrameYuv420(y, 2, u, 1, v, 1, &w, &h, &ys, &us, &vs));
}

}  // namespace
}  // namespace txmovie
