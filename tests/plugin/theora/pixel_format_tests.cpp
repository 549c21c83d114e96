// Streams in each Theora pixel format, with an odd picture size at a picture
// offset, decoded frame by frame and compared with ffmpeg's decode of the
// same files: the I420 copy, the BGRA copy and the stepped-frame surface.
// The files are made by media/make_pixel_formats.sh.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plugin/theora/player/theora_player.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

struct Format {
  const char* file;
  const char* ffmpegPixFmt;
  int shiftX;
  int shiftY;
};

void PrintTo(const Format& format, std::ostream* os) { *os << format.file; }

constexpr int kWidth = 75;
constexpr int kHeight = 45;
constexpr int kFrames = 10;

/// A visible window that keeps the picture of the last blit.
class RecordingWindow final : public TargetWindow {
 public:
  bool IsWindow() const override { return true; }
  bool IsVisible() const override { return true; }
  bool GetClientSize(int* w, int* h) const override {
    *w = 160;
    *h = 90;
    return true;
  }
  bool StretchBlit(const std::uint8_t* bgra, int stride, int srcW, int srcH, int, int, int, int, bool) override {
    blitted.clear();
    for (int r = 0; r < srcH; ++r) blitted.insert(blitted.end(), bgra + r * stride, bgra + r * stride + srcW * 4);
    return true;
  }
  void BlendOverlay(const std::uint8_t*, int, int, int) override {}
  std::vector<std::uint8_t> blitted;
};

class PixelFormats : public ::testing::TestWithParam<Format> {};

TEST_P(PixelFormats, EveryFrameMatchesFfmpeg) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const Format& fmt = GetParam();
  const std::string movie = std::string(VELTHEORA_MEDIA_DIR) + "/" + fmt.file;
  TempDir dir;
  std::vector<std::uint8_t> ref;
  ASSERT_TRUE(DecodeWithFfmpeg(movie, fmt.ffmpegPixFmt, dir.File("ref.yuv"), &ref));
  const int cw = (kWidth + (1 << fmt.shiftX) - 1) >> fmt.shiftX;
  const int ch = (kHeight + (1 << fmt.shiftY) - 1) >> fmt.shiftY;
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight + 2u * cw * ch;
  ASSERT_EQ(ref.size(), frameBytes * kFrames);

  RecordingWindow window;
  TheoraPlayer p;
  p.targetWidth_ = 160;
  p.targetHeight_ = 90;
  ASSERT_TRUE(p.Load(torvex::Utf8ToWide(movie), 0, 0));
  const th_info& info = p.decoder().info();
  ASSERT_EQ(info.pic_x, 2u);
  ASSERT_EQ(info.pic_y, 2u);
  ASSERT_EQ(p.colorSpace(), 0);
  const PictureLayout layout = PictureLayoutOf(info);
  EXPECT_EQ(layout.chromaShiftX, fmt.shiftX);
  EXPECT_EQ(layout.chromaShiftY, fmt.shiftY);

  const int cw420 = (kWidth + 1) / 2, ch420 = (kHeight + 1) / 2;
  std::vector<std::uint8_t> y(kWidth * kHeight), u(cw420 * ch420), v(cw420 * ch420), bgra(kWidth * 4 * kHeight);
  int frame = 0;
  ogg_packet packet;
  while (p.demuxer().ReadVideoPacket(p.theoraStream(), &packet)) {
    th_ycbcr_buffer planes;
    double pts = 0;
    if (!p.decoder().DecodePacket(packet, &planes, &pts)) continue;
    ASSERT_LT(frame, kFrames);
    SCOPED_TRACE(testing::Message() << fmt.file << " frame " << frame);
    // Odd frames go to a window (the surface path), even ones to none (the
    // I420 frame path).
    p.hwnd_ = frame % 2 == 1 ? &window : nullptr;
    ASSERT_TRUE(p.PublishFrame(planes, layout).written);
    const std::uint8_t* ry = ref.data() + frame * frameBytes;
    const std::uint8_t* ru = ry + kWidth * kHeight;
    const std::uint8_t* rv = ru + cw * ch;

    int w = 0, h = 0, yp = 0, up = 0, vp = 0, stride = 0;
    ASSERT_TRUE(p.CopyFrameYuv420(y.data(), kWidth, u.data(), cw420, v.data(), cw420, &w, &h, &yp, &up, &vp));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    ASSERT_EQ(y, std::vector<std::uint8_t>(ry, ry + kWidth * kHeight));
    // The I420 copy of a 4:4:4 or 4:2:2 picture: the rounded mean of the
    // chroma samples each 4:2:0 sample covers.
    const int fx = fmt.shiftX == 0 ? 2 : 1, fy = fmt.shiftY == 0 ? 2 : 1;
    for (int r = 0; r < ch420; ++r) {
      for (int c = 0; c < cw420; ++c) {
        int su = 0, sv = 0, n = 0;
        for (int dy = 0; dy < fy && r * fy + dy < ch; ++dy) {
          for (int dx = 0; dx < fx && c * fx + dx < cw; ++dx) {
            su += ru[(r * fy + dy) * cw + c * fx + dx];
            sv += rv[(r * fy + dy) * cw + c * fx + dx];
            ++n;
          }
        }
        ASSERT_EQ(u[r * cw420 + c], (su + n / 2) / n) << r << "," << c;
        ASSERT_EQ(v[r * cw420 + c], (sv + n / 2) / n) << r << "," << c;
      }
    }

    // BGRA: every pixel converted with its own chroma sample of ffmpeg's frame.
    const std::vector<std::uint8_t> expectBgra = PlanarFrameToBgra(ry, kWidth, kHeight, fmt.shiftX, fmt.shiftY);
    ASSERT_TRUE(p.CopyFrameBgra32(bgra.data(), kWidth * 4, &w, &h, &stride));
    ASSERT_EQ(bgra, expectBgra);

    // With a window the picture is converted into the surface and blitted;
    // a stepped frame converts it again into the front surface.
    if (p.hwnd_.load() != nullptr) {
      p.PresentFrame(w, h);
      ASSERT_EQ(window.blitted, expectBgra);
      window.blitted.clear();
      ASSERT_TRUE(p.RenderFrame(planes));
      ASSERT_EQ(window.blitted, expectBgra);
    }
    ++frame;
  }
  EXPECT_EQ(frame, kFrames);
}

INSTANTIATE_TEST_SUITE_P(Theora, PixelFormats,
                         ::testing::Values(Format{"yuv420.ogv", "yuv420p", 1, 1}, Format{"yuv422.ogv", "yuv422p", 1, 0},
                                           Format{"yuv444.ogv", "yuv444p", 0, 0}),
                         [](const auto& info) { return std::string(info.param.ffmpegPixFmt); });

}  // namespace
}  // namespace veltheora::test
