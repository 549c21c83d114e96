// INI reading and one-key writing. The parser works on UTF-16 code units and,
// for the writer, remembers where each unit came from in the file's bytes, so
// a write splices new bytes into the original file and leaves the rest alone.
#include "platform/ini.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/files.h"
#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxIniBytes = 32u * 1024u * 1024u;
constexpr std::size_t kMaxCachedInis = 64;
constexpr std::size_t kNoPos = std::numeric_limits<std::size_t>::max();

enum class IniEncoding { kUtf16Le, kUtf8Bom, kUtf8, kCp932 };

// Decoded text; with tracking, offsets[i] is the byte offset of unit i and
// offsets[units.size()] the end of the bytes.
struct DecodedText {
  IniEncoding encoding = IniEncoding::kUtf8;
  std::u16string units;
  std::vector<std::uint32_t> offsets;
};

class Iconv final {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (valid()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  // Converts all of `in`; false on any invalid or unmappable input.
  bool Convert(std::string_view in, std::string* out) {
    out->assign(in.size() * 4 + 8, '\0');
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out->data();
    std::size_t out_left = out->size();
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(m_cd, &in_ptr, &in_left, &out_ptr, &out_left);
    if (result == static_cast<std::size_t>(-1) || in_left != 0) return false;
    // Conversions that substitute characters report them as irreversible.
    if (result != 0) return false;
    out->resize(out->size() - out_left);
    return true;
  }

 private:
  iconv_t m_cd;
};

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool DecodeUtf16Le(std::string_view bytes, bool track, DecodedText* out) {
  if (bytes.size() % 2 != 0) return false;
  out->encoding = IniEncoding::kUtf16Le;
  const std::size_t count = (bytes.size() - 2) / 2;
  out->units.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
    out->units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  if (track) {
    out->offsets.resize(count + 1);
    for (std::size_t i = 0; i <= count; ++i) out->offsets[i] = static_cast<std::uint32_t>(2 + 2 * i);
  }
  return true;
}

bool IniDecodeUtf8(std::string_view bytes, std::size_t start, bool track, DecodedText* out) {
  const std::string_view body = bytes.substr(start);
  if (!IsValidUtf8(body)) return false;
  out->units.clear();
  out->offsets.clear();
  out->units.reserve(body.size());
  if (track) out->offsets.reserve(body.size() + 1);
  std::size_t i = start;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      if (track) {
        out->offsets.push_back(static_cast<std::uint32_t>(i));
        out->offsets.push_back(static_cast<std::uint32_t>(i));
      }
    } else {
      out->units.push_back(static_cast<char16_t>(cp));
      if (track) out->offsets.push_back(static_cast<std::uint32_t>(i));
    }
    i += length;
  }
  if (track) out->offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
  return true;
}

// Character by character, so that every unit knows its bytes; ASCII maps to
// itself in CP932.
bool DecodeCp932(std::string_view bytes, std::size_t start, bool track, DecodedText* out) {
  Iconv cd("UTF-16LE", "CP932");
  if (!cd.valid()) return false;
  out->units.clear();
  out->offsets.clear();
  std::string converted;
  std::size_t i = start;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out->units.push_back(b0);
      if (track) out->offsets.push_back(static_cast<std::uint32_t>(i));
      ++i;
      continue;
    }
    const std::size_t length = IsCp932Lead(b0) ? 2 : 1;
    if (i + length > bytes.size()) return false;
    if (!cd.Convert(bytes.substr(i, length), &converted) || converted.empty() || converted.size() % 2 != 0) {
      return false;
    }
    for (std::size_t k = 0; k < converted.size(); k += 2) {
      out->units.push_back(static_cast<char16_t>(static_cast<unsigned char>(converted[k]) |
                                                 (static_cast<unsigned char>(converted[k + 1]) << 8)));
      if (track) out->offsets.push_back(static_cast<std::uint32_t>(i));
    }
    i += length;
  }
  if (track) out->offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
  out->encoding = IniEncoding::kCp932;
  return true;
}

// UTF-16LE with BOM, else UTF-8 (BOM skipped), else CP932.
bool DecodeIniBytes(std::string_view bytes, bool track, DecodedText* out) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return DecodeUtf16Le(bytes, track, out);
  }
  std::size_t start = 0;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  if (IniDecodeUtf8(bytes, start, track, out)) {
    out->encoding = start == 3 ? IniEncoding::kUtf8Bom : IniEncoding::kUtf8;
    return true;
  }
  return DecodeCp932(bytes, start, track, out);
}

