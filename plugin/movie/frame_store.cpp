/*
 * Takes decoded frames in through OnProcessSample, keeps a copy of the latest one and hands it out
 * as BGRA or as separate Y, U and V planes. DescribeStream comes first and SetFormat after it,
 * since describing resets the format and samples are refused while it is kNone. OnProcessSample
 * works out how many bytes the layout needs and which pitches apply. The copy methods take a
 * snapshot under the lock, check its size again and read only the snapshot, so a frame arriving
 * meanwhile cannot change the pixels being copied.
 */
#include "plugin/movie/frame_store.h"

#include <algorithm>
#include <cstring>

#include "plugin/movie/movie_log.h"

namespace txmovie {
namespace {

// The sums carry 8 fractional bits; the shift drops them and the clamp catches overshoot, so 65390
// gives 255 and a negative sum gives 0.
std::uint8_t Clamp8(int value) { return static_cast<std::uint8_t>(std::clamp(value >> 8, 0, 255)); }

// Rounds up so the last column or row of an odd size keeps its chroma sample: 5 gives 3, 4 gives
// 2.
int HalfUp(int value) { return (value + 1) / 2; }

void ToBgra(int matrix, int y, int u, int v, std::uint8_t* out) {
  if (matrix == 1) {
    YuvToBgraBt709(y, u, v, out);
  } else {
    YuvToBgraBt601(y, u, v, out);
  }
}

// End of the last U, V pair of an NV12 frame: an odd width whose chroma
// pitch equals the width would put it one byte past the frame.
std::size_t Nv12LastPairEnd(int y_pitch, int height, int chroma_pitch, int width) {
  // Width 5, height 3 and both pitches 5: 15 luma bytes, one full chroma row of 5, then three
  // pairs of 2 make 26, while the two planes counted by pitch give only 25.
  return static_cast<std::size_t>(y_pitch) * height + static_cast<std::size_t>(HalfUp(height) - 1) * chroma_pitch +
         2 * static_cast<std::size_t>(HalfUp(width));
}

}  // namespace

void YuvToBgraBt601(int y, int u, int v, std::uint8_t* bgra) {
  // Each constant folds in luma black at 16, the chroma centre at 128 and half a unit for
  // rounding: 516 * 128 + 298 * 16 - 128 = 70688. Black (16, 128, 128) then sums to 128 and shifts
  // to 0; white (235, 128, 128) sums to 65390 and gives 255.
  bgra[0] = Clamp8(298 * y + 516 * u - 70688);
  bgra[1] = Clamp8(298 * y - 100 * u - 208 * v + 34784);
  bgra[2] = Clamp8(298 * y + 409 * v - 56992);
  bgra[3] = 255;
}

void YuvToBgraBt709(int y, int u, int v, std::uint8_t* bgra) {
  bgra[0] = Clamp8(298 * y + 541 * u - 73888);
  bgra[1] = Clamp8(298 * y - 55 * u - 136 * v + 19808);
  bgra[2] = Clamp8(298 * y + 459 * v - 63392);
  bgra[3] = 255;
}

void ConvertNv12ToBgra(const std::uint8_t* y_plane, int y_pitch, const std::uint8_t* uv_plane, int uv_pitch,
                       int width, int height, std::uint8_t* out, int out_pitch, int colour_matrix) {
  if (y_plane == nullptr || uv_plane == nullptr || out == nullptr || width <= 0) return;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* yr = y_plane + static_cast<std::size_t>(row) * y_pitch;
    const std::uint8_t* uvr = uv_plane + static_cast<std::size_t>(row / 2) * uv_pitch;
    std::uint8_t* o = out + static_cast<std::size_t>(row) * out_pitch;
    // One U, V pair serves two pixels across and, through row / 2, two rows down. An odd width
    // still reads a whole last pair, so width 5 touches uvr[5]; the caller must have checked that
    // this byte exists.
    for (int x = 0; x < width; x += 2) {
      const int u = uvr[x];
      const int v = uvr[x + 1];
      ToBgra(colour_matrix, yr[x], u, v, o + x * 4);
      if (x + 1 < width) ToBgra(colour_matrix, yr[x + 1], u, v, o + (x + 1) * 4);
    }
  }
}

