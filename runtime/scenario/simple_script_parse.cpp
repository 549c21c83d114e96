#include "runtime/scenario/simple_script_parse.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace torvex::SimpleScript {
namespace {

// The C isspace set; bytes of 0x80 and above are never blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Comments outside quotes become spaces; line feeds stay. A quote ends at
// the end of its line at the latest.
std::string BlankComments(const std::string& text) {
  std::string out = text;
  char quote = 0;
  std::size_t i = 0;
  while (i < out.size()) {
    char c = out[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < out.size() && out[i + 1] != '\n') {
        i += 2;
        continue;
      }
      if (c == quote || c == '\n') quote = 0;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
      continue;
    }
    if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      out[i] = ' ';
      out[i + 1] = ' ';
      i += 2;
      while (i < out.size()) {
        if (out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/') {
          out[i] = ' ';
          out[i + 1] = ' ';
          i += 2;
          break;
        }
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      continue;
    }
    ++i;
  }
  return out;
}

constexpr const char* kUnterminatedString = "Unterminated string literal";

std::string TooManyArguments() {
  return "Too many arguments (at most " + std::to_string(kMaxCallArguments) + ")";
}

struct Statement {
  std::string text;
  std::size_t line = 0;
  bool unclosedQuote = false;  ///< a quote was still open at the end of its line
  std::size_t lastLine = 0;    ///< the line of its last non-blank byte
  std::size_t openLine = 0;    ///< the outermost bracket still open at its end (0: none)
  char bracket = 0;
};

// A `)` that closed nothing: the first one's line and how many.
struct UnmatchedCloses {
  std::size_t line = 0;
  std::size_t count = 0;
};

// The statements of the text, at most kMaxParsedParts: `cut` is set when
// more follow.
std::vector<Statement> SplitStatements(const std::string& text, bool* cut, UnmatchedCloses* unmatched) {
  std::vector<Statement> out;
  std::string buffer;
  std::size_t line = 1;
  std::size_t statement_line = 0;
  std::size_t last_line = 0;
  int parens = 0, brackets = 0, braces = 0;
  // For each kind of bracket (a closer ends the latest open one of its
  // kind), where and on which line the earliest one still open stands.
  constexpr char kOpeners[3] = {'(', '[', '{'};
  std::size_t first_open_at[3] = {};
  std::size_t first_open_line[3] = {};
  char quote = 0;
  bool unclosed = false;
  auto append = [&](char c) {
    if (!IsBlank(c)) {
      if (statement_line == 0) statement_line = line;
      last_line = line;
    }
    buffer.push_back(c);
  };
  auto finish = [&] {
    std::string trimmed = TrimBlanks(buffer);
    if (!trimmed.empty()) {
      Statement statement{std::move(trimmed), statement_line, unclosed, last_line};
      // The outermost bracket still open: the earliest of its kinds.
      const int depths[3] = {parens, brackets, braces};
      int outermost = -1;
      for (int k = 0; k < 3; ++k) {
        if (depths[k] > 0 && (outermost < 0 || first_open_at[k] < first_open_at[outermost])) outermost = k;
      }
      if (outermost >= 0) {
        statement.openLine = first_open_line[outermost];
        statement.bracket = kOpeners[outermost];
      }
      out.push_back(std::move(statement));
    }
    buffer.clear();
    statement_line = 0;
    last_line = 0;
    unclosed = false;
  };
  auto open = [&](int kind, int* depth, std::size_t at) {
    if ((*depth)++ == 0) {
      first_open_at[kind] = at;
      first_open_line[kind] = line;
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (out.size() >= kMaxParsedParts) {
      *cut = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), [](char b) { return !IsBlank(b); });
      return out;
    }
    char c = text[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        append(c);
        append(text[i + 1]);
        ++i;
        continue;
      }
      if (c == '\n') {
        // A stray quote closes at the end of its line: the statement ends
        // there with its error, and the next line is read on its own.
        quote = 0;
        unclosed = true;
        finish();
        parens = brackets = braces = 0;
        ++line;
        continue;
      }
      if (c == quote) quote = 0;
      append(c);
      continue;
    }
    if (c == '\n') {
      if (parens == 0 && brackets == 0 && braces == 0) finish();
      ++line;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '(': open(0, &parens, i); break;
      case '[': open(1, &brackets, i); break;
      case '{': open(2, &braces, i); break;
      case ')':
        if (parens > 0) {
          --parens;
        } else if (unmatched->count++ == 0) {
          unmatched->line = line;
        }
        break;
      case ']': if (brackets > 0) --brackets; break;
      case '}': if (braces > 0) --braces; break;
      case ';':
        if (parens == 0 && brackets == 0 && braces == 0) {
          finish();
          continue;
        }
        break;
      default: break;
    }
    append(c);
  }
  finish();
  if (out.size() > kMaxParsedParts) {
    out.resize(kMaxParsedParts);
    *cut = true;
  }
  return out;
}

std::string ResolveEscapes(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c != '\\' || i + 1 >= body.size()) {
      out.push_back(c);
      continue;
    }
    char next = body[++i];
    switch (next) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      default: out.push_back(next); break;  // \" \' \\ and any other byte
    }
  }
  return out;
}

ScriptArg MakeArg(std::string raw) {
  ScriptArg arg;
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    arg.quoted = true;
    arg.text = ResolveEscapes(std::string_view(raw).substr(1, raw.size() - 2));
  } else {
    arg.text = raw;
  }
  arg.raw = std::move(raw);
  return arg;
}

