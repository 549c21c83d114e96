#include "tools/vkc_writer.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>

namespace torvex::testing {
namespace {

void PutU16(std::vector<std::uint8_t>* out, std::size_t at, std::uint16_t v) {
  (*out)[at] = static_cast<std::uint8_t>(v & 0xFF);
  (*out)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> FilterPlanes(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                                       int predictor) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t plane = w * h;
  std::vector<std::uint8_t> out(plane * ch);
  for (std::size_t k = 0; k < ch; ++k) {
    auto at = [&](std::size_t x, std::size_t y) -> int { return pixels[(y * w + x) * ch + k]; };
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        int a = x > 0 ? at(x - 1, y) : 0;
        int b = y > 0 ? at(x, y - 1) : 0;
        int c = (x > 0 && y > 0) ? at(x - 1, y - 1) : 0;
        int pred = 0;
        switch (predictor) {
          case 1: pred = a; break;
          case 2: pred = b; break;
          case 3: pred = (a + b) / 2; break;
          case 4: {
            int p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            break;
          }
          default: break;
        }
        out[k * plane + y * w + x] = static_cast<std::uint8_t>(at(x, y) - pred);
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> CompressVkcPayload(int compression, const std::vector<std::uint8_t>& data, int level) {
  std::vector<std::uint8_t> out;
  switch (compression) {
    case 0: {
      uLongf len = compressBound(static_cast<uLong>(data.size()));
      out.resize(len);
      if (compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()),
                    level > 0 ? level : Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
      out.resize(len);
      return out;
    }
    case 1: {
      out.resize(ZSTD_compressBound(data.size()));
      std::size_t rc = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level > 0 ? level : 3);
      if (ZSTD_isError(rc)) return {};
      out.resize(rc);
      return out;
    }
    case 2: {
      out.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
      int rc = level > 0 ? LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                           static_cast<int>(data.size()), static_cast<int>(out.size()), level)
                         : LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                                reinterpret_cast<char*>(out.data()), static_cast<int>(data.size()),
                                                static_cast<int>(out.size()));
      if (rc <= 0) return {};
      out.resize(static_cast<std::size_t>(rc));
      return out;
    }
    case 3: {
      out.resize(lzma_stream_buffer_bound(data.size()));
      std::size_t pos = 0;
      if (lzma_easy_buffer_encode(level > 0 ? static_cast<std::uint32_t>(level) : 6, LZMA_CHECK_CRC64, nullptr,
                                  data.data(), data.size(), out.data(), &pos, out.size()) != LZMA_OK)
        return {};
      out.resize(pos);
      return out;
    }
    default:
      return {};
  }
}

std::vector<std::uint8_t> WriteVkcRaw(const VkcWriteOptions& o, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out(16 + payload.size(), 0);
  out[0] = 'V';
  out[1] = 'K';
  out[2] = 'C';
  out[3] = '1';
  PutU16(&out, 4, o.version_field.value_or(1));
  PutU16(&out, 6, o.width_field.value_or(static_cast<std::uint16_t>(o.width)));
  PutU16(&out, 8, o.height_field.value_or(static_cast<std::uint16_t>(o.height)));
  out[10] = o.channels_field.value_or(static_cast<std::uint8_t>(o.channels));
  out[11] = o.compression_field.value_or(static_cast<std::uint8_t>(o.compression));
  out[13] = static_cast<std::uint8_t>(o.predictor);
  std::copy(payload.begin(), payload.end(), out.begin() + 16);
  return out;
}

std::vector<std::uint8_t> WriteVkc(const VkcWriteOptions& o, const std::vector<std::uint8_t>& pixels) {
  if (o.width <= 0 || o.height <= 0 || o.width > 65535 || o.height > 65535 || (o.channels != 3 && o.channels != 4))
    return {};
  const std::size_t expected = static_cast<std::size_t>(o.width) * o.height * o.channels;
  if (pixels.size() != expected) return {};
  const bool planar = o.predictor >= 1 && o.predictor <= 4;
  std::vector<std::uint8_t> payload = CompressVkcPayload(
      o.compression, planar ? FilterPlanes(pixels, o.width, o.height, o.channels, o.predictor) : pixels, o.level);
  if (payload.empty()) return {};
  return WriteVkcRaw(o, payload);
}

std::vector<std::uint8_t> ToBgra(const std::vector<std::uint8_t>& pixels, int channels) {
  const std::size_t n = pixels.size() / static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    out[i * 4 + 0] = pixels[i * channels + 2];
    out[i * 4 + 1] = pixels[i * channels + 1];
    out[i * 4 + 2] = pixels[i * channels + 0];
    out[i * 4 + 3] = channels == 4 ? pixels[i * channels + 3] : 255;
  }
  return out;
}

}  // namespace torvex::testing