void MfFrameStore::DescribeStream(int width, int height, int matrix_tag) {
  std::lock_guard lock(m_lock);
  // Samples are turned away until SetFormat is called again, so a SetFormat made before this call
  // is lost.
  m_format = kNone;
  m_frame.clear();
  m_width = width;
  m_height = height;
  if (width < 1) {
    m_stride = m_y_pitch = m_chroma_pitch = 0;
    m_matrix = 0;
  } else {
    m_stride = width * 4;
    m_y_pitch = m_chroma_pitch = width;
    // Both limits must be met: 1280x720 gives BT.709, 1920x540 gives BT.601. Tags other than 1 and
    // 2 leave this choice standing.
    m_matrix = (width >= 1280 && height >= 720) ? 1 : 0;
    if (matrix_tag == 1) m_matrix = 1;
    if (matrix_tag == 2) m_matrix = 0;
    if (height < 1) m_matrix = 0;
  }
  m_index = -1;
}

void MfFrameStore::SetFormat(int format) {
  std::lock_guard lock(m_lock);
  m_format = format;
}

void MfFrameStore::ResetForStart() {
  std::lock_guard lock(m_lock);
  ClearFrameLocked();
  m_cache.clear();
  m_cache_stride = 0;
  m_cache_index = -1;
  m_cache_width = m_cache_height = m_cache_matrix = 0;
  m_first_call_seen = false;
}

// The cache left behind cannot be served while the size is 0, because CopyCurrentFrameBgra32Cap
// returns before looking at it.
void MfFrameStore::ClearOnFinalize() {
  std::lock_guard lock(m_lock);
  ClearFrameLocked();
}

// Does not lock by itself: std::mutex is not recursive, and both callers already hold it.
void MfFrameStore::ClearFrameLocked() {
  m_frame.clear();
  m_format = kNone;
  m_width = m_height = m_stride = m_y_pitch = m_chroma_pitch = m_matrix = 0;
  m_index = -1;
}

// Reads the description under the lock, validates outside it, then locks again to store. False
// means either a refused sample or an accepted one that was not the first, so it does not signal
// failure.
bool MfFrameStore::OnProcessSample(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return false;
  int width, height, stride, y_pitch, chroma_pitch, format;
  bool log_first_call = false;
  {
    std::lock_guard lock(m_lock);
    width = m_width;
    height = m_height;
    stride = m_stride;
    y_pitch = m_y_pitch;
    chroma_pitch = m_chroma_pitch;
    format = m_format;
    log_first_call = !m_first_call_seen;
    m_first_call_seen = true;
  }
  if (log_first_call) {
    MovieLogf(256,
              "[Quenmovie][MF(FrameCopy)] OnProcessSample called (bytes=%lu, w=%d, h=%d, fmt=%d, stride=%d, "
              "yStride=%d, uvStride=%d)\n",
              static_cast<unsigned long>(size), width, height, format, stride, y_pitch, chroma_pitch);
  }
  if (width <= 0 || height <= 0 || format == kNone) return false;
  const std::size_t c = static_cast<std::size_t>(HalfUp(height));
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::size_t needed = 0;
  if (format == kNv12) {
    if (size < w * h * 3 / 2) return false;
    // The buffer is h luma rows plus c chroma rows of one pitch, so a size that divides evenly
    // reveals padding: 1920x1080 in 3317760 bytes is 1620 rows of 2048. Otherwise the stored
    // pitches apply, which may come from an earlier sample.
    if (size % (h + c) == 0) {
      const std::size_t s = size / (h + c);
      if (s >= w && s < 8192) y_pitch = chroma_pitch = static_cast<int>(s);
    }
    const std::size_t row = y_pitch > 0 ? static_cast<std::size_t>(y_pitch) : w;
    needed = h * row + c * (chroma_pitch > 0 ? static_cast<std::size_t>(chroma_pitch) : row);
  } else if (format == kI420) {
    // I420 is taken as tightly packed, whatever pitch was stored: 5x3 needs 15 + 2 * 2 * 3 = 27
    // bytes.
    chroma_pitch = HalfUp(width);
    needed = w * h + 2 * c * static_cast<std::size_t>(chroma_pitch);
    if (size < needed) return false;
    y_pitch = width;
  } else if (format == kRgb32) {
    if (stride <= 0) return false;
    needed = h * static_cast<std::size_t>(stride);
  } else {
    return false;
  }
  if (needed == 0 || needed > size) return false;
  bool first = false;
  {
    std::lock_guard lock(m_lock);
    if (format == kNv12 || format == kI420) {
      // Pitches and bytes change under one lock, so a reader's snapshot does not pair a frame with
      // the pitches of another.
      m_y_pitch = y_pitch;
      m_chroma_pitch = chroma_pitch;
    }
    m_frame.assign(data, data + needed);
    first = m_index < 0;
    ++m_index;
    // Indices start over after a reset or a new description, so a new frame 0 could otherwise
    // match the cached frame 0 of an earlier stream.
    m_cache_index = -1;
  }
  if (first) MovieLogf(256, "[Quenmovie][MF(FrameCopy)] First frame received (%dx%d)\n", width, height);
  return first;
}

