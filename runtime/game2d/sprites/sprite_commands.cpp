/*
 * Turns text into property codes, numbers and lists of tween targets. ParseSpriteCommands cuts the
 * text at semicolons and sends each name through ParseObjectProperty and each value through
 * ParseCommandNumber, which hands the "#" and "0x" forms to CommandHexValue. A bad piece adds a
 * message and the loop goes on, so commands and errors can both be filled by one call.
 */
#include "runtime/game2d/sprites/sprite_commands.h"

#include <charconv>
#include <iterator>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

// The index is the property code, so the order must match ObjectProperty.
constexpr std::string_view kObjectPropertyNames[kObjectPropertyCount] = {
    "x",       "y",   "scale", "scalex", "scaley", "rot",   "alpha", "rgb",  "w",      "h",
    "visible", "anim", "flipx", "flipy", "layer",  "hit",   "text",  "size", "pivotx", "pivoty"};

// A sign and hexadecimal digits, wrapped to 32 bits as an unsigned value.
bool CommandHexValue(std::string_view digits, double& value) {
  // The eight characters include the sign; eight digits fill 32 bits exactly, so the conversion
  // cannot overflow.
  if (digits.empty() || digits.size() > 8) return false;
  bool negative = false;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
  std::uint32_t magnitude = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  // Unsigned subtraction wraps: "-10" gives 4294967280.
  value = static_cast<double>(negative ? 0u - magnitude : magnitude);
  return true;
}

}  // namespace

bool ParseObjectProperty(std::string_view text, std::int32_t& code) {
  const std::string word = AsciiToLower(Trim(text));
  for (std::int32_t i = 0; i < kObjectPropertyCount; ++i) {
    if (word == kObjectPropertyNames[i]) {
      code = i;
      return true;
    }
  }
  return false;
}

bool ParseCommandNumber(std::string_view text, double& value) {
  const std::string trimmed = Trim(text);
  const std::string_view t = trimmed;
  if (t.empty()) return false;
  if (t[0] == '#') return CommandHexValue(t.substr(1), value);
  // A sign in front misses this branch: "-0x10" is read the strtod way as -16, while "0x-10"
  // wraps.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return CommandHexValue(t.substr(2), value);
  double number = 0;
  if (!ParseStrtodNumber(t, &number)) return false;
  value = number;
  return true;
}

bool ParseSpriteCommands(std::string_view text, std::vector<SpriteCommand>& commands, std::string& errors) {
  commands.clear();
  errors.clear();
  const auto note = [&errors](const std::string& problem) {
    if (!errors.empty()) errors += " / ";
    errors += problem;
  };
  std::size_t from = 0;
  while (from <= text.size()) {
    // Without a further ";" the piece ends with the text, and `from` then passes the size and ends
    // the loop.
    const std::size_t semicolon = std::min(text.find(';', from), text.size());
    const std::string piece = Trim(text.substr(from, semicolon - from));
    from = semicolon + 1;
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    // Refusing an empty name here keeps key.back() below valid.
    if (equals == std::string::npos || equals == 0) {
      note("\"=\" がありません: " + piece);
      continue;
    }
    std::string_view key(piece.data(), equals);
    bool relative = false, negative = false;
    // The sign must touch the "=": "y +=40" is relative, "y+ =40" is an unknown name.
    if (key.back() == '+' || key.back() == '-') {
      relative = true;
      negative = key.back() == '-';
      key.remove_suffix(1);
    }
    std::int32_t code = -1;
    if (!ParseObjectProperty(key, code) || !IsAnimatableProperty(code)) {
      note("動かせない名前です: " + Trim(key));
      continue;
    }
    double value = 0;
    if (!ParseCommandNumber(std::string_view(piece).substr(equals + 1), value)) {
      note("数ではありません: " + piece);
      continue;
    }
    // "y-=40" stores -40 as relative, "y-=-5" stores 5.
    commands.push_back(SpriteCommand{code, static_cast<float>(negative ? -value : value), relative});
  }
  return !commands.empty();
}

}  // namespace torvex
