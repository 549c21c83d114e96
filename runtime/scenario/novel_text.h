// Scenario text preparation: novel text rewritten line for line into
// statements (prose becomes `message`, `#` directives become commands), and
// the name tables that decide what a line's first word is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

/// One byte per 1-based source line: 1 for a TAB-led line read as a command.
using TabLedLineFlags = std::vector<std::uint8_t>;

/// The scenario text as the rewrite reads it: a byte-order mark at the very
/// start dropped, and a CR not followed by LF taken as a line end (an LF).
/// A byte-order mark anywhere else stays; `bom_lines`, when given, receives
/// the 1-based lines that hold one.
std::string NormalizeScenarioLineEnds(std::string_view text, std::vector<std::size_t>* bom_lines = nullptr);
/// Rewrites the scenario text; output line N comes from input line N.
/// `command_prose`, when given, receives the 1-based lines that begin with a
/// command's or macro's name but became prose (their bare non-ASCII words).
std::string PreprocessNovelText(std::string_view text, TabLedLineFlags* flags = nullptr,
                                std::vector<std::size_t>* command_prose = nullptr);
/// A trimmed line that is a command, label, comment or directive.
bool IsCommandLine(std::string_view line);
/// `;`, `//` and `#` lines that are no directive.
bool IsCommentLine(std::string_view line);
/// A byte >= 0x80 outside quotes, `*` tokens and a `//` comment, from `start`.
bool HasBareNonAscii(std::string_view line, std::size_t start);
/// First `//` outside double quotes at or after `start`; the length when none.
std::size_t FindLineCommentStart(std::string_view line, std::size_t start);
/// Backslash before every backslash and double quote.
std::string EscapeForQuotedText(std::string_view text);
/// Macro load, rewrite, expansion and parse; syntax errors dropped.
std::vector<SimpleScript::Call> ParseScenarioText(const std::string& text);

/// A `#` directive as the command it stands for; other lines unchanged.
std::string ConvertDirective(std::string_view line);
/// Each item as ` "item"`: quoted items, `*label` without its star, words.
std::string QuoteListArguments(std::string_view text);
/// Reserved control words and built-in command names (byte comparison).
bool IsBuiltinCommandName(std::string_view name);
/// The names of the scenario command tables and of the engine's subsystem
/// modules.
bool IsInBuiltinCommandNames(std::string_view name);
/// Label lines and the commands that end a choice block.
bool IsFlowBoundaryCommand(const SimpleScript::Call& call);
/// The label a statement sets (a `*name` line or `label name`), or empty.
std::string LabelOfStatement(const SimpleScript::Call& call);

/// The C `isspace` set on one byte, independent of the locale.
inline bool IsScenarioSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
/// Without leading and trailing `IsScenarioSpace` bytes.
std::string_view TrimScenarioSpace(std::string_view text);

}  // namespace torvex
