/*
 * Builds a small PNG in memory: signature, header chunk, one compressed data chunk and the end
 * chunk. Pixel rows are gathered first, since zlib packs them as a single stream.
 */
#include "tests/plugin/motion/png_writer.h"

#include <zlib.h>

namespace velmotion_test {
namespace {

// PNG stores its integers with the highest byte first.
void Put32(std::string* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string* out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length.
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  Put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string WritePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string ihdr;
  Put32(&ihdr, width);
  Put32(&ihdr, height);
  // Depth 8 and colour type 6; the explicit length keeps the zero bytes.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(&png, "IHDR", ihdr);
  std::string raw;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row starts with its filter byte, 0.
    raw.push_back('\0');
    for (std::size_t x = 0; x < row; ++x) {
      const std::size_t i = y * row + x;
      raw.push_back(i < rgba.size() ? static_cast<char>(rgba[i]) : '\0');
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  // compressBound gave only an upper limit, so the unused tail is cut off.
  packed.resize(packed_size);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", "");
  return png;
}

}  // namespace velmotion_test
