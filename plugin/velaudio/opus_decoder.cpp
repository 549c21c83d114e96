/*
 * Decodes Ogg Opus through opusfile, from a stdio file or from an owned copy of a memory image,
 * into interleaved 16-bit samples. Both loaders drop the earlier stream, open the new one through
 * a callback table and then take the loop from its comments. Decode draws on two sources: op_read,
 * or the loop cache once a whole pass of the loop has been recorded. While the cache serves, the
 * stream's own position stands still, so code that needs the current frame asks the cache first,
 * and LeaveLoopCache moves the stream to that frame before decoding goes on.
 */
#include "plugin/velaudio/opus_decoder.h"

#include <opus/opusfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/velaudio/debug_logger.h"
#include "platform/pcm_link_format.h"

namespace velaudio {
namespace {

constexpr int kMaxFrameSize = 5760;  // 120 ms, the longest Opus frame

OggOpusFile* Of(void* p) { return static_cast<OggOpusFile*>(p); }

// An item size of 1 makes fread return a byte count, so the last read may be short and the next
// returns 0, which opusfile takes as the end of the stream.
int FileRead(void* stream, unsigned char* ptr, int n) {
  if (n <= 0) return 0;
  return static_cast<int>(std::fread(ptr, 1, static_cast<size_t>(n), static_cast<FILE*>(stream)));
}
int FileSeek(void* stream, opus_int64 offset, int whence) {
  return fseeko(static_cast<FILE*>(stream), static_cast<off_t>(offset), whence);
}
opus_int64 FileTell(void* stream) { return ftello(static_cast<FILE*>(stream)); }
int FileClose(void* stream) {
  std::fclose(static_cast<FILE*>(stream));
  return 0;
}

int MemRead(void* stream, unsigned char* ptr, int n) {
  auto* c = static_cast<VorbisDecoder::MemoryCursor*>(stream);
  if (n <= 0) return 0;
  // The subtraction is unsigned and relies on position never passing size. With size 1000,
  // position 900 and n 512 it copies 100 bytes; the next call copies none and returns 0, the end
  // of the stream.
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), c->size - c->position);
  if (count > 0) std::memcpy(ptr, c->data + c->position, static_cast<size_t>(count));
  c->position += count;
  return static_cast<int>(count);
}
int MemSeek(void* stream, opus_int64 offset, int whence) {
  return SeekMemoryCursor(static_cast<VorbisDecoder::MemoryCursor*>(stream), offset, whence);
}
opus_int64 MemTell(void* stream) {
  return static_cast<opus_int64>(static_cast<VorbisDecoder::MemoryCursor*>(stream)->position);
}
// Nothing to release: the bytes belong to m_memory, which Close empties after op_free.
int MemClose(void*) { return 0; }

const OpusFileCallbacks kFileCallbacks = {FileRead, FileSeek, FileTell, FileClose};
const OpusFileCallbacks kMemoryCallbacks = {MemRead, MemSeek, MemTell, MemClose};

}  // namespace

OpusDecoder::OpusDecoder() = default;

OpusDecoder::~OpusDecoder() { Close(); }

// The stream goes first, because its callbacks point at m_cursor and through it into m_memory.
// Also called on an object that has nothing open, where it only resets fields.
void OpusDecoder::Close() {
  if (m_stream != nullptr) op_free(Of(m_stream));
  m_stream = nullptr;
  m_memory.clear();
  m_memory.shrink_to_fit();
  m_cursor = VorbisDecoder::MemoryCursor{};
  m_end_reached = false;
  m_loop_cache.Reset();
}

bool OpusDecoder::Load(const std::u16string& path) {
  Close();
  const std::string utf8 = torvex::WideToUtf8(path);
  const std::string resolved = utf8.empty() ? utf8 : torvex::MakeLongPath(utf8);
  FILE* f = resolved.empty() ? nullptr : std::fopen(resolved.c_str(), "rb");
  if (f == nullptr) {
    // errno is copied before the log line is built, since that work could overwrite it. An empty
    // path never reaches fopen, so it gets a code of its own.
    const int err = utf8.empty() ? ENOENT : errno;
    OpusLog().Log(LogLine("[OpusDecoder::Load] failed to open: ", utf8, " errno=", err));
    return false;
  }
  int error = 0;
  OggOpusFile* of = op_open_callbacks(f, &kFileCallbacks, nullptr, 0, &error);
  if (of == nullptr) {
    // opusfile takes over the FILE only when the open succeeds; after that op_free closes it
    // through FileClose. On failure it is still ours to close.
    std::fclose(f);
    OpusLog().Log(LogLine("[OpusDecoder::Load] op_open_callbacks failed: error=", error, " path=", utf8));
    return false;
  }
  m_stream = of;
  m_path = path;
  ReadLoopTags();
  return true;
}