// The outputs are written even when the result is false. A described stream has a size before its
// first frame arrives.
bool MfFrameStore::GetCurrentFrameSize(int* width, int* height) {
  std::lock_guard lock(m_lock);
  if (width != nullptr) *width = m_width;
  if (height != nullptr) *height = m_height;
  return m_width > 0 && m_height > 0;
}

bool MfFrameStore::CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t capacity, int* out_w,
                                             int* out_h, int* out_stride) {
  if (dst == nullptr || dst_stride < 1) return false;
  int width, height, stride, y_pitch, chroma_pitch, format, matrix;
  std::int64_t index;
  std::vector<std::uint8_t> frame;
  {
    std::lock_guard lock(m_lock);
    width = m_width;
    height = m_height;
    stride = m_stride;
    y_pitch = m_y_pitch;
    chroma_pitch = m_chroma_pitch;
    format = m_format;
    matrix = m_matrix;
    index = m_index;
    frame = m_frame;
  }
  // Dividing avoids overflow in stride * height. Stride 5120 and 720 rows need 3686400 bytes; one
  // byte less divides to 719 and is refused.
  if (width < 1 || height < 1 || frame.empty() || dst_stride < width * 4 ||
      capacity / static_cast<std::size_t>(dst_stride) < static_cast<std::size_t>(height)) {
    return false;
  }
  const auto row_bytes = static_cast<std::size_t>(width) * 4;
  if (format == kRgb32) {
    if (stride < 1 || frame.size() < static_cast<std::size_t>(stride) * (height - 1) + row_bytes) return false;
    for (int r = 0; r < height; ++r) {
      std::memcpy(dst + static_cast<std::size_t>(r) * dst_stride, frame.data() + static_cast<std::size_t>(r) * stride,
                  row_bytes);
    }
  } else if (format == kNv12 || format == kI420) {
    const int p = y_pitch > 0 ? y_pitch : width;
    const int c = HalfUp(height);
    int q = 0;
    std::size_t need = 0;
    if (format == kNv12) {
      q = chroma_pitch > 0 ? chroma_pitch : p;
      need = static_cast<std::size_t>(p) * height + static_cast<std::size_t>(c) * q;
      need = std::max(need, Nv12LastPairEnd(p, height, q, width));
    } else {
      q = chroma_pitch > 0 ? chroma_pitch : HalfUp(width);
      need = static_cast<std::size_t>(p) * height + 2 * static_cast<std::size_t>(c) * q;
    }
    if (frame.size() < need) return false;
    bool from_cache = false;
    {
      std::lock_guard lock(m_lock);
      // Index, size and matrix must all match the snapshot. A non-empty frame has an index of 0 or
      // more, so the -1 of an invalidated cache cannot match.
      if (m_cache_index == index && m_cache_width == width && m_cache_height == height && m_cache_matrix == matrix &&
          m_cache_stride >= 1 && m_cache.size() >= static_cast<std::size_t>(m_cache_stride) * height) {
        for (int r = 0; r < height; ++r) {
          std::memcpy(dst + static_cast<std::size_t>(r) * dst_stride,
                      m_cache.data() + static_cast<std::size_t>(r) * m_cache_stride, row_bytes);
        }
        from_cache = true;
      }
    }
    if (!from_cache) {
      std::vector<std::uint8_t> converted(row_bytes * height);
      const std::uint8_t* y_plane = frame.data();
      if (format == kNv12) {
        ConvertNv12ToBgra(y_plane, p, y_plane + static_cast<std::size_t>(p) * height, q, width, height,
                          converted.data(), static_cast<int>(row_bytes), matrix);
      } else {
        const std::uint8_t* u_plane = y_plane + static_cast<std::size_t>(p) * height;
        const std::uint8_t* v_plane = u_plane + static_cast<std::size_t>(c) * q;
        for (int r = 0; r < height; ++r) {
          for (int x = 0; x < width; ++x) {
            const std::size_t ci = static_cast<std::size_t>(r / 2) * q + x / 2;
            ToBgra(matrix, y_plane[static_cast<std::size_t>(r) * p + x], u_plane[ci], v_plane[ci],
                   converted.data() + r * row_bytes + x * 4);
          }
        }
      }
      // The converted rows are packed, the destination may not be; copying by rows leaves the
      // caller's padding untouched. This has to precede the move below, which takes the buffer
      // away.
      for (int r = 0; r < height; ++r) {
        std::memcpy(dst + static_cast<std::size_t>(r) * dst_stride, converted.data() + r * row_bytes, row_bytes);
      }
      std::lock_guard lock(m_lock);
      m_cache = std::move(converted);
      m_cache_stride = static_cast<int>(row_bytes);
      // Tagged with the snapshot's index, not m_index: if a newer frame came in during the
      // conversion, the next copy sees a mismatch and converts again.
      m_cache_index = index;
      m_cache_width = width;
      m_cache_height = height;
      m_cache_matrix = matrix;
      ++m_conversions;
    }
  } else {
    return false;
  }
  if (out_w != nullptr) *out_w = width;
  if (out_h != nullptr) *out_h = height;
  if (out_stride != nullptr) *out_stride = dst_stride;
  return true;
}

