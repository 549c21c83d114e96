#include "runtime/render/image/vkc_loader.h"

#include <lz4.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/large_buffer.h"
#include "runtime/render/image/image_private.h"
#include "runtime/render/image/vkc_format.h"

namespace torvex {
namespace {

struct VkcHeader {
  std::uint16_t version = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t channels = 0;
  std::uint8_t compression = 0;
  std::uint8_t predictor = 0;
};

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

VkcHeader ParseHeader(const std::uint8_t* p) {
  VkcHeader h;
  h.version = ReadU16(p + 4);
  h.width = ReadU16(p + 6);
  h.height = ReadU16(p + 8);
  h.channels = p[10];
  h.compression = p[11];
  h.predictor = p[13];
  return h;
}

// The header checks in their fixed order; null when the header is good.
const char* CheckHeader(const std::uint8_t* p, const VkcHeader& h) {
  if (std::memcmp(p, kVkcMagic, 4) != 0) return "[VKCLoader] Invalid magic number";
  if (h.version != kVkcVersion) return "[VKCLoader] Unsupported version";
  if (h.width == 0 || h.height == 0) return "[VKCLoader] Invalid image dimensions";
  if (h.channels != 3 && h.channels != 4) return "[VKCLoader] Invalid channel count";
  if (h.compression > static_cast<std::uint8_t>(VkcCompression::kXz)) return "[VKCLoader] Unknown compression type";
  return nullptr;
}

bool PayloadSizeValid(std::uint64_t size) { return size >= 1 && size <= kVkcMaxDataSize; }

std::uint64_t DecodedSize(const VkcHeader& h) {
  return static_cast<std::uint64_t>(h.width) * h.height * h.channels;  // at most 65535^2 x 4, no overflow
}

// Decompresses the whole payload into exactly `size` bytes at `out`.
bool Decompress(std::uint8_t compression, const std::uint8_t* src, std::size_t src_size, std::uint8_t* out,
                std::size_t size) {
  switch (static_cast<VkcCompression>(compression)) {
    case VkcCompression::kZlib: {
      uLongf out_len = static_cast<uLongf>(size);
      int rc = uncompress(out, &out_len, src, static_cast<uLong>(src_size));
      return rc == Z_OK && out_len == size;
    }
    case VkcCompression::kZstd: {
      std::size_t rc = ZSTD_decompress(out, size, src, src_size);
      return !ZSTD_isError(rc) && rc == size;
    }
    case VkcCompression::kLz4: {
      int rc = LZ4_decompress_safe(reinterpret_cast<const char*>(src), reinterpret_cast<char*>(out),
                                   static_cast<int>(src_size), static_cast<int>(size));
      return rc >= 0 && static_cast<std::size_t>(rc) == size;
    }
    case VkcCompression::kXz: {
      lzma_stream strm = LZMA_STREAM_INIT;
      if (lzma_stream_decoder(&strm, kVkcXzMemoryLimit, 0) != LZMA_OK) {
        lzma_end(&strm);
        return false;
      }
      strm.next_in = src;
      strm.avail_in = src_size;
      strm.next_out = out;
      strm.avail_out = size;
      lzma_ret rc = lzma_code(&strm, LZMA_FINISH);
      bool ok = rc == LZMA_STREAM_END && strm.total_out == size;
      lzma_end(&strm);
      return ok;
    }
  }
  return false;
}

// An .xz stream must open with a valid stream header; when its footer and
// index can be read, the index must account for exactly the decoded size.
// (A stream followed by other bytes has no footer at the end: only the
// header is checked then.)
bool XzCanFill(const std::uint8_t* src, std::size_t src_size, std::uint64_t size) {
  if (src_size < 2 * LZMA_STREAM_HEADER_SIZE) return false;
  lzma_stream_flags header;
  if (lzma_stream_header_decode(&header, src) != LZMA_OK) return false;
  lzma_stream_flags footer;
  if (lzma_stream_footer_decode(&footer, src + src_size - LZMA_STREAM_HEADER_SIZE) != LZMA_OK) return true;
  const std::uint64_t index_size = footer.backward_size;
  if (index_size > src_size - 2 * LZMA_STREAM_HEADER_SIZE) return false;
  lzma_index* index = nullptr;
  std::uint64_t memory_limit = kVkcXzMemoryLimit;
  std::size_t pos = 0;
  const std::uint8_t* index_start = src + src_size - LZMA_STREAM_HEADER_SIZE - index_size;
  if (lzma_index_buffer_decode(&index, &memory_limit, nullptr, index_start, &pos, index_size) != LZMA_OK)
    return false;
  const std::uint64_t uncompressed = lzma_index_uncompressed_size(index);
  lzma_index_end(index, nullptr);
  return uncompressed == size;
}

// A payload that cannot possibly expand to the decoded size fails before
// the output is allocated, so a small hostile file cannot make the decoder
// reserve hundreds of megabytes. The bounds are the codecs' own maximum
// expansion (deflate about 1032:1, LZ4 255:1) or the size a zstd frame
// declares; an xz stream's own index.
bool PayloadCanFill(std::uint8_t compression, const std::uint8_t* src, std::size_t src_size, std::uint64_t size) {
  switch (static_cast<VkcCompression>(compression)) {
    case VkcCompression::kZlib:
      return size <= static_cast<std::uint64_t>(src_size) * 1032 + 64;
    case VkcCompression::kLz4:
      return size <= static_cast<std::uint64_t>(src_size) * 255 + 64;
    case VkcCompression::kZstd: {
      // The first frame alone may not exceed the decoded size; a payload of
      // exactly one frame must declare it exactly (when it declares it).
      const unsigned long long declared = ZSTD_getFrameContentSize(src, src_size);
      if (declared == ZSTD_CONTENTSIZE_ERROR) return false;
      if (declared == ZSTD_CONTENTSIZE_UNKNOWN) return true;
      if (declared > size) return false;
      const std::size_t frame = ZSTD_findFrameCompressedSize(src, src_size);
      return ZSTD_isError(frame) || frame != src_size || declared == size;
    }
    case VkcCompression::kXz:
      return XzCanFill(src, src_size, size);
  }
  return false;
}

// R G B A -> B G R A, in place on 4-byte pixels.
void SwapRedBlueInPlace(std::uint8_t* p, std::size_t pixel_count) {
  for (std::size_t i = 0; i < pixel_count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, p + i * 4, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(p + i * 4, &v, 4);
  }
}

// R G B -> B G R 255.
void ExpandRgbToBgra(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixel_count) {
  for (std::size_t i = 0; i < pixel_count; ++i) {
    dst[i * 4 + 0] = src[i * 3 + 2];
    dst[i * 4 + 1] = src[i * 3 + 1];
    dst[i * 4 + 2] = src[i * 3 + 0];
    dst[i * 4 + 3] = 255;
  }
}

// Byte x of the four lane rows -> the four bytes of pixel x.
void GatherLanes(const std::uint8_t* const lanes[4], std::size_t count, std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    __m128i in[4];
    for (int k = 0; k < 4; ++k) in[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[k] + i));
    const __m128i lo01 = _mm_unpacklo_epi8(in[0], in[1]), hi01 = _mm_unpackhi_epi8(in[0], in[1]);
    const __m128i lo23 = _mm_unpacklo_epi8(in[2], in[3]), hi23 = _mm_unpackhi_epi8(in[2], in[3]);
    __m128i* o = reinterpret_cast<__m128i*>(out + i * 4);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(lo01, lo23));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lo01, lo23));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(hi01, hi23));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(hi01, hi23));
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t v = lanes[0][i] | (static_cast<std::uint32_t>(lanes[1][i]) << 8) |
                            (static_cast<std::uint32_t>(lanes[2][i]) << 16) |
                            (static_cast<std::uint32_t>(lanes[3][i]) << 24);
    std::memcpy(out + i * 4, &v, 4);
  }
}

