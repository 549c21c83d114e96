// Reads an Ogg file, or a byte range of one: finds the Theora and Vorbis
// streams from the beginning-of-stream pages, parses their headers into the
// decoder and the audio track, then hands out packets one at a time from the
// player's two stream states, fed page by page from one sync state. Not
// locked: one thread at a time, except RequestAbort.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugin/theora/core/dib_surface.h"

namespace veltheora {

class TheoraDecoder;
class VorbisAudioTrack;

class OggTheoraDemuxer final {
 public:
  OggTheoraDemuxer();
  ~OggTheoraDemuxer();
  OggTheoraDemuxer(const OggTheoraDemuxer&) = delete;
  OggTheoraDemuxer& operator=(const OggTheoraDemuxer&) = delete;

  /// path is UTF-16; resolved with the game-path rules.
  bool Open(const std::u16string& path, std::uint64_t rangeStart, std::uint64_t rangeLength);
  void Close();
  bool ReadHeaders(ogg_stream_state* theoraStream, ogg_packet* firstPacket, TheoraDecoder* decoder);
  bool ReadVorbisHeaders(ogg_stream_state* vorbisStream, ogg_packet* firstPacket, VorbisAudioTrack* track);
  bool ReadVideoPacket(ogg_stream_state* theoraStream, ogg_packet* packet);
  bool ReadAudioPacket(ogg_stream_state* vorbisStream, ogg_packet* packet);
  bool IsVideoAtEnd() const { return videoEnd_; }
  bool SeekToOffset(std::int64_t offset);
  bool SeekAudioToOffset(std::int64_t offset);
  void RequestAbort() { abort_.store(true); }
  void ClearAbort() { abort_.store(false); }
  bool aborted() const { return abort_.load(); }
  std::uint64_t rangeStart() const { return rangeStart_; }
  std::uint64_t rangeLength() const { return rangeLength_; }
  bool ReadMoreData(int bytes);

  int theoraSerial() const { return theoraSerial_; }
  int vorbisSerial() const { return vorbisSerial_; }
  bool isOpen() const { return file_ != nullptr; }
  std::size_t collectorCount() { return pageCollector_.Count(); }
  /// Test and fuzz seam: the packet readers end at the end of the data
  /// instead of waiting for it to grow.
  void set_stop_at_data_end(bool stop) { stopAtDataEnd_ = stop; }

 private:
  enum class HeaderStep { kIncomplete, kComplete };
  HeaderStep ContinueTheoraHeaders(TheoraDecoder* decoder);
  bool PositionAt(std::int64_t offset);
  /// Releases what a header parse holds and starts with empty records.
  void ResetParseRecords();
  /// The packet readers: video reads the Theora queue, else the Vorbis one.
  bool ReadPacket(bool video, ogg_stream_state* own, ogg_packet* packet);
  /// Next page, reading more as needed; false when the data ends.
  bool NextPage(ogg_page* page);

  std::atomic<bool> abort_{false};
  std::FILE* file_ = nullptr;
  std::uint64_t rangeStart_ = 0;
  std::uint64_t rangeLength_ = 0;
  ogg_sync_state sync_{};
  int theoraSerial_ = 0;
  int vorbisSerial_ = 0;
  ogg_stream_state* theoraStream_ = nullptr;
  ogg_stream_state* vorbisStream_ = nullptr;
  bool videoEnd_ = false;
  bool audioEnd_ = false;
  LockedValueList pageCollector_;

  // Header parse in progress (ReadHeaders).
  th_info parseInfo_{};
  th_comment parseComment_{};
  th_setup_info* parseSetup_ = nullptr;
  int headerCount_ = 0;
  bool stopAtDataEnd_ = false;
};

}  // namespace veltheora
