// SectionedText: a plain-text system save held line by line, so that every
// comment, blank line, foreign key and foreign section survives a rewrite and
// only the keys the writer sets change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

struct TextLine {
  std::u16string raw;  ///< the line without its line end, untrimmed
  std::u16string key;  ///< trimmed key of a key=value line, else empty
};

struct TextSection {
  std::u16string name;
  bool named = false;
  std::vector<TextLine> lines;
};

using TextPairs = std::vector<std::pair<std::u16string, std::u16string>>;

class SectionedText final {
 public:
  SectionedText();

  /// Replaces the content with the file (at most 16 MiB). A missing, empty,
  /// too large or container ("SDAT") file gives an empty model; so does a
  /// text damaged by NUL bytes (IsNulDamagedText: false). The lines of a
  /// UTF-16 text that DropCutLastLine and DropLinesHoldingNul remove are left
  /// out, so a write drops them.
  bool LoadFile(std::string_view path);
  /// Lines the last LoadFile left out by the NUL rule (DropLinesHoldingNul).
  std::size_t droppedNulLines() const { return m_dropped_nul_lines; }
  /// Parses text (tests and the loader).
  void LoadText(std::u16string_view text);
  /// Pairs of the first named section of that name; false when there is none.
  bool GetEntries(std::u16string_view section, TextPairs* pairs) const;
  TextSection& FindOrAddSection(std::u16string_view section);
  void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void ReplaceEntries(std::u16string_view section, const TextPairs& pairs);
  void RemoveSection(std::u16string_view section);
  /// Serialises as UTF-16LE with BOM and CR LF; skips the write when the bytes
  /// equal the loaded ones.
  bool WriteFile(std::string_view path);
  std::u16string Serialize() const;

  const std::vector<TextSection>& sections() const { return m_sections; }
  bool loadedFromText() const { return m_loaded_from_text; }

 private:
  std::vector<TextSection> m_sections;
  std::vector<std::uint8_t> m_original_bytes;
  bool m_loaded_from_text = false;
  std::size_t m_dropped_nul_lines = 0;
};

/// Bytes of the plain-text file to text: UTF-16LE after FF FE, else UTF-8
/// (BOM skipped), else CP932; empty when nothing decodes.
std::u16string DecodeSaveText(const std::vector<std::uint8_t>& bytes);
/// True for the bytes of a text that is neither UTF-16 (FF FE) nor a
/// container ("SDAT") and holds a NUL byte: blocks zeroed under it (the
/// byte-order mark among them, when the first block went). No text the
/// writers leave holds one, so no line of such a file is trusted.
bool IsNulDamagedText(const std::vector<std::uint8_t>& bytes);
/// What DropLinesHoldingNul left out of a text (line numbers 1-based, 0 when none).
struct NulLineDrop {
  std::size_t nul_lines = 0;  ///< lines that held a NUL character
  std::size_t first_nul_line = 0;
  std::size_t orphaned_lines = 0;  ///< lines that cannot be read without those
  std::size_t first_orphaned_line = 0;
  std::size_t total() const { return nul_lines + orphaned_lines; }
};
/// In UTF-16 text bytes (FF FE), removes every line that holds a NUL
/// character (a zeroed stretch inside the file), and the lines that cannot be
/// read without it: when it lay in the read flags or a blob, the whole
/// section; when it may have held a section header, the lines after it up to
/// the next header, whose section is unknown. It may have held one when it
/// shows a header's shape (a bracket, or a name with a NUL at both ends), or
/// when a run of its NULs could have covered a whole header the system save's
/// writer writes (at least as long as "[Window]") and the keyed lines after
/// it could be those of a section of the writer's whose header stands on no
/// undamaged line: none holds a key that the writer writes in the section
/// they stand in and not in that one. A shorter run, or one followed by lines
/// no such section could own, costs its line alone. No section reads the
/// removed lines and no write keeps them. Other bytes are left as they are.
NulLineDrop DropLinesHoldingNul(std::vector<std::uint8_t>* bytes);
/// What DropCutLastLine did to a text (line numbers 1-based, 0 when none).
struct CutLineDrop {
  std::size_t line = 0;  ///< the last line, when it had no line end (and no NUL)
  bool kept = false;     ///< it ended in CR: only its LF went, and its text is read
  std::size_t section_lines = 0;  ///< the other lines of its read flags or blob, dropped with it
  std::size_t section_line = 0;   ///< the first of those (the section's header)
};
/// In UTF-16 text bytes (FF FE), ignores a trailing odd byte (half a code
/// unit) and mends a last line left without its line end, as a file cut
/// short at its end leaves it. A line whose text ends in CR lost only its LF:
/// it gets its line end back and is read. Any other may have lost the end of
/// its text, and a shortened value would be read as if it were whole: it is
/// removed, and with it the rest of its section when that holds read flags or
/// a blob, which cannot be read without one of its lines. A last line holding
/// a NUL is left to DropLinesHoldingNul. Other bytes are left as they are.
CutLineDrop DropCutLastLine(std::vector<std::uint8_t>* bytes);
/// FF FE and the UTF-16LE code units.
std::vector<std::uint8_t> EncodeSaveText(std::u16string_view text);
/// Comparison of names and keys: equal length, ASCII case folded.
bool SectionNameEquals(std::u16string_view a, std::u16string_view b);

}  // namespace torvex