bool OpusDecoder::LoadFromMemory(const void* data, std::size_t size) {
  Close();
  if (data == nullptr || size == 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The caller may free its buffer after this call. The cursor points into the copy, so m_memory
  // must not be resized while the stream is open.
  m_memory.assign(bytes, bytes + size);
  m_cursor = VorbisDecoder::MemoryCursor{m_memory.data(), m_memory.size(), 0};
  int error = 0;
  OggOpusFile* of = op_open_callbacks(&m_cursor, &kMemoryCallbacks, nullptr, 0, &error);
  if (of == nullptr) {
    // m_stream is still null here, so this only gives back the copied bytes and resets the cursor.
    Close();
    OpusLog().Log("[OpusDecoder::LoadFromMemory] op_open_callbacks failed\n");
    return false;
  }
  m_stream = of;
  m_path = u"[memory]";
  ReadLoopTags();
  return true;
}

void OpusDecoder::ReadLoopTags() {
  // Must come before m_loop_start changes, because the frame to return to is counted from the old
  // loop start.
  LeaveLoopCache();
  m_loop_cache.Reset();
  m_loop_start = -1;
  m_loop_end = -1;
  // Looping is off after each read of the tags, even when they hold a valid loop; the caller has
  // to switch it on again.
  m_loop_enabled = false;
  m_wrap_count = 0;
  if (m_stream == nullptr) return;
  const OpusTags* tags = op_tags(Of(m_stream), -1);
  if (tags == nullptr) return;
  const LoopTagSet set = ParseLoopTags(tags->user_comments, tags->comment_lengths, tags->comments);
  const std::int64_t total = TotalSamples();
  std::int64_t start, end;
  if (ResolveTagLoop(set, total, &start, &end)) {
    m_loop_start = start;
    m_loop_end = end;
    OpusLog().Log(LogLine("[OpusDecoder] loop points: start=", start, " end=", end, " total=", total));
  }
}

// A negative start drops the caller's loop and goes back to the one in the file's comments.
// ReadLoopTags clears the enabled flag, so its old value is kept and put back only if the tags
// give a valid loop. Otherwise, success leaves the flag as it was and failure turns it off.
bool OpusDecoder::SetLoopPoints(std::int64_t start, std::int64_t end) {
  const bool was_enabled = m_loop_enabled.load();
  LeaveLoopCache();
  m_loop_cache.Reset();
  if (start < 0) {
    ReadLoopTags();
    m_loop_enabled = was_enabled && LoopValid();
    return LoopValid();
  }
  if (!SetCallerLoop(m_stream != nullptr ? TotalSamples() : -1, start, end, &m_loop_start, &m_loop_end)) {
    m_loop_enabled = false;
    return false;
  }
  OpusLog().Log(LogLine("[OpusDecoder] loop points (script/table): start=", m_loop_start, " end=", m_loop_end));
  return true;
}

bool OpusDecoder::WrapToLoopStart(bool stream_end) {
  // A completely recorded pass is served from memory without touching the stream. Until then each
  // wrap seeks, and a new recording begins exactly at the loop's first frame.
  if (m_loop_cache.FinishPass(stream_end)) {
    m_loop_cache.StartServing();
  } else {
    if (op_pcm_seek(Of(m_stream), m_loop_start) != 0) {
      m_loop_cache.AbortPass();
      return false;
    }
    // A chained stream's links may differ in channels: decoded every time.
    if (op_link_count(Of(m_stream)) == 1)
      m_loop_cache.BeginPass(m_loop_start, m_loop_end, Channels());
    else
      m_loop_cache.AbortPass();
  }
  m_end_reached = false;
  ++m_wrap_count;
  return true;
}

void OpusDecoder::LeaveLoopCache() {
  if (!m_loop_cache.Serving()) return;
  // The cache counts frames from the loop start: with a start of 48000 and a cache position of
  // 1200, the stream resumes at 49200.
  const std::int64_t at = m_loop_start + m_loop_cache.Position();
  m_loop_cache.StopServing();
  if (op_pcm_seek(Of(m_stream), at) != 0)
    OpusLog().Log(LogLine("[OpusDecoder] seek back from the cached loop failed at frame ", at));
}

// min_samples counts single samples, not frames, and whole reads are appended, so the result may
// be longer. A stream that ends midway still returns true with what was decoded, while
// IsEndReached is already set.
bool OpusDecoder::Decode(std::vector<std::int16_t>* out, std::size_t min_samples) {
  out->clear();
  if (m_stream == nullptr) return false;
  const int channels = Channels();
  if (channels <= 0) return false;
  std::vector<opus_int16> scratch(static_cast<std::size_t>(channels) * kMaxFrameSize, 0);
  while (out->size() < min_samples) {
    if (m_loop_cache.Serving()) {
      if (m_loop_enabled.load()) {
        const std::size_t c = static_cast<std::size_t>(channels);
        std::int64_t wraps = 0;
        // The missing samples are rounded up to whole frames: 1921 missing stereo samples ask for
        // 961 frames.
        m_loop_cache.Take(out, (min_samples - out->size() + c - 1) / c, &wraps);
        m_wrap_count += wraps;
        continue;
      }
      // Looping was switched off while the cache was serving, so the stream is moved to the frame
      // due next and decoding continues there.
      LeaveLoopCache();
    }
    int read_size = static_cast<int>(scratch.size());
    if (m_loop_enabled.load()) {
      const std::int64_t pos = op_pcm_tell(Of(m_stream));
      if (pos >= 0) {
        if (pos < m_loop_end) {
          // Shortens the read so it stops at the loop's end. In stereo, at frame 95000 with the
          // end at 96000, 1000 frames are left and read_size drops from 11520 to 2000 samples.
          const std::int64_t r = std::min<std::int64_t>(m_loop_end - pos, INT_MAX);
          if (r * channels < read_size) read_size = static_cast<int>(r * channels);
        } else if (WrapToLoopStart(false)) {
          continue;
        } else {
          // Without this, a failed seek would be tried again on every round; instead playback runs
          // on past the loop's end.
          m_loop_enabled = false;
        }
      }
    }
    int link = 0;
    const int n = op_read(Of(m_stream), scratch.data(), read_size, &link);
    if (n > 0) {
      int link_channels = op_channel_count(Of(m_stream), link);
      if (link_channels <= 0) link_channels = channels;
      // op_read returns frames per channel, in the channel count of the link they came from, hence
      // the multiplication.
      const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n) * link_channels,
                                                      static_cast<std::size_t>(read_size));
      if (link_channels == channels) {
        out->insert(out->end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(count));
        m_loop_cache.Record(scratch.data(), count);
      } else {
        // A later link of a chained stream with another channel count.
        m_loop_cache.AbortPass();
        torvex::AppendMappedFrames(scratch.data(), link_channels, count / static_cast<std::size_t>(link_channels), channels,
                           out);
      }
    } else if (n == 0) {
      // Wraps only if the stream got beyond the loop start. Otherwise a stream that ends there
      // would wrap forever without yielding a sample.
      if (m_loop_enabled.load() && op_pcm_tell(Of(m_stream)) > m_loop_start && WrapToLoopStart(true)) continue;
      m_loop_cache.AbortPass();
      m_end_reached = true;
      break;
    } else if (n == OP_HOLE) {
      // A hole is a gap in the data that opusfile can read past. The recording would lack those
      // frames, so it is dropped and the loop decoded again.
      m_loop_cache.AbortPass();
      continue;
    } else {
      OpusLog().Log(LogLine("[OpusDecoder::Decode] op_read error=", n));
      out->clear();
      return false;
    }
  }
  return !out->empty();
}

