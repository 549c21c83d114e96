// OpusDecoder: one Ogg Opus stream (a file or a copied memory image) decoded
// by opusfile to interleaved 16-bit PCM at 48 kHz, with loop points in frames
// from the LOOPSTART/LOOPLENGTH/LOOPEND comments or from the caller. No lock:
// the owning player serialises decoding, seeks and loop changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/velaudio/loop_pcm_cache.h"
#include "plugin/velaudio/vorbis_decoder.h"

namespace velaudio {

class OpusDecoder final {
 public:
  OpusDecoder();
  ~OpusDecoder();
  OpusDecoder(const OpusDecoder&) = delete;
  OpusDecoder& operator=(const OpusDecoder&) = delete;

  /// UTF-16 game path (`\` separators and any letter case are resolved).
  bool Load(const std::u16string& path);
  bool LoadFromMemory(const void* data, std::size_t size);
  /// Fills `out` with at least `min_samples` samples unless the stream ends; true when not empty.
  bool Decode(std::vector<std::int16_t>* out, std::size_t min_samples);
  void ReadLoopTags();
  bool SetLoopPoints(std::int64_t start, std::int64_t end);
  bool SeekMs(std::int64_t ms);
  std::int64_t TotalSamples() const;
  std::int64_t TotalMs() const { return TotalSamples() / 48; }
  int Channels() const;
  int Bitrate() const;
  int SampleRate() const { return 48000; }
  bool IsEndReached() const { return m_end_reached; }
  void GetComments(std::vector<std::u16string>* out) const;
  std::string Dump() const;

  std::int64_t loop_start() const { return m_loop_start; }
  std::int64_t loop_end() const { return m_loop_end; }
  bool loop_enabled() const { return m_loop_enabled.load(); }
  void set_loop_enabled(bool on) { m_loop_enabled = on; }
  bool LoopValid() const { return m_loop_start >= 0 && m_loop_start < m_loop_end; }
  std::int64_t wrap_count() const { return m_wrap_count.load(); }
  const std::u16string& path() const { return m_path; }
  /// The loop's frames are copied from a decoded pass, not decoded again.
  bool ServingCachedLoop() const { return m_loop_cache.Serving(); }

 private:
  void Close();
  /// At the loop's end (`stream_end`: the stream ended first): on from the
  /// cached loop, or back to the start by a seek.
  bool WrapToLoopStart(bool stream_end);
  /// From the cached loop back to the stream, at the frame served next.
  void LeaveLoopCache();

  std::int64_t m_loop_start = -1;
  std::int64_t m_loop_end = -1;
  std::atomic<bool> m_loop_enabled{false};
  std::atomic<std::int64_t> m_wrap_count{0};
  void* m_stream = nullptr;  // OggOpusFile
  std::u16string m_path;
  bool m_end_reached = false;
  std::vector<std::uint8_t> m_memory;
  VorbisDecoder::MemoryCursor m_cursor;
  LoopPcmCache<std::int16_t> m_loop_cache;
};

}  // namespace velaudio
