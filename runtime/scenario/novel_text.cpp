/*
 * Turns scenario text into parsed statements and answers what kind of line or statement something
 * is. ParseScenarioText drives the path: line ends are unified, the rewrite makes one output line
 * from each input line, macros are expanded, the result is parsed, and the line numbers are mapped
 * back to the source. The rewrite sorts a line with IsCommentLine first and IsCommandLine next,
 * then copies, converts or quotes it. Both tests expect trimmed text. The tables hold lower-case
 * names, so a word is lowered before it is looked up.
 */
#include "runtime/scenario/novel_text.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "platform/text.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/simple_script_parse.h"

namespace torvex {
namespace {

// Commands whose arguments may be bare text: such a line is always a command.
constexpr std::array<std::string_view, 12> kTextArgumentCommands = {
    "name", "scenetitle", "message", "showtext", "title", "label",
    "scene_start", "select_add", "select", "choice", "name_input", "name_set"};

// Matched as prefixes, so `#select` also covers `#select_add` and its other longer forms. A `#`
// line that starts with none of these is a comment, so a directive added to ConvertDirective needs
// a prefix here too.
constexpr std::array<std::string_view, 7> kDirectivePrefixes = {"#select", "#jump", "#endif", "#elif",
                                                                 "#else",   "#if",   "#se_play"};

// `select_add` and `select_clear` are absent, so IsFlowBoundaryCommand does not count them as
// boundaries.
constexpr std::array<std::string_view, 13> kFlowBoundaryNames = {
    "label", "select", "choice", "select_view", "select_show", "jump", "goto",
    "jumpfile", "randomjump", "gosub", "return", "end", "exit"};


template <std::size_t N>
bool InTable(const std::array<std::string_view, N>& table, std::string_view name) {
  for (std::string_view entry : table) {
    if (entry == name) return true;
  }
  return false;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// `Object.method`: a letter first, letters, digits, `_` and `.`, no empty part.
bool IsObjectMethodWord(std::string_view word) {
  if (word.empty() || !IsAsciiLetter(word.front()) || word.back() == '.') return false;
  if (word.find('.') == std::string_view::npos || word.find("..") != std::string_view::npos) return false;
  for (char c : word) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_' && c != '.') return false;
  }
  return true;
}

std::string MessageStatement(std::string_view text) {
  return "message \"" + EscapeForQuotedText(text) + "\"\n";
}

// Takes off one outer pair of quotes before adding its own, so `flag == 1` and `"flag == 1"` give
// the same argument. The length check keeps a lone quote from counting as both ends of a pair.
std::string BlockCondition(std::string_view rest) {
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return "\"" + std::string(rest) + "\"";
}

const std::unordered_set<std::string_view>& ReservedControlWords() {
  static const std::unordered_set<std::string_view> words = {
      "jump",   "call",       "return",      "goto",         "gosub",         "label",        "if",
      "else",   "elseif",     "endif",       "while",        "endwhile",      "for",          "endfor",
      "eval",   "end",        "stop",        "exit",         "select",        "select_add",   "select_show",
      "select_clear", "select_timeout", "select_layout", "save", "load",     "qsave",        "qload"};
  return words;
}

}  // namespace

// The result is a view into the caller's buffer and must not outlive it. Text of nothing but space
// gives an empty view.
std::string_view TrimScenarioSpace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsScenarioSpace(text[begin])) ++begin;
  while (end > begin && IsScenarioSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string PreprocessNovelText(std::string_view text, TabLedLineFlags* flags,
                                std::vector<std::size_t>* command_prose) {
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    const bool has_lf = lf != std::string_view::npos;
    const std::size_t stop = has_lf ? lf : text.size();
    // `raw` keeps the line end and `line` does not: a line that needs no rewrite is copied byte
    // for byte, while a rewritten one gets a plain LF.
    std::string_view raw = text.substr(start, (has_lf ? lf + 1 : text.size()) - start);
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a final LF this lands one past the size and ends the loop. Text that does end in LF
    // gets no extra empty line.
    start = stop + 1;
    ++number;

    // A TAB changes the default: text behind it that is no command becomes a message even when it
    // is pure ASCII. A line with only space after the TAB drops through and is copied as it is.
    if (!line.empty() && line.front() == '\t') {
      std::string_view body = TrimScenarioSpace(line.substr(1));
      if (!body.empty()) {
        if (IsCommentLine(body)) {
          // `;note` becomes `//;note`, so the later steps need to know only one comment form.
          out += body.starts_with("//") ? "" : "//";
          out.append(body);
          out += '\n';
        } else if (IsCommandLine(body)) {
          out += body.front() == '#' ? ConvertDirective(body) : std::string(body);
          out += '\n';
          // Labels are left unflagged although IsCommandLine accepts them.
          if (flags != nullptr && body.front() != '*') {
            if (flags->size() < number + 1) flags->resize(number + 1, 0);
            (*flags)[number] = 1;
          }
        } else {
          out += MessageStatement(body);
        }
        continue;
      }
    }
    std::string_view trimmed = TrimScenarioSpace(line);
    const bool comment = !trimmed.empty() && IsCommentLine(trimmed);
    // Without a TAB, only a line with non-ASCII text becomes a message. A pure ASCII line such as
    // `hello world` goes on to the parser unchanged.
    if (!trimmed.empty() && !comment && !IsCommandLine(trimmed) && ContainsNonAscii(trimmed)) {
      if (command_prose != nullptr) {
        const std::size_t end = std::min(trimmed.find_first_of(" \t"), trimmed.size());
        const std::string word = AsciiToLower(trimmed.substr(0, end));
        // The line was refused as a command although its first word is a known name, so bare
        // non-ASCII text after that word decided it.
        if (IsInBuiltinCommandNames(word) || IsMacroName(word)) command_prose->push_back(number);
      }
      out += MessageStatement(trimmed);
    } else if (comment && !trimmed.starts_with("//")) {
      out += "//";
      out.append(trimmed);
      out += '\n';
    } else if (!trimmed.empty() && trimmed.front() == '#' && !comment) {
      out += ConvertDirective(trimmed);
      out += '\n';
    } else {
      out.append(raw);
    }
  }
  return out;
}

