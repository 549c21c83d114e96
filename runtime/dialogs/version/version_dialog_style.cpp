/*
 * Turns a key and a text value from scripts into one field of the style record. Tables grouped by
 * value type map each key to a pointer to member; ParseVersionDialogStyle walks them in turn,
 * hands the value to the parser for that type and assigns only once the parse has succeeded, so a
 * refused value leaves the record as it was. Whole numbers outside a key's range are clamped, not
 * refused. Nothing is kept between calls, and relations between fields, such as a minimum width
 * above the width, are not checked here.
 */
#include "runtime/dialogs/version/version_dialog_style.h"

#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace torvex {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Drops the characters wherever they stand, not just at the ends: with " " dropped, "1 2" becomes
// "12".
std::string WithoutChars(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

struct ColourKey {
  std::string_view key;
  std::uint32_t VersionDialogStyle::*field;
};
// Both bounds are inclusive, and low must not exceed high, since std::clamp requires it.
struct IntKey {
  std::string_view key;
  std::int32_t VersionDialogStyle::*field;
  std::int32_t low, high;
};
struct FlagKey {
  std::string_view key;
  bool VersionDialogStyle::*field;
};
// The limit goes to CutUtf8, so a text that is too long is shortened, not refused.
struct TextKey {
  std::string_view key;
  std::string VersionDialogStyle::*field;
  std::size_t limit;
};

using S = VersionDialogStyle;
// A colour field can be set by scripts only if it has a row here. Keys must stay distinct across
// all the tables, because the first match ends the search.
constexpr ColourKey kColourKeys[] = {
    {"windowColor", &S::windowColor},       {"windowTextColor", &S::windowTextColor},
    {"panelColor", &S::panelColor},         {"textColor", &S::textColor},
    {"headingColor", &S::headingColor},     {"keyColor", &S::keyColor},
    {"borderColor", &S::borderColor},       {"tabColor", &S::tabColor},
    {"tabTextColor", &S::tabTextColor},     {"tabActiveColor", &S::tabActiveColor},
    {"tabActiveTextColor", &S::tabActiveTextColor}, {"scrollColor", &S::scrollColor},
    {"scrollTrackColor", &S::scrollTrackColor},     {"buttonColor", &S::buttonColor},
    {"buttonTextColor", &S::buttonTextColor},       {"head1Color", &S::head1Color},
    {"head2Color", &S::head2Color},
};
// The upper bound of initialTab says nothing about which tabs exist; VersionDialogModel::Normalize
// sets it back to 0 when there is no such tab.
constexpr IntKey kIntKeys[] = {
    {"width", &S::width, 160, 4096},        {"height", &S::height, 160, 4096},
    {"minWidth", &S::minWidth, 160, 4096},  {"minHeight", &S::minHeight, 160, 4096},
    {"initialTab", &S::initialTab, 0, 15},  {"fontSize", &S::fontSize, 6, 72},
    {"headSize", &S::headSize, 6, 96},      {"uiFontSize", &S::uiFontSize, 6, 72},
    {"lineSpacing", &S::lineSpacing, 0, 64}, {"indent", &S::indent, 0, 400},
    {"margin", &S::margin, 0, 200},         {"padding", &S::padding, 0, 200},
    {"scrollSize", &S::scrollSize, 4, 48},  {"iconSize", &S::iconSize, 8, 256},
};
constexpr FlagKey kFlagKeys[] = {
    {"resizable", &S::resizable}, {"vscroll", &S::vscroll}, {"hscroll", &S::hscroll}, {"icon", &S::icon},
};
constexpr TextKey kTextKeys[] = {
    {"title", &S::title, 256},       {"okLabel", &S::okLabel, 64},       {"fontName", &S::fontName, 64},
    {"separator", &S::separator, 16}, {"iconImage", &S::iconImage, 512},
};

// The comparison is exact and any text not listed means on, so a flag key never refuses a value.
bool IsFalseFlagText(std::string_view value) {
  return value.empty() || value == "0" || value == "false" || value == "FALSE" || value == "off" || value == "no";
}

// The whole text must be one number as strtod reads it (leading white space,
// sign, decimal, hexadecimal or infinity forms), read without the locale.
std::optional<double> ParseScaleNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  // The sign is taken here because std::from_chars does not accept a '+'. It does accept a '-', so
  // a second sign is refused below; otherwise "--1" would read as 1.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::string_view rest = text.substr(pos);
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return std::nullopt;
  std::chars_format format = std::chars_format::general;
  // std::from_chars wants hexadecimal digits without their prefix. A bare "0x" stays in the
  // general format, which reads the "0", stops at the 'x' and is refused by the end check.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2);
    format = std::chars_format::hex;
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
  // Trailing characters refuse the text, as in "1.5x". An overflowing "1e999" is refused too,
  // while "inf" passes and is clamped by the caller.
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

// A comma selects the r,g,b form, then a '#' or "0x" prefix selects hexadecimal, and what is left
// must be decimal. "255,128,0" gives 255 * 65536 + 128 * 256 + 0 = 0xFF8000.
std::optional<std::uint32_t> ParseVersionDialogColor(std::string_view raw) {
  const std::string text = WithoutChars(raw, " \t");
  if (text.empty()) return std::nullopt;
  if (text.find(',') != std::string::npos) {
    std::uint32_t parts[3] = {};
    std::size_t count = 0, start = 0;
    while (true) {
      std::size_t comma = text.find(',', start);
      std::string_view part = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                              : comma - start);
      // Testing the count before the part is stored keeps a fourth number from being written past
      // the array. Empty parts refuse "1,,2" and a trailing comma.
      if (part.empty() || count == 3) return std::nullopt;
      std::uint32_t value = 0;
      for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit so the value cannot overflow. Up to this bound a large part is
        // lowered to 255 instead, so "300,0,0" is full red.
        if (value > 100000) return std::nullopt;
      }
      parts[count++] = std::min<std::uint32_t>(value, 255);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (count != 3) return std::nullopt;
    return parts[0] * 65536 + parts[1] * 256 + parts[2];
  }
  std::string_view hex;
  bool is_hex = false;
  if (text[0] == '#') {
    hex = std::string_view(text).substr(1);
    is_hex = true;
  } else if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = std::string_view(text).substr(2);
    is_hex = true;
  }
  if (is_hex) {
    std::uint32_t value = 0;
    for (char c : hex) {
      int digit = HexDigitValue(c);
      if (digit < 0) return std::nullopt;
      // With more than eight digits the first ones are shifted out, but the length tests below
      // refuse such text.
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (hex.size() == 3) {
      // Multiplying by 17 repeats the digit, as 0x8 * 17 = 0x88, so "#F80" becomes 0xFF8800.
      std::uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
      return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    // The mask drops the alpha of the eight-digit form: "#80FF0000" gives 0xFF0000.
    if (hex.size() == 6 || hex.size() == 8) return value & 0xFFFFFF;
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFFFF) return std::nullopt;
  }
  return value;
}

