// The player object: loading files and byte ranges, colour space choice,
// audio detection, settings, frame publishing and readers, the colour
// conversion, cue points, mask settings and the text overlay.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <climits>

#include "platform/debug_output.h"
#include "plugin/theora/player/theora_player.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

using torvex::testing::OggTheoraMovie;
using torvex::testing::WriteOggTheoraMovie;

// The path stays UTF-8 for writing and is widened at the end, because Load takes a UTF-16 string.
// Tests pass the result straight to Load while their TempDir is still in scope.
std::u16string WriteMovie(const TempDir& dir, const std::string& name, const OggTheoraMovie& movie) {
  const std::string path = dir.File(name);
  WriteBytes(path, WriteOggTheoraMovie(movie));
  return torvex::Utf8ToWide(path);
}

TEST(TheoraPlayerLoad, ColourSpaceFollowsThePictureSizeUnlessChosen) {
  TempDir dir;
  // The third case separates height from width: 640 x 480 gives 0 while 640 x 720 gives 1, so a
  // tall picture is enough to change the choice at the same width.
  struct Case {
    int width, height, colourSpace;
  } cases[] = {{1280, 720, 1}, {640, 480, 0}, {640, 720, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    OggTheoraMovie movie;
    movie.width = c.width;
    movie.height = c.height;
    movie.frames = 1;
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(WriteMovie(dir, "cs.ogv", movie), 0, 0));
    EXPECT_EQ(player.colorSpace(), c.colourSpace);
  }
  OggTheoraMovie hd;
  hd.width = 1280;
  hd.height = 720;
  hd.frames = 1;
  TheoraPlayer chosen;
  // Set before Load on purpose. A 1280 x 720 movie would pick 1 by itself, so reading back 2 shows
  // that loading keeps an explicit choice.
  chosen.SetColorSpace(2);
  ASSERT_TRUE(chosen.Load(WriteMovie(dir, "hd.ogv", hd), 0, 0));
  EXPECT_EQ(chosen.colorSpace(), 2);
}

TEST(TheoraPlayerLoad, AudioDetectionDurationAndRanges) {
  TempDir dir;
  OggTheoraMovie silent;
  silent.frames = 30;
  {
    torvex::DebugCapture capture;
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(WriteMovie(dir, "silent.ogv", silent), 0, 0));
    EXPECT_TRUE(capture.Contains("[WARN] No supported audio stream found in OGV\n"));
    EXPECT_EQ(player.hasAudio(), 0);
    // The last frame's granule time: 30 frames at 30 fps.
    EXPECT_EQ(player.GetDurationMs(), 1000);
    EXPECT_EQ(player.GetTotalFrames(), 30);
    // Loaded, never started: no drift.
    EXPECT_TRUE(player.IsSynced());
  }
  OggTheoraMovie loud = silent;
  loud.audioRate = 44100;
  loud.audioChannels = 2;
  const std::vector<std::uint8_t> ogg = WriteOggTheoraMovie(loud);
  // The movie sits between 5,000,000 zero bytes and 100,000 bytes of 0x33. Load therefore has to
  // honour both the offset and the length it is given to see one clean stream.
  std::vector<std::uint8_t> file(5000000, 0x00);
  file.insert(file.end(), ogg.begin(), ogg.end());
  file.resize(file.size() + 100000, 0x33);
  const std::string path = dir.File("pack.bin");
  WriteBytes(path, file);
  {
    torvex::DebugCapture capture;
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(torvex::Utf8ToWide(path), 5000000, static_cast<std::int64_t>(ogg.size())));
    EXPECT_EQ(player.hasAudio(), 1);
    EXPECT_TRUE(player.audioReady());
    EXPECT_EQ(player.audioTrack().sampleRate(), 44100);
    EXPECT_EQ(player.audioTrack().channels(), 2);
    EXPECT_FALSE(capture.Contains("No supported audio stream"));
    EXPECT_EQ(player.decoder().info().pic_width, 320u);
  }
  TheoraPlayer broken;
  // The first 4096 bytes of the pack are all zero, so this range holds no Ogg page and loading
  // fails. The next call uses the real file again but with a negative offset, which is refused
  // too.
  EXPECT_FALSE(broken.Load(torvex::Utf8ToWide(path), 0, 4096));
  EXPECT_FALSE(broken.Load(torvex::Utf8ToWide(path), -1, 0));
}

