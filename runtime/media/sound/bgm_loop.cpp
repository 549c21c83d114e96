/*
 * Works out where a piece of background music loops. A position can come from a "|loop=start,end"
 * tag on the name, from one set beforehand for the next song, from a table filled by a script, or
 * from tags inside the sound file. Resolve handles the first three, LookupWithExtension asks the
 * table again once the real extension is known, and the Ogg and WAV readers supply the file's own
 * tags for the log. Positions stay as samples or seconds until ToSamples is given a rate. The
 * table and the waiting position are shared state of the one BgmLoopData instance.
 */
#include "runtime/media/sound/bgm_loop.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/work_key.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {
namespace {

constexpr std::string_view kLoopTag = "|loop=";
// 922337203685477579 * 10 + 9 is 9223372036854775799, just below the int64 maximum of
// 9223372036854775807. From the next higher value on, another digit is refused whichever it is.
constexpr std::int64_t kDigitLimit = 922337203685477579;  // one more digit still fits in int64
constexpr std::size_t kHeadBytes = 1048576;
// 64 MiB. A WAV file above this is not read at all, since its loop chunk may lie behind the sample
// data, where a cut copy would miss it.
constexpr std::uintmax_t kWavHeadBytes = 67108864;
constexpr std::size_t kCommentPacketLimit = 16777216;

// The position of the "|loop=" tag in a name of 6 or more bytes.
std::size_t LoopTagAt(std::string_view name) {
  return name.size() < kLoopTag.size() ? std::string_view::npos : name.find(kLoopTag);
}

// The whole text as a finite, non-negative decimal number; like strtod it
// takes leading blanks and a "+", but it never reads the locale.
bool ParseSeconds(std::string_view text, double* out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars does not accept a leading plus sign, so it is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text. from_chars also reads "inf" and "nan", hence the finite
  // test. On failure `out` keeps its old value.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0.0) return false;
  *out = value;
  return true;
}

bool EqualsFullNoCase(std::string_view text) { return text.size() == 4 && AsciiToLower(text) == "full"; }

// Little-endian read without a bounds check: the caller makes sure that four bytes are there.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool StartsWith(std::span<const std::uint8_t> b, std::size_t at, std::string_view magic) {
  // Compares by subtraction after testing `at`, so a large offset cannot overflow; data that is
  // too short simply does not match.
  if (at > b.size() || b.size() - at < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

// -1 marks a value that was not given, because 0 is a valid start.
struct LoopComments {
  std::int64_t start = -1;
  std::int64_t length = -1;
  std::int64_t end = -1;
};

// KEY=digits, the key without case, "_" and blanks; the value digits only,
// followed by nothing but white space.
void ParseLoopComment(std::string_view text, LoopComments* out) {
  const std::size_t eq = text.find('=');
  // The key may be 1 to 31 bytes long, counted before underscores and blanks are dropped.
  if (eq == std::string_view::npos || eq == 0 || eq > 31) return;
  std::string key;
  // "loop_start" and "Loop Start" both become "LOOPSTART".
  for (char c : text.substr(0, eq)) {
    if (c == '_' || c == ' ') continue;
    key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::size_t i = eq + 1;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // A number too large for int64 voids the whole comment instead of being cut short.
    if (value > kDigitLimit) return;
    value = value * 10 + (text[i] - '0');
  }
  if (digits == 0) return;
  // "44100.5" or "44100 Hz" is ignored entirely, not read as 44100.
  for (; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return;
  }
  // If a key occurs more than once, the last valid one counts.
  if (key == "LOOPSTART") out->start = value;
  else if (key == "LOOPLENGTH") out->length = value;
  else if (key == "LOOPEND") out->end = value;
}

// A Vorbis ("\x03vorbis") or Opus ("OpusTags") comment header.
SongLoopTags ParseLoopComments(std::span<const std::uint8_t> packet) {
  std::size_t at = 0;
  if (packet.size() > 6 && packet[0] == 3 && StartsWith(packet, 1, "vorbis")) {
    at = 7;
  } else if (packet.size() >= 8 && StartsWith(packet, 0, "OpusTags")) {
    at = 8;
  } else {
    return {};
  }
  if (packet.size() - at < 4) return {};
  const std::uint32_t vendor = U32(packet, at);
  at += 4;
  // The lengths come from the file, so each is compared with the bytes that remain. `at` never
  // passes the end, so these subtractions cannot wrap.
  if (vendor > packet.size() - at || packet.size() - at - vendor < 4) return {};
  at += vendor;
  const std::uint32_t count = U32(packet, at);
  at += 4;
  LoopComments comments;
  for (std::uint32_t n = 0; n < count; ++n) {
    // The comment count is only an upper limit: at the first entry that does not fit the loop
    // stops and keeps what it has read so far.
    if (packet.size() - at < 4) break;
    const std::uint32_t length = U32(packet, at);
    at += 4;
    if (length > packet.size() - at) break;
    ParseLoopComment(std::string_view(reinterpret_cast<const char*>(packet.data() + at), length), &comments);
    at += length;
  }
  // A length or an end without a start is no loop.
  if (comments.start < 0) return {};
  SongLoopTags tags;
  tags.start = comments.start;
  // The length takes precedence over the end: start 1000 and length 5000 give end 6000, even if an
  // end is also present. If neither is usable, only the start is set.
  if (comments.length > 0) {
    tags.end = comments.start + comments.length;
  } else if (comments.end > comments.start) {
    tags.end = comments.end;
  }
  return tags;
}

// "[BGM] ループの位置: <source> 始点=.. 終点=..（.. Hz）"
std::string FormatLoopPositionLine(const char* source, std::int64_t start, std::int64_t end, int rate) {
  char line[200];
  std::snprintf(line, sizeof(line), "[BGM] ループの位置: %s 始点=%lld 終点=%lld（%d Hz）", source,
                static_cast<long long>(start), static_cast<long long>(end), rate);
  return line;
}

bool RunBgmLoopDataScript() { return RunScriptFile("system/BgmLoopData"); }

}  // namespace

// Fills at most one of the two results and leaves the other at -1. "44100" is a sample, while
// "1:30.5" (90.5), "12s", "12sec" and "12.5" are seconds. Empty text and "-1" succeed with both at
// -1, meaning not given; false means the text is malformed, and then both are -1 as well.
bool ParseLoopPoint(std::string_view text, std::int64_t* sample, double* seconds) {
  *sample = -1;
  *seconds = -1.0;
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // The size test keeps a single quote character from counting as both the opening and the closing
  // one.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || text == "-1") return true;
  if (EqualsFullNoCase(text)) {
    *sample = 0;
    return true;
  }
  // Tested before the suffixes, so "1:30s" is refused. The seconds are not limited to 59: "1:90"
  // gives 150.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    double minutes = 0.0;
    double secs = 0.0;
    if (colon == 0 || colon + 1 == text.size() || !ParseSeconds(text.substr(0, colon), &minutes) ||
        !ParseSeconds(text.substr(colon + 1), &secs)) {
      return false;
    }
    *seconds = minutes * 60.0 + secs;
    return true;
  }
  if (text.back() == 's' || text.back() == 'S') return ParseSeconds(text.substr(0, text.size() - 1), seconds);
  if (text.size() > 3 && text.ends_with("sec")) return ParseSeconds(text.substr(0, text.size() - 3), seconds);
  // The decimal point alone decides the unit of a bare number: "90" is sample 90, "90.0" is 90
  // seconds.
  if (text.find('.') != std::string_view::npos) return ParseSeconds(text, seconds);
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > kDigitLimit) return false;
    value = value * 10 + (c - '0');
  }
  *sample = value;
  return true;
}