// Where a pair and a header sit in the file, for the writer.
struct PairSpan {
  std::size_t value_begin = 0;  // bytes of the value (empty value: both at the insertion point)
  std::size_t value_end = 0;
  std::size_t line_after = 0;  // first byte after the line's LF (end of file when none)
  bool line_has_end = false;
};
struct SectionSpan {
  std::size_t header_after = 0;
  bool header_has_end = true;
  std::vector<PairSpan> pairs;
};

struct ParsedIni {
  std::vector<IniDocument::Section> sections;
  std::vector<SectionSpan> spans;  // parallel to sections when tracked
};

bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void ParseIni(const DecodedText& text, bool track, ParsedIni* out) {
  out->sections.clear();
  out->spans.clear();
  const std::u16string& units = text.units;
  const std::size_t n = units.size();

  // Block comments outside double quotes go first; their line ends stay.
  std::u16string kept;
  std::vector<std::uint32_t> origin;
  kept.reserve(n);
  if (track) origin.reserve(n);
  bool in_quote = false;
  for (std::size_t i = 0; i < n;) {
    const char16_t c = units[i];
    if (!in_quote && c == u'/' && i + 1 < n && units[i + 1] == u'*') {
      i += 2;
      while (i < n && !(units[i] == u'*' && i + 1 < n && units[i + 1] == u'/')) {
        if (units[i] == u'\n') {
          kept.push_back(u'\n');
          if (track) origin.push_back(static_cast<std::uint32_t>(i));
        }
        ++i;
      }
      if (i < n) i += 2;
      continue;
    }
    if (c == u'"') in_quote = !in_quote;
    kept.push_back(c);
    if (track) origin.push_back(static_cast<std::uint32_t>(i));
    ++i;
  }

  auto byte_begin = [&](std::uint32_t unit) -> std::size_t { return text.offsets[unit]; };
  auto byte_end = [&](std::uint32_t unit) -> std::size_t { return text.offsets[unit + 1]; };
  const std::size_t total_bytes = track ? text.offsets[n] : 0;

  std::u16string line;
  std::vector<std::uint32_t> line_origin;
  std::size_t pos = 0;
  while (pos < kept.size()) {
    std::size_t lf = kept.find(u'\n', pos);
    const bool has_end = lf != std::u16string::npos;
    if (!has_end) lf = kept.size();
    line.clear();
    line_origin.clear();
    for (std::size_t k = pos; k < lf; ++k) {
      if (kept[k] == u'\r') continue;
      line.push_back(kept[k]);
      if (track) line_origin.push_back(origin[k]);
    }
    const std::size_t line_after = !track ? 0 : has_end ? byte_end(origin[lf]) : total_bytes;
    pos = lf + 1;

    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && IsBlank(line[b])) ++b;
    while (e > b && IsBlank(line[e - 1])) --e;
    if (b == e) continue;
    if (line[b] == u';' || line[b] == u'#' || (line[b] == u'/' && b + 1 < e && line[b + 1] == u'/')) continue;

    if (line[b] == u'[' && line[e - 1] == u']' && e - b >= 2) {
      std::size_t nb = b + 1;
      std::size_t ne = e - 1;
      while (nb < ne && IsBlank(line[nb])) ++nb;
      while (ne > nb && IsBlank(line[ne - 1])) --ne;
      out->sections.push_back({line.substr(nb, ne - nb), {}});
      if (track) out->spans.push_back({line_after, has_end, {}});
      continue;
    }

    // Line comments outside double quotes.
    bool quoted = false;
    for (std::size_t k = b; k < e; ++k) {
      const char16_t c = line[k];
      if (c == u'"') {
        quoted = !quoted;
      } else if (!quoted && (c == u'#' || c == u';' || (c == u'/' && k + 1 < e && line[k + 1] == u'/'))) {
        e = k;
        break;
      }
    }
    while (e > b && IsBlank(line[e - 1])) --e;
    std::size_t eq = b;
    while (eq < e && line[eq] != u'=') ++eq;
    if (eq >= e) continue;
    std::size_t kb = b;
    std::size_t ke = eq;
    while (ke > kb && IsBlank(line[ke - 1])) --ke;
    if (kb == ke) continue;
    std::size_t vb = eq + 1;
    std::size_t ve = e;
    while (vb < ve && IsBlank(line[vb])) ++vb;

    if (out->sections.empty()) {
      out->sections.push_back({});
      if (track) out->spans.push_back({0, true, {}});
    }
    out->sections.back().pairs.emplace_back(line.substr(kb, ke - kb), line.substr(vb, ve - vb));
    if (track) {
      PairSpan span;
      if (vb < ve) {
        span.value_begin = byte_begin(line_origin[vb]);
        span.value_end = byte_end(line_origin[ve - 1]);
      } else {
        span.value_begin = span.value_end = byte_end(line_origin[eq]);
      }
      span.line_after = line_after;
      span.line_has_end = has_end;
      out->spans.back().pairs.push_back(span);
    }
  }
}