TEST(TheoraPlayerSettings, StoredValues) {
  TheoraPlayer p;
  // A negative start is stored as 0. An end that does not lie after the start is stored as -1: 500
  // to 200 becomes 500 and -1, and 0 to 0 becomes 0 and -1.
  struct Loop {
    std::int64_t start, end, storedStart, storedEnd;
  } loops[] = {{-5, 100, 0, 100}, {500, 200, 500, -1}, {300, -1, 300, -1}, {0, 0, 0, -1}};
  for (const Loop& l : loops) {
    p.SetLoopRange(l.start, l.end);
    EXPECT_EQ(p.loopStartMs(), l.storedStart);
    EXPECT_EQ(p.loopEndMs(), l.storedEnd);
  }
  // Speed has a floor of 0.1, reached from zero as well as from negative input. Volume is clamped
  // at both ends, to 0 and 1.
  p.SetSpeed(0);
  EXPECT_DOUBLE_EQ(p.speed(), 0.1);
  p.SetSpeed(-2);
  EXPECT_DOUBLE_EQ(p.speed(), 0.1);
  p.SetVolume(-1);
  EXPECT_FLOAT_EQ(p.volume(), 0.0f);
  p.SetVolume(3);
  EXPECT_FLOAT_EQ(p.volume(), 1.0f);
  // The playing flag is forced because no playback was started here. The target of -100 is raised
  // to 0, and both the reported position and the pending seek take the raised value.
  p.set_playing_for_test(true);
  EXPECT_TRUE(p.RequestSeek(-100));
  EXPECT_EQ(p.positionMs(), 0);
  EXPECT_EQ(p.pendingSeekMs(), 0);
  p.set_playing_for_test(false);
}

TEST(ColourConversion, Table) {
  // Matrices 0 and 1 stretch Y' from 16..235 to 0..255, so 128 gives (128 - 16) x 255 / 219, about
  // 130. Matrix 2 keeps Y' as it is. In its row with 100, 0, 0 blue and red fall below zero and
  // are clamped, while green rises to 100 + 0.187 x 128 + 0.468 x 128, about 184. Matrix 7 gives
  // the same result as matrix 0.
  struct Case {
    int matrix, y, u, v, b, g, r;
  } cases[] = {
      {0, 16, 128, 128, 0, 0, 0},       {1, 16, 128, 128, 0, 0, 0},       {0, 235, 128, 128, 255, 255, 255},
      {2, 16, 128, 128, 16, 16, 16},    {2, 235, 128, 128, 235, 235, 235}, {0, 128, 128, 128, 130, 130, 130},
      {1, 128, 128, 128, 130, 130, 130}, {2, 128, 128, 128, 128, 128, 128}, {0, 81, 90, 240, 0, 0, 255},
      {2, 100, 0, 0, 0, 184, 0},        {7, 81, 90, 240, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.matrix << ": " << c.y << "," << c.u << "," << c.v);
    // Two equal luma samples share one chroma sample, the smallest full 4:2:0 pair in a row. Plane
    // arguments are data, stride, width and height; the output pitch of 8 bytes holds exactly the
    // two pixels.
    const std::uint8_t y[2] = {static_cast<std::uint8_t>(c.y), static_cast<std::uint8_t>(c.y)};
    const std::uint8_t u = static_cast<std::uint8_t>(c.u), v = static_cast<std::uint8_t>(c.v);
    std::uint8_t out[8] = {};
    ConvertYuv420ToBgra({y, 2, 2, 1}, {&u, 1, 1, 1}, {&v, 1, 1, 1}, out, 8, 2, 1, c.matrix);
    EXPECT_EQ(out[0], c.b);
    EXPECT_EQ(out[1], c.g);
    EXPECT_EQ(out[2], c.r);
    EXPECT_EQ(out[3], 255);
  }
}

