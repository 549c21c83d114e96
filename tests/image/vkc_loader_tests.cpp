// The VKC decoder against files made by the test writer: every codec,
// predictor and channel layout, and the failure line of every check.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/render/image/vkc_loader.h"
#include "tests/platform/scratch_dir.h"
#include "tools/vkc_writer.h"

namespace torvex {
namespace {

using testing::ToBgra;
using testing::VkcWriteOptions;
using testing::WriteVkc;
using testing::WriteVkcRaw;

VkcWriteOptions Opts(int width, int height, int channels, int compression = 0, int predictor = 0) {
  VkcWriteOptions o;
  o.width = width;
  o.height = height;
  o.channels = channels;
  o.compression = compression;
  o.predictor = predictor;
  return o;
}

// Pixels with smooth gradients, edges and noise so every predictor branch
// (Paeth picking a, b and c) is exercised.
std::vector<std::uint8_t> MakePixels(int width, int height, int channels, std::uint32_t seed) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      for (int k = 0; k < channels; ++k) {
        int v = (x * (k + 1) * 7 + y * 3) ^ ((x / 5) * 40);
        if ((state >> (8 + k)) % 7 == 0) v += static_cast<int>(state >> 24);
        p[(static_cast<std::size_t>(y) * width + x) * channels + k] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return p;
}

struct Decoded {
  bool ok = false;
  std::vector<std::uint8_t> pixels;
  int width = -1, height = -1, stride = -1;
};

Decoded FromMemory(const std::vector<std::uint8_t>& file) {
  Decoded d;
  d.pixels = {9, 9};
  d.ok = VKCLoader::LoadFromMemory(file.data(), file.size(), &d.pixels, &d.width, &d.height, &d.stride);
  return d;
}

class TempFile final {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes, const char* suffix = ".vkc")
      : m_path(m_dir.Sub(std::string("image") + suffix)) {
    WriteWholeFile(m_path, bytes.data(), bytes.size());
  }
  const std::string& Path() const { return m_path; }

 private:
  torvex::testing::ScratchDir m_dir;
  std::string m_path;
};

Decoded FromFile(const std::string& path) {
  Decoded d;
  d.pixels = {9, 9};
  d.ok = VKCLoader::LoadFromFile(path, &d.pixels, &d.width, &d.height, &d.stride);
  return d;
}

void ExpectFailed(const Decoded& d) {
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.pixels.empty());
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.height, 0);
  EXPECT_EQ(d.stride, 0);
}

TEST(VkcLoader, EveryCodecPredictorAndChannelCountDecodes) {
  for (int channels : {3, 4}) {
    for (int compression = 0; compression <= 3; ++compression) {
      for (int predictor = 0; predictor <= 5; ++predictor) {
        SCOPED_TRACE("channels " + std::to_string(channels) + " compression " + std::to_string(compression) +
                     " predictor " + std::to_string(predictor));
        // Odd and even heights: after the first row, rows are undone two at a time.
        for (const auto& [w, h] : {std::pair{37, 23}, std::pair{16, 24}, std::pair{1, 2}, std::pair{1, 9}, std::pair{3, 7}}) {
        auto rgb = MakePixels(w, h, channels, static_cast<std::uint32_t>(compression * 10 + predictor));
        VkcWriteOptions o = Opts(w, h, channels, compression, predictor);
        auto file = WriteVkc(o, rgb);
        ASSERT_FALSE(file.empty());
        Decoded d = FromMemory(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_EQ(d.stride, w * 4);
        EXPECT_EQ(d.pixels, ToBgra(rgb, channels));

        TempFile tmp(file);
        Decoded f = FromFile(tmp.Path());
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.pixels, d.pixels);
        }
      }
    }
  }
}

TEST(VkcLoader, OnePixelRgbGivesBgrOpaque) {
  auto file = WriteVkc(Opts(1, 1, 3), {10, 20, 30});
  Decoded d = FromMemory(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{30, 20, 10, 255}));
}