bool OpusDecoder::SeekMs(std::int64_t ms) {
  if (m_stream == nullptr) return false;
  // The seek comes first, so a failure leaves the cache serving from where it was. A recording in
  // progress is dropped because its frames would no longer be contiguous.
  if (op_pcm_seek(Of(m_stream), ms * 48) != 0) return false;
  m_loop_cache.StopServing();
  m_loop_cache.AbortPass();
  m_end_reached = false;
  return true;
}

std::int64_t OpusDecoder::TotalSamples() const {
  if (m_stream == nullptr) return 0;
  // opusfile returns a negative code when the length is unknown, for instance on an unseekable
  // source; callers see 0.
  return std::max<std::int64_t>(0, op_pcm_total(Of(m_stream), -1));
}

// The first link's channel count: every link is decoded to it.
int OpusDecoder::Channels() const { return m_stream == nullptr ? 0 : op_channel_count(Of(m_stream), 0); }

int OpusDecoder::Bitrate() const {
  if (m_stream == nullptr) return 0;
  return std::max<opus_int32>(0, op_bitrate(Of(m_stream), -1));
}

void OpusDecoder::GetComments(std::vector<std::u16string>* out) const {
  // With no stream the caller's list is left as it was; otherwise it is replaced.
  if (m_stream == nullptr) return;
  out->clear();
  const OpusTags* tags = op_tags(Of(m_stream), -1);
  if (tags == nullptr) return;
  for (int i = 0; i < tags->comments; ++i) {
    const char* c = tags->user_comments[i];
    if (c == nullptr) continue;
    out->push_back(torvex::Utf8ToWide(std::string(c)));
  }
}

std::string OpusDecoder::Dump() const {
  int input_rate = 0;
  std::int64_t pos = 0;
  if (m_stream != nullptr) {
    if (const OpusHead* head = op_head(Of(m_stream), -1)) input_rate = static_cast<int>(head->input_sample_rate);
    // op_pcm_tell would give the place where the stream was left when the cache took over.
    pos = m_loop_cache.Serving() ? m_loop_start + m_loop_cache.Position()
                                 : std::max<std::int64_t>(0, op_pcm_tell(Of(m_stream)));
  }
  return "OpusDecoder { path=" + torvex::WideToUtf8(m_path) + ", rate=48000, inputRate=" +
         std::to_string(input_rate) + ", ch=" + std::to_string(Channels()) + ", pos=" + std::to_string(pos / 48) +
         ", total=" + std::to_string(TotalMs()) + ", eos=" + (m_end_reached ? "true" : "false") + " }";
}

}  // namespace velaudio