// The predictors, on interleaved 4-byte pixels: every byte lane is one
// plane, and lanes never mix, so a row is undone for all channels at
// once without branches. Each pixel still depends on its left neighbour;
// only the up predictor runs 16 bytes at a time.
std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Byte-wise a + b (mod 256 in each byte).
std::uint32_t AddBytes(std::uint32_t a, std::uint32_t b) {
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}

// Byte-wise (a + b) >> 1 without overflow.
std::uint32_t AverageBytes(std::uint32_t a, std::uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

void UnfilterRowLeft(std::uint8_t* row, std::size_t w) {
  std::uint32_t a = 0;
  for (std::size_t x = 0; x < w; ++x) {
    a = AddBytes(a, Load32(row + x * 4));
    Store32(row + x * 4, a);
  }
}

void UnfilterRowUp(std::uint8_t* row, const std::uint8_t* up, std::size_t w) {
  std::size_t i = 0;
  const std::size_t n = w * 4;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(r, b));
  }
#endif
  for (; i < n; i += 4) Store32(row + i, AddBytes(Load32(row + i), Load32(up + i)));
}

void UnfilterRowAverage(std::uint8_t* row, const std::uint8_t* up, std::size_t w) {
  std::uint32_t a = 0;
  for (std::size_t x = 0; x < w; ++x) {
    a = AddBytes(Load32(row + x * 4), AverageBytes(a, Load32(up + x * 4)));
    Store32(row + x * 4, a);
  }
}