LoopSpec::Samples LoopSpec::ToSamples(const LoopSpec& spec, int rate) {
  auto convert = [rate](std::int64_t sample, double seconds) -> std::int64_t {
    // A sample position is taken as it is, whatever the rate. Seconds are multiplied and rounded:
    // 1.5 at 44100 Hz gives 66150. With a rate of 0 they cannot be converted and count as not
    // given.
    if (sample >= 0) return sample;
    if (seconds >= 0.0 && rate > 0) return std::llround(seconds * rate);
    return -1;
  };
  Samples out{convert(spec.startSample, spec.startSeconds), convert(spec.endSample, spec.endSeconds)};
  // An end without a start is dropped too.
  if (out.start < 0) return {};
  return out;
}

BgmLoopData& BgmLoopData::Instance() {
  static BgmLoopData s_data;
  return s_data;
}

// Reduces a name to its table key: "BGM\Town.OGG|loop=0,100" becomes "town.ogg", or "town" without
// the extension. Folders are removed, so songs of the same name in different folders share one
// entry.
std::string BgmLoopData::KeyOf(std::string_view name, bool keep_extension) {
  if (const std::size_t at = LoopTagAt(name); at != std::string_view::npos) name = name.substr(0, at);
  std::string key = AsciiToLower(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  if (const std::size_t slash = key.find_last_of('/'); slash != std::string::npos) key.erase(0, slash + 1);
  if (!keep_extension) {
    // A dot in first place stays, otherwise a name like ".ogg" would end up as an empty key.
    if (const std::size_t dot = key.find_last_of('.'); dot != std::string::npos && dot >= 1) key.erase(dot);
  }
  return key;
}

bool BgmLoopData::Define(std::string_view name, std::string_view start, std::string_view end) {
  LoopSpec spec;
  // A start is required here, while the end may be empty. On failure the table stays as it was.
  if (name.empty() || !ParseLoopPoint(start, &spec.startSample, &spec.startSeconds) ||
      !ParseLoopPoint(end, &spec.endSample, &spec.endSeconds) || !spec.HasStart()) {
    DebugOut("[BGM] Sound.defineBgmLoop の書き方が違います: \"" + std::string(name) + "\" \"" + std::string(start) +
             "\" \"" + std::string(end) + "\"\n");
    return false;
  }
  spec.startText = std::string(start);
  spec.endText = std::string(end);
  // The extension is kept, so "town" and "town.ogg" are separate entries; defining the same key
  // again replaces the earlier one.
  m_table[KeyOf(name, true)] = std::move(spec);
  return true;
}

bool BgmLoopData::SetNext(std::string_view start, std::string_view end) {
  LoopSpec spec;
  if (!ParseLoopPoint(start, &spec.startSample, &spec.startSeconds) ||
      !ParseLoopPoint(end, &spec.endSample, &spec.endSeconds)) {
    DebugOut("[BGM] ループの位置の書き方が違います: \"" + std::string(start) + "\" \"" + std::string(end) + "\"\n");
    // A malformed call also discards a position that was still waiting, so the next song does not
    // pick up an older one.
    m_has_pending = false;
    return false;
  }
  // An empty start is valid and serves to cancel the waiting position.
  m_has_pending = spec.HasStart();
  if (m_has_pending) {
    spec.startText = std::string(start);
    spec.endText = std::string(end);
    m_pending = std::move(spec);
  }
  return true;
}

void BgmLoopData::EnsureTable() {
  if (m_table_loaded) return;
  // Set before the loader runs, so that a Resolve made from inside the script cannot start it
  // again. A failed load is not repeated either, until Reset.
  m_table_loaded = true;
  const TableLoader loader = m_loader != nullptr ? m_loader : &RunBgmLoopDataScript;
  if (!loader()) {
    DebugOut("[BGM] system/BgmLoopData が無いか読めませんでした（ループの位置は曲のタグか曲全体）\n");
  }
}

// The pointer leads into the table, so it must not be kept beyond a Reset.
const LoopSpec* BgmLoopData::Find(const std::string& key) const {
  const auto it = m_table.find(key);
  return it == m_table.end() ? nullptr : &it->second;
}

BgmLoopData::Resolved BgmLoopData::Resolve(std::string_view name) {
  Resolved out;
  out.cleanPath = std::string(name);
  if (const std::size_t at = LoopTagAt(name); at != std::string_view::npos) {
    // The tag is cut from the path even when its contents turn out to be malformed; the search
    // then goes on as if there had been no tag.
    out.cleanPath = std::string(name.substr(0, at));
    const std::string_view tag = name.substr(at + kLoopTag.size());
    const std::size_t comma = tag.find(',');
    const std::string_view start = tag.substr(0, comma);
    const std::string_view end = comma == std::string_view::npos ? std::string_view() : tag.substr(comma + 1);
    LoopSpec spec;
    if (ParseLoopPoint(start, &spec.startSample, &spec.startSeconds) &&
        ParseLoopPoint(end, &spec.endSample, &spec.endSeconds) && spec.HasStart()) {
      spec.startText = std::string(start);
      spec.endText = std::string(end);
      out.spec = std::move(spec);
      out.source = LoopSource::kScript;
    }
  }
  // The position from SetNext overrides a tag on the name and is used up here, so it applies to
  // one Resolve only.
  if (m_has_pending) {
    out.spec = m_pending;
    out.source = LoopSource::kScript;
    m_has_pending = false;
  }
  // A position from the script ends the search before the table is even loaded.
  if (out.source == LoopSource::kScript) return out;
  EnsureTable();
  const LoopSpec* found = Find(KeyOf(out.cleanPath, true));
  // The exact name goes first, then the one without extension: "town.ogg" also finds an entry made
  // for "town".
  if (found == nullptr) found = Find(KeyOf(out.cleanPath, false));
  if (found != nullptr) {
    out.spec = *found;
    out.source = LoopSource::kTable;
  }
  return out;
}

void BgmLoopData::LookupWithExtension(std::string_view clean_path, std::string_view extension, LoopSpec* spec,
                                      LoopSource* source) {
  // A script position is never replaced, whereas one from the table can be: after Resolve matched
  // "town", an entry for "town.ogg" found here takes its place.
  if (*source == LoopSource::kScript || extension.empty()) return;
  const std::string bare = KeyOf(clean_path, false);
  // Both keys are equal only if the name has no extension; one that has was already looked up in
  // full by Resolve.
  if (KeyOf(clean_path, true) != bare) return;  // the name has an extension of its own
  std::string ext = AsciiToLower(extension);
  // Accepts both "ogg" and ".ogg".
  if (ext.front() != '.') ext.insert(ext.begin(), '.');
  EnsureTable();
  if (const LoopSpec* found = Find(bare + ext)) {
    *spec = *found;
    *source = LoopSource::kTable;
  }
}

void BgmLoopData::Reset() {
  m_table.clear();
  m_pending = LoopSpec{};
  m_has_pending = false;
  // The next lookup runs the loader again; `m_loader` itself is kept.
  m_table_loaded = false;
}

std::string BgmRecordName(std::string_view clean_path, const LoopSpec& spec, LoopSource source) {
  // Builds a name that Resolve reads back to the same position, such as "bgm/town|loop=1:30,2:45".
  // It uses the original texts, so seconds remain seconds. Positions from the table are left out,
  // since the table can supply them again.
  if (source == LoopSource::kScript && spec.HasStart()) {
    return std::string(clean_path) + std::string(kLoopTag) + spec.startText + "," + spec.endText;
  }
  return std::string(clean_path);
}

std::string StripLoopTag(std::string_view name) {
  const std::size_t at = LoopTagAt(name);
  return std::string(at == std::string_view::npos ? name : name.substr(0, at));
}

// Ogg pages: "OggS", version, flags, granule (8), serial (4), sequence (4),
// CRC (4), segment count (1), segment table, body. Packet 1 of the first
// stream is the comment header.
SongLoopTags ReadOggLoopTags(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 27) return {};
  std::size_t page = 0;
  bool have_serial = false;
  std::uint32_t serial = 0;
  int packet = 0;
  std::vector<std::uint8_t> comment;
  bool comment_too_large = false;
  for (;;) {
    if (!StartsWith(bytes, page, "OggS") || bytes.size() - page < 27) return {};
    const std::size_t segments = bytes[page + 26];
    const std::size_t table = page + 27;
    if (bytes.size() - table < segments) return {};
    std::size_t body_size = 0;
    for (std::size_t i = 0; i < segments; ++i) body_size += bytes[table + i];
    const std::size_t body = table + segments;
    // If the data ends before the comment packet is complete, the result is empty, not a partial
    // reading.
    if (bytes.size() - body < body_size) return {};
    const std::uint32_t page_serial = U32(bytes, page + 14);
    if (!have_serial) {
      have_serial = true;
      serial = page_serial;
    }
    // The first page decides which stream is followed; pages with another serial number are
    // skipped whole.
    if (page_serial == serial) {
      std::size_t at = body;
      for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t length = bytes[table + i];
        if (packet == 1) {
          // An oversized packet is no longer collected but still followed to its end, where the
          // answer is empty.
          if (comment.size() + length > kCommentPacketLimit) {
            comment_too_large = true;
            comment.clear();
          }
          if (!comment_too_large) comment.insert(comment.end(), bytes.begin() + at, bytes.begin() + at + length);
        }
        at += length;
        // A segment of 255 bytes means the packet continues, a shorter one ends it: 600 bytes are
        // stored as 255, 255, 90, and 510 as 255, 255, 0. `packet` and `comment` outlive the page,
        // so a packet may run across several pages.
        if (length < 255) {
          if (packet == 1) return comment_too_large ? SongLoopTags{} : ParseLoopComments(comment);
          ++packet;
        }
      }
    }
    page = body + body_size;
    if (bytes.size() - page < 27) return {};
  }
}

