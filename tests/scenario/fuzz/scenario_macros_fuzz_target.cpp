// Fuzz entry of scenario macros: the input up to a line "%%" is a macro file
// (without such a line the whole input is both the macro file and the
// scenario), the rest a scenario that is prepared as a run prepares it:
// line ends, the novel-text rewrite (which asks the macro table what a line
// is) and macro expansion with its line map. (The statement parser over the
// result is the scenario text target's; here it reads the lines that name a
// macro.)
// What must hold: an expansion past its limits answers an empty text, its
// reason and an empty map; otherwise every expanded line maps back to the
// line it came from, a line that names no macro is passed on as it is, and
// a macro call is replaced by the macro's body lines in one pass: a body
// line without a placeholder comes out exactly as written, so one that
// names a macro (itself or another) reaches the statement parser
// unexpanded, as a command of that name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/simple_script_parse.h"
#include "tests/scenario/fuzz/joined_subsystems.h"

namespace {

using torvex::IsScenarioSpace;

// The lines of a text as the expansion reads them: LF-separated, a final CR
// dropped, the piece after the last LF only when it is not empty.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = stop + 1;
  }
  return lines;
}

// The word a line is looked up by: from its first non-space byte up to a
// space or a comma, lower-cased.
std::string FirstWord(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && IsScenarioSpace(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !IsScenarioSpace(line[end]) && line[end] != ',') ++end;
  return torvex::AsciiToLower(line.substr(begin, end - begin));
}

// Letters, digits, `_`, spaces and TABs only: such a line is one command of
// its first word to the statement parser.
bool IsPlainCommand(std::string_view line) {
  for (const char c : line) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && c != ' ' && c != '\t') return false;
  }
  return true;
}

// A body line that names a macro, as the statement parser reads it alone.
bool ReachesParserAsCommand(std::string_view line, const std::string& name) {
  if (!IsPlainCommand(line)) return true;  // not one command by itself: nothing to compare
  const torvex::SimpleScript::ParseResult parsed = torvex::SimpleScript::Parse(std::string(line));
  return parsed.errors.empty() && parsed.calls.size() == 1 && parsed.calls[0].object.empty() &&
         torvex::AsciiToLower(parsed.calls[0].method) == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  testing::JoinProgramSubsystems();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view definitions = input;
  std::string_view scenario = input;
  if (input.starts_with("%%\n")) {
    definitions = {};
    scenario = input.substr(3);
  } else if (const std::size_t split = input.find("\n%%\n"); split != std::string_view::npos) {
    definitions = input.substr(0, split);
    scenario = input.substr(split + 4);
  }
  ResetMacrosForTesting();
  ParseMacroDefinitions(definitions);
  const std::string prepared = PreprocessNovelText(NormalizeScenarioLineEnds(scenario));
  ExpandedLineMap map;
  std::string error;
  const std::string expanded = ExpandMacros(prepared, &map, &error);
  if (!error.empty()) {
    if (!expanded.empty() || map.size() != 1 || map[0] != 0) __builtin_trap();
    return 0;
  }
  if (MacroCount() == 0) {
    if (expanded != prepared) __builtin_trap();
    return 0;
  }
  const std::vector<std::string_view> source = Lines(prepared);
  const std::vector<std::string_view> out = Lines(expanded);
  if (map.size() != out.size() + 1 || map[0] != 0 || (!expanded.empty() && expanded.back() != '\n')) {
    __builtin_trap();
  }
  std::size_t next = 0;  // the expanded line to compare next, from 0
  for (std::size_t s = 0; s < source.size(); ++s) {
    const MacroDefinition* def = FindMacro(FirstWord(source[s]));
    const std::size_t count = def == nullptr ? 1 : def->body.size();
    if (next + count > out.size()) __builtin_trap();
    for (std::size_t i = 0; i < count; ++i, ++next) {
      if (map[next + 1] != s + 1) __builtin_trap();
      if (def == nullptr) {
        if (out[next] != source[s]) __builtin_trap();
        continue;
      }
      const std::string& body = def->body[i];
      if (body.find('%') != std::string::npos) continue;
      if (out[next] != body) __builtin_trap();
      const std::string name = FirstWord(body);
      if (FindMacro(name) != nullptr && !ReachesParserAsCommand(out[next], name)) __builtin_trap();
    }
  }
  if (next != out.size()) __builtin_trap();
  return 0;
}
