// Vorbis_WriteOggFileFromPacketsW and Opus_WriteOggFileFromPacketsW: frame
// caller-held header and audio packets into one logical Ogg stream (libogg)
// and write its pages to a new file. Failures go to a caller-supplied text
// buffer. The two writers share one body; WriterRules holds their
// differences.
#include <fcntl.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/exports.h"

namespace velaudio {
namespace {

// The largest packet accepted, 16,777,216 bytes; the tests use >, so a packet of exactly this size
// still passes.
constexpr long kMaxPacket = 0x1000000;

struct WriterRules {
  bool vorbis;
};

// One header packet that the caller still owns, with the error text to report when writing it
// fails.
struct Header {
  const unsigned char* data;
  int size;
  const char* failure;
};

// Cuts the text to fit and always ends it with a zero byte: "hello" into a buffer of 5 becomes
// "hell". A null buffer or a size below 1 means that the caller wants no text.
void PutError(char* buf, int size, const std::string& text) {
  if (buf == nullptr || size < 1) return;
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

// Both arguments are long long, so formats must use %lld or %llu; a format with one placeholder
// ignores the second.
std::string Format(const char* fmt, long long a, long long b = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// An empty part succeeds without a system call and a negative length fails. Otherwise a single
// write has to take all n bytes: a short count is a failure, just as -1 is.
bool WriteAll(int fd, const unsigned char* data, long n) {
  if (n <= 0) return n == 0;
  const ssize_t w = ::write(fd, data, static_cast<std::size_t>(n));
  return w == n;
}

class Writer {
 public:
  Writer(WriterRules rules, int fd, const std::vector<int>* sizes) : m_rules(rules), m_fd(fd) {
    if (sizes) {
      long long total = 0;
      // Running totals of the packet sizes: 100, 50, 200 gives 100, 150, 350. Only Trace reads
      // them; without sizes the list is empty and Trace prints -1 as the last packet.
      for (int s : *sizes) m_running.push_back(total += s);
    }
  }

  // Writes one page, header bytes then body bytes; Opus skips empty parts.
  bool WritePage(const ogg_page& page, const char* kind, bool audio) {
    if (m_rules.vorbis) Trace(page, kind, audio);
    if (!m_rules.vorbis && page.header_len <= 0 && page.body_len <= 0) return true;
    if ((m_rules.vorbis || page.header_len > 0) && !WriteAll(m_fd, page.header, page.header_len)) return false;
    if ((m_rules.vorbis || page.body_len > 0) && !WriteAll(m_fd, page.body, page.body_len)) return false;
    return true;
  }

 private:
  void Trace(const ogg_page& page, const char* kind, bool audio) {
    // The sequence number is little-endian. The casts matter for the top byte, which as a signed
    // int could overflow when shifted by 24.
    const unsigned seq = static_cast<unsigned>(page.header[18]) | (static_cast<unsigned>(page.header[19]) << 8) |
                         (static_cast<unsigned>(page.header[20]) << 16) |
                         (static_cast<unsigned>(page.header[21]) << 24);
    const long long granule = ogg_page_granulepos(&page);
    const int type = page.header[5];
    const int segments = page.header[26];
    int bytes = 0;
    // The lacing values that follow the segment count add up to the body length: 255, 255 and 10
    // make 520 bytes.
    for (int i = 0; i < segments; ++i) bytes += page.header[27 + i];
    // Header pages return here, so m_body_written counts audio bytes only and stays comparable
    // with the running totals, which leave the headers out too.
    if (!audio) {
      std::fprintf(stderr, "[DLL][header-flush] page_seq=%u granulepos=%lld header_type=0x%02x page_segments=%d "
                   "page_bytes=%d\n", seq, granule, type, segments, bytes);
      return;
    }
    const long long end = m_body_written + bytes;
    int last = -1;
    for (long long t : m_running)
      if (t < end) ++last;
    std::fprintf(stderr, "%s page_seq=%u granulepos=%lld header_type=0x%02x page_segments=%d page_bytes=%d "
                 "lastPacketIndex=%d\n", kind, seq, granule, type, segments, bytes, last);
    m_body_written += bytes;
  }

  WriterRules m_rules;
  int m_fd;
  std::vector<long long> m_running;
  long long m_body_written = 0;
};

// Checks the arguments, opens the file, writes the headers and then the audio packets, and returns
// 1, or 0 after a failure. Arguments are checked before the open, so a null path or a negative
// count leaves an existing file untouched. The error buffer is written on failure only.
int WritePackets(WriterRules rules, const char16_t* out_path, const Header* headers, int header_count,
                 const unsigned char* const* packets, const int* packet_sizes, int packet_count,
                 const int64_t* packet_granule_pos, int64_t final_granule_pos, char* error_buf, int error_buf_size) {
  if (out_path == nullptr) {
    PutError(error_buf, error_buf_size, "outPathW is null");
    return 0;
  }
  if (packet_count < 0) {
    PutError(error_buf, error_buf_size, "invalid packetCount");
    return 0;
  }
  const std::string path = torvex::MakeLongPath(torvex::WideToUtf8Chars(out_path));
  // O_TRUNC empties an existing file at once, so a failure after this point does not bring the old
  // content back.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  torvex::InvalidatePathCache();
  if (fd < 0) {
    PutError(error_buf, error_buf_size, Format("CreateFileW failed: %llu", static_cast<unsigned>(errno)));
    return 0;
  }
  // The common way out once the file is open. Opus removes the partial file; Vorbis leaves on disk
  // whatever was written so far. It returns 0, so callers can write return fail(...).
  auto fail = [&](const std::string& text) {
    ::close(fd);
    if (!rules.vorbis) {
      ::unlink(path.c_str());
      torvex::InvalidatePathCache();
    }
    PutError(error_buf, error_buf_size, text);
    return 0;
  };
  // Vorbis refuses a negative size before any page is written. Opus finds it only in the packet
  // loop, perhaps after some pages, and fail then deletes the file.
  if (rules.vorbis && packet_sizes != nullptr) {
    for (int i = 0; i < packet_count; ++i)
      if (packet_sizes[i] < 0) return fail("negative packet size");
  }
  if (rules.vorbis) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
  } else {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::srand(static_cast<unsigned>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000));
  }
  ogg_stream_state os;
  // The stream's serial number, from 0 to 32767.
  if (ogg_stream_init(&os, std::rand() % 32768) != 0) return fail("ogg_stream_init failed");
  // Frees the stream's buffers on each return from here on. It is set up only after
  // ogg_stream_init has succeeded.
  struct StreamGuard {
    ogg_stream_state* os;
    ~StreamGuard() { ogg_stream_clear(os); }
  } guard{&os};
  std::vector<int> sizes;
  if (packet_sizes) sizes.assign(packet_sizes, packet_sizes + packet_count);
  Writer writer(rules, fd, packet_sizes ? &sizes : nullptr);
  ogg_int64_t packet_no = 0;
  ogg_page page;

  bool first = true;
  for (int h = 0; h < header_count; ++h) {
    const Header& hd = headers[h];
    // An absent header is skipped, not refused. The flag below is cleared only by a header that is
    // really used, so the beginning-of-stream mark goes to the first one present.
    if (hd.data == nullptr || hd.size < 1) continue;
    std::vector<unsigned char> copy;
    ogg_packet op{};
    if (rules.vorbis) {
      if (hd.size > kMaxPacket) return fail(hd.failure);
      // libogg copies the bytes during ogg_stream_packetin, so this copy may end with the loop
      // pass. The Opus branch hands over the caller's memory directly for the same reason.
      copy.assign(hd.data, hd.data + hd.size);
      op.packet = copy.data();
    } else {
      op.packet = const_cast<unsigned char*>(hd.data);
    }
    op.bytes = hd.size;
    op.b_o_s = first ? 1 : 0;
    op.granulepos = 0;
    op.packetno = packet_no++;
    first = false;
    if (ogg_stream_packetin(&os, &op) != 0) return fail(hd.failure);
    // Flushing after each header closes its page, so headers do not share a page with each other
    // and the first audio packet starts a fresh one. A page points into the stream's own buffers
    // and has to be written before the next call on the stream.
    while (ogg_stream_flush(&os, &page) != 0)
      if (!writer.WritePage(page, "", false)) return fail(hd.failure);
  }

  for (int i = 0; i < packet_count; ++i) {
    // Without a size array each packet counts as empty, and without a pointer array each one is
    // null; null is accepted only with size 0.
    const int size = packet_sizes ? packet_sizes[i] : 0;
    const unsigned char* data = packets ? packets[i] : nullptr;
    if (size < 0) return fail(rules.vorbis ? "negative packet size" : Format("invalid packet size at [%lld]: %lld", i, size));
    if (size > kMaxPacket)
      return fail(rules.vorbis ? Format("packet size too large: %lld", size)
                               : Format("invalid packet size at [%lld]: %lld", i, size));
    if (data == nullptr && size > 0)
      return fail(rules.vorbis ? std::string("packet pointer is null") : Format("null packet pointer at [%lld]", i));
    std::vector<unsigned char> copy;
    ogg_packet op{};
    if (rules.vorbis) {
      if (size > 0) copy.assign(data, data + size);
      op.packet = copy.data();
    } else {
      op.packet = const_cast<unsigned char*>(data);
    }
    static unsigned char empty = 0;
    // Reached only when the size is 0, since a null pointer with a larger size was refused above.
    // It gives libogg a real address, from which no byte is read.
    if (op.packet == nullptr) op.packet = &empty;
    op.bytes = size;
    const bool last = i == packet_count - 1;
    op.e_o_s = last ? 1 : 0;
    op.granulepos = packet_granule_pos ? packet_granule_pos[i] : (rules.vorbis ? 0 : -1);
    // The final position replaces the last packet's own when it is not negative. With packets
    // ending at 960, 1920 and 2880 and a final value of 2500, the stream ends at 2500 and a player
    // drops the last 380 samples.
    if (last && final_granule_pos >= 0) op.granulepos = final_granule_pos;
    op.packetno = packet_no++;
    if (ogg_stream_packetin(&os, &op) != 0) return fail("ogg_stream_packetin failed");
    // Gives out a page only once enough data has gathered, so a packet often stays in the stream
    // for several passes before it is written.
    while (ogg_stream_pageout(&os, &page) != 0)
      if (!writer.WritePage(page, "[DLL] pageout:", true))
        return fail(rules.vorbis ? "WriteFile failed while writing page" : "WriteFile failed (pageout)");
  }
  // Writes whatever pageout has left in the stream. With no audio packets there is nothing to do
  // and the file holds just the headers.
  while (ogg_stream_flush(&os, &page) != 0)
    if (!writer.WritePage(page, "[DLL][flush]", true))
      return fail(rules.vorbis ? "WriteFile failed while flushing" : "WriteFile failed (flush)");
  ::close(fd);
  return 1;
}

// The pre-skip of an OpusHead packet (bytes 10-11, little-endian); 0 when
// the packet is absent or is not an OpusHead.
int64_t OpusHeadPreSkip(const unsigned char* head, int size) {
  // The size test comes before memcmp and the byte reads, so a short packet is not read past its
  // end.
  if (head == nullptr || size < 19 || std::memcmp(head, "OpusHead", 8) != 0) return 0;
  // The shift binds tighter than the or: bytes 0x38 and 0x01 give 56 + 256 = 312.
  return head[10] | head[11] << 8;
}

// The granule position of each Opus packet from the packets themselves: the
// running total of their durations at 48 kHz. Packets the writer will refuse
// count as empty.
std::vector<int64_t> OpusPacketGranules(const unsigned char* const* packets, const int* sizes, int count) {
  std::vector<int64_t> granules;
  if (count <= 0) return granules;
  granules.resize(static_cast<std::size_t>(count));
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const int size = sizes != nullptr ? sizes[i] : 0;
    const unsigned char* data = packets != nullptr ? packets[i] : nullptr;
    if (data != nullptr && size > 0) {
      // A damaged packet gives a negative result and adds nothing. Three packets of 20 ms end at
      // 960, 1920 and 2880; if the middle one is damaged, the positions are 960, 960 and 1920.
      const int samples = opus_packet_get_nb_samples(data, size, 48000);
      if (samples > 0) total += samples;
    }
    granules[i] = total;
  }
  return granules;
}

}  // namespace
}  // namespace velaudio