// RIFF chunks from offset 12: id, size (LE), data padded to even length.
// "smpl": ... loop count at 36, first loop record at 44: id, type (48),
// start (52), end (56).
SongLoopTags ReadWavLoopPoints(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 20) return {};
  std::size_t at = 12;
  while (bytes.size() - at >= 8) {
    const std::uint32_t size = U32(bytes, at + 4);
    if (StartsWith(bytes, at, "smpl")) {
      const std::size_t room = bytes.size() - at;
      if (size < 36 || room < 44 || U32(bytes, at + 36) == 0) return {};
      // The offsets count from the chunk header, so one complete loop record needs a chunk size of
      // 36 + 24 = 60 and 8 more bytes in the data. Type 0 is a forward loop; other types are not
      // used.
      if (size < 60 || room < 68 || U32(bytes, at + 48) != 0) return {};
      const std::int64_t start = U32(bytes, at + 52);
      // The chunk names the last sample that is played, while the result holds the one after it:
      // 1000 and 4999 become 1000 and 5000. The 64-bit sum keeps the largest value from wrapping
      // to 0.
      const std::int64_t end = static_cast<std::int64_t>(U32(bytes, at + 56)) + 1;
      if (end <= start) return {};
      return {start, end};
    }
    // Added up in 64 bits, so a size near 4 GiB cannot wrap back into the data. A chunk at 12 with
    // size 5 is followed by one at 12 + 8 + 5 + 1 = 26.
    const std::uint64_t next = static_cast<std::uint64_t>(at) + 8 + size + (size & 1);
    if (next > bytes.size()) return {};
    at = static_cast<std::size_t>(next);
  }
  return {};
}

