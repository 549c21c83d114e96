/*
 * Assembles MMD1 bytes through chained appends. Wider integers split into halves down to U8, low
 * half first, which yields the little-endian order on any host. The header and chunk functions
 * each fill a temporary builder and return a copy of its string.
 */
#include "tools/mmd1_writer.h"

#include <cstring>

namespace torvex_test {

Mmd1Bytes& Mmd1Bytes::U8(std::uint8_t v) {
  m_bytes.push_back(static_cast<char>(v));
  return *this;
}

Mmd1Bytes& Mmd1Bytes::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  return U8(static_cast<std::uint8_t>(v >> 8));
}

Mmd1Bytes& Mmd1Bytes::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  return U16(static_cast<std::uint16_t>(v >> 16));
}

Mmd1Bytes& Mmd1Bytes::F32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return U32(bits);
}

// The count keeps only the low 16 bits, while all bytes follow: 65537 bytes are announced as 1.
Mmd1Bytes& Mmd1Bytes::Str(std::string_view text) {
  U16(static_cast<std::uint16_t>(text.size()));
  return Raw(text);
}

Mmd1Bytes& Mmd1Bytes::Raw(std::string_view bytes) {
  m_bytes.append(bytes);
  return *this;
}

std::string Mmd1Header(std::uint32_t chunk_count, std::uint16_t version, std::uint16_t reserved1,
                       std::uint32_t reserved2) {
  return Mmd1Bytes().Raw("MMD1").U16(version).U16(reserved1).U32(chunk_count).U32(reserved2).Bytes();
}

// A longer tag is cut to four bytes, but a shorter one is not padded and would shift the size
// field.
std::string Mmd1Chunk(std::string_view tag, const std::string& data, std::int64_t size) {
  const auto declared = static_cast<std::uint32_t>(size >= 0 ? size : static_cast<std::int64_t>(data.size()));
  return Mmd1Bytes().Raw(tag.substr(0, 4)).U32(declared).Raw(data).Bytes();
}

}  // namespace torvex_test