// The fraction is cut off, not rounded: "12.75" gives 12 and "-3.9" gives -3. A text such as ".5"
// is refused because no digit comes before the point.
std::optional<std::int32_t> ParseVersionDialogInt(std::string_view raw) {
  const std::string text = WithoutChars(raw, " ");
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    pos = 1;
    if (pos == text.size()) return std::nullopt;
  }
  std::int32_t value = 0;
  bool any_digit = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '.') {
      if (!any_digit) return std::nullopt;
      break;
    }
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after each digit bounds the next multiplication, so the 32-bit value cannot
    // overflow.
    if (value > 1000000) return std::nullopt;
    any_digit = true;
  }
  return negative ? -value : value;
}

bool ParseVersionDialogStyle(VersionDialogStyle* style, std::string_view key, std::string_view value) {
  for (const ColourKey& entry : kColourKeys) {
    if (entry.key != key) continue;
    std::optional<std::uint32_t> colour = ParseVersionDialogColor(value);
    if (!colour) return false;
    style->*entry.field = *colour;
    return true;
  }
  for (const IntKey& entry : kIntKeys) {
    if (entry.key != key) continue;
    std::optional<std::int32_t> number = ParseVersionDialogInt(value);
    if (!number) return false;
    // A width of "9999" is stored as 4096 and "-5" as 160; both count as accepted.
    style->*entry.field = std::clamp(*number, entry.low, entry.high);
    return true;
  }
  for (const FlagKey& entry : kFlagKeys) {
    if (entry.key != key) continue;
    style->*entry.field = !IsFalseFlagText(value);
    return true;
  }
  for (const TextKey& entry : kTextKeys) {
    if (entry.key != key) continue;
    style->*entry.field = std::string(CutUtf8(value, entry.limit));
    return true;
  }
  if (key == "mobileScale") {
    if (value.empty() || value.size() > 32) return false;
    std::optional<double> scale = ParseScaleNumber(value);
    // NaN has to be refused before the clamp, which would hand it through unchanged because
    // comparisons with NaN are false.
    if (!scale || std::isnan(*scale)) return false;
    style->mobileScale = static_cast<float>(std::clamp(*scale, 0.5, 3.0));
    return true;
  }
  return false;
}

}  // namespace torvex
