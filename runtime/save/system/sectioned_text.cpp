#include "runtime/save/system/sectioned_text.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

bool IsTrimSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string TrimText(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimSpace(text[begin])) ++begin;
  while (end > begin && IsTrimSpace(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsBlank(const TextLine& line) { return TrimText(line.raw).empty(); }

// The key of a trimmed key=value line; empty for a comment and for a line
// without a key before its `=`.
std::u16string KeyOfTrimmedLine(std::u16string_view trimmed) {
  if (trimmed.empty() || trimmed[0] == u';' || trimmed[0] == u'#' || StartsWith(trimmed, u"//")) return {};
  const std::size_t eq = trimmed.find(u'=');
  if (eq == std::u16string_view::npos || eq == 0) return {};
  return TrimText(trimmed.substr(0, eq));
}

bool IsHeaderText(std::u16string_view trimmed) {
  return trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']';
}

// The read flags and the blobs: a Count or Size and the Data lines it counts,
// read only as a whole.
bool IsReadWholeSection(std::u16string_view name) {
  for (std::u16string_view whole : {u"ReadFlags", u"Backlog", u"Gallery", u"VarSnapGlobal"}) {
    if (SectionNameEquals(name, whole)) return true;
  }
  return false;
}

// Whether a NUL of a line may stand where a line end was: two NULs side by
// side or one after a CR (a zeroed stretch that may have covered line ends).
bool NulMayHideLineEnd(std::u16string_view line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == 0 && (line[i - 1] == 0 || line[i - 1] == u'\r')) return true;
  }
  return false;
}

// The sections WriteSystemDataText writes and the keys it writes in each:
// "*" any key (one per variable), "Data*" a Data line of any number.
struct WriterSection {
  std::u16string_view name;
  std::u16string_view keys;  // separated by single spaces
};
constexpr WriterSection kWriterSections[] = {
    {u"SystemSave", u"SaveRoot BrandName GameName SaveDataID"},
    {u"Display", u"TargetMonitorIndex ScreenMode WindowMode CubicStrength LanczosLobes MultiCore CoreCount "
                 u"RenderWidth RenderHeight ScaleMode ContentAspectMode MenuBarMode"},
    {u"Startup", u"StartupDialog"},
    {u"Window", u"FPS TopMost ClientWidth ClientHeight RectValid RectLeft RectTop RectRight RectBottom"},
    {u"SaveRedirect", u"Path"},
    {u"FontSettings", u"FontFamily Quality Bold DropShadow Outline OutlineEmphasis StyleColor"},
    {u"ReadFlags", u"Count Data*"},
    {u"GameConfig", u"*"},
    {u"PersistFlags", u"*"},
    {u"Backlog", u"Size Data*"},
    {u"Gallery", u"Size Data*"},
    {u"VarSnapGlobal", u"Size Data*"},
    {u"Graphics", u"VSync GpuPreference GpuAdapter"},
};
constexpr std::size_t kWriterSectionCount = std::size(kWriterSections);

// The fewest NUL characters that can have hidden a whole header the writer
// writes: both brackets and the shortest name ("[Window]"). A shorter run
// leaves a bracket of any such header it touched; a header that lost both
// brackets to two short runs still shows its name between them.
constexpr std::size_t ShortestWriterHeader() {
  std::size_t shortest = kWriterSections[0].name.size();
  for (const WriterSection& section : kWriterSections) shortest = std::min(shortest, section.name.size());
  return shortest + 2;
}
constexpr std::size_t kShortestWriterHeader = ShortestWriterHeader();

bool IsWriterKey(const WriterSection& section, std::u16string_view key) {
  std::u16string_view keys = section.keys;
  while (!keys.empty()) {
    const std::size_t space = keys.find(u' ');
    const std::u16string_view word = keys.substr(0, space);
    if (word == u"*") return true;
    if (word == u"Data*") {
      if (key.size() >= 5 && SectionNameEquals(key.substr(0, 4), u"Data")) return true;
    } else if (SectionNameEquals(word, key)) {
      return true;
    }
    keys = space == std::u16string_view::npos ? std::u16string_view() : keys.substr(space + 1);
  }
  return false;
}

