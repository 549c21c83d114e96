/*
 * Turns script call arguments into typed C++ values and keeps no state between calls. The
 * accessors that take an index answer the caller's default, or empty text, past the end of the
 * list, and otherwise let the ScriptArg convert itself. Colours have several readers that differ
 * in the prefixes they accept, in whether bad digits are refused and in when full alpha is added,
 * so they are not interchangeable. ParseArgList splits a bracketed list and passes each item
 * through ArgValueText, which removes quotes and escapes.
 */
#include "runtime/script/api_args.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/text.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a number the way strtoul/stoul do in base 16: blanks, a sign, an
// optional 0x, then hex digits up to the first other byte. False when no
// digit was read or the value leaves 64 bits.
bool ReadHexPrefix(std::string_view text, std::uint64_t* out) {
  std::size_t i = 0;
  while (i < text.size() && IsSpaceByte(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The prefix counts only when a hex digit follows; otherwise the 0 is read as the number and the
  // x ends it.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const int d = HexDigit(text[i]);
    if (d < 0) break;
    // A value with any of its top four bits set would lose them in the shift below.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return false;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  if (digits == 0) return false;
  *out = negative ? 0 - value : value;
  return true;
}

// Decimal as std::stoi: blanks, sign, digits; false when none or out of int.
bool ReadDecimalPrefix(std::string_view text, int* out) {
  std::size_t i = 0;
  while (i < text.size() && IsSpaceByte(text[i])) ++i;
  // from_chars takes a minus sign but neither leading blanks nor a plus, so both are skipped by
  // hand. Text after the digits is ignored: "2px" reads as 2.
  if (i < text.size() && text[i] == '+') ++i;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  (void)end;
  if (ec != std::errc()) return false;
  *out = value;
  return true;
}

std::string DropBlanksLower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return AsciiToLower(out);
}

// Text with a # or 0x prefix is read as hex and cut to 32 bits, with no alpha added: #FF8800 gives
// 0x00FF8800. Anything else goes through the argument's own ToInt, where a result of 0 yields the
// default.
std::int32_t ColorFromText(const ScriptArg& arg, const std::string& text, std::int32_t d) {
  std::string_view rest;
  if (!text.empty() && text[0] == '#') {
    rest = std::string_view(text).substr(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    rest = std::string_view(text).substr(2);
  } else {
    const int value = arg.ToInt(0);
    return value == 0 ? d : value;
  }
  std::uint64_t value = 0;
  return ReadHexPrefix(rest, &value) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) : d;
}

// Each byte must be a hex digit, unlike in ReadHexPrefix. Callers fix the length at 6 or 8 digits
// first, since more would shift the leading ones out.
bool ReadExactHex(std::string_view digits, std::uint32_t* value) {
  std::uint32_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

}  // namespace

std::string ScriptArgText(const ScriptArg& arg) { return arg.ToText(); }

std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept; before a character not listed
    // below it is dropped, so an escaped quote becomes a plain quote.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char n = text[++i];
    out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n);
  }
  return out;
}

std::string ArgValueText(std::string_view text) {
  std::string t = Trim(text);
  // The length test stops a lone quote mark from serving as both the opening and the closing one.
  // Unquoted text keeps its backslashes.
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) {
    return UnescapeText(std::string_view(t).substr(1, t.size() - 2));
  }
  return t;
}

std::string ApiArgText(const ApiArgs& args, std::size_t i) { return i < args.size() ? args[i].ToText() : std::string(); }

std::string ApiArgRawText(const ApiArgs& args, std::size_t i) { return i < args.size() ? args[i].text : std::string(); }

int ApiArgInt(const ApiArgs& args, std::size_t i, int d) { return i < args.size() ? args[i].ToInt(d) : d; }

double ApiArgDouble(const ApiArgs& args, std::size_t i, double d) {
  return i < args.size() ? args[i].ToDouble(d) : d;
}

float ApiArgFloat(const ScriptArg& arg, float d) { return static_cast<float>(arg.ToDouble(d)); }

bool ApiArgBool(const ApiArgs& args, std::size_t i, bool d) { return i < args.size() ? args[i].ToBool(d) : d; }

std::int32_t ApiArgColor(const ApiArgs& args, std::size_t i, std::int32_t d) {
  return i < args.size() ? ColorFromText(args[i], ApiArgText(args, i), d) : d;
}

std::int32_t ApiArgColorRaw(const ApiArgs& args, std::size_t i, std::int32_t d) {
  return i < args.size() ? ColorFromText(args[i], ApiArgRawText(args, i), d) : d;
}

std::int32_t ApiArgOpaqueColor(const ApiArgs& args, std::size_t i, std::int32_t d) {
  const std::string raw = ApiArgRawText(args, i);
  // The seven-character form gets full alpha: #00FF00 gives 0xFF00FF00. Other spellings, and a
  // missing argument, follow ApiArgColorRaw.
  if (raw.size() != 7 || raw[0] != '#') return ApiArgColorRaw(args, i, d);
  std::uint64_t value = 0;
  if (!ReadHexPrefix(std::string_view(raw).substr(1), &value)) return d;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) | 0xFF000000u);
}

// The argument holds the name of the variable to write; without it nothing is written.
void SetIntVarFromArg(SystemScriptEngine& engine, const ApiArgs& args, std::size_t i, int value) {
  if (i < args.size()) engine.SetVarInt(ApiArgText(args, i), value);
}

