// A bounds-checked little-endian reader over a byte range, shared by the
// readers of the save blobs. Every read checks the bytes it needs first and
// leaves the position unchanged when they are not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace torvex {

class ByteCursor final {
 public:
  ByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  explicit ByteCursor(const std::vector<std::uint8_t>& bytes) : ByteCursor(bytes.data(), bytes.size()) {}

  std::size_t Left() const { return m_size - m_pos; }
  std::size_t Pos() const { return m_pos; }
  const std::uint8_t* At() const { return m_data + m_pos; }
  void Skip(std::size_t n) { m_pos += n; }
  void Seek(std::size_t pos) { m_pos = pos; }

  bool U8(std::uint8_t* out) {
    if (Left() < 1) return false;
    *out = m_data[m_pos++];
    return true;
  }
  bool Flag(bool* out) {
    std::uint8_t v = 0;
    if (!U8(&v)) return false;
    *out = v != 0;
    return true;
  }
  bool U16(std::uint16_t* out) {
    if (Left() < 2) return false;
    *out = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  bool U32(std::uint32_t* out) {
    if (Left() < 4) return false;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[m_pos + static_cast<std::size_t>(i)];
    m_pos += 4;
    *out = v;
    return true;
  }
  bool I32(std::int32_t* out) {
    std::uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
  }
  bool F32(float* out) {
    std::uint32_t v = 0;
    if (!U32(&v)) return false;
    std::memcpy(out, &v, sizeof(v));
    return true;
  }
  /// n raw bytes as text.
  bool Bytes(std::size_t n, std::string* out) {
    if (Left() < n) return false;
    out->assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return true;
  }
  /// u16 count, then the bytes.
  bool Text16(std::string* out) { return Counted<std::uint16_t>(out); }
  /// u32 count, then the bytes.
  bool Text32(std::string* out) { return Counted<std::uint32_t>(out); }
  /// u32 count, then the bytes.
  bool Bytes32(std::vector<std::uint8_t>* out) {
    std::uint32_t n = 0;
    if (Left() < 4) return false;
    U32(&n);
    if (Left() < n) {
      m_pos -= 4;
      return false;
    }
    out->assign(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return true;
  }

 private:
  template <typename Count>
  bool Counted(std::string* out) {
    const std::size_t start = m_pos;
    Count n = 0;
    bool ok = false;
    if constexpr (sizeof(Count) == 2) {
      ok = U16(&n);
    } else {
      ok = U32(&n);
    }
    if (!ok || !Bytes(n, out)) {
      m_pos = start;
      return false;
    }
    return true;
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace torvex
