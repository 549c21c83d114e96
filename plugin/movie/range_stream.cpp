/*
 * Exposes a byte range inside a larger file as if it were a file of its own, either as a stream
 * with a position (RangeStream) or as a source read at explicit positions (CRangeFilter). Both
 * factories go through OpenRange, which checks the range against the file size, and the returned
 * object then owns the descriptor. Reads go through PreadAll with the range offset added and the
 * count cut at the range end. The source factory also works out the media type, first from content
 * patterns in a table and then from the file extension.
 */
#include "plugin/movie/range_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/text.h"
#include "plugin/movie/movie_log.h"

namespace txmovie {
namespace {

// Reads exactly `count` bytes at `at` unless the file ends; false on an error.
bool PreadAll(int fd, std::uint64_t at, std::uint8_t* out, std::uint64_t count, std::uint64_t* got) {
  // Uses pread, which leaves the descriptor's own file offset alone, so descriptors duplicated by
  // Clone do not disturb each other. Reaching the end of the file is a success with a smaller
  // *got; on an error *got is not written.
  std::uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  *got = done;
  return true;
}

// Opens a regular file and reports its size; -1 when it cannot be opened.
int OpenContainer(const std::string& path, std::uint64_t* size) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test then
  // rejects anything but a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

// Opens the container of a range; -1, with the reader's line, when it cannot
// be opened or the range lies outside it (an empty container is silent).
int OpenRange(const std::string& path, std::uint64_t offset, std::uint64_t length, const char* tag) {
  if (path.empty() || length == 0) return -1;
  std::uint64_t size = 0;
  const int fd = OpenContainer(path, &size);
  if (fd < 0) {
    MovieLog(std::string(tag) + " 入れ物を開けませんでした\n");
    return -1;
  }
  // Tested before the range check, which also fails for size 0 and would write a log line.
  if (size == 0) {
    ::close(fd);
    return -1;
  }
  if (!RangeFitsContainer(size, offset, length)) {
    MovieLog(std::string(tag) + " 範囲が入れ物の外を指しています\n");
    ::close(fd);
    return -1;
  }
  return fd;
}

// Guards g_table, which stays empty until SetCheckBytesTableForTest fills it. With an empty table,
// detection yields kNull and the extension decides.
std::mutex g_table_mutex;
std::vector<CheckBytesEntry> g_table;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Two hexadecimal digits per byte; other characters skipped, an odd last
// digit dropped.
std::vector<std::uint8_t> HexBytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char16_t c : text) {
    const int d = HexDigit(c);
    // Skipped characters do not break up a pair: "1 F" gives the single byte 0x1F, and "A1B" gives
    // 0xA1 with the B dropped.
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  return bytes;
}

// Leading blanks, an optional sign and decimal digits, as the C library's
// wide conversions read them; 0 when there are no digits.
std::int64_t LeadingInt64(std::u16string_view text, bool* negative_out = nullptr) {
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == u'\n' || text[i] == u'\r')) ++i;
  bool negative = false;
  // The sign is consumed before the digits, and reading stops at the first non-digit: "-8" gives
  // -8 and "12abc" gives 12.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (value < (1ull << 60)) value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
  }
  if (negative_out != nullptr) *negative_out = negative;
  const auto v = static_cast<std::int64_t>(value);
  return negative ? -v : v;
}

}  // namespace

bool RangeFitsContainer(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  // Compares by subtraction because offset + length could wrap around. Testing length <= size
  // first keeps size - length from wrapping too. With size 100 and length 40, offsets 0 to 60 fit.
  return size > 0 && length <= size && offset <= size - length;
}

RangeStream::~RangeStream() {
  if (m_fd >= 0) ::close(m_fd);
}

// Returns kOk only when the full count was read. With length 100 and position 90, a request for 20
// bytes delivers 10, moves the position to 100 and returns kFalse; the next call returns kFalse
// with 0 bytes. A failed read leaves the position where it was.
std::int32_t RangeStream::Read(void* buffer, std::uint64_t count, std::uint64_t* read) {
  if (read != nullptr) *read = 0;
  if (buffer == nullptr) return kPointer;
  if (m_fd < 0) return kFail;
  if (m_position >= m_length) return kFalse;
  const std::uint64_t want = std::min(count, m_length - m_position);
  std::uint64_t got = 0;
  if (!PreadAll(m_fd, m_offset + m_position, static_cast<std::uint8_t*>(buffer), want, &got)) return kFail;
  m_position += got;
  if (read != nullptr) *read = got;
  return got == count ? kOk : kFalse;
}

