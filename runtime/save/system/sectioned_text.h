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
  /// file of nothing but NUL bytes, which decodes as no text (false).
  bool LoadFile(std::string_view path);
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
};

/// Bytes of the plain-text file to text: UTF-16LE after FF FE, else UTF-8
/// (BOM skipped), else CP932; empty when nothing decodes.
std::u16string DecodeSaveText(const std::vector<std::uint8_t>& bytes);
/// True for bytes that are there and all zero: a file whose blocks were
/// zeroed under it. No text form decodes it.
bool HoldsOnlyNulBytes(const std::vector<std::uint8_t>& bytes);
/// FF FE and the UTF-16LE code units.
std::vector<std::uint8_t> EncodeSaveText(std::u16string_view text);
/// Comparison of names and keys: equal length, ASCII case folded.
bool SectionNameEquals(std::u16string_view a, std::u16string_view b);

}  // namespace torvex