std::size_t LongestNulRun(std::u16string_view line) {
  std::size_t longest = 0;
  for (std::size_t i = 0, run = 0; i < line.size(); ++i) {
    run = line[i] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Whether a line holding NUL characters shows the shape of a damaged
// section header: a bracket (a header with a NUL inside, or one joined to
// its neighbour where a NUL took the line end between them), or a name with
// a NUL at both ends (a header whose brackets went).
bool ShowsSectionHeader(std::u16string_view line) {
  if (line.find_first_of(u"[]") != std::u16string_view::npos) return true;
  const std::u16string trimmed = TrimText(line);
  return trimmed.size() >= 3 && trimmed.front() == 0 && trimmed.back() == 0 &&
         trimmed.find_first_not_of(u'\0') != std::u16string::npos;
}

// Whether a line holding NUL characters is one header line and no more: no
// NUL where a line end may have been, and in brackets, or a NUL in place of
// either.
bool IsHeaderAlone(std::u16string_view line) {
  if (NulMayHideLineEnd(line)) return false;
  const std::u16string trimmed = TrimText(line);
  return trimmed.size() >= 2 && (trimmed.front() == u'[' || trimmed.front() == 0) &&
         (trimmed.back() == u']' || trimmed.back() == 0);
}

bool IsUtf16SaveText(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
}

bool IsSdatBytes(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'A' && bytes[3] == 'T';
}

// Reads the line of UTF-16 text bytes that begins at `start` into `text`,
// without its line end, and answers where the next line begins: past its
// LF, or at the end of the bytes for the last line (an odd last byte with it).
std::size_t ReadUtf16Line(const std::vector<std::uint8_t>& bytes, std::size_t start, std::u16string* text) {
  text->clear();
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == u'\n') return i + 2;
    text->push_back(unit);
  }
  return bytes.size();
}

using WriterSectionSet = std::array<bool, kWriterSectionCount>;

// The writer's section of that name; kWriterSectionCount for any other.
std::size_t WriterSectionIndex(std::u16string_view name) {
  for (std::size_t i = 0; i < kWriterSectionCount; ++i) {
    if (SectionNameEquals(name, kWriterSections[i].name)) return i;
  }
  return kWriterSectionCount;
}

// The writer's sections whose header stands on a line without NUL.
WriterSectionSet IntactWriterHeaders(const std::vector<std::uint8_t>& bytes) {
  WriterSectionSet intact{};
  std::u16string line;
  for (std::size_t pos = 2; pos < bytes.size();) {
    pos = ReadUtf16Line(bytes, pos, &line);
    if (line.find(u'\0') != std::u16string::npos) continue;
    const std::u16string trimmed = TrimText(line);
    if (!IsHeaderText(trimmed)) continue;
    const std::size_t index = WriterSectionIndex(TrimText(std::u16string_view(trimmed).substr(1, trimmed.size() - 2)));
    if (index < kWriterSectionCount) intact[index] = true;
  }
  return intact;
}

// Whether a line holding NUL characters may on its own have held a section
// header: its shape shows one, or a run of NULs may have covered one whole.
bool MayHoldSectionHeader(std::u16string_view line) {
  return ShowsSectionHeader(line) || LongestNulRun(line) >= kShortestWriterHeader;
}

// Whether the keyed lines from `from` on, up to the next intact header or the
// next line that may on its own have held one, could be those of a writer's
// section whose header stands on no line without NUL (`intact`): a header of
// its that the run of NULs just before hid would have made them its lines.
// A line with a key that the writer writes in the section they stand in
// (`current`) and not in that one shows they are not its. Without a keyed
// line there, no value could be read under another section.
bool MissingSectionCouldOwnLinesFrom(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                     const WriterSectionSet& intact, std::size_t current) {
  WriterSectionSet could;
  for (std::size_t i = 0; i < kWriterSectionCount; ++i) could[i] = !intact[i];
  const auto any = [&could] { return std::find(could.begin(), could.end(), true) != could.end(); };
  bool keyed = false;
  std::u16string line;
  for (std::size_t pos = from; pos < bytes.size() && any();) {
    pos = ReadUtf16Line(bytes, pos, &line);
    if (line.find(u'\0') != std::u16string::npos) {
      if (MayHoldSectionHeader(line)) break;
      continue;  // dropped, and the lines after it stay in the same section
    }
    const std::u16string trimmed = TrimText(line);
    if (IsHeaderText(trimmed)) break;
    const std::u16string key = KeyOfTrimmedLine(trimmed);
    if (key.empty()) continue;
    keyed = true;
    if (current == kWriterSectionCount || !IsWriterKey(kWriterSections[current], key)) continue;
    for (std::size_t i = 0; i < kWriterSectionCount; ++i) could[i] = could[i] && IsWriterKey(kWriterSections[i], key);
  }
  return keyed && any();
}