// Answers 0 when the rate cannot be found, which ToSamples treats as unknown.
int SampleRateOfSoundData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= 11) return 0;
  if (StartsWith(bytes, 0, "OggS")) {
    if (bytes.size() <= 27) return 0;
    // The first packet starts behind the 27 fixed bytes and the segment table, whose length is in
    // byte 26.
    const std::size_t packet = 27 + bytes[26];
    if (bytes.size() < packet + 16) return 0;  // room for the segment table and the header
    // The rate follows 7 bytes of type and magic, 4 of version and 1 of channel count.
    if (bytes[packet] == 1 && StartsWith(bytes, packet + 1, "vorbis")) return static_cast<int>(U32(bytes, packet + 12));
    // Opus positions count at 48000 Hz, whatever rate the recording once had.
    if (StartsWith(bytes, packet, "OpusHead")) return 48000;
    return 0;
  }
  if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE")) {
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
      const std::uint32_t size = U32(bytes, at + 4);
      if (StartsWith(bytes, at, "fmt ")) {
        if (size < 8 || bytes.size() - at < 16) return 0;
        return static_cast<int>(U32(bytes, at + 12));
      }
      const std::uint64_t next = static_cast<std::uint64_t>(at) + 8 + size + (size & 1);
      if (next > bytes.size()) return 0;
      at = static_cast<std::size_t>(next);
    }
  }
  return 0;
}

