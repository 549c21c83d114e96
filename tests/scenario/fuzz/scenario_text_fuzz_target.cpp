// Fuzz entry of a scenario file's preparation as the scenario run does it,
// with the program's subsystems joined (their command names are commands):
// line ends made LF, the novel text rewritten into statements (the TAB-led
// command lines flagged, the command lines that became prose noted), macro
// expansion with no macro defined, and the statement parser over the result.
// What must hold: the rewrite keeps one output line per input line; the
// flags, notes and marked lines lie within the text, a flagged line began
// with a TAB and a noted one became a message; the parser's calls and errors
// come in text order on lines of the text, every call names a method and
// keeps its arguments within their limit, every argument is trimmed, quoted
// exactly when its raw form is wrapped in one quote character, and unquoted
// arguments keep their raw text; the conversions answer for every argument;
// a bracket left open (of an error, or of a call that took in later lines)
// lies within its statement's lines, and the notes come in text order with
// the unmatched `)` last.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/simple_script_parse.h"
#include "tests/scenario/fuzz/joined_subsystems.h"

namespace {

// Lines as the rewrite counts them: the text after the last LF is one more
// only when it is not empty.
std::size_t LineCount(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

bool IsTrimmed(std::string_view text) {
  return text.empty() || (!torvex::IsScenarioSpace(text.front()) && !torvex::IsScenarioSpace(text.back()));
}

bool ArgumentHolds(const torvex::ScriptArg& arg) {
  if (!IsTrimmed(arg.raw) || arg.raw.empty()) return false;
  const bool wrapped = arg.raw.size() >= 2 && (arg.raw.front() == '"' || arg.raw.front() == '\'') &&
                       arg.raw.back() == arg.raw.front();
  if (arg.quoted != wrapped) return false;
  (void)arg.ToInt(0);
  (void)arg.ToDouble(0);
  (void)arg.ToBool(false);
  return arg.quoted || arg.text == arg.raw;
}

// The lines of a text, LF-separated (the piece after the last LF only when
// it is not empty).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    lines.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return lines;
}

// A bracket left open in a statement of line `line`: one of ( [ {, opened
// on that line or after it, the statement reaching at least to that line
// and at most to the text's end; its outcome names lines exactly when the
// statement took in lines after the bracket's.
bool OpenBracketHolds(char bracket, std::size_t line, std::size_t open_line, std::size_t last_line,
                      std::size_t count) {
  if (bracket == 0 && open_line == 0) return true;
  if ((bracket != '(' && bracket != '[' && bracket != '{') || open_line < line || last_line < open_line ||
      last_line > count) {
    return false;
  }
  return torvex::SimpleScript::OpenBracketOutcome(bracket, open_line, last_line).empty() == (last_line == open_line);
}

bool WithinLines(const std::vector<std::size_t>& lines, std::size_t count) {
  std::size_t previous = 0;
  for (const std::size_t line : lines) {
    if (line <= previous || line > count) return false;
    previous = line;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  testing::JoinProgramSubsystems();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::size_t> bom_lines;
  const std::string text = NormalizeScenarioLineEnds(input, &bom_lines);
  const std::size_t lines = LineCount(text);
  TabLedLineFlags flags;
  std::vector<std::size_t> command_prose;
  const std::string prepared = PreprocessNovelText(text, &flags, &command_prose);
  if (LineCount(prepared) != lines || flags.size() > lines + 1 || (!flags.empty() && flags[0] != 0)) {
    __builtin_trap();
  }
  if (!WithinLines(bom_lines, lines) || !WithinLines(command_prose, lines)) __builtin_trap();
  // A flagged line began with a TAB; a noted one became a message.
  const std::vector<std::string_view> source = Lines(text);
  const std::vector<std::string_view> rewritten = Lines(prepared);
  for (std::size_t n = 1; n < flags.size(); ++n) {
    if (flags[n] != 0 && !source[n - 1].starts_with('\t')) __builtin_trap();
  }
  for (const std::size_t n : command_prose) {
    if (!rewritten[n - 1].starts_with("message \"")) __builtin_trap();
  }
  ExpandedLineMap map;
  std::string error;
  const std::string expanded = ExpandMacros(prepared, &map, &error);
  if (expanded != prepared || !error.empty()) __builtin_trap();
  const SimpleScript::ParseResult parsed = SimpleScript::Parse(expanded);
  if (parsed.cut) __builtin_trap();
  std::size_t previous = 0;
  for (const SimpleScript::Call& call : parsed.calls) {
    if (call.line < previous || call.line < 1 || call.line > lines || call.method.empty() ||
        call.args.size() > SimpleScript::kMaxCallArguments) {
      __builtin_trap();
    }
    previous = call.line;
    for (const ScriptArg& arg : call.args) {
      if (!ArgumentHolds(arg)) __builtin_trap();
    }
    if (SourceLineOf(map, call.line) != call.line) __builtin_trap();
  }
  previous = 0;
  for (const SimpleScript::ParseError& parse_error : parsed.errors) {
    if (parse_error.line < previous || parse_error.line < 1 || parse_error.line > lines ||
        parse_error.message.empty() ||
        !OpenBracketHolds(parse_error.bracket, parse_error.line, parse_error.openLine, parse_error.lastLine, lines)) {
      __builtin_trap();
    }
    previous = parse_error.line;
  }
  // The notes: calls that took in later lines through an open bracket, in
  // text order, then the first `)` that closed nothing with their count.
  previous = 0;
  for (std::size_t i = 0; i < parsed.notes.size(); ++i) {
    const SimpleScript::ParseNote& note = parsed.notes[i];
    const bool last = i + 1 == parsed.notes.size();
    if (note.line < 1 || note.line > lines) __builtin_trap();
    if (note.kind == SimpleScript::ParseNote::Kind::kUnmatchedClose) {
      if (!last || note.count < 1) __builtin_trap();
      continue;
    }
    if (note.line < previous || note.lastLine <= note.openLine ||
        !OpenBracketHolds(note.bracket, note.line, note.openLine, note.lastLine, lines)) {
      __builtin_trap();
    }
    previous = note.line;
  }
  return 0;
}