TEST(ColourConversion, OddSizesAndShortPlanes) {
  // 7 x 3 picture: pixel 6 uses chroma sample 3; no eighth pixel is written.
  std::uint8_t y[7 * 3], u[4 * 2], v[4 * 2];
  // Y' of 16 with neutral chroma is black, so any blue in the output can come only from the one
  // raised sample, u[3]. Pixel x reads chroma sample x / 2, which makes pixel 6 the only one in
  // the row to use it.
  for (int i = 0; i < 21; ++i) y[i] = 16;
  for (int i = 0; i < 8; ++i) u[i] = v[i] = 128;
  u[3] = 255;  // row 0, sample 3
  // Each row has room for 8 pixels (32 bytes) while 7 are converted, so the eighth keeps its 0xEE
  // filler unless the converter writes too far.
  std::vector<std::uint8_t> out(8 * 4 * 4, 0xEE);
  ConvertYuv420ToBgra({y, 7, 7, 3}, {u, 4, 4, 1}, {v, 4, 4, 1}, out.data(), 32, 7, 4, 0);
  EXPECT_GT(out[6 * 4], 200);  // blue from u = 255
  EXPECT_EQ(out[5 * 4], 0);    // pixel 5 shares chroma sample 2
  EXPECT_EQ(out[7 * 4], 0xEE);
  // Row 3 is beyond the 3-row Y' plane and the 1-row chroma planes: it
  // repeats their row 0.
  EXPECT_GT(out[3 * 32 + 6 * 4], 200);
  // Nothing is written without a destination or with an empty size.
  ConvertYuv420ToBgra({y, 7, 7, 3}, {u, 4, 4, 2}, {v, 4, 4, 2}, nullptr, 32, 7, 3, 0);
  ConvertYuv420ToBgra({y, 7, 7, 3}, {u, 4, 4, 2}, {v, 4, 4, 2}, out.data(), 32, 0, 3, 0);
}

/// A window that records what the player draws.
class FakeWindow final : public TargetWindow {
 public:
  bool IsWindow() const override { return true; }
  bool IsVisible() const override { return visible; }
  // The fixed 64 x 32 client area is also where the overlay width of 64 in the text test comes
  // from.
  bool GetClientSize(int* w, int* h) const override {
    *w = 64;
    *h = 32;
    return true;
  }
  // Keeps the source size and a count but not the pixels, so tests can tell whether a blit
  // happened and whether it used the picture size or the larger padded one.
  bool StretchBlit(const std::uint8_t*, int, int srcW, int srcH, int, int, int, int, bool) override {
    ++blits;
    lastSrcW = srcW;
    lastSrcH = srcH;
    return true;
  }
  // Takes a copy of stride x height bytes, so the layer can be examined after the drawing call has
  // returned.
  void BlendOverlay(const std::uint8_t* bgra, int width, int height, int stride) override {
    overlay.assign(bgra, bgra + static_cast<std::size_t>(stride) * height);
    overlayWidth = width;
  }
  bool visible = true;
  int blits = 0;
  int lastSrcW = 0;
  int lastSrcH = 0;
  std::vector<std::uint8_t> overlay;
  int overlayWidth = 0;
};

// th_ycbcr_buffer is an array type, which a function cannot return. Wrapping it in a struct lets
// MakePlanes hand it back by value.
struct Planes {
  th_ycbcr_buffer b;
};

