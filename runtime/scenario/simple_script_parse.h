// The parser of the simple statement language: `object.method(args)` calls
// and `command word word` lines, split into call records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex::SimpleScript {

/// A statement that could not be read: its line and one fixed message.
struct ParseError {
  std::size_t line = 0;
  std::string message;
  /// A bracket still open where the statement ended (the end of the text, or
  /// the end of a line whose quote stayed open): the bracket and its line;
  /// the statement took in every line up to `lastLine`, the line of its last
  /// character. 0 and no bracket when every bracket closed.
  std::size_t openLine = 0;
  std::size_t lastLine = 0;
  char bracket = 0;
};

/// A statement the rules read as written that an author seldom means.
struct ParseNote {
  enum class Kind : std::uint8_t {
    /// A `)` outside quotes that closes nothing: the first of the text at
    /// `line`, `count` of them in all. The statement reads on as written.
    kUnmatchedClose,
    /// A call that parsed although a bracket after its `)` stayed open and
    /// took in the lines after its own: `openLine`, `lastLine` and `bracket`
    /// as in ParseError; those lines are not statements of their own.
    kOpenBracket,
  };
  Kind kind = Kind::kUnmatchedClose;
  std::size_t line = 0;
  std::size_t count = 0;
  std::size_t openLine = 0;
  std::size_t lastLine = 0;
  char bracket = 0;
};

/// The most calls and arguments together one text is parsed into (a call
/// costs some 100 bytes and an argument some 70, however short their
/// words), and the most arguments one call takes.
inline constexpr std::size_t kMaxParsedParts = 2000000;
inline constexpr std::size_t kMaxCallArguments = 4096;

struct ParseResult {
  std::vector<Call> calls;
  std::vector<ParseError> errors;
  std::vector<ParseNote> notes;  ///< in text order, the unmatched `)` last
  bool cut = false;  ///< statements past kMaxParsedParts followed, unread
};

/// Splits the text into calls in text order; a bad statement yields an error
/// and parsing goes on. Never throws for bad input.
ParseResult Parse(const std::string& text);

/// What a bracket left open did to the lines after its own: "4 行目の ( が
/// 閉じていないので、行 5–6 は動きません" for lines open_line + 1 .. last_line;
/// empty when it took in no later line.
std::string OpenBracketOutcome(char bracket, std::size_t open_line, std::size_t last_line);

}  // namespace torvex::SimpleScript
