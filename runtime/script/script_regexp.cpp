// Regular expressions: compiled afresh at every use. Patterns follow the
// standard library's ECMAScript grammar and are rewritten for Boost.Regex,
// which matches the bytes of the UTF-8 text with ASCII case folding. Compile
// and match failures give neutral results.
#include <locale>
#include <stdexcept>
#include <optional>

#include <boost/regex.hpp>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_regexp_pattern.h"

namespace torvex {

namespace {

using Match = boost::match_results<std::string::const_iterator>;

struct CompiledRegex {
  boost::regex regex;
};

// Empty when the grammar refuses the pattern; Boost's own errors throw.
std::optional<CompiledRegex> MakeRegex(const TScriptValue& value) {
  const std::string& flags = value.flags();
  const bool icase = flags.find('i') != std::string::npos;
  const bool multiline = flags.find('m') != std::string::npos;
  std::string pattern;
  if (!TranslateEcmaPattern(value.text(), multiline, icase, &pattern)) return std::nullopt;
  boost::regex::flag_type options = boost::regex::ECMAScript;
  if (icase) options |= boost::regex::icase;
  CompiledRegex compiled;
  compiled.regex.imbue(std::locale::classic());
  compiled.regex.assign(pattern, options);
  return compiled;
}

// Searches from `offset`; \b and the multi-line ^ see the bytes before it.
bool SearchFrom(const std::string& subject, std::size_t offset, const CompiledRegex& compiled, Match* match) {
  return boost::regex_search(subject.begin() + static_cast<std::ptrdiff_t>(offset), subject.end(), *match,
                             compiled.regex, boost::match_default, subject.begin());
}

std::size_t AdvanceEmpty(const std::string& subject, std::size_t start) {
  std::size_t next = start + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
  return next;
}

std::size_t StartOf(const std::string& subject, const Match& match) {
  return static_cast<std::size_t>(match[0].first - subject.begin());
}

TScriptValue MatchArray(const std::string& subject, const Match& match) {
  ValueList groups;
  groups.reserve(match.size());
  for (std::size_t i = 0; i < match.size(); ++i) {
    groups.push_back(match[i].matched ? MakeString(match[i].str()) : TScriptValue());
  }
  TScriptValue array = MakeArray(std::move(groups));
  array.MutableMembers()["index"] = MakeNumber(static_cast<double>(StartOf(subject, match)));
  return array;
}

std::vector<std::string> MatchAll(const std::string& subject, const CompiledRegex& compiled) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  while (pos <= subject.size()) {
    Match match;
    if (!SearchFrom(subject, pos, compiled, &match)) break;
    CheckArrayLength(found.size() + 1);
    found.push_back(match[0].str());
    const std::size_t start = StartOf(subject, match);
    const std::size_t length = static_cast<std::size_t>(match[0].length());
    pos = length == 0 ? AdvanceEmpty(subject, start) : start + length;
  }
  return found;
}

std::string ExpandReplacement(const std::string& replacement, const Match& match, const std::string& subject) {
  const std::size_t groups = match.size() - 1;
  std::string out;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c != '$' || i + 1 >= replacement.size()) {
      out += c;
      continue;
    }
    const char next = replacement[i + 1];
    if (next == '$') {
      out += '$';
      ++i;
    } else if (next == '&') {
      out += match[0].str();
      ++i;
    } else if (next == '`') {
      out.append(subject.begin(), match[0].first);
      ++i;
    } else if (next == '\'') {
      out.append(match[0].second, subject.end());
      ++i;
    } else if (next >= '0' && next <= '9') {
      std::size_t number = 0;
      std::size_t used = 0;
      if (i + 2 < replacement.size() && replacement[i + 2] >= '0' && replacement[i + 2] <= '9') {
        const std::size_t two = static_cast<std::size_t>((next - '0') * 10 + (replacement[i + 2] - '0'));
        if (two >= 1 && two <= groups) {
          number = two;
          used = 2;
        }
      }
      if (used == 0) {
        const std::size_t one = static_cast<std::size_t>(next - '0');
        if (one >= 1 && one <= groups) {
          number = one;
          used = 1;
        }
      }
      if (used == 0) {
        out += '$';
        continue;
      }
      if (match[number].matched) out += match[number].str();
      i += used;
    } else {
      out += '$';
    }
  }
  return out;
}

}  // namespace

TScriptValue MakeRegExpValue(std::string pattern, std::string flags) {
  TScriptValue value;
  value.tag = ValueTag::RegExp;
  if (!pattern.empty()) value.MutableText() = std::move(pattern);
  if (!flags.empty()) value.MutableFlags() = std::move(flags);
  return value;
}

bool HasGlobalFlag(const TScriptValue& regexp) { return regexp.flags().find('g') != std::string::npos; }

