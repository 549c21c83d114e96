// The frame store of the media-framework personality: keeps the newest
// decoded frame exactly as delivered (RGB32, NV12 or I420), its size,
// pitches, colour matrix and running index, and copies it out as BGRA (with a
// cache of the converted frame) or as YUV 4:2:0 planes. One lock guards every
// field; conversions run outside it on a private copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace txmovie {

/// One pixel, limited range, 8-bit fixed point; writes B, G, R, 255.
void YuvToBgraBt601(int y, int u, int v, std::uint8_t* bgra);
void YuvToBgraBt709(int y, int u, int v, std::uint8_t* bgra);
void ConvertNv12ToBgra(const std::uint8_t* y_plane, int y_pitch, const std::uint8_t* uv_plane, int uv_pitch,
                       int width, int height, std::uint8_t* out, int out_pitch, int colour_matrix);

class MfFrameStore final {
 public:
  enum Format { kNone = 0, kRgb32 = 1, kNv12 = 2, kI420 = 3 };

  /// Describes the stream: size, stride width*4, pitches = width, the matrix
  /// (size rule, overridden by the stream's own tag: 1 BT.709, 2 BT.601);
  /// empties the frame. A width below 1 zeroes pitches and matrix.
  void DescribeStream(int width, int height, int matrix_tag);
  void SetFormat(int format);
  /// Empties everything including the BGRA cache.
  void ResetForStart();
  /// Empties the frame and its description; keeps the cache.
  void ClearOnFinalize();
  /// One delivered frame; true when it was the first since the last reset.
  bool OnProcessSample(const std::uint8_t* data, std::size_t size);

  bool GetCurrentFrameSize(int* width, int* height);
  bool CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t capacity, int* width, int* height,
                                 int* stride);
  bool CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride, std::uint8_t* v,
                              int v_stride, int* width, int* height, int* y_stride_out, int* u_stride_out,
                              int* v_stride_out);
  int GetCurrentFrameColorSpace();
  bool GetCurrentFrameIndex(std::uint64_t* index);

  /// Test views.
  int YPitch();
  int ChromaPitch();
  int Conversions() const { return m_conversions; }

 private:
  void ClearFrameLocked();  // the frame and its description; caller holds m_lock

  std::mutex m_lock;
  int m_format = kNone;
  std::vector<std::uint8_t> m_frame;
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  int m_y_pitch = 0;
  int m_chroma_pitch = 0;
  int m_matrix = 0;
  std::int64_t m_index = -1;
  std::vector<std::uint8_t> m_cache;
  int m_cache_stride = 0;
  std::int64_t m_cache_index = -1;
  int m_cache_width = 0;
  int m_cache_height = 0;
  int m_cache_matrix = 0;
  int m_conversions = 0;
  bool m_first_call_seen = false;
};

}  // namespace txmovie
