/*
 * Decodes Ogg Vorbis from a file or a memory block into interleaved float or 16-bit samples,
 * repeating a loop while one is enabled. Load and LoadFromMemory open the stream and take loop
 * points from its comments; SetLoopPoints can replace them. DecodeFloat wraps at the loop end and
 * can serve later passes from m_loop_cache, while DecodeS16 leaves the cache and reads the stream.
 * While the cache serves, the vorbisfile position stands still, so the playing position must come
 * from the cache or be restored with LeaveLoopCache. Output keeps the channels and rate of the
 * first link.
 */
#include "plugin/velaudio/vorbis_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/velaudio/debug_logger.h"

namespace velaudio {

// The vorbisfile state behind the decoder. info points at data owned by file, so the two are reset
// together; open says whether ov_clear is due.
struct VorbisDecoder::Stream {
  OggVorbis_File file{};
  vorbis_info* info = nullptr;
  bool open = false;
};

namespace {

// Largest value that can take one more digit of any size: with a 9 appended it becomes
// 9223372036854775799, still below INT64_MAX.
constexpr std::int64_t kMaxBeforeDigit = 922337203685477579LL;

size_t MemoryRead(void* dst, size_t size, size_t count, void* source) {
  auto* c = static_cast<VorbisDecoder::MemoryCursor*>(source);
  if (size == 0 || count == 0) return 0;
  const std::uint64_t left = c->size - c->position;
  // size * count would overflow here, so the count is first cut to the whole items left.
  if (count > SIZE_MAX / size) {
    count = static_cast<size_t>(left / size);
    if (count == 0) return 0;
  }
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size) * count, left);
  std::memcpy(dst, c->data + c->position, static_cast<size_t>(n));
  c->position += n;
  return static_cast<size_t>(n);
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  return SeekMemoryCursor(static_cast<VorbisDecoder::MemoryCursor*>(source), offset, whence);
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return static_cast<long>(static_cast<VorbisDecoder::MemoryCursor*>(source)->position); }

}  // namespace

// Reads one NAME=number comment into the set. Case, underscores and spaces in the name do not
// matter, so "Loop_Start= +44100" sets loop_start to 44100. Text that breaks the form, or a number
// too large, leaves the set as it was; a repeated tag overwrites the earlier value.
void ParseLoopTag(LoopTagSet* set, const char* text, std::size_t length) {
  if (set == nullptr || text == nullptr) return;
  std::size_t eq = 0;
  while (eq < length && text[eq] != '=') ++eq;
  if (eq == length || eq == 0) return;
  if (eq > 31) return;
  std::string key;
  for (std::size_t i = 0; i < eq; ++i) {
    char ch = text[i];
    if (ch == '_' || ch == ' ') continue;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key.push_back(ch);
  }
  std::size_t i = eq + 1;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < length && text[i] == '+') ++i;
  if (i >= length || text[i] < '0' || text[i] > '9') return;
  std::int64_t value = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    if (value > kMaxBeforeDigit) return;
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  // Only blanks and line ends may follow the digits, so "44100Hz" is refused whole and not read as
  // 44100.
  for (; i < length; ++i) {
    const char ch = text[i];
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return;
  }
  if (key == "LOOPSTART")
    set->loop_start = value;
  else if (key == "LOOPLENGTH")
    set->loop_length = value;
  else if (key == "LOOPEND")
    set->loop_end = value;
}

// Moves the cursor as fseek would, returning 0 or -1. A position equal to size is allowed, since
// vorbisfile seeks to the end to learn the length; a refused seek leaves the position untouched.
int SeekMemoryCursor(VorbisDecoder::MemoryCursor* c, std::int64_t offset, int whence) {
  std::int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<std::int64_t>(c->position); break;
    case SEEK_END: base = static_cast<std::int64_t>(c->size); break;
    default: return -1;
  }
  // Only a positive offset can overflow, because base is never negative.
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  const std::int64_t target = base + offset;
  if (target < 0 || static_cast<std::uint64_t>(target) > c->size) return -1;
  c->position = static_cast<std::uint64_t>(target);
  return 0;
}

// Turns the tags into a range with an exclusive end. A positive length wins over an end tag, and
// an end not after the start means the end of the stream: start 1000 with end 500 and total 5000
// gives 1000 to 5000. When total is not positive there is nothing to fill in, and that pair is
// refused. The outputs are meaningful only when true is returned.
bool ResolveTagLoop(const LoopTagSet& set, std::int64_t total, std::int64_t* start, std::int64_t* end) {
  if (set.loop_start < 0) return false;
  *start = set.loop_start;
  if (set.loop_length > 0)
    *end = *start + set.loop_length;
  else if (set.loop_end <= *start)
    *end = -1;
  else
    *end = set.loop_end;
  if (total > 0) {
    if (*end < 0 || *end > total) *end = total;
    if (*start >= total) return false;
  }
  return *start < *end;
}