bool EncodeFor(IniEncoding encoding, std::string_view utf8, std::string* out) {
  out->clear();
  switch (encoding) {
    case IniEncoding::kUtf16Le: {
      const std::u16string wide = Utf8ToWide(utf8);
      if (wide.empty() && !utf8.empty()) return false;
      for (char16_t c : wide) {
        out->push_back(static_cast<char>(c & 0xFF));
        out->push_back(static_cast<char>(c >> 8));
      }
      return true;
    }
    case IniEncoding::kUtf8:
    case IniEncoding::kUtf8Bom:
      if (!IsValidUtf8(utf8)) return false;
      out->assign(utf8);
      return true;
    case IniEncoding::kCp932: {
      if (utf8.empty()) return true;
      Iconv cd("CP932", "UTF-8");
      return cd.valid() && cd.Convert(utf8, out);
    }
  }
  return false;
}

bool SameSections(const std::vector<IniDocument::Section>& a, const std::vector<IniDocument::Section>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].pairs != b[i].pairs) return false;
  }
  return true;
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// ReadIniInt's documents, keyed by the resolved path and checked against the
// file's identity, size and modification time.
struct IniCacheEntry {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  IniDocument document;
};

struct IniCache {
  std::mutex mutex;
  std::unordered_map<std::string, IniCacheEntry> entries;
};

IniCache& GetIniCache() {
  static IniCache* cache = new IniCache();
  return *cache;
}

}  // namespace

bool IniDocument::LoadFile(std::string_view path) {
  m_path.clear();
  m_sections.clear();
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxIniBytes) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  const bool ok = LoadBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  m_path.assign(path);
  return ok;
}

bool IniDocument::LoadBytes(std::string_view bytes) {
  m_path.clear();
  m_sections.clear();
  if (bytes.size() > kMaxIniBytes) return false;
  DecodedText text;
  if (!DecodeIniBytes(bytes, false, &text)) return false;
  ParsedIni parsed;
  ParseIni(text, false, &parsed);
  m_sections = std::move(parsed.sections);
  return true;
}

std::vector<std::u16string> IniDocument::GetValues(std::u16string_view section, std::u16string_view key) const {
  std::vector<std::u16string> values;
  for (const Section& candidate : m_sections) {
    if (!EqualsNoCaseWide(candidate.name, section)) continue;
    for (const auto& [name, value] : candidate.pairs) {
      if (EqualsNoCaseWide(name, key)) values.push_back(value);
    }
    break;  // only the first section of that name
  }
  return values;
}

bool IniDocument::GetString(std::string_view section, std::string_view key, std::string* out) const {
  if (out != nullptr) out->clear();
  const std::u16string wide_section = Utf8ToWide(section);
  const std::u16string wide_key = Utf8ToWide(key);
  if ((wide_section.empty() && !section.empty()) || wide_key.empty()) return false;
  const std::vector<std::u16string> values = GetValues(wide_section, wide_key);
  if (values.empty()) return false;
  if (out != nullptr) *out = WideToUtf8(values.back());
  return true;
}

int ReadIniInt(std::string_view path, std::string_view section, std::string_view key, int default_value) {
  const std::string resolved = MakeLongPath(path);
  struct stat st;
  IniCache& cache = GetIniCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (resolved.empty() || stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    cache.entries.erase(resolved);
    return default_value;
  }
  auto found = cache.entries.find(resolved);
  const bool fresh = found != cache.entries.end() && found->second.dev == st.st_dev &&
                     found->second.ino == st.st_ino && found->second.size == st.st_size &&
                     found->second.mtime.tv_sec == st.st_mtim.tv_sec &&
                     found->second.mtime.tv_nsec == st.st_mtim.tv_nsec;
  if (!fresh) {
    if (cache.entries.size() >= kMaxCachedInis) cache.entries.clear();
    IniCacheEntry entry;
    entry.dev = st.st_dev;
    entry.ino = st.st_ino;
    entry.size = st.st_size;
    entry.mtime = st.st_mtim;
    entry.document.LoadFile(resolved);  // an unreadable file caches as empty
    found = cache.entries.insert_or_assign(resolved, std::move(entry)).first;
  }
  std::string text;
  if (!found->second.document.GetString(section, key, &text)) return default_value;
  return ParseInt32(text).value_or(default_value);
}