#if defined(__SSE2__)
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
// mask ? if_set : if_clear, per 16-bit lane.
__m128i Select16(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}
// Paeth's choice in every 16-bit lane: p = a + b - c, pa = |b - c|,
// pb = |a - c|, pc = |(a - c) + (b - c)|; a when pa <= pb and pa <= pc,
// else b when pb <= pc, else c.
__m128i PaethPredict16(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c);
  const __m128i ac = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(bc);
  const __m128i pb = Abs16(ac);
  const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
  const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  return Select16(not_a, Select16(_mm_cmpgt_epi16(pb, pc), c, b), a);
}
#endif

// Paeth with the row above present (the first row is the left predictor).
void UnfilterRowPaeth(std::uint8_t* row, const std::uint8_t* up, std::size_t w) {
#if defined(__SSE2__)
  // Four lanes of 16 bits.
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (std::size_t x = 0; x < w; ++x) {
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load32(up + x * 4))), zero);
    const __m128i pred = PaethPredict16(a, b, c);
    const __m128i r = _mm_cvtsi32_si128(static_cast<int>(Load32(row + x * 4)));
    const __m128i v = _mm_add_epi8(_mm_packus_epi16(pred, pred), r);
    Store32(row + x * 4, static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)));
    a = _mm_unpacklo_epi8(v, zero);
    c = b;
  }
#else
  std::uint8_t* left = row;  // lane-wise scalar form
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t k = 0; k < 4; ++k) {
      const int a = x > 0 ? left[(x - 1) * 4 + k] : 0;
      const int b = up[x * 4 + k];
      const int c = x > 0 ? up[(x - 1) * 4 + k] : 0;
      const int pa = b > c ? b - c : c - b;
      const int pb = a > c ? a - c : c - a;
      const int pcv = a + b - 2 * c;
      const int pc = pcv < 0 ? -pcv : pcv;
      const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      row[x * 4 + k] = static_cast<std::uint8_t>(row[x * 4 + k] + pred);
    }
  }
#endif
}

// Undoes predictor 1..4 on one row of interleaved pixels; `up` is the row
// above (already undone), null for the first row.
void UnfilterRowBgra(std::uint8_t* row, const std::uint8_t* up, std::size_t w, int predictor) {
  switch (predictor) {
    case 1: UnfilterRowLeft(row, w); break;
    case 2:
      if (up != nullptr) UnfilterRowUp(row, up, w);
      break;
    case 3:
      if (up != nullptr) {
        UnfilterRowAverage(row, up, w);
      } else {
        // Average with nothing above: a + (a >> 1) chain, byte-wise.
        std::uint32_t a = 0;
        for (std::size_t x = 0; x < w; ++x) {
          a = AddBytes(Load32(row + x * 4), (a >> 1) & 0x7F7F7F7Fu);
          Store32(row + x * 4, a);
        }
      }
      break;
    case 4:
      if (up != nullptr) {
        UnfilterRowPaeth(row, up, w);
      } else {
        UnfilterRowLeft(row, w);  // b = c = 0: Paeth picks a
      }
      break;
    default: break;
  }
}

