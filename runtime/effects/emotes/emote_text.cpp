/*
 * Reads item lists, numbers, colours and layer names from text, with nothing kept between calls.
 * The number, colour and layer readers trim their input first through TrimAscii. The number and
 * colour readers write their output only on success, so a caller's variable keeps its value when
 * the text is refused.
 */
#include "runtime/effects/emotes/emote_text.h"

#include <cmath>

#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/script/script_value.h"

namespace torvex::emote {

namespace {

constexpr std::size_t kMaxEmoteItems = 64;
constexpr std::size_t kMaxNumberText = 32;

bool IsHexDigitByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::vector<std::string> TokenizeEmoteArgs(std::string_view text) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;  // the current item held a quote
  bool inside = false;
  auto finish = [&] {
    if (!current.empty() || quoted) items.push_back(current);
    current.clear();
    quoted = false;
  };
  for (const char c : text) {
    // A quote only switches whether blanks split, so it may stand in mid-item: text="a b" x=1
    // gives the items text=a b and x=1. An unclosed quote runs to the end of the text.
    if (c == '"') {
      inside = !inside;
      quoted = true;
    } else if (inside || (c != ' ' && c != '\t')) {
      current.push_back(c);
    } else {
      finish();
    }
  }
  finish();
  if (items.size() > kMaxEmoteItems) items.resize(kMaxEmoteItems);
  return items;
}

std::string TrimAscii(std::string_view text) { return TrimWhitespace(text); }

bool ParseEmoteNumber(std::string_view text, double* value) {
  const std::string trimmed = TrimAscii(text);
  if (trimmed.empty() || trimmed.size() > kMaxNumberText) return false;
  double number = 0;
  bool out_of_range = false;
  std::size_t consumed = 0;
  if (!ParseNumberPrefix(trimmed, &number, &out_of_range, &consumed)) return false;
  // A number followed by anything else, such as 12px, is refused whole.
  if (consumed != trimmed.size() || !std::isfinite(number)) return false;
  *value = number;
  return true;
}

bool ParseEmoteColor(std::string_view text, std::uint32_t* argb) {
  const std::string trimmed = TrimAscii(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits[0] == '#') {
    digits.remove_prefix(1);
  } else if (digits.size() >= 3 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  } else {
    return false;
  }
  if (digits.size() != 6 && digits.size() != 8) return false;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (!IsHexDigitByte(c)) return false;
    // Setting bit 0x20 turns an upper-case letter into lower case: F (0x46) becomes f (0x66), and
    // f - a + 10 is 15.
    const std::uint32_t nibble = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = (value << 4) | nibble;
  }
  // Six digits mean opaque, so #000000 becomes FF000000; only eight zero digits reach 0 and are
  // stored as 1.
  if (digits.size() == 6) value |= 0xFF000000u;
  *argb = value == 0 ? 1u : value;
  return true;
}

int ParseEmoteLayer(std::string_view text) {
  const std::string name = AsciiToLower(TrimAscii(text));
  if (name == "chara" || name == "stand") return 0;
  if (name == "front" || name == "scene" || name == "under") return 1;
  if (name == "top" || name == "message" || name == "over" || name == "above") return 2;
  return -1;
}

}  // namespace torvex::emote