// Inserts after the last keyed or non-blank line, so trailing blank lines stay
// at the end of the section.
void AppendLine(TextSection* section, TextLine line) {
  std::size_t insert_at = 0;
  for (std::size_t i = section->lines.size(); i > 0; --i) {
    const TextLine& existing = section->lines[i - 1];
    if (!existing.key.empty() || !IsBlank(existing)) {
      insert_at = i;
      break;
    }
  }
  section->lines.insert(section->lines.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(line));
}

TextLine MakeKeyLine(std::u16string_view key, std::u16string_view value) {
  TextLine line;
  line.raw = std::u16string(key) + u"=" + std::u16string(value);
  line.key = TrimText(key);
  return line;
}

}  // namespace

bool SectionNameEquals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::u16string DecodeSaveText(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::u16string text;
    if (bytes.size() < 4) return text;
    text.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return text;
  }
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (view.size() >= 3 && static_cast<unsigned char>(view[0]) == 0xEF &&
      static_cast<unsigned char>(view[1]) == 0xBB && static_cast<unsigned char>(view[2]) == 0xBF) {
    view.remove_prefix(3);
  }
  if (view.empty()) return {};
  if (IsValidUtf8(view)) return Utf8ToWide(view);
  if (auto converted = Cp932ToUtf8(view)) return Utf8ToWide(*converted);
  return {};
}

bool IsNulDamagedText(const std::vector<std::uint8_t>& bytes) {
  if (IsUtf16SaveText(bytes) || IsSdatBytes(bytes)) return false;
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end();
}

NulLineDrop DropLinesHoldingNul(std::vector<std::uint8_t>* bytes) {
  NulLineDrop drop;
  if (!IsUtf16SaveText(*bytes)) return drop;
  const std::vector<std::uint8_t>& in = *bytes;
  const WriterSectionSet intact = IntactWriterHeaders(in);
  std::vector<std::uint8_t> kept(in.begin(), in.begin() + 2);
  kept.reserve(in.size());
  const auto orphan = [&drop](std::size_t lines, std::size_t first) {
    if (lines == 0) return;
    if (drop.orphaned_lines == 0) drop.first_orphaned_line = first;
    drop.orphaned_lines += lines;
  };
  // Past a dropped line that may have held the header of the lines after it:
  // they belong to no known section until the next header.
  bool sectionless = false;
  // The section the kept lines are in: whether it reads only whole, where its
  // header lies in `kept`, the header's line number and the lines kept of it.
  bool whole_only = false;
  std::size_t writer_section = kWriterSectionCount;
  std::size_t section_at = 0;
  std::size_t section_line = 0;
  std::size_t section_kept = 0;
  std::size_t line_number = 1;
  std::u16string line;
  for (std::size_t line_start = 2; line_start < in.size(); ++line_number) {
    const std::size_t line_after = ReadUtf16Line(in, line_start, &line);
    const std::u16string trimmed = TrimText(line);
    bool keep = true;
    if (line.find(u'\0') != std::u16string::npos) {
      keep = false;
      if (drop.nul_lines++ == 0) drop.first_nul_line = line_number;
      if (!sectionless && whole_only && !IsHeaderAlone(line)) {
        // A list or blob without one of its lines cannot be read, and a short
        // copy written back would read as a file cut short: it goes whole.
        kept.resize(section_at);
        orphan(section_kept, section_line);
        sectionless = true;
      }
      // A header that only a long run can have hidden matters when the lines
      // after it could be those of a section whose header is gone.
      sectionless = sectionless || ShowsSectionHeader(line) ||
                    (LongestNulRun(line) >= kShortestWriterHeader &&
                     MissingSectionCouldOwnLinesFrom(in, line_after, intact, writer_section));
    } else if (IsHeaderText(trimmed)) {
      sectionless = false;
      const std::u16string name = TrimText(std::u16string_view(trimmed).substr(1, trimmed.size() - 2));
      whole_only = IsReadWholeSection(name);
      writer_section = WriterSectionIndex(name);
      section_at = kept.size();
      section_line = line_number;
      section_kept = 0;
    } else if (sectionless) {
      keep = false;
      orphan(1, line_number);
    }
    if (keep) {
      kept.insert(kept.end(), in.begin() + static_cast<std::ptrdiff_t>(line_start),
                  in.begin() + static_cast<std::ptrdiff_t>(line_after));
      ++section_kept;
    }
    line_start = line_after;
  }
  if (drop.total() > 0) *bytes = std::move(kept);
  return drop;
}