LoopTagSet ParseLoopTags(char* const* comments, const int* lengths, int count) {
  LoopTagSet set;
  for (int i = 0; i < count; ++i) {
    if (comments[i] != nullptr && lengths[i] > 0) ParseLoopTag(&set, comments[i], static_cast<std::size_t>(lengths[i]));
  }
  return set;
}

// Checks a range given by a caller. A negative or too large end becomes the total when that is
// known; a refused range sets both outputs to -1, so the previous points do not survive.
bool SetCallerLoop(std::int64_t total, std::int64_t start, std::int64_t end, std::int64_t* loop_start,
                   std::int64_t* loop_end) {
  if (total > 0 && (end < 0 || end > total)) end = total;
  if ((total > 0 && start >= total) || start >= end) {
    *loop_start = *loop_end = -1;
    return false;
  }
  *loop_start = start;
  *loop_end = end;
  return true;
}

// The Stream is allocated here and kept for the decoder's life, so IsOpen and Close can use
// m_stream without a null test.
VorbisDecoder::VorbisDecoder(DebugLogger* log) : m_log(log ? log : &VorbisLog()), m_stream(std::make_unique<Stream>()) {}

VorbisDecoder::~VorbisDecoder() { Close(); }

bool VorbisDecoder::IsOpen() const { return m_stream->open; }

// Returns to the state before any load. ov_clear runs only for an open stream and comes before
// m_memory is released, as the stream's cursor points into that buffer.
void VorbisDecoder::Close() {
  if (m_stream->open) ov_clear(&m_stream->file);
  m_stream->file = OggVorbis_File{};
  m_stream->info = nullptr;
  m_stream->open = false;
  m_memory.clear();
  m_memory.shrink_to_fit();
  m_cursor = MemoryCursor{};
  m_link_rate.Reset();
  m_loop_cache.Reset();
}

void VorbisDecoder::OpenedStream() {
  m_stream->open = true;
  // vorbisfile can leave a freshly opened chained stream positioned at its
  // second link; start every stream at its first frame.
  if (ov_seekable(&m_stream->file) && ov_streams(&m_stream->file) > 1) ov_pcm_seek(&m_stream->file, 0);
  // Link 0 sets the output format for the whole stream; later links are converted to it.
  m_stream->info = ov_info(&m_stream->file, 0);
}

// Closes the current stream first, so a failed load leaves the decoder closed.
bool VorbisDecoder::Load(const std::u16string& path) {
  Close();
  const std::string utf8 = torvex::WideToUtf8(path);
  const std::string resolved = utf8.empty() ? utf8 : torvex::MakeLongPath(utf8);
  FILE* f = resolved.empty() ? nullptr : std::fopen(resolved.c_str(), "rb");
  if (f == nullptr) {
    // An empty converted path never reaches fopen, so errno would say nothing about it.
    const int err = utf8.empty() ? ENOENT : errno;
    m_log->Log(LogLine("[VorbisDecoder::Load] failed to open file: ", utf8, " errno=", err));
    return false;
  }
  if (ov_open(f, &m_stream->file, nullptr, 0) < 0) {
    m_log->Log(LogLine("[VorbisDecoder::Load] ov_open failed for file: ", utf8));
    // vorbisfile takes over the FILE only when ov_open succeeds; after a failure it must be closed
    // here, after a success ov_clear closes it.
    std::fclose(f);
    m_stream->file = OggVorbis_File{};
    return false;
  }
  OpenedStream();
  m_path = path;
  m_end_reached = false;
  ReadLoopTags();
  return true;
}

bool VorbisDecoder::LoadFromMemory(const void* data, std::size_t size) {
  // Bad arguments are refused before Close, so the stream already open goes on.
  if (data == nullptr || size == 0) return false;
  Close();
  // The bytes are copied, so the caller may free its block afterwards. vorbisfile keeps the
  // address of m_cursor, which in turn points into m_memory; neither may move or change while the
  // stream is open.
  m_memory.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  m_cursor = MemoryCursor{m_memory.data(), m_memory.size(), 0};
  const ov_callbacks callbacks{&MemoryRead, &MemorySeek, &MemoryClose, &MemoryTell};
  if (ov_open_callbacks(&m_cursor, &m_stream->file, nullptr, 0, callbacks) < 0) {
    m_log->Log("[VorbisDecoder::LoadFromMemory] ov_open_callbacks failed\n");
    m_stream->file = OggVorbis_File{};
    m_memory.clear();
    m_cursor = MemoryCursor{};
    return false;
  }
  OpenedStream();
  m_path = u"[memory]";
  m_end_reached = false;
  ReadLoopTags();
  return true;
}