// The planes point into the caller's vectors, which must outlive them and must not reallocate.
// Chroma sizes round up, so 7 x 5 luma has 4 x 3 chroma. One stride serves all three planes and
// may exceed the width, leaving padding that readers must skip.
Planes MakePlanes(std::vector<std::uint8_t>* y, std::vector<std::uint8_t>* u, std::vector<std::uint8_t>* v, int w,
                  int h, int stride) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  y->resize(static_cast<std::size_t>(stride) * h);
  u->resize(static_cast<std::size_t>(stride) * ch);
  v->resize(static_cast<std::size_t>(stride) * ch);
  for (std::size_t i = 0; i < y->size(); ++i) (*y)[i] = static_cast<std::uint8_t>(i);
  // U counts up from 100 and V counts down from 200. For the 7 x 5 picture with stride 16 the two
  // ranges do not meet (100 to 147 and 200 to 153), so swapped chroma planes would show.
  for (std::size_t i = 0; i < u->size(); ++i) (*u)[i] = static_cast<std::uint8_t>(100 + i);
  for (std::size_t i = 0; i < v->size(); ++i) (*v)[i] = static_cast<std::uint8_t>(200 - i);
  Planes p;
  p.b[0] = {w, h, stride, y->data()};
  p.b[1] = {cw, ch, stride, u->data()};
  p.b[2] = {cw, ch, stride, v->data()};
  return p;
}

TEST(FramePublishing, SevenByFiveI420CopyAndBgraFromTheFrame) {
  TheoraPlayer p;
  std::vector<std::uint8_t> y, u, v;
  const Planes planes = MakePlanes(&y, &u, &v, 7, 5, 16);
  // No window: the YuvFrame is filled and becomes the front, no surface.
  const auto result = p.PublishFrame(planes.b, {0, 0, 7, 5});
  EXPECT_TRUE(result.written);
  EXPECT_TRUE(result.windowUnusable);
  EXPECT_EQ(p.frontIndex(), 1);

  // The pitches of 8 and 5 leave one spare byte after each 7-byte luma row and 4-byte chroma row.
  // The loops below check that the U and Y' fillers survive, and that the source stride of 16 is
  // not carried over.
  std::vector<std::uint8_t> dy(8 * 5, 0xEE), du(5 * 3, 0xEE), dv(5 * 3, 0xEE);
  int w = -1, h = -1, yp = -1, up = -1, vp = -1;
  ASSERT_TRUE(p.CopyFrameYuv420(dy.data(), 8, du.data(), 5, dv.data(), 5, &w, &h, &yp, &up, &vp));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(yp, 8);
  EXPECT_EQ(up, 5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(dy[r * 8 + c], y[r * 16 + c]);
    EXPECT_EQ(dy[r * 8 + 7], 0xEE);
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(du[r * 5 + c], u[r * 16 + c]);
      EXPECT_EQ(dv[r * 5 + c], v[r * 16 + c]);
    }
    EXPECT_EQ(du[r * 5 + 4], 0xEE);
  }
  // A chroma pitch below (w + 1) / 2 fails with zero outputs.
  EXPECT_FALSE(p.CopyFrameYuv420(dy.data(), 8, du.data(), 3, dv.data(), 5, &w, &h, &yp, &up, &vp));
  EXPECT_EQ(w, 0);

  // The buffer is 160 bytes, five rows of 32. A row needs 7 x 4 = 28 bytes, so a pitch of 27 is
  // refused and the size output is zeroed.
  std::vector<std::uint8_t> bgra(7 * 4 * 5 + 4 * 5, 0xEE);
  int stride = 0;
  EXPECT_FALSE(p.CopyFrameBgra32(bgra.data(), 27, &w, &h, &stride));
  EXPECT_EQ(w, 0);
  ASSERT_TRUE(p.CopyFrameBgra32(bgra.data(), 32, &w, &h, &stride));
  EXPECT_EQ(stride, 32);
  std::uint8_t expect[4];
  // Converts just the top left pixel straight from the source planes with matrix 0, giving a
  // reference for what the player produced from its own stored frame.
  ConvertYuv420ToBgra({y.data(), 16, 7, 5}, {u.data(), 16, 4, 3}, {v.data(), 16, 4, 3}, expect, 4, 1, 1, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(bgra.begin(), bgra.begin() + 4), std::vector<std::uint8_t>(expect, expect + 4));
  EXPECT_EQ(bgra[28], 0xEE);  // past width x 4 stays untouched
}