CutLineDrop DropCutLastLine(std::vector<std::uint8_t>* bytes) {
  CutLineDrop cut;
  if (!IsUtf16SaveText(*bytes)) return cut;
  std::vector<std::uint8_t>& in = *bytes;
  if (in.size() % 2 != 0) in.pop_back();  // half a code unit, which no reader reads
  const std::size_t n = in.size();
  if (n < 4 || (in[n - 2] == 0x0A && in[n - 1] == 0x00)) return cut;
  // Where the last line begins, and the header of the section it stands in.
  std::size_t line_number = 1;
  std::size_t start = 2;
  bool whole_only = false;
  std::size_t section_at = 0;
  std::size_t section_line = 0;
  std::u16string line;
  for (std::size_t after = ReadUtf16Line(in, start, &line); after < n; after = ReadUtf16Line(in, start, &line)) {
    const std::u16string trimmed = TrimText(line);
    if (line.find(u'\0') == std::u16string::npos && IsHeaderText(trimmed)) {
      whole_only = IsReadWholeSection(TrimText(std::u16string_view(trimmed).substr(1, trimmed.size() - 2)));
      section_at = start;
      section_line = line_number;
    }
    start = after;
    ++line_number;
  }
  if (line.find(u'\0') != std::u16string::npos) return cut;  // a zeroed tail, the NUL rule's
  cut.line = line_number;
  if (!line.empty() && line.back() == u'\r') {
    cut.kept = true;
    in.push_back(0x0A);
    in.push_back(0x00);
    return cut;
  }
  if (whole_only) {
    cut.section_line = section_line;
    cut.section_lines = line_number - section_line;
    start = section_at;
  }
  in.resize(start);
  return cut;
}

std::vector<std::uint8_t> EncodeSaveText(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 + text.size() * 2);
  bytes.push_back(0xFF);
  bytes.push_back(0xFE);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

SectionedText::SectionedText() { m_sections.push_back(TextSection{}); }

bool SectionedText::LoadFile(std::string_view path) {
  m_sections.clear();
  m_sections.push_back(TextSection{});
  m_original_bytes.clear();
  m_loaded_from_text = false;
  m_dropped_nul_lines = 0;
  std::vector<std::uint8_t> bytes;
  if (!ReadSystemSaveFileBytes(path, &bytes) || bytes.empty()) return false;
  if (IsSdatBytes(bytes)) {
    m_original_bytes = bytes;
    return true;
  }
  if (IsNulDamagedText(bytes)) return false;
  m_original_bytes = bytes;
  m_loaded_from_text = true;
  // A damaged line is neither read nor written back: the next write leaves it out.
  DropCutLastLine(&bytes);
  m_dropped_nul_lines = DropLinesHoldingNul(&bytes).total();
  LoadText(DecodeSaveText(bytes));
  return true;
}

