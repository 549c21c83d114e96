// The decode engine shared by both frame-copy personalities and the pairs:
// FFmpeg demuxing and decoding of the first video stream (and the first
// audio stream, resampled to 16-bit stereo) from a file or from a byte range
// (an AVIOContext over RangeStream or CRangeFilter). Not thread-safe: one
// thread drives a reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace txmovie {

class RangeStream;
class CRangeFilter;

class MediaReader final {
 public:
  MediaReader();
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  enum class OpenResult { kOk, kOpenFailed, kNoVideo };
  /// `name_hint` ("movie.mp4") helps the probe; `format` forces a demuxer
  /// ("avi", "mpeg") when not null.
  OpenResult OpenFile(const std::string& path, const char* format = nullptr);
  OpenResult OpenStream(std::unique_ptr<RangeStream> stream, const std::string& name_hint);
  OpenResult OpenFilter(std::unique_ptr<CRangeFilter> filter, const char* format);
  void Close();

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  /// The stream's colour matrix tag: 1 BT.709, 2 BT.601, 0 untagged.
  int MatrixTag() const { return m_matrix_tag; }
  /// Frames per second as numerator/denominator (30/1 when unknown).
  std::uint32_t RateNum() const { return m_rate_num; }
  std::uint32_t RateDen() const { return m_rate_den; }
  std::int64_t DurationMs() const { return m_duration_ms; }
  bool HasAudio() const { return m_audio_index >= 0; }
  int AudioRate() const { return m_audio_rate; }

  /// Decoded audio as interleaved 16-bit stereo, handed out while reading.
  using AudioSink = std::function<void(const std::int16_t* samples, std::size_t frames)>;
  void SetAudioSink(AudioSink sink) { m_audio_sink = std::move(sink); }

  enum class ReadResult { kFrame, kEnd, kError };
  /// Decodes up to the next video frame.
  ReadResult NextVideoFrame();
  /// Presentation time of the last frame in seconds (from the stream start).
  double LastFrameSeconds() const { return m_last_seconds; }
  /// Seeks to the key frame at or before `ms` (0 rewinds).
  bool SeekMs(std::int64_t ms);

  /// The last frame as NV12 with both pitches `pitch` (>= width, even).
  bool LastFrameNv12(int pitch, std::vector<std::uint8_t>* out);
  /// The last frame as BGRA rows of width*4 bytes (fourth byte 255); BT.709
  /// coefficients when `bt709`, else BT.601; bottom row first when asked.
  bool LastFrameBgra(bool bt709, bool bottom_up, std::vector<std::uint8_t>* out);

 private:
  struct Impl;
  OpenResult OpenWithIo(const std::string& url, const char* format);
  bool DecodeAudioPacket();
  std::unique_ptr<Impl> m_impl;
  int m_width = 0;
  int m_height = 0;
  int m_matrix_tag = 0;
  std::uint32_t m_rate_num = 30;
  std::uint32_t m_rate_den = 1;
  std::int64_t m_duration_ms = 0;
  int m_video_index = -1;
  int m_audio_index = -1;
  int m_audio_rate = 0;
  double m_last_seconds = 0;
  AudioSink m_audio_sink;
};

}  // namespace txmovie
