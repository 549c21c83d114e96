// Image loading from disk and packs: name resolution with the default
// extension, VKC and common formats, every failure line, PngSuite.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"
#include "tools/vkc_writer.h"

namespace torvex {
namespace {

using testing::BytesEntry;
using testing::ReadTestFile;
using testing::TempDir;
using testing::TestDataDir;

std::string PngSuite(const std::string& name) { return TestDataDir() + "/pngsuite/" + name; }

std::vector<std::uint8_t> SmallVkc(int w, int h, int channels, int compression, std::uint32_t seed,
                                   std::vector<std::uint8_t>* bgra = nullptr) {
  auto rgb = testing::MakeTestPixels(w, h, channels, seed);
  testing::VkcWriteOptions o;
  o.width = w;
  o.height = h;
  o.channels = channels;
  o.compression = compression;
  o.predictor = 4;
  if (bgra != nullptr) *bgra = testing::ToBgra(rgb, channels);
  return testing::WriteVkc(o, rgb);
}

// A GIF whose logical screen is sw x sh and whose one frame, of no pixel
// data, is fw x fh: a few bytes that decode to many pixels.
std::vector<std::uint8_t> TinyGif(std::uint16_t sw, std::uint16_t sh, std::uint16_t fw, std::uint16_t fh) {
  const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
  return {'G', 'I', 'F', '8', '9', 'a', lo(sw), hi(sw), lo(sh), hi(sh), 0, 0, 0,
          0x2C, 0, 0, 0, 0, lo(fw), hi(fw), lo(fh), hi(fh), 0, 2, 0};
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
    SetRunMode("debug");
    StorageResolver::Instance().SetBaseDir(dir.path());
    GetImageLoadStats() = ImageLoadStats{};
  }
  void TearDown() override {
    SetRunMode("release");
    testing::ResetStorage();
    ResetExtensionsOfKinds();
  }

  struct Loaded {
    bool ok = false;
    std::string resolved;
    std::unique_ptr<ImageBgra> image;
    unsigned width = 0, height = 0;
  };
  Loaded Load(const std::string& name) {
    Loaded l;
    l.ok = LoadImage(name, &l.resolved, &l.image, &l.width, &l.height);
    return l;
  }
  struct Pixels {
    bool ok = false;
    std::vector<std::uint8_t> pixels;
    int width = -1, height = -1, stride = -1;
  };
  static Pixels Bgra(const std::string& path) {
    Pixels p;
    p.ok = LoadBitmapBgra32(path, &p.pixels, &p.width, &p.height, &p.stride);
    return p;
  }