// An empty result stands for every failure. Files in a pack are fetched whole; of files on disk
// other than WAV at most the first 1 MiB is read, enough for tags near the start.
std::vector<std::uint8_t> ReadSoundFileHead(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  constexpr std::string_view kPack = "pack:///";
  if (path.starts_with(kPack)) {
    if (path.size() > kPack.size() && !PackArchive::Instance().GetFileData(path.substr(kPack.size()), &bytes)) {
      bytes.clear();
    }
    return bytes;
  }
  const bool wav = path.size() >= 4 && AsciiToLower(path.substr(path.size() - 4)) == ".wav";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(std::string(path)), ec);
  if (ec || (wav && size > kWavHeadBytes)) return bytes;
  const std::size_t limit = wav ? static_cast<std::size_t>(kWavHeadBytes) : kHeadBytes;
  FILE* file = std::fopen(std::string(path).c_str(), "rb");
  if (file == nullptr) return bytes;
  bytes.resize(std::min<std::uintmax_t>(size, limit));
  // Shrinks the buffer to what was really read, so a short read leaves no zero bytes at the end.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

void LogBgmLoopPosition(std::string_view clean_path, std::string_view resolved_path, const LoopSpec& spec,
                        LoopSource source, int rate, const std::vector<std::uint8_t>* bytes) {
  // Leaves before any file is opened, so distribution builds do not pay for the lookup.
  if (IsDistributionBuild()) return;
  std::string line;
  if (spec.HasStart()) {
    const LoopSpec::Samples samples = LoopSpec::ToSamples(spec, rate);
    const char* label = source == LoopSource::kScript ? "スクリプト" : source == LoopSource::kTable ? "設定ファイル" : "なし";
    line = FormatLoopPositionLine(label, samples.start, samples.end, rate);
  } else {
    // Declared outside the condition because `data` may point into it until the line is built.
    std::vector<std::uint8_t> head;
    if (bytes == nullptr) head = ReadSoundFileHead(resolved_path);
    const std::span<const std::uint8_t> data = bytes != nullptr ? std::span<const std::uint8_t>(*bytes) : head;
    SongLoopTags tags;
    if (data.size() >= 12) {
      if (StartsWith(data, 0, "OggS")) tags = ReadOggLoopTags(data);
      else if (StartsWith(data, 0, "RIFF") && StartsWith(data, 8, "WAVE")) tags = ReadWavLoopPoints(data);
    }
    line = tags.Found() ? FormatLoopPositionLine("曲のタグ", tags.start, tags.end, SampleRateOfSoundData(data))
                        : std::string("[BGM] ループの位置: 曲全体（命令・一覧の指定も曲の印も無い）");
  }
  line += " (" + std::string(clean_path) + ")\n";
  DebugLog(line);
  DiagLog::Write(line);
}

}  // namespace torvex
