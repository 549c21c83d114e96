// Writer of MMD1 model files for tests: little-endian values, u16-counted
// strings, the 16-byte header and tagged chunks whose size may be forced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex_test {

/// Appends little-endian fields to a byte string.
class Mmd1Bytes final {
 public:
  Mmd1Bytes& U8(std::uint8_t v);
  Mmd1Bytes& U16(std::uint16_t v);
  Mmd1Bytes& U32(std::uint32_t v);
  Mmd1Bytes& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  Mmd1Bytes& F32(float v);
  Mmd1Bytes& Str(std::string_view text);  ///< u16 byte count, then the bytes
  Mmd1Bytes& Raw(std::string_view bytes);
  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

/// The header: magic, version, chunk count; reserved fields as given.
std::string Mmd1Header(std::uint32_t chunk_count, std::uint16_t version = 1, std::uint16_t reserved1 = 0,
                       std::uint32_t reserved2 = 0);
/// One chunk: the 4-byte tag, its size (the data's unless `size` >= 0), the data.
std::string Mmd1Chunk(std::string_view tag, const std::string& data, std::int64_t size = -1);

}  // namespace torvex_test
