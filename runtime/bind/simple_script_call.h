// The record of one script call handed from the script languages to the
// engine's API dispatcher: object, method, argument texts and source line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// One argument of a call: its text and whether it was one quoted string.
struct ScriptArg {
  bool quoted = false;
  std::string text;
  std::string raw;

  /// Base-10 integer of `text`; d when empty, not a number or out of range.
  int ToInt(int d) const;
  /// Real of `text`; d when empty, not a number or out of range.
  double ToDouble(double d) const;
  /// true/on/yes, false/off/no, else an integer other than 0; d otherwise.
  bool ToBool(bool d) const;
  /// Quoted: `text` unchanged. Otherwise `text` (or `raw`) trimmed; a
  /// matching pair of outer quotes is removed and escapes resolved.
  std::string ToText() const;
  /// ARGB of `text`: "#" optional, six hex digits get alpha FF, eight are
  /// AARRGGBB; d for anything else.
  std::uint32_t ToColor(std::uint32_t d) const;
};

namespace SimpleScript {

/// One call: `object.method(args)`; object empty for a plain name.
struct Call {
  std::string object;
  std::string method;
  std::vector<ScriptArg> args;
  std::size_t line = 0;
  /// The file (or the quoted text) the call is written in, for the lines
  /// that tell its author; empty when not known. It views the running
  /// script's name: valid while the call is answered, never read from a
  /// record kept past it.
  std::string_view place;
};

}  // namespace SimpleScript

/// "[Line n] " + text.
std::string WithLinePrefix(const SimpleScript::Call& call, const std::string& text);

}  // namespace torvex