// Replaces the loop points with those of the stream's tags and leaves looping off, even when a
// valid loop is found.
void VorbisDecoder::ReadLoopTags() {
  // Must run before m_loop_start changes, since the position to return to is computed from it.
  LeaveLoopCache();
  m_loop_cache.Reset();
  m_loop_start = -1;
  m_loop_end = -1;
  m_loop_enabled = false;
  if (!m_stream->open) return;
  vorbis_comment* vc = ov_comment(&m_stream->file, -1);
  if (vc == nullptr) return;
  const LoopTagSet set = ParseLoopTags(vc->user_comments, vc->comment_lengths, vc->comments);
  const std::int64_t total = ov_pcm_total(&m_stream->file, -1);
  std::int64_t start, end;
  if (ResolveTagLoop(set, total, &start, &end)) {
    m_loop_start = start;
    m_loop_end = end;
    m_log->Log(LogLine("[VorbisDecoder] loop points: start=", start, " end=", end, " total=", total));
  }
}

// A negative start goes back to the tags, and looping resumes only if it was on and the tags give
// a valid loop. Otherwise the range is checked against the stream: a valid one leaves the enabled
// flag alone, a refused one turns looping off.
bool VorbisDecoder::SetLoopPoints(std::int64_t start, std::int64_t end) {
  const bool was_enabled = m_loop_enabled.load();
  LeaveLoopCache();
  m_loop_cache.Reset();
  if (start < 0) {
    ReadLoopTags();
    m_loop_enabled = was_enabled && LoopValid();
    return LoopValid();
  }
  if (!SetCallerLoop(m_stream->open ? ov_pcm_total(&m_stream->file, -1) : -1, start, end, &m_loop_start,
                     &m_loop_end)) {
    m_loop_enabled = false;
    return false;
  }
  m_log->Log(LogLine("[VorbisDecoder] loop points (script/table): start=", m_loop_start, " end=", m_loop_end));
  return true;
}

// Tells how far the stream may be read before the loop end: a positive count of frames, -1 for no
// limit, or 0 when it has just wrapped and the caller must look again. With the loop end at 10000
// and the position at 9000 it answers 1000.
std::int64_t VorbisDecoder::FramesBeforeWrap() {
  if (!m_loop_enabled.load()) return -1;
  const std::int64_t pos = ov_pcm_tell(&m_stream->file);
  if (pos < 0) return -1;
  if (pos < m_loop_end) return std::min<std::int64_t>(m_loop_end - pos, INT_MAX);
  // A finished recording of the loop is served from memory, with no seek; otherwise the stream
  // seeks to the loop start and a new pass begins.
  if (m_loop_cache.FinishPass(false)) {
    m_loop_cache.StartServing();
    m_end_reached = false;
    return 0;
  }
  if (ov_pcm_seek(&m_stream->file, m_loop_start) == 0) {
    m_link_rate.Reset();
    m_end_reached = false;
    BeginLoopPass();
    return 0;
  }
  // If the seek fails, looping is turned off and the stream plays on past the loop end.
  m_loop_enabled = false;
  return -1;
}

// Called when the stream has run out. Returns true when decoding can go on from the loop start,
// else marks the end.
bool VorbisDecoder::WrapAtEnd() {
  // The position must lie beyond the loop start: with nothing between the two, wrapping would
  // bring back the same end without a frame gained, forever.
  if (m_loop_enabled.load() && ov_pcm_tell(&m_stream->file) > m_loop_start) {
    if (m_loop_cache.FinishPass(true)) {
      m_loop_cache.StartServing();
      m_end_reached = false;
      return true;
    }
    if (ov_pcm_seek(&m_stream->file, m_loop_start) == 0) {
      m_link_rate.Reset();
      m_end_reached = false;
      BeginLoopPass();
      return true;
    }
  }
  m_loop_cache.AbortPass();
  m_end_reached = true;
  return false;
}

void VorbisDecoder::BeginLoopPass() {
  // A chained stream's later links are converted to the first one's format
  // with state carried across reads: such a stream is decoded every time.
  if (ov_streams(&m_stream->file) == 1 && m_stream->info != nullptr)
    m_loop_cache.BeginPass(m_loop_start, m_loop_end, m_stream->info->channels);
  else
    m_loop_cache.AbortPass();
}

