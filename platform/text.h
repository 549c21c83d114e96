// Text helpers shared by every subsystem: UTF-8 <-> UTF-16, hex, case folding
// and number text that never depends on the process locale.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvex {

/// UTF-8 -> UTF-16; empty when the input is empty or not valid UTF-8.
std::u16string Utf8ToWide(std::string_view text);
/// UTF-16 -> UTF-8; empty when the input is empty or holds a lone surrogate.
std::string WideToUtf8(std::u16string_view text);
/// One UTF-8 character at *pos (shortest form, no surrogates): true with
/// the code point, *pos moved past it; false (nothing moved) otherwise.
bool DecodeUtf8(std::string_view bytes, std::size_t* pos, char32_t* out);
/// Appends the code point as UTF-8.
void AppendUtf8(char32_t cp, std::string* out);
/// The code point that starts at `text[i]` and the units it takes: 2 for a
/// surrogate pair, else 1 (a lone surrogate stands for itself).
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t* units);
/// Null-terminated (length -1) or counted UTF-16 -> UTF-8.
std::string WideToUtf8Chars(const char16_t* text, int length = -1);
/// One code unit per byte, no code-page conversion.
std::u16string AsciiToWide(std::string_view text);
/// Two lower-case hex digits per byte.
std::string BytesToHex(const std::uint8_t* data, std::size_t size);
/// The 4 key-ID bytes in stored order as 8 lower-case hex digits.
std::u16string KeyIdToHex(const std::uint8_t key_id[4]);
/// Strips spaces, tabs, CR and LF at both ends.
std::string Trim(std::string_view text);
std::u16string TrimWide(std::u16string_view text);
/// Trim, then whole runs of the ideographic space U+3000 at both ends; ASCII
/// blanks that such a run hid stay. The view is a part of `text`.
std::string_view TrimBlanksWideView(std::string_view text);
std::string TrimBlanksWide(std::string_view text);
/// The longest prefix of at most `limit` bytes that ends on a UTF-8 boundary.
std::string_view CutUtf8(std::string_view text, std::size_t limit);
/// Copy with A-Z folded to a-z; other bytes unchanged.
std::string AsciiToLower(std::string_view text);
std::u16string AsciiToLowerWide(std::u16string_view text);
/// Case-insensitive (ASCII) equality.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCaseWide(std::u16string_view a, std::u16string_view b);
/// Order with a-z folded to upper case; a folded prefix sorts first; folded
/// ties fall back to plain byte order.
bool PathLessNoCase(std::string_view a, std::string_view b);

/// CP932 (Shift_JIS with Microsoft extensions) -> UTF-8; nullopt when invalid.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);
/// Bytes in a Windows code page (932, 1252, 936, ...) turned into UTF-8 by
/// the system's converter. A byte sequence the code page does not map, or a
/// lead byte cut off at the end, gives U+FFFD and the text goes on.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(int code_page);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;
  /// False when the converter does not know the code page.
  bool known() const { return m_converter != nullptr; }
  int code_page() const { return m_code_page; }
  /// Appends the bytes' text (nothing when the code page is not known).
  void Decode(std::string_view bytes, std::string* out);
  /// True for a byte that starts a character of more than one byte (the
  /// lead byte of a double-byte code page such as 932); false for every
  /// byte of a single-byte or unknown code page.
  bool IsLeadByte(unsigned char byte) const { return m_lead_bytes.test(byte); }

 private:
  int m_code_page;
  void* m_converter = nullptr;
  std::bitset<256> m_lead_bytes;
};
/// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
/// A text file's bytes as UTF-8 text in `*out`: a UTF-8 byte-order mark at
/// the start is dropped, UTF-16 with a byte-order mark (either byte order) is
/// converted, anything else is copied. False, with `out` empty, for UTF-16
/// that does not convert (an odd byte count or a broken surrogate pair).
bool TextFileBytesToUtf8(std::string_view bytes, std::string* out);

// Locale-free numbers. Parsers accept surrounding spaces and nothing else.
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<int> ParseInt32(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
/// The leading integer of the text as C's atoi reads it: blanks and a sign
/// allowed, digits up to the first other character, 0 without a digit;
/// clamped to 32 bits.
std::int32_t ParseLeadingInt32(std::string_view text);
/// Shortest text that reads back to the same double ("1", "0.5", "1e+21").
std::string FormatDouble(double value);
std::string FormatInt(std::int64_t value);
/// Fixed-point text with this many decimals ("0.355").
std::string FormatFixed(double value, int decimals);

}  // namespace torvex