// Filtered bytes of one plane as the red plane of a planar RGB file (green
// and blue zero), decoded: the red byte of each pixel; empty when the file
// does not decode.
std::vector<std::uint8_t> DecodedRedPlane(const std::vector<std::uint8_t>& plane, int width, int height,
                                          int predictor) {
  std::vector<std::uint8_t> planes = plane;
  planes.resize(plane.size() * 3, 0);
  const Decoded d = FromMemory(WriteVkcRaw(Opts(width, height, 3, 0, predictor), testing::CompressVkcPayload(0, planes)));
  if (!d.ok) return {};
  std::vector<std::uint8_t> red;
  for (std::size_t i = 0; i + 3 < d.pixels.size(); i += 4) red.push_back(d.pixels[i + 2]);
  return red;
}

TEST(VkcLoader, UnfilterEdgeRules) {
  // Average of 255 and 255 adds 255 (no wrap before halving).
  {
    // 2x2: row 0 = 255 255 (left), row 1 = 255 then x.
    // (0,0)=255; (1,0)=0+(255+0)/2=127; (0,1)=0+(0+255)/2=127; (1,1)=1+(127+127)/2=128
    EXPECT_EQ(DecodedRedPlane({255, 0, 0, 1}, 2, 2, 3), (std::vector<std::uint8_t>{255, 127, 127, 128}));
    const std::vector<std::uint8_t> stored = {255, 255 - 127, 255 - 127, static_cast<std::uint8_t>(0 - 255)};
    EXPECT_EQ(DecodedRedPlane(stored, 2, 2, 3), (std::vector<std::uint8_t>{255, 255, 255, 0}))
        << "row 1 col 1 sees a=255 b=255";
  }
  // Paeth: the first row behaves like left, the first column like up.
  {
    const std::vector<std::uint8_t> out = DecodedRedPlane({5, 1, 1, 2, 0, 0}, 3, 2, 4);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(out[3], 7);  // 2 + up (5)
  }
  // Planes R, G, B become the bytes of each pixel, with alpha 255.
  {
    const std::vector<std::uint8_t> stored = {1, 2, 3, 4, 5, 6};  // 2x1, predictor 2 (first row = copy)
    const Decoded d = FromMemory(WriteVkcRaw(Opts(2, 1, 3, 0, 2), testing::CompressVkcPayload(0, stored)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{5, 3, 1, 255, 6, 4, 2, 255}));
  }
}

TEST(VkcLoader, PredictorAboveFourReadsInterleavedPixels) {
  auto rgb = MakePixels(4, 3, 4, 7);
  auto payload = testing::CompressVkcPayload(1, rgb);
  auto file = WriteVkcRaw(Opts(4, 3, 4, 1, 200), payload);
  Decoded d = FromMemory(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, ToBgra(rgb, 4));
}

struct FailureCase {
  const char* name;
  std::vector<std::uint8_t> file;
  const char* line;
};