TEST(FramePublishing, VisibleWindowGetsAnAlignedSurfaceAndABlit) {
  TheoraPlayer p;
  FakeWindow window;
  // The window and target size are set by hand instead of through Start, so no playback runs
  // beside the test and the publish and present steps happen exactly when called.
  p.hwnd_ = &window;
  p.targetWidth_ = 64;
  p.targetHeight_ = 32;
  std::vector<std::uint8_t> y, u, v;
  const Planes planes = MakePlanes(&y, &u, &v, 20, 10, 32);
  const auto result = p.PublishFrame(planes.b, {0, 0, 20, 10});
  EXPECT_FALSE(result.windowUnusable);
  p.PresentFrame(20, 10);
  EXPECT_EQ(window.blits, 1);
  EXPECT_EQ(window.lastSrcW, 20);
  const auto bitmap = p.GetFrameBitmap();
  ASSERT_NE(bitmap, nullptr);
  // Both sides of the bitmap are rounded up to a multiple of 16: 20 becomes 32 and 10 becomes 16.
  // The blit above still used the logical width of 20.
  EXPECT_EQ(bitmap->width, 32);
  EXPECT_EQ(bitmap->height, 16);
  // The surface's logical size is what readers copy.
  std::vector<std::uint8_t> bgra(20 * 4 * 10);
  int w = 0, h = 0, s = 0;
  ASSERT_TRUE(p.CopyFrameBgra32(bgra.data(), 80, &w, &h, &s));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  // A hidden window keeps the old picture in the surface but the new frame
  // in the YuvFrame.
  window.visible = false;
  // Assigning the same number of elements reuses the vector's storage, so planes.b still points at
  // valid memory and now sees the new value.
  y.assign(y.size(), 77);
  EXPECT_TRUE(p.PublishFrame(planes.b, {0, 0, 20, 10}).windowUnusable);
  std::vector<std::uint8_t> dy(20 * 10), du(10 * 5), dv(10 * 5);
  // The size and pitch outputs are optional; null is accepted for all five.
  ASSERT_TRUE(p.CopyFrameYuv420(dy.data(), 20, du.data(), 10, dv.data(), 10, nullptr, nullptr, nullptr, nullptr,
                                nullptr));
  EXPECT_EQ(dy[0], 77);
}

TEST(FramePublishing, RenderFrameConvertsThePictureOfAPaddedFrame) {
  TempDir dir;
  OggTheoraMovie movie;
  // 360 is not a multiple of 16, so the coded frame is padded to 368 rows. The test needs that
  // difference between frame and picture.
  movie.width = 640;
  movie.height = 360;
  movie.frames = 1;
  TheoraPlayer p;
  ASSERT_TRUE(p.Load(WriteMovie(dir, "padded.ogv", movie), 0, 0));
  ogg_packet packet;
  ASSERT_TRUE(p.demuxer().ReadVideoPacket(p.theoraStream(), &packet));
  th_ycbcr_buffer frame;
  double pts = 0;
  ASSERT_TRUE(p.decoder().DecodePacket(packet, &frame, &pts));
  torvex::DebugCapture capture;
  // Nothing has been published yet, so there is no surface to draw into. RenderFrame reports this
  // and does not create one; the PublishFrame call below does.
  EXPECT_FALSE(p.RenderFrame(frame));
  EXPECT_TRUE(capture.Contains("[ERROR] RenderFrame: surface not ready"));

  FakeWindow window;
  p.hwnd_ = &window;
  p.targetWidth_ = 320;
  p.targetHeight_ = 180;
  p.PublishFrame(frame, {0, 0, 640, 360});
  capture.Clear();
  EXPECT_TRUE(p.RenderFrame(frame));
  // The padded height is only noted in the log: rendering still succeeds and the blit uses 360
  // rows. The target of 320 x 180 is half the picture size, hence the scaled path.
  EXPECT_TRUE(capture.Contains("RenderFrame: Y plane size mismatch (Y:640x368, expected:640x360)"));
  EXPECT_FALSE(capture.Contains("Cb/Cr size not 4:2:0"));
  EXPECT_TRUE(capture.Contains("GDI frame rendered (scaled)"));
  EXPECT_EQ(window.lastSrcW, 640);
  EXPECT_EQ(window.lastSrcH, 360);
  // A hidden window shows nothing; the result says whether a surface exists.
  window.visible = false;
  const int blits = window.blits;
  EXPECT_TRUE(p.RenderFrame(frame));
  EXPECT_EQ(window.blits, blits);
}