// head -> object/method; false when the method is empty.
bool SplitHead(const std::string& head, Call* call) {
  std::size_t dot = head.find('.');
  if (dot == std::string::npos) {
    call->object.clear();
    call->method = head;
  } else {
    call->object = TrimBlanks(std::string_view(head).substr(0, dot));
    call->method = TrimBlanks(std::string_view(head).substr(dot + 1));
  }
  return !call->method.empty();
}

// Position of the first unquoted '(' or npos.
std::size_t FindOpenParen(const std::string& s) {
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < s.size()) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      return i;
    }
  }
  return std::string::npos;
}

// `head(arguments)`.
bool ParseCallForm(const std::string& s, std::size_t open, Call* call, std::string* error) {
  int depth = 0;
  char quote = 0;
  std::size_t close = std::string::npos;
  for (std::size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < s.size()) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) {
        close = i;
        break;
      }
    }
  }
  if (close == std::string::npos) {
    *error = "Missing ')' in statement";
    return false;
  }
  std::string head = TrimBlanks(std::string_view(s).substr(0, open));
  if (head.empty()) {
    *error = "Missing callee";
    return false;
  }
  if (!SplitHead(head, call)) {
    *error = "Missing method name";
    return false;
  }
  std::string_view inner = std::string_view(s).substr(open + 1, close - open - 1);
  std::size_t start = 0;
  int nest = 0;
  quote = 0;
  auto piece = [&](std::size_t end) {
    std::string raw = TrimBlanks(inner.substr(start, end - start));
    if (!raw.empty()) call->args.push_back(MakeArg(std::move(raw)));
    start = end + 1;
  };
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (call->args.size() > kMaxCallArguments) break;
    char c = inner[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < inner.size()) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++nest;
    } else if (c == ')' || c == ']' || c == '}') {
      if (nest > 0) --nest;
    } else if (c == ',' && nest == 0) {
      piece(i);
    }
  }
  if (call->args.size() <= kMaxCallArguments) piece(inner.size());
  if (call->args.size() > kMaxCallArguments) {
    *error = TooManyArguments();
    return false;
  }
  return true;
}

// `word argument argument ...`.
bool ParseCommandForm(const std::string& s, Call* call, std::string* error) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      if (c == '\\' && i + 1 < s.size()) {
        word.push_back(c);
        word.push_back(s[++i]);
        continue;
      }
      if (c == quote) quote = 0;
      word.push_back(c);
      continue;
    }
    if (IsBlank(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (words.size() > kMaxCallArguments + 1) {
        *error = TooManyArguments();
        return false;
      }
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    word.push_back(c);
  }
  if (quote != 0) {
    *error = kUnterminatedString;
    return false;
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.size() > kMaxCallArguments + 1) {
    *error = TooManyArguments();
    return false;
  }
  if (words.empty()) {
    *error = "Empty command";
    return false;
  }
  std::string head = TrimBlanks(words[0]);
  if (head.empty()) {
    *error = "Missing command";
    return false;
  }
  if (!SplitHead(head, call)) {
    *error = "Missing method name";
    return false;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string raw = TrimBlanks(words[i]);
    if (!raw.empty()) call->args.push_back(MakeArg(std::move(raw)));
  }
  return true;
}

}  // namespace

ParseResult Parse(const std::string& text) {
  if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return Parse(text.substr(3));
  }
  ParseResult result;
  UnmatchedCloses unmatched;
  std::vector<Statement> statements = SplitStatements(BlankComments(text), &result.cut, &unmatched);
  // One record a statement, and each statement's text freed once read, so
  // the parse holds little more than its calls.
  result.calls.reserve(statements.size());
  std::size_t parts = 0;
  for (Statement& statement : statements) {
    if (parts >= kMaxParsedParts) {
      result.cut = true;
      break;
    }
    Call call;
    std::string error = statement.unclosedQuote ? kUnterminatedString : "";
    std::size_t open = FindOpenParen(statement.text);
    bool ok = !statement.unclosedQuote && (open != std::string::npos ? ParseCallForm(statement.text, open, &call, &error)
                                                                      : ParseCommandForm(statement.text, &call, &error));
    std::string().swap(statement.text);
    if (ok) {
      call.line = statement.line;
      call.args.shrink_to_fit();
      parts += 1 + call.args.size();
      result.calls.push_back(std::move(call));
      if (statement.openLine != 0 && statement.lastLine > statement.openLine) {
        ParseNote note;
        note.kind = ParseNote::Kind::kOpenBracket;
        note.line = statement.line;
        note.openLine = statement.openLine;
        note.lastLine = statement.lastLine;
        note.bracket = statement.bracket;
        result.notes.push_back(note);
      }
    } else {
      result.errors.push_back(
          {statement.line, std::move(error), statement.openLine, statement.lastLine, statement.bracket});
    }
  }
  if (unmatched.count > 0) {
    ParseNote note;
    note.kind = ParseNote::Kind::kUnmatchedClose;
    note.line = unmatched.line;
    note.count = unmatched.count;
    result.notes.push_back(note);
  }
  if (result.calls.capacity() > result.calls.size() + result.calls.size() / 8) result.calls.shrink_to_fit();
  if (result.cut) {
    result.errors.push_back({result.calls.empty() ? 0 : result.calls.back().line,
                             "Too many statements and arguments (at most " + std::to_string(kMaxParsedParts) + ")"});
  }
  return result;
}

std::string OpenBracketOutcome(char bracket, std::size_t open_line, std::size_t last_line) {
  if (bracket == 0 || open_line == 0 || last_line <= open_line) return std::string();
  std::string lines = std::to_string(open_line + 1);
  if (last_line > open_line + 1) lines += "–" + std::to_string(last_line);
  return std::to_string(open_line) + " 行目の " + std::string(1, bracket) + " が閉じていないので、行 " + lines +
         " は動きません";
}

}  // namespace torvex::SimpleScript