std::int32_t RangeStream::Seek(std::int64_t move, Origin origin, std::uint64_t* new_position) {
  std::int64_t base = 0;
  switch (origin) {
    case Origin::kSet: base = 0; break;
    case Origin::kCur: base = static_cast<std::int64_t>(m_position); break;
    case Origin::kEnd: base = static_cast<std::int64_t>(m_length); break;
    default: return kStgInvalidFunction;
  }
  const std::int64_t target = base + move;
  if (target < 0) return kStgInvalidFunction;
  // Targets past the end are clamped to the range length, while a negative target is refused above
  // with the position unchanged. In a range of 100 bytes, kEnd with -10 gives 90 and kSet with 150
  // gives 100.
  m_position = std::min(static_cast<std::uint64_t>(target), m_length);
  if (new_position != nullptr) *new_position = m_position;
  return kOk;
}

std::unique_ptr<RangeStream> RangeStream::Clone() const {
  // The clone gets its own descriptor, so either stream can be destroyed first. It starts at the
  // current position and moves independently afterwards.
  const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::unique_ptr<RangeStream> clone(new RangeStream(fd, m_offset, m_length));
  clone->m_position = m_position;
  return clone;
}

std::unique_ptr<RangeStream> CreateRangeStream(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  const int fd = OpenRange(path, offset, length, "[RangeStream]");
  if (fd < 0) return nullptr;
  return std::unique_ptr<RangeStream>(new RangeStream(fd, offset, length));
}

const char* SubtypeGuidText(StreamSubtype subtype) {
  switch (subtype) {
    case StreamSubtype::kAvi: return "{E436EB88-524F-11CE-9F53-0020AF0BA770}";
    case StreamSubtype::kMpeg1System: return "{E436EB84-524F-11CE-9F53-0020AF0BA770}";
    default: return "{00000000-0000-0000-0000-000000000000}";
  }
}

StreamSubtype SubtypeFromExtension(std::u16string_view extension) {
  // The leading dot is part of the comparison, so "avi" without it gives kNull.
  if (torvex::EqualsNoCaseWide(extension, u".avi")) return StreamSubtype::kAvi;
  for (std::u16string_view e : {u".mpg", u".mpeg", u".m1v", u".mpv"}) {
    if (torvex::EqualsNoCaseWide(extension, e)) return StreamSubtype::kMpeg1System;
  }
  return StreamSubtype::kNull;
}

// Cuts out the next comma-separated field, trims its blanks and moves *pos past the comma. An
// empty field between two commas is returned as an empty token, but a trailing comma adds no
// further one: "a," yields "a" and then false.
bool NextCheckBytesToken(std::u16string_view text, std::size_t* pos, std::u16string* token) {
  if (*pos >= text.size()) return false;
  std::size_t end = text.find(u',', *pos);
  const std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
  std::size_t a = *pos;
  std::size_t b = stop;
  while (a < b && IsBlank(text[a])) ++a;
  while (b > a && IsBlank(text[b - 1])) --b;
  token->assign(text.substr(a, b - a));
  *pos = end == std::u16string_view::npos ? text.size() : end + 1;
  return true;
}

// A value is a list of groups of four fields: offset, byte count, mask, expected bytes. Each
// complete group must match. For "0,4,,52494646", four bytes at offset 0 are compared with 52 49
// 46 46, and the empty mask means that all bits count. An incomplete group at the end is ignored
// if an earlier one matched; otherwise the result is false.
bool MatchCheckBytesValue(std::u16string_view value, std::uint64_t range_length, const RangeReader& read) {
  std::size_t pos = 0;
  std::u16string offset_text;
  if (!NextCheckBytesToken(value, &pos, &offset_text)) return false;
  bool matched_one = false;
  for (;;) {
    std::u16string cb_text;
    std::u16string mask_text;
    std::u16string val_text;
    const bool have_cb = NextCheckBytesToken(value, &pos, &cb_text);
    const bool have_mask = have_cb && NextCheckBytesToken(value, &pos, &mask_text);
    const bool have_val = have_mask && NextCheckBytesToken(value, &pos, &val_text);
    if (!have_val) return matched_one;
    bool cb_negative = false;
    const std::int64_t cb = LeadingInt64(cb_text, &cb_negative);
    // The upper limit of 64 matches the data buffer below.
    if (cb_negative || cb < 1 || cb > 64) return false;
    const std::int64_t offset = LeadingInt64(offset_text);
    const std::vector<std::uint8_t> mask = HexBytes(mask_text);
    const std::vector<std::uint8_t> val = HexBytes(val_text);
    if (static_cast<std::int64_t>(val.size()) != cb) return false;
    const auto length = static_cast<std::int64_t>(std::min<std::uint64_t>(range_length, INT64_MAX));
    std::int64_t at = offset;
    // A negative offset counts back from the end of the range: with length 1000, offset -128 reads
    // at 872. It must reach back at least cb bytes, or the read would run past the end.
    if (offset < 0) {
      if (-offset > length || -offset < cb) return false;
      at = length + offset;
    } else if (offset > length - cb) {
      return false;
    }
    std::uint8_t data[64];
    if (!read(static_cast<std::uint64_t>(at), static_cast<std::size_t>(cb), data)) return false;
    for (std::int64_t i = 0; i < cb; ++i) {
      // Mask bytes missing at the end count as 0xFF. With mask 0xF0, an expected 0x52 matches a
      // data byte 0x5F, because both reduce to 0x50.
      const std::uint8_t m = static_cast<std::size_t>(i) < mask.size() ? mask[static_cast<std::size_t>(i)] : 0xFF;
      if ((m & val[static_cast<std::size_t>(i)]) != (m & data[i])) return false;
    }
    matched_one = true;
    // Reads the offset of the next group in advance; running out of text here means that all
    // groups matched.
    if (!NextCheckBytesToken(value, &pos, &offset_text)) return true;
  }
}