TEST(CuePoints, FireOnceInTimeOrder) {
  TheoraPlayer p;
  // The handler has to convert to a plain function pointer, so it cannot capture. A static vector
  // is reachable without capturing, and clearing it keeps a repeated run of the test independent.
  static std::vector<int> fired;
  fired.clear();
  auto handler = [](void* user) { fired.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(user))); };
  EXPECT_TRUE(p.AddCuePoint(3000, handler, reinterpret_cast<void*>(3000)));
  EXPECT_TRUE(p.AddCuePoint(1000, handler, reinterpret_cast<void*>(1000)));
  EXPECT_TRUE(p.AddCuePoint(2000, handler, reinterpret_cast<void*>(2000)));
  // One past INT32_MAX is accepted, but the largest position fired below is INT32_MAX, so this
  // entry stays pending and the fired count remains 3.
  EXPECT_TRUE(p.AddCuePoint(std::int64_t{INT32_MAX} + 1, handler, reinterpret_cast<void*>(1)));
  EXPECT_FALSE(p.AddCuePoint(-1, handler, nullptr));
  EXPECT_FALSE(p.AddCuePoint(10, nullptr, nullptr));
  EXPECT_EQ(p.cuePointCount(), 4u);
  p.FireCuePoints(999);
  EXPECT_TRUE(fired.empty());
  torvex::DebugCapture capture;
  // A single jump past three entries fires them all, sorted by time although they were added as
  // 3000, 1000, 2000.
  p.FireCuePoints(5000);
  EXPECT_EQ(fired, (std::vector<int>{1000, 2000, 3000}));
  EXPECT_TRUE(capture.Contains("CuePoint fired at 5000 ms"));
  // Fired entries stay fired, also after going back.
  p.FireCuePoints(1500);
  p.FireCuePoints(INT32_MAX);
  EXPECT_EQ(fired.size(), 3u);
  p.ClearCuePoints();
  // Time 0 is valid, and an entry is due when the position equals its time, not only once it has
  // passed.
  p.AddCuePoint(0, handler, reinterpret_cast<void*>(7));
  p.FireCuePoints(0);
  EXPECT_EQ(fired.back(), 7);
}

TEST(MaskSettings, StoredAsGiven) {
  TheoraPlayer p;
  torvex::DebugCapture capture;
  // Unknown modes fall back to 0 instead of being stored: 9 for combining here and 5 for blending
  // below.
  p.SetMaskCombineMode(9);
  EXPECT_EQ(p.maskCombineMode(), 0);
  EXPECT_TRUE(capture.Contains("SetMaskCombineMode: mode set to 0"));
  p.SetMaskCombineMode(3);
  EXPECT_EQ(p.maskCombineMode(), 3);
  p.SetMaskBlendMode(5);
  EXPECT_EQ(p.maskBlendMode(), 0);
  p.SetMaskBlendMode(2);
  EXPECT_EQ(p.maskBlendMode(), 2);
  MaskRect a{0, 0, 10, 10, 1}, b{5, 5, 20, 20, 0};
  // A duration of 0 is refused and leaves no animation active; the same rectangles with 500 are
  // accepted.
  EXPECT_FALSE(p.AnimateMaskRect(a, b, 0));
  EXPECT_FALSE(p.maskAnimationActive());
  EXPECT_TRUE(p.AnimateMaskRect(a, b, 500));
  EXPECT_TRUE(p.maskAnimationActive());
  p.SetMaskRects(std::vector<MaskRect>(1000, a));
  EXPECT_EQ(p.maskRects().size(), 1000u);
  p.SetMaskRects({});
  EXPECT_TRUE(p.maskRects().empty());
}

