// VorbisDecoder: one Ogg Vorbis stream (a file or a copied memory image)
// decoded to interleaved float or 16-bit PCM, with loop points in frames
// from the LOOPSTART/LOOPLENGTH/LOOPEND comments or from the caller. No lock:
// the owning player serialises decoding, seeks and loop changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pcm_link_format.h"
#include "plugin/velaudio/loop_pcm_cache.h"

namespace velaudio {

class DebugLogger;

/// Loop values read from comment tags; -1 when absent.
struct LoopTagSet {
  std::int64_t loop_start = -1;
  std::int64_t loop_length = -1;
  std::int64_t loop_end = -1;
};

/// Reads one KEY=VALUE comment into `set`; malformed comments are ignored.
void ParseLoopTag(LoopTagSet* set, const char* text, std::size_t length);

/// The loop of a tag set on a stream of `total` frames (total <= 0: unknown);
/// LOOPLENGTH wins over LOOPEND, an end past the stream becomes its end.
bool ResolveTagLoop(const LoopTagSet& set, std::int64_t total, std::int64_t* start, std::int64_t* end);
/// Reads the loop tags of a comment list (the layout libvorbis and opusfile share).
LoopTagSet ParseLoopTags(char* const* comments, const int* lengths, int count);
/// Sets a caller's loop (start >= 0) clamped to a stream of `total` frames;
/// an empty loop clears both points to -1 and answers false.
bool SetCallerLoop(std::int64_t total, std::int64_t start, std::int64_t end, std::int64_t* loop_start,
                   std::int64_t* loop_end);

class VorbisDecoder {
 public:
  explicit VorbisDecoder(DebugLogger* log = nullptr);
  virtual ~VorbisDecoder();
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  /// UTF-16 game path (`\` separators and any letter case are resolved).
  bool Load(const std::u16string& path);
  bool LoadFromMemory(const void* data, std::size_t size);
  bool DecodeFloat(std::vector<float>* out, int max_samples);
  bool DecodeS16(std::vector<std::int16_t>* out, int min_samples);
  bool SetLoopPoints(std::int64_t start, std::int64_t end);
  void ReadLoopTags();
  bool SeekMs(std::int64_t ms);
  std::int64_t TellMs() const;
  std::int64_t TotalMs() const;
  std::int64_t TotalSamples() const;
  int SampleRate() const;
  int Channels() const;
  int NominalBitrate() const;
  bool IsEndReached() const { return m_end_reached; }

  std::int64_t loop_start() const { return m_loop_start; }
  std::int64_t loop_end() const { return m_loop_end; }
  bool loop_enabled() const { return m_loop_enabled.load(); }
  void set_loop_enabled(bool on) { m_loop_enabled = on; }
  bool LoopValid() const { return m_loop_start >= 0 && m_loop_start < m_loop_end; }
  bool IsOpen() const;
  const std::u16string& path() const { return m_path; }
  /// The loop's frames are copied from a decoded pass, not decoded again.
  bool ServingCachedLoop() const { return m_loop_cache.Serving(); }

  struct MemoryCursor {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
  };

 protected:
  DebugLogger* m_log;

 private:
  struct Stream;
  void Close();
  void OpenedStream();
  std::int64_t FramesBeforeWrap();
  bool WrapAtEnd();
  /// Back at the loop's start: the pass is kept when the stream has one link.
  void BeginLoopPass();
  /// From the cached loop back to the stream, at the frame served next.
  void LeaveLoopCache();
  /// Appends `frames` interleaved frames of link `link` in the first link's
  /// format; answers the number of frames appended.
  std::int64_t AppendLinkFrames(const float* frames_in, long frames, int link, std::vector<float>* out);

  std::int64_t m_loop_start = -1;
  std::int64_t m_loop_end = -1;
  std::atomic<bool> m_loop_enabled{false};
  std::u16string m_path;
  std::unique_ptr<Stream> m_stream;
  bool m_end_reached = false;
  std::vector<std::uint8_t> m_memory;
  MemoryCursor m_cursor;
  torvex::LinkRateConverter m_link_rate;
  LoopPcmCache<float> m_loop_cache;
};

/// Moves a memory cursor (whence 0 set, 1 current, 2 end); -1 and no move
/// when the target lies outside the image.
int SeekMemoryCursor(VorbisDecoder::MemoryCursor* cursor, std::int64_t offset, int whence);

}  // namespace velaudio