bool IsCommentLine(std::string_view line) {
  if (line.empty()) return false;
  if (line.front() == ';' || line.starts_with("//")) return true;
  if (line.front() != '#') return false;
  for (std::string_view prefix : kDirectivePrefixes) {
    if (line.starts_with(prefix)) return false;
  }
  return true;
}

// A built-in name is settled in its own branch and is not tried as a macro afterwards. Outside the
// text-argument table, such a name followed by bare `空` is prose, but followed by `"空"` it is a
// command. An `Object.method` word makes a command whatever follows it.
bool IsCommandLine(std::string_view line) {
  if (line.empty()) return false;
  if (line.front() == '*' || line.front() == '#' || line.front() == ';' || line.starts_with("//")) return true;
  std::size_t end = line.find_first_of(" \t");
  if (end == std::string_view::npos) end = line.size();
  const std::string word = AsciiToLower(line.substr(0, end));
  if (IsInBuiltinCommandNames(word)) {
    return InTable(kTextArgumentCommands, word) || !HasBareNonAscii(line, end);
  }
  if (IsObjectMethodWord(word)) return true;
  if (IsMacroName(word)) return !HasBareNonAscii(line, end);
  return false;
}

// `start` must lie outside quotes, as the scan begins unquoted. IsCommandLine passes the end of
// the first word, so that word is not examined.
bool HasBareNonAscii(std::string_view line, std::size_t start) {
  const std::size_t end = FindLineCommentStart(line, start);
  bool quoted = false;
  bool token_start = true;
  bool star = false;
  for (std::size_t i = start; i < end; ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      token_start = false;
      continue;
    }
    if (quoted) continue;
    if (c == '\t' || c == ' ' || c == ',') {
      token_start = true;
      star = false;
      continue;
    }
    // A star counts only as the first character of a token: ` *終章` is exempt up to the next gap,
    // while `a*終章` is bare text.
    if (token_start) star = c == '*';
    if (static_cast<unsigned char>(c) >= 0x80 && !star) return true;
    token_start = false;
  }
  return false;
}

// For `bg "a//b" // x` the result is 10, because the slashes at 5 and 6 are inside quotes.
std::size_t FindLineCommentStart(std::string_view line, std::size_t start) {
  bool quoted = false;
  for (std::size_t i = start; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      return i;
    }
  }
  return line.size();
}

// `a"b\c` becomes `a\"b\\c`. Working by bytes is sound for UTF-8, where no byte of a multi-byte
// character equals a quote or a backslash.
std::string EscapeForQuotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string NormalizeScenarioLineEnds(std::string_view text, std::vector<std::size_t>* bom_lines) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::string out;
  out.reserve(text.size());
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The CR of a CRLF pair is copied and only its LF counts, so `a\rb\r\nc` becomes `a\nb\r\nc`
    // with three lines, not four.
    if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      out += '\n';
      ++line;
      continue;
    }
    if (c == '\n') ++line;
    // Line numbers only rise, so comparing with the last entry is enough to list a line once. The
    // mark at the very start is already gone and is not reported.
    if (bom_lines != nullptr && c == kBom[0] && text.compare(i, kBom.size(), kBom) == 0 &&
        (bom_lines->empty() || bom_lines->back() != line)) {
      bom_lines->push_back(line);
    }
    out += c;
  }
  return out;
}