// list := '[' item (',' item)* ']' ; quotes group commas and keep their bytes.
std::vector<std::string> ParseArgList(const ScriptArg& arg) {
  std::vector<std::string> out;
  const std::string t = Trim(arg.raw.empty() ? arg.text : arg.raw);
  if (t.empty()) {
    // Quoted blanks are a real value, so they are returned as given instead of being trimmed away.
    if (arg.quoted && !arg.text.empty()) out.push_back(arg.text);
    return out;
  }
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') {
    std::string one = arg.quoted ? arg.text : (arg.text.empty() ? t : Trim(arg.text));
    if (!one.empty()) out.push_back(std::move(one));
    return out;
  }
  std::string item;
  auto finish = [&] {
    const std::string trimmed = Trim(item);
    // Empty items vanish, but a quoted empty one survives because its quote marks are still there:
    // [a, "b,c", , ''] gives a, then b,c, then an empty text.
    if (!trimmed.empty()) out.push_back(ArgValueText(trimmed));
    item.clear();
  };
  char quote = 0;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const char c = t[i];
    if (quote != 0) {
      item.push_back(c);
      // The escaped character is copied along with its backslash, so an escaped quote does not end
      // the quoted part and ArgValueText can unescape it later. The bound keeps the closing
      // bracket from being taken.
      if (c == '\\' && i + 2 < t.size()) {
        item.push_back(t[++i]);
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      item.push_back(c);
    } else if (c == ',') {
      finish();
    } else {
      item.push_back(c);
    }
  }
  finish();
  return out;
}

// The length decides first: six digits get FF in front, eight are used as they stand and any other
// count gives the default. So #102030 is read as FF102030.
std::int32_t ParseColorString(std::string_view text, std::int32_t d) {
  if (text.empty()) return d;
  if (text.front() == '#') text.remove_prefix(1);
  std::string digits(text);
  if (digits.size() == 6) digits = "FF" + digits;
  if (digits.size() != 8) return d;
  std::uint64_t value = 0;
  if (!ReadHexPrefix(digits, &value)) value = 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Takes exactly six or eight digits after the #; six give an opaque colour, eight carry their own
// alpha. On false the output is left untouched.
bool ParseHashColor(std::string_view text, std::uint32_t* colour) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  std::uint32_t value = 0;
  if (!ReadExactHex(text.substr(1), &value)) return false;
  *colour = text.size() == 7 ? 0xFF000000u | value : value;
  return true;
}

bool ParsePrefixedColor(std::string_view text, std::uint32_t* colour) {
  std::string_view digits;
  if (!text.empty() && text[0] == '#') {
    digits = text.substr(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    digits = text.substr(2);
  } else {
    return false;
  }
  std::uint32_t value = 0;
  if ((digits.size() != 6 && digits.size() != 8) || !ReadExactHex(digits, &value)) return false;
  *colour = digits.size() == 6 ? 0xFF000000u | value : value;
  return true;
}

// The fallback serves text without a leading #. Up to six characters after the # give an opaque
// colour, and short forms are not widened: #F00 becomes 0xFF000F00.
std::uint32_t ParseColorArgument(std::string_view text, std::int32_t fallback) {
  if (text.empty() || text[0] != '#') return static_cast<std::uint32_t>(fallback);
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return text.size() < 8 ? 0xFF000000u | (value & 0x00FFFFFFu) : value;
}

bool ParseReadKeyMode(std::string_view text, int* mode) {
  const std::string word = DropBlanksLower(text);
  if (word == "text" || word == "line") {
    *mode = word == "line" ? 1 : 0;
    return true;
  }
  return false;
}

std::string ReadKeyModeName(int mode) { return mode == 1 ? "line" : "text"; }

int ParseTextAlign(std::string_view text) {
  const std::string word = DropBlanksLower(text);
  if (word == "left" || word == "0") return 0;
  if (word == "center" || word == "centre" || word == "middle" || word == "1") return 1;
  if (word == "right" || word == "2") return 2;
  return -1;
}

// Numbers pass through as they are, so "7" gives 7, while an unknown word gives 0.
int ParseDialogType(std::string_view text) {
  const std::string word = AsciiToLower(Trim(text));
  if (word.empty() || word == "none" || word == "off" || word == "disable") return 0;
  if (word == "windows" || word == "win32" || word == "system" || word == "standard") return 1;
  if (word == "resource" || word == "res" || word == "dialog" || word == "rc") return 2;
  if (word == "image" || word == "img" || word == "picture") return 3;
  int value = 0;
  return ReadDecimalPrefix(word, &value) ? value : 0;
}

bool Live2DReply(std::string_view method, bool ok, std::string* text) {
  *text = "Live2D." + std::string(method) + (ok ? " ok" : " failed");
  return ok;
}

// Answers true even for a failed call, so the outcome shows just in the text; Live2DReply returns
// ok itself.
bool SteamReply(std::string_view method, bool ok, std::string* text) {
  *text = "Steam." + std::string(method) + (ok ? " ok" : " failed");
  return true;
}

std::string FormatFloatShortest(float x) {
  char buffer[64];
  // Keeps the first text that reads back as the same float: 0.1 fails as "0" and passes as "0.1".
  for (int p = 0; p <= 9; ++p) {
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x), std::chars_format::fixed, p);
    if (ec != std::errc()) break;
    float back = 0;
    const auto [read_end, read_ec] = std::from_chars(buffer, end, back);
    if (read_ec == std::errc() && read_end == end && back == x) return std::string(buffer, end);
  }
  // Reached for example by values too small for nine decimals, such as 1e-20, and by NaN, which
  // never equals itself. Nine significant digits are enough to tell any two floats apart.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x), std::chars_format::general, 9);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace torvex