TEST(TextOverlay, DrawsThroughTheWindowCanvas) {
  // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
  // static. The object is never deleted and is created once per process, even when the test is
  // repeated.
  static int argc = 1;
  static char name[] = "veltheora_player_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  TheoraPlayer p;
  EXPECT_FALSE(p.DrawTextOverlay(u"hello", 0, 0, 0x0000FF));
  FakeWindow window;
  p.hwnd_ = &window;
  EXPECT_FALSE(p.DrawTextOverlay(u"", 0, 0, 0x0000FF));
  ASSERT_TRUE(p.DrawTextOverlay(u"HH", 2, 2, 0x0000FF));
  ASSERT_EQ(window.overlayWidth, 64);
  // COLORREF red: somewhere the layer holds an opaque red pixel (B G R A).
  bool red = false;
  // Only fully opaque pixels count, which skips the blended edges of the glyphs. The thresholds
  // leave some room instead of demanding exactly 255 and 0.
  for (std::size_t i = 0; i + 3 < window.overlay.size(); i += 4) {
    if (window.overlay[i + 3] == 255 && window.overlay[i + 2] > 200 && window.overlay[i] < 50) red = true;
  }
  EXPECT_TRUE(red);
  // Emptied first, so that a filled layer afterwards proves the second call drew something itself.
  window.overlay.clear();
  ASSERT_TRUE(p.DrawTextOverlayEx(u"HH", 0, 0, 0x00FF00, nullptr, -12));
  EXPECT_FALSE(window.overlay.empty());
}

TEST(TimingWatch, WarnsOnUnstableWindowsAtMostEveryFiveSeconds) {
  TimingWatch w;
  w.startMs = 0;
  w.startRebases = 10;
  // Before 2 s nothing is looked at and the window goes on.
  EXPECT_EQ(w.Check(1999, 30, 0), "");
  // The early check leaves the window start alone even though the rebase count was 20 above its
  // start.
  EXPECT_EQ(w.startMs, 0);
  // 5 rebases in the window: a warning with the last SyncCheck values.
  w.checkDspMs = 900;
  w.checkExpectedMs = 880;
  w.checkQueueMs = 120;
  w.adopts = 1;
  w.syncToggles = 1;
  EXPECT_EQ(w.Check(2000, 15, -7),
            "Playback timing unstable: rebaseDelta=5/2000ms syncToggle=1 (adopt=1 update=0 disable=0) driftMs=-7 "
            "dspMs=900 adjDspMs=900 expectedMs=880 queueMs=120");
  // A check that closes a window clears the counters and takes the current rebase total as the new
  // base, so the next delta counts from 15.
  EXPECT_EQ(w.adopts, 0);
  EXPECT_EQ(w.startRebases, 15);
  // Unstable again 2 s later: no second warning within 5 s.
  w.syncToggles = 4;
  EXPECT_EQ(w.Check(4000, 15, 0), "");
  // 3 rebases warn only with a drift of 60 ms or more.
  EXPECT_EQ(w.Check(8000, 18, 59), "");
  // The drift is judged by its size, so -60 counts like 60. The rebases are 21 - 18 = 3, and 8 s
  // have passed since the last warning. The 59 ms case above was also past the 5 s pause, so there
  // the drift alone kept it quiet.
  EXPECT_NE(w.Check(10000, 21, -60), "");
  EXPECT_EQ(w.Check(12000, 22, 500), "");
}

}  // namespace
}  // namespace veltheora::test
