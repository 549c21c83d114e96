#include "runtime/render/image/vkc_loader.h"

#include <lz4.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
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

// Undoes a predictor (1..4) on one plane, in place, row by row.
void UnfilterPlaneInPlace(std::uint8_t* plane, std::size_t w, std::size_t h, int predictor) {
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* row = plane + y * w;
    const std::uint8_t* up = y > 0 ? row - w : nullptr;
    switch (predictor) {
      case 1: {
        unsigned a = 0;
        for (std::size_t x = 0; x < w; ++x) a = row[x] = static_cast<std::uint8_t>(row[x] + a);
        break;
      }
      case 2:
        if (up != nullptr) {
          for (std::size_t x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(row[x] + up[x]);
        }
        break;
      case 3: {
        unsigned a = 0;
        for (std::size_t x = 0; x < w; ++x) {
          const unsigned b = up != nullptr ? up[x] : 0;
          a = row[x] = static_cast<std::uint8_t>(row[x] + ((a + b) >> 1));
        }
        break;
      }
      case 4: {
        int a = 0;
        int c = 0;
        for (std::size_t x = 0; x < w; ++x) {
          const int b = up != nullptr ? up[x] : 0;
          const int p = a + b - c;
          const int pa = p > a ? p - a : a - p;
          const int pb = p > b ? p - b : b - p;
          const int pc = p > c ? p - c : c - p;
          const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          a = row[x] = static_cast<std::uint8_t>(row[x] + pred);
          c = b;
        }
        break;
      }
      default:
        return;
    }
  }
}

// Planes R, G, B (, A) -> B G R A pixels.
void PlanesToBgra(const std::uint8_t* planes, std::size_t pixel_count, int channels, std::uint8_t* out) {
  const std::uint8_t* r = planes;
  const std::uint8_t* g = planes + pixel_count;
  const std::uint8_t* b = planes + 2 * pixel_count;
  const std::uint8_t* a = channels == 4 ? planes + 3 * pixel_count : nullptr;
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint32_t alpha = a != nullptr ? a[i] : 255u;
    const std::uint32_t v = b[i] | (static_cast<std::uint32_t>(g[i]) << 8) | (static_cast<std::uint32_t>(r[i]) << 16) |
                            (alpha << 24);
    std::memcpy(out + i * 4, &v, 4);
  }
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

  std::vector<std::uint8_t> decoded(static_cast<std::size_t>(decoded_size));
  if (!Decompress(h.compression, payload, payload_size, decoded.data(), decoded.size()))
    return "[VKCLoader] Decompression failed";
  pixels->resize(pixel_count * 4);
  if (planar) {
    for (int k = 0; k < h.channels; ++k)
      UnfilterPlaneInPlace(decoded.data() + k * pixel_count, h.width, h.height, h.predictor);
    PlanesToBgra(decoded.data(), pixel_count, h.channels, pixels->data());
  } else {
    ExpandRgbToBgra(decoded.data(), pixels->data(), pixel_count);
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

std::vector<std::uint8_t> VKCLoader::UnfilterPlane(const std::vector<std::uint8_t>& decoded, int width, int height,
                                                   int channels, int predictor) {
  if (width <= 0 || height <= 0 || channels <= 0) return {};
  const std::size_t plane_size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t ch = static_cast<std::size_t>(channels);
  if (decoded.size() != plane_size * ch) return {};
  if (predictor < 1 || predictor > kVkcMaxPredictor) return decoded;
  std::vector<std::uint8_t> planes = decoded;
  std::vector<std::uint8_t> out(planes.size());
  for (std::size_t k = 0; k < ch; ++k) {
    std::uint8_t* plane = planes.data() + k * plane_size;
    UnfilterPlaneInPlace(plane, static_cast<std::size_t>(width), static_cast<std::size_t>(height), predictor);
    // Interleave: byte k of pixel i is byte i of plane k.
    for (std::size_t i = 0; i < plane_size; ++i) out[i * ch + k] = plane[i];
  }
  return out;
}

}  // namespace torvex
