#include "runtime/save/system/lznt1.h"

#include <algorithm>
#include <cstring>

namespace torvex {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::uint16_t kSignature = 0x3000;
constexpr std::uint16_t kCompressedFlag = 0x8000;

// Displacement bits at a position inside the chunk (position > 0).
unsigned DisplacementBits(std::size_t position) {
  unsigned bits = 4;
  for (std::size_t i = position - 1; i >= 0x10; i >>= 1) ++bits;
  return bits;
}

// One chunk; answers false when the compressed form is not smaller than the
// raw form (the caller then stores the chunk raw).
bool CompressChunk(const std::uint8_t* src, std::size_t size, std::vector<std::uint8_t>* out) {
  std::vector<std::uint8_t> body;
  body.reserve(size + size / 8 + 2);
  // Hash chains over 3-byte prefixes inside the chunk.
  constexpr int kHashSize = 1 << 12;
  std::vector<int> head(kHashSize, -1);
  std::vector<int> prev(size, -1);
  auto hash = [&](std::size_t i) {
    return ((src[i] << 8) ^ (src[i + 1] << 4) ^ src[i + 2]) & (kHashSize - 1);
  };
  auto insert = [&](std::size_t i) {
    if (i + 2 >= size) return;
    const int h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<int>(i);
  };
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t flag_at = body.size();
    body.push_back(0);
    std::uint8_t flags = 0;
    for (int item = 0; item < 8 && pos < size; ++item) {
      std::size_t best_length = 0;
      std::size_t best_distance = 0;
      if (pos > 0 && pos + 2 < size) {
        const unsigned dbits = DisplacementBits(pos);
        const std::size_t max_distance = std::size_t{1} << dbits;
        const std::size_t max_length = std::min<std::size_t>((std::size_t{1} << (16 - dbits)) - 1 + 3, size - pos);
        int candidate = head[hash(pos)];
        for (int tries = 0; candidate >= 0 && tries < 64; ++tries, candidate = prev[candidate]) {
          const std::size_t distance = pos - static_cast<std::size_t>(candidate);
          if (distance > max_distance) break;
          std::size_t length = 0;
          while (length < max_length && src[candidate + length] == src[pos + length]) ++length;
          if (length > best_length) {
            best_length = length;
            best_distance = distance;
            if (length == max_length) break;
          }
        }
      }
      if (best_length >= 3) {
        const unsigned dbits = DisplacementBits(pos);
        const std::uint16_t token = static_cast<std::uint16_t>(((best_distance - 1) << (16 - dbits)) | (best_length - 3));
        body.push_back(static_cast<std::uint8_t>(token));
        body.push_back(static_cast<std::uint8_t>(token >> 8));
        flags |= static_cast<std::uint8_t>(1u << item);
        for (std::size_t i = 0; i < best_length; ++i) insert(pos + i);
        pos += best_length;
      } else {
        body.push_back(src[pos]);
        insert(pos);
        ++pos;
      }
    }
    body[flag_at] = flags;
    if (body.size() >= size) return false;
  }
  const std::uint16_t header = static_cast<std::uint16_t>(kCompressedFlag | kSignature | (body.size() + 2 - 3));
  out->push_back(static_cast<std::uint8_t>(header));
  out->push_back(static_cast<std::uint8_t>(header >> 8));
  out->insert(out->end(), body.begin(), body.end());
  return true;
}

}  // namespace

bool Lznt1Compress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
  out->clear();
  for (std::size_t start = 0; start < size; start += kChunk) {
    const std::size_t length = std::min(kChunk, size - start);
    if (CompressChunk(data + start, length, out)) continue;
    const std::uint16_t header = static_cast<std::uint16_t>(kSignature | (length + 2 - 3));
    out->push_back(static_cast<std::uint8_t>(header));
    out->push_back(static_cast<std::uint8_t>(header >> 8));
    out->insert(out->end(), data + start, data + start + length);
  }
  // End marker.
  out->push_back(0);
  out->push_back(0);
  return true;
}

bool Lznt1Decompress(const std::uint8_t* data, std::size_t size, std::size_t plain_size,
                     std::vector<std::uint8_t>* out) {
  out->clear();
  out->reserve(plain_size);
  std::size_t in = 0;
  while (in + 2 <= size) {
    const std::uint16_t header = static_cast<std::uint16_t>(data[in] | (data[in + 1] << 8));
    if (header == 0) break;
    const std::size_t chunk_size = (header & 0x0FFF) + 3;  // header included
    if (in + chunk_size > size) return false;
    // A chunk that follows a short one starts on the next 4096-byte boundary.
    if (out->size() % kChunk != 0) out->resize((out->size() / kChunk + 1) * kChunk, 0);
    if (out->size() > plain_size) return false;
    const std::uint8_t* src = data + in + 2;
    const std::size_t src_size = chunk_size - 2;
    in += chunk_size;
    const std::size_t chunk_start = out->size();
    if (!(header & kCompressedFlag)) {
      if (src_size > kChunk) return false;
      out->insert(out->end(), src, src + src_size);
      continue;
    }
    std::size_t s = 0;
    while (s < src_size) {
      const std::uint8_t flags = src[s++];
      for (int item = 0; item < 8 && s < src_size; ++item) {
        const std::size_t position = out->size() - chunk_start;
        if (!(flags & (1u << item))) {
          if (position >= kChunk) return false;
          out->push_back(src[s++]);
          continue;
        }
        if (s + 2 > src_size || position == 0) return false;
        const std::uint16_t token = static_cast<std::uint16_t>(src[s] | (src[s + 1] << 8));
        s += 2;
        const unsigned dbits = DisplacementBits(position);
        const std::size_t length = (token & ((1u << (16 - dbits)) - 1)) + 3;
        const std::size_t distance = (token >> (16 - dbits)) + 1;
        if (distance > position || position + length > kChunk) return false;
        const std::size_t from = out->size() - distance;
        for (std::size_t i = 0; i < length; ++i) out->push_back((*out)[from + i]);
      }
    }
    if (out->size() > plain_size) return false;
  }
  return out->size() == plain_size;
}

}  // namespace torvex