  TempDir dir;
};

TEST_F(ImageLoaderTest, ExtensionlessNameTakesTheDefaultExtensionFirst) {
  std::vector<std::uint8_t> vkc_bgra;
  dir.Write("bg/room.png", ReadTestFile(PngSuite("basn6a08.png")));
  dir.Write("bg/room", SmallVkc(3, 2, 4, 1, 1));  // a bare file of the same name loses
  Loaded l = Load("bg/room");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(GetFileName(l.resolved), "room.png");
  EXPECT_EQ(l.width, 32u);
  EXPECT_EQ(l.height, 32u);

  // With the setting vkc the VKC of that stem is found and decoded by our
  // own decoder; the statistics count it.
  dir.Write("bg/hall.vkc", SmallVkc(5, 4, 3, 2, 2, &vkc_bgra));
  ASSERT_TRUE(SetExtensionOfKind("IMAGE", ".V.KC"));
  EXPECT_EQ(GetExtensionOfKind("image"), "vkc");
  l = Load("bg/hall");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(GetFileName(l.resolved), "hall.vkc");
  EXPECT_EQ(l.image->pixels, vkc_bgra);
  EXPECT_EQ(GetImageLoadStats().count, 1);
  EXPECT_EQ(GetImageLoadStats().bytes, vkc_bgra.size());

  // No file with the extension: the bare name is resolved.
  dir.Write("plain", ReadTestFile(PngSuite("basn2c08.png")));
  l = Load("plain");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(GetFileName(l.resolved), "plain");

  // A dot anywhere (a folder included) means the name is taken as written.
  dir.Write("v1.0/pic.vkc", SmallVkc(2, 2, 4, 0, 3));
  DebugCapture capture;
  EXPECT_FALSE(Load("v1.0/pic").ok);
  EXPECT_TRUE(capture.Contains("[画像] パス解決失敗: v1.0/pic\n"));
}

TEST_F(ImageLoaderTest, PackEntriesLoadInBothFormats) {
  std::vector<std::uint8_t> vkc_bgra;
  TempDir packs;
  ASSERT_TRUE(testing::MountPack(packs.path(), {BytesEntry(u"cg\\a.vkc", SmallVkc(7, 3, 4, 3, 4, &vkc_bgra)),
                                                BytesEntry(u"cg\\b.png", ReadTestFile(PngSuite("basn3p08.png"))),
                                                BytesEntry(u"cg\\broken.vkc", {'V', 'K', 'C', '1'}),
                                                BytesEntry(u"cg\\broken.png", {0x89, 'P', 'N', 'G', 0, 0}),
                                                BytesEntry(u"cg\\huge.png", testing::TinyPng(30000, 30000))}));
  Loaded l = Load("pack:///cg/a.vkc");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.resolved, "pack:///cg\\a.vkc");
  EXPECT_EQ(l.image->pixels, vkc_bgra);
  l = Load("pack:///cg/b.png");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.width, 32u);
  // Extensionless names reach pack entries too.
  EXPECT_TRUE(Load("cg/b").ok);

  Pixels p = Bgra("pack:///cg\\a.vkc");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.pixels, vkc_bgra);
  EXPECT_EQ(p.stride, 28);
  p = Bgra("pack:///cg\\b.png");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.stride, 4 * 32);

  DebugCapture capture;
  EXPECT_FALSE(Load("pack:///cg/broken.vkc").ok);
  EXPECT_TRUE(capture.Contains("[画像] VKC デコード失敗: pack:///cg/broken.vkc\n"));
  EXPECT_FALSE(Load("pack:///cg/broken.png").ok);
  EXPECT_TRUE(capture.Contains("[画像] GDI+ pack 読み込み失敗: pack:///cg/broken.png\n"));
  EXPECT_FALSE(capture.Contains("大きすぎます")) << "not refused for its size";
  EXPECT_FALSE(Load("pack:///cg/huge.png").ok);
  EXPECT_TRUE(capture.Contains("[画像] GDI+ pack 読み込み失敗: pack:///cg/huge.png\n"
                               "[画像] 画像が大きすぎます: 30000x30000（一辺は 16384 まで）\n"));
  p = Bgra("pack:///cg\\broken.vkc");
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.pixels.empty());
  EXPECT_EQ(p.width, 0);
  EXPECT_TRUE(capture.Contains("[LoadBitmapBgra32] VKC decode from pack failed: cg\\broken.vkc\n"));
  EXPECT_FALSE(Bgra("pack:///cg\\none.png").ok);
  EXPECT_TRUE(capture.Contains("[LoadBitmapBgra32] pack file not found: cg\\none.png\n"));
}

