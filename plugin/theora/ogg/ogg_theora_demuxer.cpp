/*
 * Reads an Ogg file, or a byte range inside a larger one, and sorts its pages into a Theora and a
 * Vorbis stream state that the callers own. Data flows from the file through sync_ into pages and
 * from there into the stream states, which give out packets. After Open, ReadHeaders must run
 * before the packet readers, because it records both serial numbers and the video stream;
 * ReadVorbisHeaders adds the audio stream. Both readers and both seeks share the file position and
 * sync_, so their calls must not overlap.
 */
#include "plugin/theora/ogg/ogg_theora_demuxer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/theora/audio/vorbis_audio_track.h"
#include "plugin/theora/core/library_log.h"
#include "plugin/theora/ogg/theora_decoder.h"

namespace veltheora {
namespace {

/// The first packet of a page, through a temporary stream state.
template <typename Fn>
void WithFirstPacket(ogg_page* page, Fn&& fn) {
  // The temporary state lets a page be examined without taking a packet from the caller's stream;
  // the same page can be fed again afterwards. The packet points into that state, so fn must not
  // keep it. Without a complete packet on the page fn gets null.
  ogg_stream_state temp;
  ogg_stream_init(&temp, ogg_page_serialno(page));
  ogg_stream_pagein(&temp, page);
  ogg_packet packet;
  const bool has = ogg_stream_packetout(&temp, &packet) == 1;
  fn(has ? &packet : nullptr);
  ogg_stream_clear(&temp);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// The records are initialised here so that Close and the destructor can clear them at any time,
// even if nothing was opened.
OggTheoraDemuxer::OggTheoraDemuxer() {
  ogg_sync_init(&sync_);
  th_info_init(&parseInfo_);
  th_comment_init(&parseComment_);
}

OggTheoraDemuxer::~OggTheoraDemuxer() {
  // Close leaves sync_ freshly initialised, so it still has to be cleared. The stream states
  // belong to the callers and are not touched.
  Close();
  ogg_sync_clear(&sync_);
  if (parseSetup_ != nullptr) th_setup_free(parseSetup_);
  th_comment_clear(&parseComment_);
  th_info_clear(&parseInfo_);
}

bool OggTheoraDemuxer::Open(const std::u16string& path, std::uint64_t rangeStart, std::uint64_t rangeLength) {
  Close();
  // Set after Close, which zeroes the range. A length of 0 means that reading is bounded by the
  // end of the file alone.
  rangeStart_ = rangeStart;
  rangeLength_ = rangeLength;
  abort_.store(false);
  theoraStream_ = vorbisStream_ = nullptr;
  const std::string resolved = torvex::MakeLongPath(torvex::WideToUtf8(path));
  // Up to three attempts, 20 ms apart, so that a short-lived failure does not fail the open. errno
  // is zeroed first so that an old value is not logged.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    errno = 0;
    file_ = std::fopen(resolved.c_str(), "rb");
    if (file_ != nullptr) break;
    const int err = errno;
    const char* msg = err != 0 ? std::strerror(err) : nullptr;
    Log(kLogError, "OggTheoraDemuxer::Open: fopen failed (attempt ", attempt, ") errno=", err, " msg=",
        msg != nullptr ? msg : "unknown");
    if (attempt < 3) SleepMs(20);
  }
  if (file_ == nullptr) {
    Log(kLogError, "OggTheoraDemuxer::Open: fopen failed");
    rangeStart_ = rangeLength_ = 0;
    return false;
  }
  ogg_sync_clear(&sync_);
  ogg_sync_init(&sync_);
  videoEnd_ = audioEnd_ = false;
  vorbisSerial_ = 0;
  pageCollector_.Clear();
  Log(kLogInfo, "OggTheoraDemuxer::Open: opened successfully");
  return true;
}

void OggTheoraDemuxer::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  rangeStart_ = rangeLength_ = 0;
  ogg_sync_clear(&sync_);
  ogg_sync_init(&sync_);
  abort_.store(false);
  // Only the pointers are dropped; clearing the states is left to their owners.
  theoraStream_ = vorbisStream_ = nullptr;
  videoEnd_ = audioEnd_ = false;
  vorbisSerial_ = 0;
  pageCollector_.Clear();
  Log(kLogInfo, "OggTheoraDemuxer::Close: resources released and collector cleared");
}

// Offsets count from the start of the range: with rangeStart_ = 4096, offset 100 seeks to 4196.
// The comparison with rangeStart_ catches a sum that wrapped round. An offset past the range end
// is accepted here, and the next read then finds no data.
bool OggTheoraDemuxer::PositionAt(std::int64_t offset) {
  if (file_ == nullptr || offset < 0) return false;
  const std::uint64_t target = rangeStart_ + static_cast<std::uint64_t>(offset);
  if (target < rangeStart_ || target > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(file_, static_cast<off_t>(target), SEEK_SET) == 0;
}

bool OggTheoraDemuxer::ReadMoreData(int bytes) {
  if (file_ == nullptr || bytes <= 0) return false;
  std::uint64_t count = static_cast<std::uint64_t>(bytes);
  // Keeps the read inside the range, so that bytes of whatever follows in the file do not reach
  // the Ogg parser. For a range ending at 6000 and a position of 5000, a request for 4096 bytes is
  // cut to 1000.
  if (rangeLength_ != 0) {
    const off_t pos = ftello(file_);
    if (pos < 0) return false;
    const std::uint64_t end = rangeStart_ + rangeLength_;
    const auto upos = static_cast<std::uint64_t>(pos);
    if (upos >= end) return false;
    if (end - upos < count) count = end - upos;
  }
  char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
  if (buffer == nullptr) return false;
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
  ogg_sync_wrote(&sync_, static_cast<long>(got));
  // End of file and a read error look the same to the callers: no more data.
  return got > 0;
}

// Ends at the first lack of data without waiting, unlike ReadPacket. The page points into the
// buffer of sync_ and holds until the next call that uses it.
bool OggTheoraDemuxer::NextPage(ogg_page* page) {
  for (;;) {
    const int r = ogg_sync_pageout(&sync_, page);
    if (r == 1) return true;
    if (r < 0) continue;  // skipped bytes while resynchronising
    if (!ReadMoreData(4096)) return false;
  }
}

// Resumable: takes header packets from the stream until three are parsed, and returns kIncomplete
// when the stream needs another page. headerCount_ carries the progress between calls.
OggTheoraDemuxer::HeaderStep OggTheoraDemuxer::ContinueTheoraHeaders(TheoraDecoder* decoder) {
  while (headerCount_ < 3) {
    ogg_packet packet;
    if (ogg_stream_packetout(theoraStream_, &packet) != 1) return HeaderStep::kIncomplete;
    // Positive means a header, 0 a video data packet and negative an error. The last two are both
    // unexpected before the third header.
    const int r = th_decode_headerin(&parseInfo_, &parseComment_, &parseSetup_, &packet);
    if (r >= 1) {
      ++headerCount_;
    } else {
      Log(kLogError, "ReadHeaders: header parse failed (hres=", r, ")");
      return HeaderStep::kIncomplete;
    }
  }
  if (headerCount_ > 3) return HeaderStep::kIncomplete;
  // Zero sizes or a zero frame rate would give an empty picture or a division by zero later, so
  // such a stream is turned down.
  if (parseInfo_.frame_width == 0 || parseInfo_.frame_height == 0 || parseInfo_.pic_width == 0 ||
      parseInfo_.pic_height == 0 || parseInfo_.fps_numerator == 0 || parseInfo_.fps_denominator == 0) {
    Log(kLogError, "ReadHeaders: final header meta invalid");
    headerCount_ = 4;  // later continuations do nothing
    return HeaderStep::kIncomplete;
  }
  Log(kLogInfo, "ReadHeaders: All headers parsed");
  decoder->TakeHeaders(parseInfo_, parseComment_, parseSetup_);
  // The decoder owns them now; start over with empty records.
  th_info_init(&parseInfo_);
  th_comment_init(&parseComment_);
  // The setup now belongs to the decoder; a pointer kept here would be freed a second time by the
  // destructor.
  parseSetup_ = nullptr;
  std::vector<std::int64_t> granules = pageCollector_.TakeAll();
  if (!granules.empty()) {
    decoder->ProvidePageGranuleBatch(granules);
    Log(kLogInfo, "ReadHeaders: Provided final page granules batch to decoder (count=", granules.size(), ")");
  }
  return HeaderStep::kComplete;
}

// Frees what an earlier or broken parse left behind, then makes the records ready for a new one.
void OggTheoraDemuxer::ResetParseRecords() {
  if (parseSetup_ != nullptr) th_setup_free(parseSetup_);
  parseSetup_ = nullptr;
  th_comment_clear(&parseComment_);
  th_info_clear(&parseInfo_);
  th_info_init(&parseInfo_);
  th_comment_init(&parseComment_);
}

bool OggTheoraDemuxer::ReadHeaders(ogg_stream_state* theoraStream, ogg_packet* firstPacket, TheoraDecoder* decoder) {
  if (file_ == nullptr || !PositionAt(0)) return false;
  // Drops buffered bytes from the old file position, which would otherwise be parsed ahead of the
  // new ones.
  ogg_sync_reset(&sync_);
  videoEnd_ = audioEnd_ = false;
  theoraSerial_ = vorbisSerial_ = 0;
  pageCollector_.Clear();
  // Kept so that ReadAudioPacket can deliver video pages it comes across.
  theoraStream_ = theoraStream;
  ResetParseRecords();
  headerCount_ = 0;
  bool theoraKnown = false;
  bool failed = false;

  ogg_page page;
  while (!failed && NextPage(&page)) {
    // A granule position of -1 marks a page on which no packet ends, so it is not collected.
    if (ogg_page_granulepos(&page) >= 0) pageCollector_.Append(ogg_page_granulepos(&page));
    const int serial = ogg_page_serialno(&page);
    if (ogg_page_bos(&page)) {
      // Zero stands for no Vorbis stream yet. This trial records just the serial number; the
      // headers themselves are parsed by ReadVorbisHeaders.
      if (vorbisSerial_ == 0) {
        WithFirstPacket(&page, [&](ogg_packet* packet) {
          if (packet == nullptr) return;
          vorbis_info vi;
          vorbis_comment vc;
          vorbis_info_init(&vi);
          vorbis_comment_init(&vc);
          if (vorbis_synthesis_headerin(&vi, &vc, packet) >= 0) {
            vorbisSerial_ = serial;
            Log(kLogInfo, "ReadHeaders: Vorbis stream detected (serial=", serial, ")");
          }
          vorbis_comment_clear(&vc);
          vorbis_info_clear(&vi);
        });
      }
      if (!theoraKnown) {
        bool complete = false;
        WithFirstPacket(&page, [&](ogg_packet* packet) {
          if (packet == nullptr) return;
          th_info ti;
          th_comment tc;
          th_setup_info* ts = nullptr;
          th_info_init(&ti);
          th_comment_init(&tc);
          // Parsed into scratch records, so that a packet of another codec leaves the real ones
          // unchanged.
          if (th_decode_headerin(&ti, &tc, &ts, packet) >= 0) {
            theoraSerial_ = serial;
            Log(kLogInfo, "ReadHeaders: Theora stream detected (serial=", serial, ")");
            // libogg refuses pages whose serial number differs from the stream's, so the caller's
            // state is set up again with the serial just found before the page goes in.
            ogg_stream_clear(theoraStream);
            ogg_stream_init(theoraStream, serial);
            ogg_stream_pagein(theoraStream, &page);
            ogg_packet first;
            if (ogg_stream_packetout(theoraStream, &first) != 1) {
              Log(kLogError, "ReadHeaders: failed to re-extract first Theora header");
              failed = true;
            } else {
              *firstPacket = first;
              // firstPacket is a shallow copy: its bytes stay in the buffer of theoraStream, and
              // feeding later pages can move or overwrite them.
              const int h = th_decode_headerin(&parseInfo_, &parseComment_, &parseSetup_, &first);
              if (h <= 0) {
                Log(kLogError, "ReadHeaders: first header parse failed (hres=", h, ")");
                failed = true;
              } else {
                headerCount_ = 1;
                if (ContinueTheoraHeaders(decoder) == HeaderStep::kComplete) {
                  complete = true;
                } else {
                  // Granules gathered up to here go to the decoder now; those of later pages
                  // follow when the third header is parsed.
                  std::vector<std::int64_t> granules = pageCollector_.TakeAll();
                  if (!granules.empty()) decoder->ProvidePageGranuleBatch(granules);
                  theoraKnown = true;
                }
              }
            }
          }
          if (ts != nullptr) th_setup_free(ts);
          th_comment_clear(&tc);
          th_info_clear(&ti);
        });
        // Returned out here because a return inside the lambda would leave just the lambda.
        if (complete) return true;
      }
      // The first page has already been fed above; falling through would feed it twice.
      continue;
    }
    if (theoraKnown && serial == theoraSerial_) {
      ogg_stream_pagein(theoraStream, &page);
      // Stops at the third header. Data packets that share its page stay queued in the stream for
      // ReadVideoPacket.
      if (headerCount_ >= 1 && ContinueTheoraHeaders(decoder) == HeaderStep::kComplete) return true;
    }
  }
  ResetParseRecords();
  Log(kLogError, "ReadHeaders: Failed to parse headers");
  return false;
}

// Starts again from the beginning of the range and skips pages of other streams, so the video
// pages passed on the way are lost to ReadVideoPacket until a seek. It does not set vorbisSerial_,
// which ReadAudioPacket needs from ReadHeaders.
bool OggTheoraDemuxer::ReadVorbisHeaders(ogg_stream_state* vorbisStream, ogg_packet* firstPacket,
                                         VorbisAudioTrack* track) {
  if (file_ == nullptr || !PositionAt(0)) return false;
  ogg_sync_reset(&sync_);
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  int count = 0;
  vorbisStream_ = vorbisStream;
  bool found = false;
  int foundSerial = 0;
  bool failed = false;
  ogg_page page;
  while (!failed && NextPage(&page)) {
    const int serial = ogg_page_serialno(&page);
    if (!found) {
      WithFirstPacket(&page, [&](ogg_packet* packet) {
        if (packet == nullptr) return;
        // Trials use scratch records so that a rejected packet leaves vi alone.
        vorbis_info ti;
        vorbis_comment tc;
        vorbis_info_init(&ti);
        vorbis_comment_init(&tc);
        const int r = vorbis_synthesis_headerin(&ti, &tc, packet);
        vorbis_comment_clear(&tc);
        vorbis_info_clear(&ti);
        Log(kLogInfo, "ReadVorbisHeaders: BOS trial serial=", serial, ", headerin result=", r);
        // Not an error: the page belongs to another stream, and the search goes on with the next
        // one.
        if (r != 0) {
          Log(kLogInfo, "ReadVorbisHeaders: BOS trial rejected (not Vorbis)");
          return;
        }
        ogg_stream_clear(vorbisStream);
        ogg_stream_init(vorbisStream, serial);
        ogg_stream_pagein(vorbisStream, &page);
        ogg_packet first;
        if (ogg_stream_packetout(vorbisStream, &first) != 1) {
          Log(kLogError, "ReadVorbisHeaders: failed to re-extract first header");
          ogg_stream_clear(vorbisStream);
          failed = true;
          return;
        }
        // Parsed a second time, now into the records that the track will receive.
        vorbis_synthesis_headerin(&vi, &vc, &first);
        found = true;
        foundSerial = serial;
        *firstPacket = first;
        count = 1;
        Log(kLogInfo, "ReadVorbisHeaders: identification header accepted");
        // Removes the granules collected so far; they are counted for the log and then discarded.
        const std::vector<std::int64_t> drained = pageCollector_.TakeAll();
        if (!drained.empty()) Log(kLogInfo, "ReadVorbisHeaders: drained page collector (count=", drained.size(), ")");
      });
      if (!found) continue;
    } else {
      if (serial != foundSerial) continue;
      ogg_stream_pagein(vorbisStream, &page);
    }
    // A page can hold several headers or just part of one, so packets are taken until the stream
    // runs dry or the count is 3.
    while (!failed && count < 3) {
      ogg_packet packet;
      if (ogg_stream_packetout(vorbisStream, &packet) != 1) break;
      const int r = vorbis_synthesis_headerin(&vi, &vc, &packet);
      Log(kLogInfo, "ReadVorbisHeaders: header ", count + 1, " parse result=", r);
      if (r != 0) {
        Log(kLogError, "ReadVorbisHeaders: header parse failed at index ", count);
        failed = true;
        break;
      }
      if (++count == 3) {
        Log(kLogInfo, "ReadVorbisHeaders: all headers parsed successfully");
        // The track takes over vi and vc, so they are cleared on the failure path alone.
        track->TakeHeaders(vi, vc);
        return true;
      }
    }
  }
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  Log(kLogError, "ReadVorbisHeaders: failed to parse headers");
  return false;
}

bool OggTheoraDemuxer::ReadVideoPacket(ogg_stream_state* theoraStream, ogg_packet* packet) {
  return ReadPacket(true, theoraStream, packet);
}

bool OggTheoraDemuxer::ReadAudioPacket(ogg_stream_state* vorbisStream, ogg_packet* packet) {
  return ReadPacket(false, vorbisStream, packet);
}

// Serves both readers: own is the stream asked for, other the one whose pages turn up in between.
// The end flag is remembered until a seek, a header read or a reopen resets it.
bool OggTheoraDemuxer::ReadPacket(bool video, ogg_stream_state* own, ogg_packet* packet) {
  bool& endFlag = video ? videoEnd_ : audioEnd_;
  const int ownSerial = video ? theoraSerial_ : vorbisSerial_;
  const int otherSerial = video ? vorbisSerial_ : theoraSerial_;
  ogg_stream_state* other = video ? vorbisStream_ : theoraStream_;
  if (endFlag || abort_.load()) return false;
  while (!abort_.load()) {
    // Queued packets come first, as the other reader may already have fed pages to this stream.
    // Any result but 1, a gap included, leads on to the next page.
    if (ogg_stream_packetout(own, packet) == 1) return true;
    ogg_page page;
    const int r = ogg_sync_pageout(&sync_, &page);
    if (r == 1) {
      if (ogg_page_granulepos(&page) >= 0) pageCollector_.Append(ogg_page_granulepos(&page));
      const int serial = ogg_page_serialno(&page);
      if (serial == ownSerial) ogg_stream_pagein(own, &page);
      else if (serial == otherSerial && other != nullptr) ogg_stream_pagein(other, &page);
      // Only the video reader keeps the collector small.
      if (video && pageCollector_.Count() >= 64) pageCollector_.TakeAll();
      continue;
    }
    if (r < 0) continue;
    if (!ReadMoreData(4096)) {
      if (abort_.load()) return false;
      // The end is final once the stream has seen its last page.
      if (ogg_stream_eos(own)) {
        endFlag = true;
        if (video) pageCollector_.TakeAll();
        return false;
      }
      // Running out of data without a last page does not set the end flag, so a later call tries
      // again. If stopAtDataEnd_ is off, the loop retries every 5 ms until abort_ is set.
      if (stopAtDataEnd_) return false;
      SleepMs(5);
    }
  }
  return false;
}

// Drops the buffered bytes and granules of the old position. The stream states are left alone, so
// packets queued in them stay until their owner resets them.
bool OggTheoraDemuxer::SeekToOffset(std::int64_t offset) {
  if (!PositionAt(offset)) return false;
  ogg_sync_reset(&sync_);
  videoEnd_ = audioEnd_ = false;
  pageCollector_.Clear();
  Log(kLogInfo, "SeekToOffset: collector cleared after seek");
  return true;
}

bool OggTheoraDemuxer::SeekAudioToOffset(std::int64_t offset) {
  if (!PositionAt(offset)) return false;
  ogg_sync_reset(&sync_);
  // Starts the Vorbis stream afresh, so that no packet or partial packet from before the seek is
  // joined with the new data. The page collector is kept.
  if (vorbisStream_ != nullptr) {
    ogg_stream_clear(vorbisStream_);
    ogg_stream_init(vorbisStream_, vorbisSerial_);
  }
  // Both flags are reset because the two streams share one file position.
  videoEnd_ = audioEnd_ = false;
  return true;
}

}  // namespace veltheora