std::vector<FailureCase> FailureCases() {
  auto rgb = MakePixels(8, 8, 3, 1);
  const VkcWriteOptions base = Opts(8, 8, 3);
  auto good = WriteVkc(base, rgb);
  std::vector<FailureCase> cases;
  cases.push_back({"short header", {'V', 'K', 'C', '1', 1, 0}, "[VKCLoader] Failed to read header"});
  auto bad_magic = good;
  bad_magic[3] = '2';
  cases.push_back({"magic", bad_magic, "[VKCLoader] Invalid magic number"});
  VkcWriteOptions o = base;
  o.version_field = 2;
  cases.push_back({"version", WriteVkc(o, rgb), "[VKCLoader] Unsupported version"});
  o = base;
  o.width_field = 0;
  cases.push_back({"width 0", WriteVkc(o, rgb), "[VKCLoader] Invalid image dimensions"});
  o = base;
  o.height_field = 0;
  cases.push_back({"height 0", WriteVkc(o, rgb), "[VKCLoader] Invalid image dimensions"});
  for (std::uint8_t ch : {1, 2, 5}) {
    o = base;
    o.channels_field = ch;
    cases.push_back({"channels", WriteVkc(o, rgb), "[VKCLoader] Invalid channel count"});
  }
  o = base;
  o.compression_field = 4;
  cases.push_back({"compression 4", WriteVkc(o, rgb), "[VKCLoader] Unknown compression type"});
  cases.push_back({"no payload", std::vector<std::uint8_t>(good.begin(), good.begin() + 16),
                   "[VKCLoader] Compressed data size invalid"});
  // 65535 x 65535 x 4 is far above 512 MiB: refused before any allocation.
  o = base;
  o.width_field = 65535;
  o.height_field = 65535;
  o.channels_field = 4;
  cases.push_back({"decoded too large", WriteVkc(o, rgb), "[VKCLoader] Decompressed size too large or zero"});
  auto truncated = good;
  truncated.resize(good.size() - 5);
  cases.push_back({"truncated payload", truncated, "[VKCLoader] Decompression failed"});
  auto corrupted = good;
  for (std::size_t i = 18; i < corrupted.size(); i += 3) corrupted[i] ^= 0x5A;
  cases.push_back({"corrupted payload", corrupted, "[VKCLoader] Decompression failed"});
  // Payloads that cannot fill the declared size fail before the output is
  // allocated (8000 x 8000 x 4 would be 244 MiB).
  for (int compression = 0; compression <= 3; ++compression) {
    VkcWriteOptions big = Opts(8000, 8000, 4, compression);
    cases.push_back({"cannot fill", WriteVkcRaw(big, testing::CompressVkcPayload(compression, rgb)),
                     "[VKCLoader] Decompression failed"});
  }
  // One byte fewer and one byte more than width x height x channels.
  for (int delta : {-1, 1}) {
    for (int compression = 0; compression <= 3; ++compression) {
      auto data = rgb;
      data.resize(rgb.size() + delta, 7);
      VkcWriteOptions oo = base;
      oo.compression = compression;
      cases.push_back({delta < 0 ? "one byte short" : "one byte long",
                       WriteVkcRaw(oo, testing::CompressVkcPayload(compression, data)),
                       "[VKCLoader] Decompression failed"});
    }
  }
  return cases;
}

TEST(VkcLoader, EveryFailureAnswersFalseWithItsLine) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    ExpectFailed(FromMemory(c.file));
    TempFile tmp(c.file);
    DebugCapture capture;
    ExpectFailed(FromFile(tmp.Path()));
    EXPECT_EQ(capture.Text(), std::string(c.line) + "\n");
  }
}

TEST(VkcLoader, MemoryDecoderWritesNothingAndRefusesNullOrShort) {
  DebugCapture capture;
  std::vector<std::uint8_t> px{1};
  int w = 1, h = 1, s = 1;
  EXPECT_FALSE(VKCLoader::LoadFromMemory(nullptr, 100, &px, &w, &h, &s));
  EXPECT_TRUE(px.empty());
  std::vector<std::uint8_t> fifteen(15, 'V');
  EXPECT_FALSE(VKCLoader::LoadFromMemory(fifteen.data(), fifteen.size(), &px, &w, &h, &s));
  for (const FailureCase& c : FailureCases()) FromMemory(c.file);
  EXPECT_EQ(capture.Text(), "");
}

TEST(VkcLoader, MissingFileLogsOpenFailure) {
  DebugCapture capture;
  ExpectFailed(FromFile("/nonexistent/folder/x.vkc"));
  EXPECT_EQ(capture.Text(), "[VKCLoader] Failed to open file\n");
}

TEST(VkcLoader, IsVkcPath) {
  EXPECT_TRUE(IsVkcPath("bg/a.vkc"));
  EXPECT_TRUE(IsVkcPath("BG/A.VKC"));
  EXPECT_TRUE(IsVkcPath(".VkC"));
  EXPECT_TRUE(IsVkcPath(u"pack:///x.vkc"));
  EXPECT_FALSE(IsVkcPath("vkc"));
  EXPECT_FALSE(IsVkcPath(""));
  EXPECT_FALSE(IsVkcPath("a.vkc.png"));
  EXPECT_FALSE(IsVkcPath("a_vkc"));
}

}  // namespace
}  // namespace torvex