// Two rows at once: row y's pixel x and row y + 1's pixel x - 1 in one
// step. Row y + 1 reads row y's pixels x - 1 and x - 2 above it, which the
// two steps before made, so the pair shares one dependency chain and runs
// about twice as fast as two rows one after the other.
constexpr std::uint64_t kLow7Bits64 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHighBit64 = 0x8080808080808080ull;
std::uint64_t AddBytes64(std::uint64_t a, std::uint64_t b) {
  return ((a & kLow7Bits64) + (b & kLow7Bits64)) ^ ((a ^ b) & kHighBit64);
}
std::uint64_t AverageBytes64(std::uint64_t a, std::uint64_t b) { return (a & b) + (((a ^ b) >> 1) & kLow7Bits64); }
std::uint64_t Pair(std::uint32_t low, std::uint32_t high) { return low | (static_cast<std::uint64_t>(high) << 32); }

// Left needs no row above: the two rows simply run side by side.
void UnfilterRowPairLeft(std::uint8_t* row0, std::uint8_t* row1, std::size_t w) {
  std::uint64_t a = 0;
  for (std::size_t x = 0; x < w; ++x) {
    a = AddBytes64(a, Pair(Load32(row0 + x * 4), Load32(row1 + x * 4)));
    Store32(row0 + x * 4, static_cast<std::uint32_t>(a));
    Store32(row1 + x * 4, static_cast<std::uint32_t>(a >> 32));
  }
}

void UnfilterRowPairAverage(std::uint8_t* row0, std::uint8_t* row1, const std::uint8_t* up, std::size_t w) {
  std::uint64_t v = 0;  // row 0's pixel x - 1, row 1's pixel x - 2
  for (std::size_t x = 0; x <= w; ++x) {
    const std::uint64_t b = Pair(x < w ? Load32(up + x * 4) : 0u, static_cast<std::uint32_t>(v));
    const std::uint64_t r = Pair(x < w ? Load32(row0 + x * 4) : 0u, x > 0 ? Load32(row1 + (x - 1) * 4) : 0u);
    v = AddBytes64(r, AverageBytes64(v, b));
    if (x < w) Store32(row0 + x * 4, static_cast<std::uint32_t>(v));
    if (x > 0) Store32(row1 + (x - 1) * 4, static_cast<std::uint32_t>(v >> 32));
  }
}

#if defined(__SSE2__)
void UnfilterRowPairPaeth(std::uint8_t* row0, std::uint8_t* row1, const std::uint8_t* up, std::size_t w) {
  // Eight lanes of 16 bits: four of row 0's pixel x, four of row 1's pixel x - 1.
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  std::uint32_t last_low = 0;  // row 0's pixel x - 1, which is above row 1's pixel x - 1
  for (std::size_t x = 0; x <= w; ++x) {
    const std::uint64_t above = Pair(x < w ? Load32(up + x * 4) : 0u, last_low);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(above)), zero);
    const __m128i pred = PaethPredict16(a, b, c);
    const std::uint64_t residual =
        Pair(x < w ? Load32(row0 + x * 4) : 0u, x > 0 ? Load32(row1 + (x - 1) * 4) : 0u);
    const __m128i v = _mm_add_epi8(_mm_packus_epi16(pred, pred), _mm_cvtsi64_si128(static_cast<long long>(residual)));
    const std::uint64_t out = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
    if (x < w) Store32(row0 + x * 4, static_cast<std::uint32_t>(out));
    if (x > 0) Store32(row1 + (x - 1) * 4, static_cast<std::uint32_t>(out >> 32));
    last_low = static_cast<std::uint32_t>(out);
    a = _mm_unpacklo_epi8(v, zero);
    c = b;
  }
}
#endif

// Predictors whose rows are undone two at a time.
bool PairsRows(int predictor) {
#if defined(__SSE2__)
  return predictor == 1 || predictor == 3 || predictor == 4;
#else
  return predictor == 1 || predictor == 3;
#endif
}

