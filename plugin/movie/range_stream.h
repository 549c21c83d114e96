// Readers that present a byte range of a container file (a pack) as a file
// of its own: RangeStream (sequential reads with a position, for the
// media-framework personality and the pairs) and CRangeFilter (random reads
// and the kind of the contents, for the DirectShow personality). Both open
// the container themselves, read only inside the range with pread, and count
// positions from the range's start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace txmovie {

inline constexpr std::int32_t kStgInvalidFunction = static_cast<std::int32_t>(0x80030001u);

/// A range fits a container of `size` bytes when size > 0, length <= size and
/// offset <= size - length.
bool RangeFitsContainer(std::uint64_t size, std::uint64_t offset, std::uint64_t length);

class RangeStream final {
 public:
  enum class Origin { kSet, kCur, kEnd };
  ~RangeStream();
  RangeStream(const RangeStream&) = delete;
  RangeStream& operator=(const RangeStream&) = delete;

  /// 0 when `count` bytes were read, 1 (S_FALSE) when the range ended first,
  /// E_POINTER for a null buffer, E_FAIL when the file read fails.
  std::int32_t Read(void* buffer, std::uint64_t count, std::uint64_t* read);
  /// Position := min(target, length); STG_E_INVALIDFUNCTION for a negative
  /// target or an unknown origin.
  std::int32_t Seek(std::int64_t move, Origin origin, std::uint64_t* new_position);
  std::uint64_t Size() const { return m_length; }
  std::uint64_t Position() const { return m_position; }
  /// Same range and position over a duplicate of the file; null on failure.
  std::unique_ptr<RangeStream> Clone() const;

 private:
  friend std::unique_ptr<RangeStream> CreateRangeStream(const std::string&, std::uint64_t, std::uint64_t);
  RangeStream(int fd, std::uint64_t offset, std::uint64_t length) : m_fd(fd), m_offset(offset), m_length(length) {}
  int m_fd;
  std::uint64_t m_offset;
  std::uint64_t m_length;
  std::uint64_t m_position = 0;
};

/// Opens `path` (resolved UTF-8) for the range; null, with a log line when
/// the container cannot be opened or the range lies outside it.
std::unique_ptr<RangeStream> CreateRangeStream(const std::string& path, std::uint64_t offset, std::uint64_t length);

/// Kind of the contents a range source offers.
enum class StreamSubtype { kNull, kAvi, kMpeg1System };
/// Braced GUID text of a subtype.
const char* SubtypeGuidText(StreamSubtype subtype);
/// Subtype from an extension (".avi"; ".mpg", ".mpeg", ".m1v", ".mpv"; any case).
StreamSubtype SubtypeFromExtension(std::u16string_view extension);

/// Cuts the next comma-separated token of a check-bytes value, without
/// surrounding blanks and tabs. False when `*pos` has reached the end.
bool NextCheckBytesToken(std::u16string_view text, std::size_t* pos, std::u16string* token);
/// Reads `count` bytes at `offset` of the range; false when they are not all there.
using RangeReader = std::function<bool(std::uint64_t offset, std::size_t count, std::uint8_t* out)>;
/// Whether one value "offset,cb,mask,val[,offset,cb,mask,val...]" matches.
bool MatchCheckBytesValue(std::u16string_view value, std::uint64_t range_length, const RangeReader& read);

/// The platform's check-byte entries for stream sources: per subtype its
/// values in order. Linux has no such registry, so the table is empty unless
/// a test installs one.
struct CheckBytesEntry {
  StreamSubtype subtype;
  std::vector<std::u16string> values;
};
void SetCheckBytesTableForTest(std::vector<CheckBytesEntry> table);
/// First entry with a matching value, else kNull.
StreamSubtype DetectStreamSubtype(const RangeReader& read, std::uint64_t range_length);

/// The range source: random reads inside the range and the detected kind.
class CRangeFilter final {
 public:
  ~CRangeFilter();
  CRangeFilter(const CRangeFilter&) = delete;
  CRangeFilter& operator=(const CRangeFilter&) = delete;

  /// 0 when `length` bytes were read, 1 when the range ended first (also at
  /// or past its end), E_INVALIDARG for negative values, E_POINTER, E_FAIL.
  std::int32_t SyncRead(std::int64_t position, std::int64_t length, std::uint8_t* buffer, std::int64_t* got);
  /// The range length; the first call logs it.
  std::uint64_t Length();
  StreamSubtype Subtype() const { return m_subtype; }
  static constexpr const char* kName = "Torvex Range Source";

 private:
  friend std::unique_ptr<CRangeFilter> CreateRangeSourceFilter(const std::string&, std::uint64_t, std::uint64_t,
                                                               const char16_t*);
  CRangeFilter(int fd, std::uint64_t offset, std::uint64_t length, StreamSubtype subtype)
      : m_fd(fd), m_offset(offset), m_length(length), m_subtype(subtype) {}
  int m_fd;
  std::uint64_t m_offset;
  std::uint64_t m_length;
  StreamSubtype m_subtype;
  bool m_length_logged = false;
};

/// Opens the container, finds the kind (check bytes, then `extension`) and
/// logs it; null with a log line when the container cannot be opened or the
/// range lies outside it.
std::unique_ptr<CRangeFilter> CreateRangeSourceFilter(const std::string& path, std::uint64_t offset,
                                                      std::uint64_t length, const char16_t* extension);

}  // namespace txmovie
