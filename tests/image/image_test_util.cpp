/*
 * Builds the inputs that the image tests feed to the loaders: generated pixels, hand-assembled PNG
 * bytes, files read from the data folder and packs written to disk. The pictures are computed, not
 * stored, so a test can rebuild the expected bytes from the same arguments. MountPack leaves its
 * pack open in the process-wide archive. ResetStorage undoes that, so fixtures call it before and
 * after each test.
 */
#include "image/image_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {

std::string TestDataDir() {
  // A variable that is set but empty counts as unset, so the source tree's folder is used.
  if (const char* env = std::getenv("TORVEX_TEST_DATA"); env != nullptr && *env != '\0') return env;
  return std::string(TORVEX_SOURCE_DIR) + "/tests/data";
}

std::vector<std::string> PngSuiteNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TestDataDir() + "/pngsuite")) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".png") names.push_back(name);
  }
  // directory_iterator gives no fixed order; sorting keeps the test sequence the same on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadTestFile(const std::string& path) {
  std::vector<std::uint8_t> out;
  ReadWholeFile(path, &out);
  return out;
}

std::vector<std::uint8_t> TinyPng(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [&png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(static_cast<std::uint32_t>(data.size()));
    // Taken after the length field is written: a PNG checksum covers the chunk's type and data but
    // not its length.
    const std::size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < png.size(); ++i) {
      crc ^= png[i];
      // The mask 0u - bit is all ones or zero, so the polynomial is applied only when the low bit
      // is set.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(~crc);
  };
  std::vector<std::uint8_t> header;
  for (std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return png;
}

std::vector<std::uint8_t> MakeTestPixels(int width, int height, int channels, std::uint32_t seed) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      for (int k = 0; k < channels; ++k) {
        // The gradient flips its bits every five columns: at y 0, channel 0, x 4 gives 28 and x 5
        // gives 35 ^ 40 = 11.
        int v = (x * (k + 1) * 7 + y * 3) ^ ((x / 5) * 40);
        if ((state >> (8 + k)) % 7 == 0) v += static_cast<int>(state >> 24);
        p[(static_cast<std::size_t>(y) * width + x) * channels + k] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return p;
}

TestPackEntry BytesEntry(std::u16string name, std::vector<std::uint8_t> content) {
  TestPackEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}

bool MountPack(const std::string& folder, const std::vector<TestPackEntry>& entries) {
  PackArchive& archive = PackArchive::Instance();
  // Closes any pack still open before its file may be rewritten below.
  archive.Shutdown();
  archive.SetStrictPolicy(false);
  CreateDirectoryTree(folder);
  if (!WriteTestPack(folder + "/data1.taf", TestPackOptions{}, entries)) return false;
  return archive.Init(folder, u"", false) == 1;
}

void ResetStorage() {
  PackArchive::Instance().Shutdown();
  PackArchive::Instance().SetStrictPolicy(false);
  StorePatchSettings(PatchSettings{});
  StorageResolver::Instance().Reset();
  StorageResolver::SetExeDirectoryForTesting("");
}

}  // namespace torvex::testing