// Undoes rows y and y + 1 together (PairsRows); `up` is row y - 1.
void UnfilterRowPairBgra(std::uint8_t* row0, std::uint8_t* row1, const std::uint8_t* up, std::size_t w,
                         int predictor) {
  switch (predictor) {
    case 1: UnfilterRowPairLeft(row0, row1, w); break;
    case 3: UnfilterRowPairAverage(row0, row1, up, w); break;
#if defined(__SSE2__)
    case 4: UnfilterRowPairPaeth(row0, row1, up, w); break;
#endif
    default: break;
  }
}

void SetAlphaOpaque(std::uint8_t* row, std::size_t w) {
  for (std::size_t x = 0; x < w; ++x) row[x * 4 + 3] = 255;
}

// Up to four planes of w x h bytes filtered with predictor 1..4 (null: a
// lane of zeros) -> pixels whose byte k comes from plane k, row by row
// while the rows are in cache. With `opaque_lane3` the last lane (zeros,
// which every predictor keeps zero) becomes 255 once the next row no longer
// reads it.
void UnfilterLanes(const std::uint8_t* const planes[4], std::size_t w, std::size_t h, int predictor,
                   bool opaque_lane3, std::uint8_t* out) {
  const std::vector<std::uint8_t> zeros(w, 0);
  const std::size_t row_bytes = w * 4;
  auto gather = [&](std::size_t y) {
    const std::uint8_t* lanes[4];
    for (int k = 0; k < 4; ++k) lanes[k] = planes[k] != nullptr ? planes[k] + y * w : zeros.data();
    GatherLanes(lanes, w, out + y * row_bytes);
  };
  // Row 0 alone (nothing above it), then pairs where the predictor allows.
  for (std::size_t y = 0; y < h;) {
    std::uint8_t* row = out + y * row_bytes;
    const std::uint8_t* up = y > 0 ? row - row_bytes : nullptr;
    const bool pair = up != nullptr && y + 1 < h && PairsRows(predictor);
    gather(y);
    if (pair) {
      gather(y + 1);
      UnfilterRowPairBgra(row, row + row_bytes, up, w, predictor);
    } else {
      UnfilterRowBgra(row, up, w, predictor);
    }
    const std::size_t next = y + (pair ? 2 : 1);
    // Rows before the last one made are read by no later row.
    if (opaque_lane3) {
      for (std::size_t k = y > 0 ? y - 1 : 0; k + 1 < next; ++k) SetAlphaOpaque(out + k * row_bytes, w);
    }
    y = next;
  }
  if (opaque_lane3 && h > 0) SetAlphaOpaque(out + (h - 1) * row_bytes, w);
}

// Steps shared by file and memory decoding once the header and the payload
// are in hand: decompress, unfilter, convert into `pixels` (empty on entry;
// its capacity is reused). Null on success, else the failure line.
const char* DecodePayload(const VkcHeader& h, const std::uint8_t* payload, std::size_t payload_size,
                          std::vector<std::uint8_t>* pixels) {
  const std::uint64_t decoded_size = DecodedSize(h);
  if (decoded_size < 1 || decoded_size > kVkcMaxDataSize) return "[VKCLoader] Decompressed size too large or zero";
  const std::size_t pixel_count = static_cast<std::size_t>(h.width) * h.height;
  const bool planar = h.predictor >= 1 && h.predictor <= kVkcMaxPredictor;
  if (!PayloadCanFill(h.compression, payload, payload_size, decoded_size)) return "[VKCLoader] Decompression failed";

  // Four interleaved channels decode straight into the output and are
  // swizzled in place; everything else goes through a scratch buffer.
  if (h.channels == 4 && !planar) {
    pixels->resize(static_cast<std::size_t>(decoded_size));
    if (!Decompress(h.compression, payload, payload_size, pixels->data(), pixels->size())) {
      pixels->clear();
      return "[VKCLoader] Decompression failed";
    }
    SwapRedBlueInPlace(pixels->data(), pixel_count);
    return nullptr;
  }

  // Uninitialised: the decompressor writes every byte.
  const std::size_t scratch_size = static_cast<std::size_t>(decoded_size);
  LargeBuffer scratch;
  if (!scratch.Allocate(scratch_size)) return "[VKCLoader] Decompression failed";
  const std::uint8_t* decoded = scratch.Data();
  if (!Decompress(h.compression, payload, payload_size, scratch.Data(), scratch_size))
    return "[VKCLoader] Decompression failed";
  pixels->resize(pixel_count * 4);
  if (planar) {
    // Planes R, G, B (, A) -> B G R A.
    const std::uint8_t* planes[4] = {decoded + 2 * pixel_count, decoded + pixel_count, decoded,
                                     h.channels == 4 ? decoded + 3 * pixel_count : nullptr};
    UnfilterLanes(planes, h.width, h.height, h.predictor, h.channels != 4, pixels->data());
  } else {
    ExpandRgbToBgra(decoded, pixels->data(), pixel_count);
  }
  return nullptr;
}