extern "C" {

// The headers go out in the order id, comment, setup. Positions and the final value are passed on
// unchanged. An exception gives 0 as well, but without a text in the error buffer.
VELAUDIO_EXPORT int Vorbis_WriteOggFileFromPacketsW(const char16_t* out_path, const unsigned char* id_packet,
                                                    int id_size, const unsigned char* comment_packet,
                                                    int comment_size, const unsigned char* setup_packet,
                                                    int setup_size, const unsigned char* const* packets,
                                                    const int* packet_sizes, int packet_count,
                                                    const int64_t* packet_granule_pos, int64_t final_granule_pos,
                                                    char* error_buf, int error_buf_size) {
  try {
    const velaudio::Header headers[3] = {{id_packet, id_size, "Failed to write id packet"},
                                         {comment_packet, comment_size, "Failed to write comment packet"},
                                         {setup_packet, setup_size, "Failed to write setup packet"}};
    return velaudio::WritePackets({true}, out_path, headers, 3, packets, packet_sizes, packet_count,
                                  packet_granule_pos, final_granule_pos, error_buf, error_buf_size);
  } catch (...) {
    return 0;
  }
}

VELAUDIO_EXPORT int Opus_WriteOggFileFromPacketsW(const char16_t* out_path, const unsigned char* head_packet,
                                                  int head_size, const unsigned char* tags_packet, int tags_size,
                                                  const unsigned char* const* packets, const int* packet_sizes,
                                                  int packet_count, const int64_t* packet_granule_pos,
                                                  int64_t final_granule_pos, char* error_buf, int error_buf_size) {
  try {
    const velaudio::Header headers[2] = {{head_packet, head_size, "Failed to write OpusHead"},
                                         {tags_packet, tags_size, "Failed to write OpusTags"}};
    // The final granule counts the samples the caller wrote; an Ogg Opus
    // granule position also counts the decoder's pre-skip, so add it here or
    // a player would end the stream that many samples early. The other
    // packets' positions count every sample decoded, the pre-skip's among
    // them, as the encoder gives them.
    if (final_granule_pos >= 0) final_granule_pos += velaudio::OpusHeadPreSkip(head_packet, head_size);
    // Without positions every page would say none and no player could
    // place it: count the packets' own durations.
    std::vector<int64_t> counted;
    if (packet_granule_pos == nullptr) {
      // The vector lives outside this block because packet_granule_pos points into it until
      // WritePackets returns. It is empty only when there are no packets, and then no position is
      // read.
      counted = velaudio::OpusPacketGranules(packets, packet_sizes, packet_count);
      if (!counted.empty()) packet_granule_pos = counted.data();
    }
    return velaudio::WritePackets({false}, out_path, headers, 2, packets, packet_sizes, packet_count,
                                  packet_granule_pos, final_granule_pos, error_buf, error_buf_size);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