void ClearIniCache() {
  IniCache& cache = GetIniCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries.clear();
}

bool WriteIniString(std::string_view path, std::string_view section, std::string_view key, std::string_view value) {
  const std::string section_text = Trim(section);
  const std::string key_text = Trim(key);
  const std::string value_text = Trim(value);
  if (path.empty() || section_text.empty() || key_text.empty()) return false;
  // A line break would add lines of its own to the file.
  if (HasLineBreakOrNul(section_text) || HasLineBreakOrNul(key_text) || HasLineBreakOrNul(value_text)) {
    return false;
  }
  const std::u16string wide_section = Utf8ToWide(section_text);
  const std::u16string wide_key = Utf8ToWide(key_text);
  const std::u16string wide_value = Utf8ToWide(value_text);
  if (wide_section.empty() || wide_key.empty() || (wide_value.empty() && !value_text.empty())) return false;

  std::string bytes;
  if (FileExists(path)) {
    const std::int64_t size = GetFileSizeOf(path);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxIniBytes) return false;
    if (!ReadWholeFileText(path, &bytes) || bytes.size() > kMaxIniBytes) return false;
  }
  DecodedText text;
  if (!DecodeIniBytes(bytes, true, &text)) return false;  // never rewrite what we cannot read
  ParsedIni parsed;
  ParseIni(text, true, &parsed);

  std::string newline = "\r\n";
  if (text.units.find(u'\n') != std::u16string::npos && text.units.find(u"\r\n") == std::u16string::npos) {
    newline = "\n";
  }

  // The document the new file must parse to: only this key differs.
  std::vector<IniDocument::Section> expected = parsed.sections;
  std::size_t splice_begin = 0;
  std::size_t splice_end = 0;
  std::string insert_utf8;

  std::size_t section_index = kNoPos;
  for (std::size_t i = 0; i < parsed.sections.size(); ++i) {
    if (EqualsNoCaseWide(parsed.sections[i].name, wide_section)) {
      section_index = i;
      break;
    }
  }
  if (section_index != kNoPos) {
    const auto& pairs = parsed.sections[section_index].pairs;
    const SectionSpan& span = parsed.spans[section_index];
    std::size_t pair_index = kNoPos;
    for (std::size_t i = pairs.size(); i > 0; --i) {
      if (EqualsNoCaseWide(pairs[i - 1].first, wide_key)) {
        pair_index = i - 1;
        break;
      }
    }
    if (pair_index != kNoPos) {
      // The last one: that is the value the readers answer.
      splice_begin = span.pairs[pair_index].value_begin;
      splice_end = span.pairs[pair_index].value_end;
      insert_utf8 = value_text;
      expected[section_index].pairs[pair_index].second = wide_value;
    } else {
      const bool after_pair = !span.pairs.empty();
      const std::size_t at = after_pair ? span.pairs.back().line_after : span.header_after;
      const bool has_end = after_pair ? span.pairs.back().line_has_end : span.header_has_end;
      splice_begin = splice_end = at;
      insert_utf8 = (has_end ? "" : newline) + key_text + "=" + value_text + (has_end ? newline : "");
      expected[section_index].pairs.emplace_back(wide_key, wide_value);
    }
  } else {
    splice_begin = splice_end = bytes.size();
    const bool ends_with_line = text.units.empty() || text.units.back() == u'\n';
    insert_utf8 = (ends_with_line ? "" : newline) + "[" + section_text + "]" + newline + key_text + "=" +
                  value_text + newline;
    expected.push_back({wide_section, {{wide_key, wide_value}}});
  }

  std::string encoded;
  if (!EncodeFor(text.encoding, insert_utf8, &encoded)) return false;
  std::string updated;
  updated.reserve(bytes.size() + encoded.size());
  updated.append(bytes, 0, splice_begin);
  updated.append(encoded);
  updated.append(bytes, splice_end, std::string::npos);
  if (updated.size() > kMaxIniBytes) return false;

  // Markers in the text (quotes, comment starts) could change how other lines
  // read; refuse any write that would.
  DecodedText check_text;
  ParsedIni check;
  if (!DecodeIniBytes(updated, false, &check_text)) return false;
  ParseIni(check_text, false, &check);
  if (!SameSections(check.sections, expected)) return false;

  const bool ok = WriteWholeFile(path, updated);
  ClearIniCache();
  return ok;
}

}  // namespace torvex