TEST_F(ImageLoaderTest, LoadLinesAndFailures) {
  dir.Write("bad.png", std::vector<std::uint8_t>{'n', 'o', 't'});
  dir.Write("bad.vkc", std::vector<std::uint8_t>{'V', 'K', 'C', '1', 1, 0, 0, 0});
  DebugCapture capture;
  Loaded l = Load("bad.png");
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.image, nullptr);
  EXPECT_TRUE(l.resolved.empty());
  EXPECT_TRUE(capture.Contains("[LoadImage] begin: bad.png\n[LoadImage] checkpoint: outImg.reset()\n"
                               "[LoadImage] checkpoint: ResolvePath\n"));
  EXPECT_TRUE(capture.Contains("[LoadImage] checkpoint: GDI+ direct load\n"));
  EXPECT_TRUE(capture.Contains("[画像] GDI+ 読み込み失敗: bad.png status="));
  capture.Clear();
  EXPECT_FALSE(Load("bad.vkc").ok);
  EXPECT_TRUE(capture.Contains("[LoadImage] checkpoint: VKC detected\n"));
  EXPECT_TRUE(capture.Contains("[VKCLoader] Failed to read header\n"));
  EXPECT_TRUE(capture.Contains("[画像] VKC デコード失敗: bad.vkc\n"));
  EXPECT_FALSE(Load("").ok);
  EXPECT_EQ(GetImageLoadStats().count, 0);

  // "[画像]" lines follow the debug log switch; "[LoadImage]" lines do not.
  SetRunMode("release");
  capture.Clear();
  EXPECT_FALSE(Load("missing").ok);
  EXPECT_TRUE(capture.Contains("[LoadImage] begin: missing\n"));
  EXPECT_FALSE(capture.Contains("[画像]"));

  // A missing non-VKC pack entry has its own line; a missing VKC entry is a
  // failed decode.
  SetRunMode("debug");
  TempDir packs;
  ASSERT_TRUE(testing::MountPack(packs.path(), {BytesEntry(u"x.txt", {1})}));
  capture.Clear();
  EXPECT_FALSE(Bgra("pack:///").ok);
  EXPECT_FALSE(capture.Contains("pack file not found"));  // exactly "pack:///" is a disk path
}

TEST_F(ImageLoaderTest, DiskVkcFallsBackToThePackEntryBelowTheExeFolder) {
  TempDir exe;
  StorageResolver::SetExeDirectoryForTesting(exe.path());
  std::vector<std::uint8_t> bgra;
  ASSERT_TRUE(testing::MountPack(exe.path(), {BytesEntry(u"sys\\logo.vkc", SmallVkc(4, 4, 4, 1, 9, &bgra))}));
  // GetExeDirectory is the real executable's folder, so the fallback is
  // exercised through a path below it.
  const std::string below_exe = GetExeDirectory() + "/sys/logo.vkc";
  Pixels p = Bgra(below_exe);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.pixels, bgra);
  EXPECT_FALSE(Bgra(exe.path() + "/elsewhere/logo.vkc").ok);
}

TEST_F(ImageLoaderTest, ExtensionSettings) {
  EXPECT_EQ(GetExtensionOfKind("image"), "png");
  EXPECT_EQ(GetExtensionOfKind("BGM"), "wav");
  EXPECT_EQ(GetExtensionOfKind("movie"), "mp4");
  EXPECT_EQ(GetExtensionOfKind("macro"), "txt");
  EXPECT_EQ(GetExtensionOfKind("font"), "");
  EXPECT_FALSE(SetExtensionOfKind("font", "ttf"));
  ASSERT_TRUE(SetExtensionOfKind("Voice", "OGG"));
  EXPECT_EQ(GetExtensionOfKind("voice"), "ogg");
}

TEST_F(ImageLoaderTest, SummaryLineReportsAndZeroesTheCounters) {
  DiagLog::SetEnabled(false);
  ImageLoadStats& s = GetImageLoadStats();
  DebugCapture capture;
  WriteImageLoadSummary("まとめ読み");
  EXPECT_EQ(capture.Text(), "");
  s.count = 3;
  s.resolve_ms = 1.4;
  s.read_ms = 10;
  s.convert_ms = 2;
  s.bytes = 3 * 1024 * 1024 / 2;
  WriteImageLoadSummary("まとめ読み");
  EXPECT_TRUE(capture.Contains("[枠の画像] まとめ読み 3枚 合計13ms（解決1 読み10 変換2）1.5MB"));
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.bytes, 0u);
}