// No capacity is passed, so the caller must provide each stride times its plane's rows, with the
// chroma rows being half the height rounded up. RGB32 frames are refused and nothing is cached.
bool MfFrameStore::CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride,
                                          std::uint8_t* v, int v_stride, int* out_w, int* out_h, int* y_out,
                                          int* u_out, int* v_out) {
  if (y == nullptr || u == nullptr || v == nullptr || y_stride <= 0 || u_stride <= 0 || v_stride <= 0) return false;
  int width, height, y_pitch, chroma_pitch, format;
  std::vector<std::uint8_t> frame;
  {
    std::lock_guard lock(m_lock);
    width = m_width;
    height = m_height;
    y_pitch = m_y_pitch;
    chroma_pitch = m_chroma_pitch;
    format = m_format;
    frame = m_frame;
  }
  const int n = HalfUp(width);
  if ((format != kNv12 && format != kI420) || width <= 0 || height <= 0 || frame.empty() || y_stride < width ||
      u_stride < n || v_stride < n) {
    return false;
  }
  const int p = y_pitch > 0 ? y_pitch : width;
  const int c = HalfUp(height);
  // An NV12 chroma row holds both U and V and so is as wide as a luma row; an I420 one holds half.
  const int q = chroma_pitch > 0 ? chroma_pitch : (format == kNv12 ? p : n);
  const std::size_t luma = static_cast<std::size_t>(p) * height;
  const std::size_t need = luma + static_cast<std::size_t>(format == kNv12 ? 1 : 2) * c * q;
  if (frame.size() < need || (format == kNv12 && frame.size() < Nv12LastPairEnd(p, height, q, width))) return false;
  for (int r = 0; r < height; ++r) {
    std::memcpy(y + static_cast<std::size_t>(r) * y_stride, frame.data() + static_cast<std::size_t>(r) * p,
                static_cast<std::size_t>(width));
  }
  for (int r = 0; r < c; ++r) {
    const std::uint8_t* src = frame.data() + luma + static_cast<std::size_t>(r) * q;
    std::uint8_t* ur = u + static_cast<std::size_t>(r) * u_stride;
    std::uint8_t* vr = v + static_cast<std::size_t>(r) * v_stride;
    if (format == kNv12) {
      for (int k = 0; k < n; ++k) {
        ur[k] = src[2 * k];
        vr[k] = src[2 * k + 1];
      }
    } else {
      std::memcpy(ur, src, static_cast<std::size_t>(n));
      std::memcpy(vr, src + static_cast<std::size_t>(c) * q, static_cast<std::size_t>(n));
    }
  }
  if (out_w != nullptr) *out_w = width;
  if (out_h != nullptr) *out_h = height;
  if (y_out != nullptr) *y_out = y_stride;
  if (u_out != nullptr) *u_out = u_stride;
  if (v_out != nullptr) *v_out = v_stride;
  return true;
}

int MfFrameStore::GetCurrentFrameColorSpace() {
  std::lock_guard lock(m_lock);
  return m_matrix;
}

bool MfFrameStore::GetCurrentFrameIndex(std::uint64_t* index) {
  std::lock_guard lock(m_lock);
  // With no frame, -1 turns into the largest 64-bit value and the result is false.
  if (index != nullptr) *index = static_cast<std::uint64_t>(m_index);
  return m_index >= 0;
}

int MfFrameStore::YPitch() {
  std::lock_guard lock(m_lock);
  return m_y_pitch;
}

int MfFrameStore::ChromaPitch() {
  std::lock_guard lock(m_lock);
  return m_chroma_pitch;
}

}  // namespace txmovie
