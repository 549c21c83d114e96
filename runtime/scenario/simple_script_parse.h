// The parser of the simple statement language: `object.method(args)` calls
// and `command word word` lines, split into call records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex::SimpleScript {

/// A statement that could not be read: its line and one fixed message.
struct ParseError {
  std::size_t line = 0;
  std::string message;
};

/// The most calls and arguments together one text is parsed into (a call
/// costs some 100 bytes and an argument some 70, however short their
/// words), and the most arguments one call takes.
inline constexpr std::size_t kMaxParsedParts = 2000000;
inline constexpr std::size_t kMaxCallArguments = 4096;

struct ParseResult {
  std::vector<Call> calls;
  std::vector<ParseError> errors;
  bool cut = false;  ///< statements past kMaxParsedParts followed, unread
};

/// Splits the text into calls in text order; a bad statement yields an error
/// and parsing goes on. Never throws for bad input.
ParseResult Parse(const std::string& text);

}  // namespace torvex::SimpleScript