void SetCheckBytesTableForTest(std::vector<CheckBytesEntry> table) {
  std::lock_guard lock(g_table_mutex);
  // Replaces the whole table rather than adding to it.
  g_table = std::move(table);
}

StreamSubtype DetectStreamSubtype(const RangeReader& read, std::uint64_t range_length) {
  std::vector<CheckBytesEntry> table;
  {
    std::lock_guard lock(g_table_mutex);
    // Works on a copy so that the lock is not held during the file reads made while matching.
    table = g_table;
  }
  for (const CheckBytesEntry& entry : table) {
    for (const std::u16string& value : entry.values) {
      // The values of an entry are alternatives, and the first entry with a match wins, so table
      // order matters.
      if (MatchCheckBytesValue(value, range_length, read)) return entry.subtype;
    }
  }
  return StreamSubtype::kNull;
}

CRangeFilter::~CRangeFilter() {
  if (m_fd >= 0) ::close(m_fd);
}

// Keeps no position between calls; the caller passes one relative to the range start. As in
// RangeStream::Read, a read cut short by the range end returns kFalse with the shorter count in
// *got.
std::int32_t CRangeFilter::SyncRead(std::int64_t position, std::int64_t length, std::uint8_t* buffer,
                                    std::int64_t* got) {
  if (got != nullptr) *got = 0;
  if (buffer == nullptr) return kPointer;
  if (position < 0 || length < 0) return kInvalidArg;
  if (m_fd < 0) return kFail;
  if (static_cast<std::uint64_t>(position) >= m_length) return kFalse;
  const std::uint64_t want = std::min<std::uint64_t>(static_cast<std::uint64_t>(length),
                                                     m_length - static_cast<std::uint64_t>(position));
  std::uint64_t read = 0;
  if (!PreadAll(m_fd, m_offset + static_cast<std::uint64_t>(position), buffer, want, &read)) return kFail;
  if (got != nullptr) *got = static_cast<std::int64_t>(read);
  return static_cast<std::int64_t>(read) == length ? kOk : kFalse;
}

std::uint64_t CRangeFilter::Length() {
  // Logs the first query only, however often the length is asked for.
  if (!m_length_logged) {
    m_length_logged = true;
    MovieLogf(256, "[RangeSource] 長さを聞かれた: %lld バイト\n", static_cast<long long>(m_length));
  }
  return m_length;
}

std::unique_ptr<CRangeFilter> CreateRangeSourceFilter(const std::string& path, std::uint64_t offset,
                                                      std::uint64_t length, const char16_t* extension) {
  const int fd = OpenRange(path, offset, length, "[RangeSource]");
  if (fd < 0) return nullptr;
  const RangeReader reader = [fd, offset](std::uint64_t at, std::size_t count, std::uint8_t* out) {
    std::uint64_t got = 0;
    // A short read counts as a failure, so a pattern is never compared with bytes that were not
    // read.
    return PreadAll(fd, offset + at, out, count, &got) && got == count;
  };
  StreamSubtype subtype = DetectStreamSubtype(reader, length);
  // The extension is consulted only when no content pattern matched. If it is unknown as well, the
  // filter is still created, with subtype kNull.
  if (subtype == StreamSubtype::kNull && extension != nullptr) subtype = SubtypeFromExtension(extension);
  MovieLogf(256, "[RangeSource] 中身の種類=%s\n", SubtypeGuidText(subtype));
  return std::unique_ptr<CRangeFilter>(new CRangeFilter(fd, offset, length, subtype));
}

}  // namespace txmovie