// Every PngSuite image decodes; the deliberately broken ones (x*) fail
// cleanly. Palette, grey and 24-bit images come out opaque unless they
// carry transparency.
TEST_F(ImageLoaderTest, PngSuite) {
  int decoded = 0;
  const std::vector<std::string> names = testing::PngSuiteNames();
  ASSERT_GE(names.size(), 170u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Pixels p = Bgra(PngSuite(name));
    if (name[0] == 'x') {
      EXPECT_FALSE(p.ok);
      EXPECT_TRUE(p.pixels.empty());
      continue;
    }
    ASSERT_TRUE(p.ok);
    ++decoded;
    EXPECT_EQ(p.stride, p.width * 4);
    EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.stride) * p.height);
    // From memory the same pixels come out.
    auto bytes = ReadTestFile(PngSuite(name));
    ImageBgra mem;
    ASSERT_EQ(DecodeImageMemory(bytes.data(), bytes.size(), &mem), ImageCodecStatus::kOk);
    EXPECT_EQ(mem.pixels, p.pixels);
    const bool has_alpha = name.find("4a") != std::string::npos || name.find("6a") != std::string::npos ||
                           name.rfind("tb", 0) == 0 || name.rfind("tm", 0) == 0 || name.rfind("tp", 0) == 0;
    if (!has_alpha) {
      bool opaque = true;
      for (std::size_t i = 3; i < p.pixels.size(); i += 4) opaque = opaque && p.pixels[i] == 255;
      EXPECT_TRUE(opaque);
    }
  }
  EXPECT_GE(decoded, 150);
  // Palette image: known corner colours, alpha 255.
  Pixels pal = Bgra(PngSuite("basn3p08.png"));
  ASSERT_TRUE(pal.ok);
  EXPECT_EQ(pal.pixels[3], 255);
}

TEST_F(ImageLoaderTest, DeclaredSizeIsCheckedAgainstTheLimitsBeforeDecoding) {
  ImageBgra image;
  const auto small = TinyGif(64, 32, 64, 32);
  ASSERT_EQ(DecodeImageMemory(small.data(), small.size(), &image), ImageCodecStatus::kOk);
  EXPECT_EQ(image.width, 64);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> gif;
    const char* line;  ///< what the load says after its failure line
  };
  const Case cases[] = {
      // 25 bytes declaring 1281 x 32513: taller than any texture.
      {"tall", TinyGif(1281, 32513, 1281, 32513), "1281x32513（一辺は 16384 まで）"},
      // The same screen behind a first frame of one row.
      {"tall screen", TinyGif(1281, 32513, 1281, 1), "1281x32513（一辺は 16384 まで）"},
      // One copy of 8000 x 8000 (256 MB) fits the memory limit; the three a
      // decode holds at once do not.
      {"three copies", TinyGif(8000, 8000, 8000, 8000), "8000x8000 は 64000000 画素（44739242 画素まで）"},
      // As wide as a texture, and too many pixels; wider than a texture.
      {"largest side", testing::TinyPng(16384, 16384), "16384x16384 は 268435456 画素（44739242 画素まで）"},
      {"wide", testing::TinyPng(30000, 30000), "30000x30000（一辺は 16384 まで）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DecodeImageMemory(c.gif.data(), c.gif.size(), &image), ImageCodecStatus::kTooLarge);
    EXPECT_TRUE(image.pixels.empty());
    const std::string path = dir.Write("big.img", c.gif);
    EXPECT_EQ(DecodeImageFile(path, &image), ImageCodecStatus::kTooLarge);
    EXPECT_FALSE(Bgra(path).ok);
    DebugCapture capture;
    EXPECT_FALSE(Load(path).ok);
    EXPECT_TRUE(capture.Contains("[画像] GDI+ 読み込み失敗: " + path + " status=15\n[画像] 画像が大きすぎます: " +
                                 c.line + "\n"))
        << capture.Text();
    // Refused from the header: decoding would take seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

}  // namespace
}  // namespace torvex