void SectionedText::LoadText(std::u16string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(u'\n', pos);
    const bool last = end == std::u16string_view::npos;
    if (last) end = text.size();
    std::u16string line(text.substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (last && line.empty()) break;
    const std::u16string trimmed = TrimText(line);
    if (IsHeaderText(trimmed)) {
      TextSection section;
      section.name = TrimText(std::u16string_view(trimmed).substr(1, trimmed.size() - 2));
      section.named = true;
      m_sections.push_back(std::move(section));
      continue;
    }
    TextLine entry;
    entry.raw = line;
    entry.key = KeyOfTrimmedLine(trimmed);
    m_sections.back().lines.push_back(std::move(entry));
  }
}

bool SectionedText::GetEntries(std::u16string_view section, TextPairs* pairs) const {
  pairs->clear();
  for (const TextSection& s : m_sections) {
    if (!s.named || !SectionNameEquals(s.name, section)) continue;
    for (const TextLine& line : s.lines) {
      if (line.key.empty()) continue;
      const std::size_t eq = line.raw.find(u'=');
      pairs->emplace_back(line.key, eq == std::u16string::npos ? std::u16string()
                                                                : TrimText(std::u16string_view(line.raw).substr(eq + 1)));
    }
    return true;
  }
  return false;
}

TextSection& SectionedText::FindOrAddSection(std::u16string_view section) {
  for (TextSection& s : m_sections) {
    if (s.named && SectionNameEquals(s.name, section)) return s;
  }
  TextSection& last = m_sections.back();
  if ((last.named && last.lines.empty()) || (!last.lines.empty() && !IsBlank(last.lines.back()))) {
    last.lines.push_back(TextLine{});
  }
  TextSection added;
  added.name = std::u16string(section);
  added.named = true;
  m_sections.push_back(std::move(added));
  return m_sections.back();
}

void SectionedText::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  TextSection& s = FindOrAddSection(section);
  TextLine line = MakeKeyLine(key, value);
  if (s.lines.empty()) {
    s.lines.push_back(std::move(line));
    return;
  }
  bool replaced = false;
  for (std::size_t i = 0; i < s.lines.size();) {
    if (!s.lines[i].key.empty() && SectionNameEquals(s.lines[i].key, key)) {
      if (!replaced) {
        s.lines[i].raw = line.raw;
        s.lines[i].key = line.key;
        replaced = true;
        ++i;
      } else {
        s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(i));
      }
      continue;
    }
    ++i;
  }
  if (!replaced) AppendLine(&s, std::move(line));
}

void SectionedText::ReplaceEntries(std::u16string_view section, const TextPairs& pairs) {
  TextSection& s = FindOrAddSection(section);
  std::vector<TextLine> kept;
  for (TextLine& line : s.lines) {
    if (line.key.empty()) kept.push_back(std::move(line));
  }
  s.lines = std::move(kept);
  for (const auto& [key, value] : pairs) AppendLine(&s, MakeKeyLine(key, value));
}

void SectionedText::RemoveSection(std::u16string_view section) {
  for (std::size_t i = 0; i < m_sections.size();) {
    if (m_sections[i].named && SectionNameEquals(m_sections[i].name, section)) {
      m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

std::u16string SectionedText::Serialize() const {
  std::u16string text;
  for (const TextSection& s : m_sections) {
    if (s.named) text += u"[" + s.name + u"]\r\n";
    for (const TextLine& line : s.lines) text += line.raw + u"\r\n";
  }
  return text;
}

bool SectionedText::WriteFile(std::string_view path) {
  const std::vector<std::uint8_t> bytes = EncodeSaveText(Serialize());
  if (bytes.size() > kSystemSaveMaxFileBytes) {
    // The readers could not read it back whole.
    TellSystemSaveWriteRefused("平文の systemdata が " + std::to_string(bytes.size()) + " バイトになり、読める上限 " +
                               std::to_string(kSystemSaveMaxFileBytes) + " バイトを超えます");
    return false;
  }
  if (m_loaded_from_text && bytes == m_original_bytes) {
    SystemSaveDebugLog("[SystemSave] 書込省略（平文。前回と同じ中身）\n");
    return true;
  }
  return WriteFileAtomically(path, bytes);
}

}  // namespace torvex