std::vector<SimpleScript::Call> ParseScenarioText(const std::string& text) {
  // Comes before the rewrite because IsCommandLine asks IsMacroName what a line's first word is.
  LoadMacros();
  const std::string prepared = PreprocessNovelText(NormalizeScenarioLineEnds(text));
  ExpandedLineMap map;
  std::vector<SimpleScript::Call> calls = SimpleScript::Parse(ExpandMacros(prepared, &map)).calls;
  // The parser counts lines of the expanded text. The rewrite keeps line numbers, so undoing the
  // macro expansion is enough to reach the source line.
  for (SimpleScript::Call& call : calls) call.line = SourceLineOf(map, call.line);
  return calls;
}

// The result carries no line end; the rewrite adds it. `#jump chapter3 *begin` becomes `jump
// "chapter3" "*begin"`, with the star kept, unlike in the select lists.
std::string ConvertDirective(std::string_view line) {
  std::string_view t = TrimScenarioSpace(line);
  if (t.empty() || t.front() != '#') return std::string(line);
  auto rest_after = [&](std::string_view prefix) { return TrimScenarioSpace(t.substr(prefix.size())); };
  if (t.starts_with("#jump")) {
    std::string_view r = rest_after("#jump");
    const std::size_t gap = r.find_first_of(" \t");
    if (gap == std::string_view::npos) return "jump \"" + std::string(r) + "\"";
    return "jump \"" + std::string(TrimScenarioSpace(r.substr(0, gap))) + "\" \"" +
           std::string(TrimScenarioSpace(r.substr(gap + 1))) + "\"";
  }
  if (t.starts_with("#select_view")) return "select_view" + QuoteListArguments(rest_after("#select_view"));
  if (t.starts_with("#select_clear")) return "select_clear";
  if (t.starts_with("#select_add")) return "select_add" + QuoteListArguments(rest_after("#select_add"));
  if (t.starts_with("#select_show")) return "select_show";
  // Tested after its longer forms, which it would match too: `#select_add A` would otherwise
  // become a `select` with `_add` as its first item.
  if (t.starts_with("#select")) return "select" + QuoteListArguments(rest_after("#select"));
  if (t.starts_with("#endif")) return "endif_block";
  if (t.starts_with("#elif")) return "elif_block " + BlockCondition(rest_after("#elif"));
  if (t.starts_with("#else")) return "else_block";
  if (t.starts_with("#if")) return "if_block " + BlockCondition(rest_after("#if"));
  if (t.starts_with("#se_play")) return "se " + std::string(rest_after("#se_play"));
  return std::string(line);
}

// `"A B", *end go` becomes ` "A B" "end" "go"`. Each item brings its own leading space, so the
// result can follow a command name directly, and empty text adds nothing.
std::string QuoteListArguments(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  auto is_gap = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (true) {
    while (i < text.size() && is_gap(text[i])) ++i;
    if (i >= text.size()) break;
    std::string_view item;
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, i + 1);
      // An unclosed quote takes the rest of the text as one item.
      if (close == std::string_view::npos) {
        item = text.substr(i + 1);
        i = text.size();
      } else {
        item = text.substr(i + 1, close - i - 1);
        i = close + 1;
      }
    } else {
      // Only an unquoted star is dropped; inside quotes it stays part of the item.
      const std::size_t begin = c == '*' ? i + 1 : i;
      std::size_t end = begin;
      while (end < text.size() && !is_gap(text[end])) ++end;
      item = text.substr(begin, end - begin);
      i = end;
    }
    out += " \"";
    out.append(item);
    out += '"';
  }
  return out;
}

bool IsBuiltinCommandName(std::string_view name) {
  return ReservedControlWords().count(name) != 0 || IsInBuiltinCommandNames(name);
}

// Label lines count as boundaries too. A caller that lets the run pass through labels also checks
// LabelOfStatement, as ReachedInOrder does.
bool IsFlowBoundaryCommand(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.method);
  return (!name.empty() && name.front() == '*') || InTable(kFlowBoundaryNames, name);
}

// `*begin` and `label begin` both give `begin`, with its case kept. A `label` without an argument
// gives the same empty result as a statement that sets none.
std::string LabelOfStatement(const SimpleScript::Call& call) {
  if (!call.object.empty()) return std::string();
  if (!call.method.empty() && call.method.front() == '*') return call.method.substr(1);
  if (AsciiToLower(call.method) == "label" && !call.args.empty()) return call.args[0].text;
  return std::string();
}

}  // namespace torvex