void ClearOutputs(std::vector<std::uint8_t>* pixels, int* width, int* height, int* stride) {
  // The capacity is kept: decoding again into the same vector then needs no
  // fresh pages, which dominate the cost of large images.
  if (pixels != nullptr) pixels->clear();
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (stride != nullptr) *stride = 0;
}

void SetOutputs(const VkcHeader& h, int* width, int* height, int* stride) {
  *width = h.width;
  *height = h.height;
  *stride = h.width * 4;
}

bool Fail(const char* line) {
  std::string text(line);
  text += '\n';
  DebugOut(text);
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

template <typename Char>
bool EndsWithVkc(std::basic_string_view<Char> path) {
  if (path.size() < 4) return false;
  static constexpr char kExt[] = ".vkc";
  for (std::size_t i = 0; i < 4; ++i) {
    auto c = path[path.size() - 4 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
    if (c != static_cast<Char>(kExt[i])) return false;
  }
  return true;
}

}  // namespace

bool IsVkcPath(std::string_view path) { return EndsWithVkc(path); }
bool IsVkcPath(std::u16string_view path) { return EndsWithVkc(path); }

bool VKCLoader::LoadFromFile(std::string_view path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                             int* stride) {
  ClearOutputs(pixels, width, height, stride);
  if (path.empty() || pixels == nullptr || width == nullptr || height == nullptr || stride == nullptr) return false;

  const std::string long_path = MakeLongPath(path);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(long_path.c_str(), "rb"));
  if (!file) return Fail("[VKCLoader] Failed to open file");
  RecordImagePrefetch(path);

  std::uint8_t header[kVkcHeaderSize];
  if (std::fread(header, 1, sizeof(header), file.get()) != sizeof(header))
    return Fail("[VKCLoader] Failed to read header");
  const VkcHeader h = ParseHeader(header);
  if (const char* error = CheckHeader(header, h)) return Fail(error);

  std::int64_t file_size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) file_size = std::ftell(file.get());
  if (file_size < static_cast<std::int64_t>(kVkcHeaderSize) ||
      !PayloadSizeValid(static_cast<std::uint64_t>(file_size) - kVkcHeaderSize))
    return Fail("[VKCLoader] Compressed data size invalid");
  const std::size_t payload_size = static_cast<std::size_t>(file_size) - kVkcHeaderSize;
  std::vector<std::uint8_t> payload(payload_size);
  if (std::fseek(file.get(), static_cast<long>(kVkcHeaderSize), SEEK_SET) != 0 ||
      std::fread(payload.data(), 1, payload_size, file.get()) != payload_size)
    return Fail("[VKCLoader] Failed to read compressed data");
  file.reset();

  const char* error = DecodePayload(h, payload.data(), payload.size(), pixels);
  payload = {};
  if (error != nullptr) return Fail(error);
  SetOutputs(h, width, height, stride);
  return true;
}

bool VKCLoader::LoadFromMemory(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* pixels,
                               int* width, int* height, int* stride) {
  ClearOutputs(pixels, width, height, stride);
  if (data == nullptr || size < kVkcHeaderSize || pixels == nullptr || width == nullptr || height == nullptr ||
      stride == nullptr)
    return false;
  const VkcHeader h = ParseHeader(data);
  if (CheckHeader(data, h) != nullptr) return false;
  if (!PayloadSizeValid(size - kVkcHeaderSize)) return false;
  if (DecodePayload(h, data + kVkcHeaderSize, size - kVkcHeaderSize, pixels) != nullptr) return false;
  SetOutputs(h, width, height, stride);
  return true;
}

}  // namespace torvex