// Hands playback back to the stream at the frame the cache had reached: a loop start of 44100 and
// a cache position of 500 seek to 44600. Does nothing when the cache is not serving.
void VorbisDecoder::LeaveLoopCache() {
  if (!m_loop_cache.Serving()) return;
  // Taken before StopServing, while the cache still holds its place.
  const std::int64_t at = m_loop_start + m_loop_cache.Position();
  m_loop_cache.StopServing();
  if (ov_pcm_seek(&m_stream->file, at) == 0) {
    // The resampler's carried state belongs to the frames before the jump.
    m_link_rate.Reset();
  } else {
    m_log->Log(LogLine("[VorbisDecoder] seek back from the cached loop failed at frame ", at));
  }
}

bool VorbisDecoder::DecodeFloat(std::vector<float>* out, int max_samples) {
  if (out == nullptr) return false;
  out->clear();
  if (max_samples <= 0 || !m_stream->open || m_stream->info == nullptr || m_stream->info->channels <= 0) return false;
  const int channels = m_stream->info->channels;
  // Rounds down to whole frames: 4097 samples of stereo ask for 2048 frames.
  const std::int64_t wanted = max_samples / channels;
  std::int64_t have = 0;
  std::vector<float> interleaved;
  while (wanted - have > 0) {
    if (m_loop_cache.Serving()) {
      if (m_loop_enabled.load()) {
        have += static_cast<std::int64_t>(m_loop_cache.Take(out, static_cast<std::size_t>(wanted - have), nullptr));
        continue;
      }
      // Looping was turned off while the cache served, so the stream must first be moved to the
      // same place in the loop.
      LeaveLoopCache();
    }
    const std::int64_t left = FramesBeforeWrap();
    if (left == 0) continue;
    std::int64_t request = std::min<std::int64_t>(wanted - have, 4096);
    // Cuts the read at the loop end, so that no frame beyond it is heard before the wrap.
    if (left > 0 && left < request) request = left;
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(&m_stream->file, &pcm, static_cast<int>(request), &link);
    if (n > 0) {
      vorbis_info* li = ov_info(&m_stream->file, link);
      const int lc = (li != nullptr && li->channels >= 1) ? li->channels : channels;
      interleaved.resize(static_cast<std::size_t>(n) * lc);
      for (long f = 0; f < n; ++f)
        for (int c = 0; c < lc; ++c) interleaved[static_cast<std::size_t>(f) * lc + c] = pcm[c][f];
      // The copy for the cache takes just the samples this read added, after conversion to the
      // output format.
      const std::size_t before = out->size();
      have += AppendLinkFrames(interleaved.data(), n, link, out);
      m_loop_cache.Record(out->data() + before, out->size() - before);
    } else if (n == 0) {
      if (!WrapAtEnd()) break;
    } else if (n == OV_HOLE) {
      // A hole means data was lost, so a recording of this pass would lack frames; decoding itself
      // goes on.
      m_loop_cache.AbortPass();
      continue;
    } else {
      m_log->Log(LogLine("[VorbisDecoder::DecodeFloat] ov_read_float error ret=", n));
      // Samples gathered before the error are dropped, and m_end_reached is not set on this path.
      out->clear();
      return false;
    }
    if (static_cast<std::int64_t>(out->size()) >= max_samples) break;
  }
  return !out->empty();
}

// Appends frames of one link in the first link's channels and rate, and returns the frames added,
// which differs from the frames given when the rate is converted.
std::int64_t VorbisDecoder::AppendLinkFrames(const float* frames_in, long frames, int link, std::vector<float>* out) {
  const int channels = m_stream->info->channels;
  const long rate = m_stream->info->rate;
  const vorbis_info* li = ov_info(&m_stream->file, link);
  const int lc = (li != nullptr && li->channels >= 1) ? li->channels : channels;
  const long lr = (li != nullptr && li->rate > 0) ? li->rate : rate;
  if (lr == rate) {
    // A link at the output rate needs no resampling; the reset keeps state of an earlier link out
    // of the next conversion.
    m_link_rate.Reset();
    torvex::AppendMappedFrames(frames_in, lc, static_cast<std::size_t>(frames), channels, out);
    return frames;
  }
  std::vector<float> mapped, converted;
  torvex::AppendMappedFrames(frames_in, lc, static_cast<std::size_t>(frames), channels, &mapped);
  m_link_rate.Convert(mapped.data(), static_cast<std::size_t>(frames), channels, static_cast<int>(lr),
                      static_cast<int>(rate), &converted);
  out->insert(out->end(), converted.begin(), converted.end());
  return static_cast<std::int64_t>(converted.size() / static_cast<std::size_t>(channels));
}