TScriptValue RegExpCall(const TScriptValue& regexp, const std::string& method, const ValueList& args) {
  if (method == "toString") return MakeString("/" + regexp.text() + "/" + regexp.flags());
  if (method != "test" && method != "exec") return TScriptValue();
  const bool test = method == "test";
  if (args.empty() || args[0].tag != ValueTag::String) return test ? MakeBool(false) : TScriptValue();
  const std::string& subject = args[0].text();
  try {
    const std::optional<CompiledRegex> compiled = MakeRegex(regexp);
    Match match;
    if (!compiled || !SearchFrom(subject, 0, *compiled, &match)) return test ? MakeBool(false) : TScriptValue();
    return test ? MakeBool(true) : MatchArray(subject, match);
  } catch (const std::exception&) {
    return test ? MakeBool(false) : TScriptValue();
  }
}

TScriptValue StringMatch(const std::string& s, const TScriptValue& pattern) {
  TScriptValue regexp;
  if (pattern.tag == ValueTag::RegExp) {
    regexp = pattern;
  } else if (pattern.tag == ValueTag::String) {
    regexp = MakeRegExpValue(pattern.text(), std::string());
  } else {
    return TScriptValue();
  }
  try {
    const std::optional<CompiledRegex> compiled = MakeRegex(regexp);
    if (!compiled) return TScriptValue();
    if (!HasGlobalFlag(regexp)) {
      Match match;
      if (!SearchFrom(s, 0, *compiled, &match)) return TScriptValue();
      return MatchArray(s, match);
    }
    std::vector<std::string> found = MatchAll(s, *compiled);
    if (found.empty()) return TScriptValue();
    ValueList items;
    items.reserve(found.size());
    for (std::string& text : found) items.push_back(MakeString(std::move(text)));
    return MakeArray(std::move(items));
  } catch (const std::length_error&) {
    throw;  // a result past the array cap fails the script
  } catch (const std::exception&) {
    return TScriptValue();
  }
}

TScriptValue StringSearch(const std::string& s, const TScriptValue& pattern) {
  TScriptValue regexp;
  if (pattern.tag == ValueTag::RegExp) {
    regexp = pattern;
  } else if (pattern.tag == ValueTag::String) {
    regexp = MakeRegExpValue(pattern.text(), std::string());
  } else {
    return MakeNumber(-1);
  }
  try {
    const std::optional<CompiledRegex> compiled = MakeRegex(regexp);
    Match match;
    if (!compiled || !SearchFrom(s, 0, *compiled, &match)) return MakeNumber(-1);
    return MakeNumber(static_cast<double>(StartOf(s, match)));
  } catch (const std::exception&) {
    return MakeNumber(-1);
  }
}

std::string RegexReplaceText(const std::string& s, const TScriptValue& regexp, const std::string& replacement,
                             bool global) {
  try {
    const std::optional<CompiledRegex> compiled = MakeRegex(regexp);
    if (!compiled) return s;
    std::string out;
    std::size_t copy = 0;
    std::size_t pos = 0;
    while (pos <= s.size()) {
      Match match;
      if (!SearchFrom(s, pos, *compiled, &match)) break;
      const std::size_t start = StartOf(s, match);
      const std::size_t length = static_cast<std::size_t>(match[0].length());
      out.append(s, copy, start - copy);
      out += ExpandReplacement(replacement, match, s);
      copy = start + length;
      if (!global) break;
      pos = length == 0 ? AdvanceEmpty(s, start) : start + length;
    }
    out.append(s, copy, std::string::npos);
    return out;
  } catch (const std::exception&) {
    return s;
  }
}

TScriptValue RegexSplitText(const std::string& s, const TScriptValue& regexp) {
  try {
    const std::optional<CompiledRegex> compiled = MakeRegex(regexp);
    if (!compiled) return MakeArray({MakeString(s)});
    if (s.empty()) {
      Match match;
      if (SearchFrom(s, 0, *compiled, &match)) return MakeArray();
      return MakeArray({MakeString(std::string())});
    }
    ValueList pieces;
    std::size_t cut = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
      Match match;
      if (!SearchFrom(s, pos, *compiled, &match)) break;
      const std::size_t start = StartOf(s, match);
      const std::size_t end = start + static_cast<std::size_t>(match[0].length());
      if (start >= s.size()) break;
      if (start == end && start == cut) {
        pos = AdvanceEmpty(s, start);
        continue;
      }
      CheckArrayLength(pieces.size() + match.size() + 1);  // these pieces and the last
      pieces.push_back(MakeString(s.substr(cut, start - cut)));
      for (std::size_t g = 1; g < match.size(); ++g) {
        pieces.push_back(match[g].matched ? MakeString(match[g].str()) : TScriptValue());
      }
      cut = end;
      pos = start == end ? AdvanceEmpty(s, start) : end;
    }
    pieces.push_back(MakeString(s.substr(cut)));
    return MakeArray(std::move(pieces));
  } catch (const std::length_error&) {
    throw;
  } catch (const std::exception&) {
    return MakeArray({MakeString(s)});
  }
}

}  // namespace torvex
