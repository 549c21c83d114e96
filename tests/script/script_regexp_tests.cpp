// Regular expressions give the results of the standard library's ECMAScript
// engine (computed here on short inputs) although Boost.Regex matches them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime/script/script_builtins.h"

namespace torvex {
namespace {

std::regex::flag_type StdOptions(const std::string& flags) {
  std::regex::flag_type options = std::regex::ECMAScript;
  if (flags.find('i') != std::string::npos) options |= std::regex::icase;
  if (flags.find('m') != std::string::npos) options |= std::regex::multiline;
  return options;
}

TScriptValue StdMatchArray(const std::smatch& match) {
  ValueList groups;
  for (std::size_t g = 0; g < match.size(); ++g) {
    groups.push_back(match[g].matched ? MakeString(match[g].str()) : TScriptValue());
  }
  return MakeArray(std::move(groups));
}

// exec with the standard engine; undefined when it refuses the pattern.
std::string StdExec(const std::string& pattern, const std::string& flags, const std::string& subject) {
  try {
    const std::regex regex(pattern, StdOptions(flags));
    std::smatch match;
    if (!std::regex_search(subject, match, regex)) return "undefined";
    return ValueToDisplayText(StdMatchArray(match));
  } catch (const std::regex_error&) {
    return "undefined";
  }
}

// match with the flag g: every match, searching on after each one (one byte
// on after an empty match; the subjects here are ASCII).
std::string StdMatchAll(const std::string& pattern, const std::string& flags, const std::string& subject) {
  try {
    const std::regex regex(pattern, StdOptions(flags));
    ValueList found;
    std::size_t pos = 0;
    while (pos <= subject.size()) {
      std::smatch match;
      const auto options = pos > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
      if (!std::regex_search(subject.begin() + static_cast<std::ptrdiff_t>(pos), subject.end(), match, regex,
                             options)) {
        break;
      }
      found.push_back(MakeString(match[0].str()));
      const auto start = static_cast<std::size_t>(match[0].first - subject.begin());
      pos = match[0].length() == 0 ? start + 1 : start + static_cast<std::size_t>(match[0].length());
    }
    return found.empty() ? "undefined" : ValueToDisplayText(MakeArray(std::move(found)));
  } catch (const std::regex_error&) {
    return "undefined";
  }
}

TEST(ScriptRegExp, SameResultsAsStandardEngine) {
  struct Case {
    const char* pattern;
    const char* flags;
    std::string subject;
  };
  const std::vector<Case> cases = {
      // Form feed (and the byte 0x85) end no line: only LF and CR do.
      {"^.$", "", "\f"},
      {"^..$", "", "\xC4\x85"},
      {"^b", "m", "a\fb"},
      {"a$", "m", "a\fb"},
      {"^\\n|\\r$", "m", "a\r\nb"},
      {"^[a-z]+$", "m", "ab\ncd\r\nef"},
      {"^b|a$", "", "ab"},
      {"\\bb|\\Bc", "", "ab bc"},
      {"\\B", "", ""},
      // \uHHHH and \xHH are one byte; other unknown escapes the letter itself.
      {"\\u0041+", "", "xAA"},
      {"\\x41\\u0042", "i", "ab"},
      {"\\A|\\z|\\Z|\\e|\\h|\\R|\\G|\\K|\\Q", "", "zAZ"},
      {"\\012", "", std::string("\0" "12", 3)},
      {"\\cJ", "", "J\n"},
      // [^] is any byte, [] none.
      {"a[^]b", "", "a\nb"},
      {"a[]b|c", "", "abc"},
      // Refused by the standard engine: the neutral result.
      {"(?<=a)b", "", "ab"},
      {"(?<!a)b", "", "cb"},
      {"(?i)a", "", "A"},
      {"(?<n>a)", "", "a"},
      {"(?>a)", "", "a"},
      {"a{", "", "a{"},
      {"a{1,2", "", "a{1,2"},
      {"\\x{41}", "", "A"},
      {"\\u004", "", "u004"},
      {"(a)\\10", "", "aa0"},
      {"[\\B]", "", "B"},
      {"[!-\\w]", "", "w"},
      // Quantifiers after quantifiers repeat the whole.
      {"a**b", "", "aab"},
      {"a*+a", "", "aa"},
      {"a{2}{2}", "", "aaaaa"},
      {"x{2,}?", "", "xxx"},
      // Groups, back-references, lookahead, ranges and case folding.
      {"(a)?b\\1", "", "b ab"},
      {"(a)(x)?", "", "ba"},
      {"a(?=b)|c(?!d)", "", "cd ab"},
      {"(?:)", "", "a"},
      {"[!-[]+", "i", "a!A["},
      {"[\\x80-\\xff]+", "", "a\xC3\xA9"},
      {"[a-z]+", "i", "ABC"},
      {"\\w+\\s\\d", "", "ab 1"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string("/") + c.pattern + "/" + c.flags;
    const TScriptValue regexp = MakeRegExpValue(c.pattern, c.flags);
    const TScriptValue exec = RegExpCall(regexp, "exec", {MakeString(c.subject)});
    EXPECT_EQ(ValueToDisplayText(exec), StdExec(c.pattern, c.flags, c.subject)) << label;
    const TScriptValue all = StringMatch(c.subject, MakeRegExpValue(c.pattern, std::string(c.flags) + "g"));
    EXPECT_EQ(ValueToDisplayText(all), StdMatchAll(c.pattern, c.flags, c.subject)) << label;
  }
}

}  // namespace
}  // namespace torvex