// min_samples is a lower bound: whole reads are appended, so the result can be longer.
bool VorbisDecoder::DecodeS16(std::vector<std::int16_t>* out, int min_samples) {
  if (out == nullptr) return false;
  out->clear();
  if (!m_stream->open) return false;
  const int channels = (m_stream->info != nullptr && m_stream->info->channels >= 1) ? m_stream->info->channels : 1;
  // This path keeps no copy of the loop: it decodes from the stream.
  LeaveLoopCache();
  // Samples read here are not recorded, so a pass begun by DecodeFloat would have a gap.
  m_loop_cache.AbortPass();
  char buffer[4096];
  while (static_cast<std::int64_t>(out->size()) < min_samples) {
    int bytes = sizeof buffer;
    if (m_loop_enabled.load()) {
      const std::int64_t pos = ov_pcm_tell(&m_stream->file);
      if (pos >= 0) {
        if (pos < m_loop_end) {
          // Two bytes per sample: 100 stereo frames before the loop end limit the read to 400
          // bytes.
          bytes = static_cast<int>(std::min<std::int64_t>((m_loop_end - pos) * channels * 2, sizeof buffer));
        } else if (ov_pcm_seek(&m_stream->file, m_loop_start) == 0) {
          m_end_reached = false;
          continue;
        } else {
          m_loop_enabled = false;
        }
      }
    }
    int link = 0;
    // The arguments after the size ask for little-endian, 2-byte, signed samples; the result is in
    // bytes, hence n / 2 below.
    const long n = ov_read(&m_stream->file, buffer, bytes, 0, 2, 1, &link);
    if (n > 0) {
      const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
      const vorbis_info* li = ov_info(&m_stream->file, link);
      if (li == nullptr || m_stream->info == nullptr ||
          (li->channels == m_stream->info->channels && li->rate == m_stream->info->rate)) {
        out->insert(out->end(), s, s + n / 2);
        continue;
      }
      const int lc = std::max(li->channels, 1);
      std::vector<float> as_float(static_cast<std::size_t>(n / 2 / lc) * lc);
      for (std::size_t i = 0; i < as_float.size(); ++i) as_float[i] = static_cast<float>(s[i]) / 32768.0f;
      std::vector<float> converted;
      AppendLinkFrames(as_float.data(), static_cast<long>(as_float.size() / lc), link, &converted);
      // Full scale 1.0 scales to 32768, one above the largest 16-bit value, so the clamp makes it
      // 32767.
      for (const float v : converted)
        out->push_back(static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L)));
    } else if (n == OV_HOLE) {
      continue;
    } else if (n < 0) {
      std::fprintf(stderr, "[VorbisDecoder] decode error: ret=%ld\n", n);
      return false;
    } else if (!WrapAtEnd()) {
      break;
    }
  }
  return !out->empty();
}

// The cache and the recording are dropped only after the seek succeeds. StopServing is used and
// not LeaveLoopCache, which would seek back to the old place.
bool VorbisDecoder::SeekMs(std::int64_t ms) {
  if (!m_stream->open) return false;
  if (ov_time_seek(&m_stream->file, static_cast<double>(ms) / 1000.0) != 0) return false;
  m_loop_cache.StopServing();
  m_loop_cache.AbortPass();
  m_link_rate.Reset();
  m_end_reached = false;
  return true;
}

// While the cache serves, the time comes from its position: loop start 44100 plus 22050 frames at
// 44100 Hz gives 1500 ms.
std::int64_t VorbisDecoder::TellMs() const {
  if (m_loop_cache.Serving() && SampleRate() > 0)
    return (m_loop_start + m_loop_cache.Position()) * 1000 / SampleRate();
  return static_cast<std::int64_t>(ov_time_tell(&m_stream->file) * 1000.0);
}

std::int64_t VorbisDecoder::TotalMs() const {
  return static_cast<std::int64_t>(ov_time_total(&m_stream->file, -1) * 1000.0);
}

// Counts frames, one per time step whatever the channels, over all links; vorbisfile answers a
// negative code when the stream is not seekable.
std::int64_t VorbisDecoder::TotalSamples() const { return ov_pcm_total(&m_stream->file, -1); }

// This and the two getters below describe the first link and answer 0 while nothing is loaded.
int VorbisDecoder::SampleRate() const { return m_stream->info ? static_cast<int>(m_stream->info->rate) : 0; }
int VorbisDecoder::Channels() const { return m_stream->info ? m_stream->info->channels : 0; }
int VorbisDecoder::NominalBitrate() const {
  return m_stream->info ? static_cast<int>(m_stream->info->bitrate_nominal) : 0;
}

}  // namespace velaudio
