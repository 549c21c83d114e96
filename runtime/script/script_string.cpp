// String methods. Positions and lengths count UTF-8 characters (found by the
// lead byte); only the regular-expression methods report byte offsets.
#include <algorithm>
#include <stdexcept>

#include "runtime/script/script_builtins.h"

namespace torvex {

namespace {

// The high bits of the lead byte give the length: 0xC3 starts 2 bytes, 0xE2 starts 3, 0xF0 starts
// 4. ASCII and stray continuation bytes such as 0x80 count as 1, so a walk can't stall. This must
// agree with Utf8SequenceLength in script_value.cpp, because StringCall takes its length from
// Utf8CharCount but turns positions into bytes through here.
std::size_t SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Steps n characters on from a byte offset. A sequence cut off at the end can carry offset past
// the text, hence the final min: for the two bytes 'a', 0xE2 and n = 2, offset goes 0, 1, 4 and is
// returned as 2.
std::size_t WalkChars(std::string_view text, std::size_t offset, std::int64_t n) {
  while (n > 0 && offset < text.size()) {
    offset += SequenceLength(static_cast<unsigned char>(text[offset]));
    --n;
  }
  return std::min(offset, text.size());
}

// No conversion takes place: a missing argument or one of another type becomes empty text, and
// each caller decides what an empty text means.
std::string SearchText(const ValueList& args, std::size_t i) {
  return i < args.size() && args[i].tag == ValueTag::String ? args[i].text() : std::string();
}

bool IsTrimByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The limit is in bytes, not characters, and a text of exactly kMaxStringBytes still passes.
void CheckLength(std::size_t bytes) {
  if (bytes > kMaxStringBytes) throw std::length_error("String too long");
}

// Neighbouring separators give empty pieces: "a,,b" split at "," is "a", "", "b". An empty s gives
// one empty piece, but with an empty separator it gives an empty array.
TScriptValue SplitByText(const std::string& s, const std::string& separator) {
  ValueList pieces;
  if (separator.empty()) {
    // Checked before SplitUtf8Chars allocates a string for each character.
    CheckArrayLength(Utf8CharCount(s));
    for (std::string& c : SplitUtf8Chars(s)) pieces.push_back(MakeString(std::move(c)));
    return MakeArray(std::move(pieces));
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = s.find(separator, start);
    if (found == std::string::npos) break;
    // Counting the last piece here is what lets the push after the loop go unchecked.
    CheckArrayLength(pieces.size() + 2);  // this piece and the last
    pieces.push_back(MakeString(s.substr(start, found - start)));
    start = found + separator.size();
  }
  pieces.push_back(MakeString(s.substr(start)));
  return MakeArray(std::move(pieces));
}

// Searches s only, never the text already written, so a replacement that contains the pattern is
// not replaced again: "aba" with "a" to "aa" gives "aabaa".
std::string ReplaceText(const std::string& s, const std::string& pattern,
                        const std::string& replacement, bool all) {
  // An empty pattern would be found at start each time without moving it on.
  if (pattern.empty()) return s;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = s.find(pattern, start);
    if (found == std::string::npos) break;
    out.append(s, start, found - start);
    out += replacement;
    // Checked at each match, so many matches with a long replacement stop early instead of first
    // building the whole text.
    CheckLength(out.size());
    start = found + pattern.size();
    if (!all) break;
  }
  out.append(s, start, std::string::npos);
  return out;
}

}  // namespace

// A position below zero maps to 0 and one past the last character to text.size(), so the result
// can always be used as a start for find or substr.
std::size_t Utf8ByteOffset(std::string_view text, std::int64_t n) {
  if (n <= 0) return 0;
  return WalkChars(text, 0, n);
}

// For "héllo" with start 1 and count 3, begin is 1 and end is 5, as é takes two bytes; the result
// is "éll". A count beyond the end takes what is left.
std::string Utf8Substr(std::string_view text, std::int64_t start, std::int64_t count) {
  const std::size_t begin = Utf8ByteOffset(text, start);
  if (begin >= text.size() || count <= 0) return std::string();
  const std::size_t end = WalkChars(text, begin, count);
  return std::string(text.substr(begin, end - begin));
}

// Joins the low bits of the lead byte with six bits from each following byte: 0xC3 0xA9 gives 3,
// then 3 * 64 + 41 = 233. A position past the end or a sequence cut short gives 0; the following
// bytes are not checked to be continuation bytes.
std::uint32_t Utf8CodePointAt(std::string_view text, std::int64_t n) {
  const std::size_t offset = Utf8ByteOffset(text, n);
  if (offset >= text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[offset]);
  const std::size_t length = SequenceLength(lead);
  if (length == 1) return lead;
  if (offset + length > text.size()) return 0;
  std::uint32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
  }
  return code;
}

// Tests the method name against each branch in turn; an unknown name falls through to a default
// TScriptValue. length is in characters, while s.size() and the results of find are in bytes, so
// the two must not be mixed.
TScriptValue StringCall(const std::string& s, const std::string& method, const ValueList& args) {
  const std::size_t count = args.size();
  const auto length = static_cast<std::int64_t>(Utf8CharCount(s));
  if (method == "indexOf") {
    if (count == 0) return MakeNumber(-1);
    const std::string search = SearchText(args, 0);
    const std::int32_t from = ArgIntOr0(args, 1);
    if (search.empty()) return MakeNumber(from);
    // find works in bytes, so the start is converted to a byte offset and the hit back to
    // characters: in "éa", "a" is found at byte 2 and reported as 1.
    const std::size_t found = s.find(search, Utf8ByteOffset(s, from));
    if (found == std::string::npos) return MakeNumber(-1);
    return MakeNumber(static_cast<double>(Utf8CharCount(std::string_view(s).substr(0, found))));
  }
  if (method == "lastIndexOf") {
    if (count == 0) return MakeNumber(-1);
    const std::string search = SearchText(args, 0);
    if (search.empty()) return MakeNumber(static_cast<double>(length));
    const std::size_t found = s.rfind(search);
    if (found == std::string::npos) return MakeNumber(-1);
    return MakeNumber(static_cast<double>(Utf8CharCount(std::string_view(s).substr(0, found))));
  }
  if (method == "includes") {
    if (count == 0) return MakeBool(false);
    return MakeBool(s.find(SearchText(args, 0)) != std::string::npos);
  }
  if (method == "startsWith") {
    if (count == 0) return MakeBool(false);
    const std::string search = SearchText(args, 0);
    return MakeBool(s.size() >= search.size() && s.compare(0, search.size(), search) == 0);
  }
  if (method == "endsWith") {
    if (count == 0) return MakeBool(false);
    const std::string search = SearchText(args, 0);
    // The size test must come first, since the unsigned subtraction below would wrap for a search
    // longer than s.
    return MakeBool(s.size() >= search.size() &&
                    s.compare(s.size() - search.size(), search.size(), search) == 0);
  }
  if (method == "substring" || method == "slice") {
    std::int64_t a = count > 0 ? ArgIntOr0(args, 0) : 0;
    std::int64_t b = count > 1 ? ArgIntOr0(args, 1) : length;
    // Only slice counts negative positions from the end: on "hello", slice(-3, -1) becomes 2 to 4
    // and gives "ll", while substring turns negatives into 0 in the clamp below.
    if (method == "slice") {
      if (a < 0) a = std::max<std::int64_t>(a + length, 0);
      if (b < 0) b = std::max<std::int64_t>(b + length, 0);
    }
    a = std::clamp<std::int64_t>(a, 0, length);
    b = std::clamp<std::int64_t>(b, 0, length);
    // With reversed bounds substring swaps them and slice gives empty text: on "hello",
    // substring(4, 1) is "ell" and slice(4, 1) is "".
    if (method == "substring") {
      if (a > b) std::swap(a, b);
    } else if (a >= b) {
      return MakeString(std::string());
    }
    return MakeString(Utf8Substr(s, a, b - a));
  }
  if (method == "charAt") {
    const std::int32_t i = ArgIntOr0(args, 0);
    if (i < 0 || i >= length) return MakeString(std::string());
    return MakeString(Utf8Substr(s, i, 1));
  }
  if (method == "charCodeAt") {
    const std::int32_t i = ArgIntOr0(args, 0);
    if (i < 0 || i >= length) return MakeNumber(0);
    return MakeNumber(Utf8CodePointAt(s, i));
  }
  if (method == "toUpperCase" || method == "toLowerCase") {
    const bool upper = method == "toUpperCase";
    std::string out = s;
    // Changes ASCII letters only. Bytes of multi-byte characters lie outside both ranges, so UTF-8
    // text stays intact and keeps its size.
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return MakeString(std::move(out));
  }
  if (method == "trim" || method == "trimStart" || method == "trimEnd") {
    std::size_t begin = 0;
    std::size_t end = s.size();
    if (method != "trimEnd") {
      while (begin < end && IsTrimByte(s[begin])) ++begin;
    }
    if (method != "trimStart") {
      while (end > begin && IsTrimByte(s[end - 1])) --end;
    }
    return MakeString(s.substr(begin, end - begin));
  }
  if (method == "split") {
    if (count == 0) return MakeArray({MakeString(s)});
    if (args[0].tag == ValueTag::RegExp) return RegexSplitText(s, args[0]);
    // A separator that is neither a string nor a RegExp leaves s whole, as the only item.
    if (args[0].tag != ValueTag::String) return MakeArray({MakeString(s)});
    return SplitByText(s, args[0].text());
  }
  if (method == "replace" || method == "replaceAll") {
    if (count < 2) return MakeString(s);
    const std::string replacement = SearchText(args, 1);
    const bool all = method == "replaceAll";
    if (args[0].tag == ValueTag::RegExp) {
      return MakeString(RegexReplaceText(s, args[0], replacement, all || HasGlobalFlag(args[0])));
    }
    // A pattern that is not a string arrives as empty text, for which ReplaceText returns s
    // unchanged.
    return MakeString(ReplaceText(s, SearchText(args, 0), replacement, all));
  }
  if (method == "match") {
    if (count == 0) return TScriptValue();
    return StringMatch(s, args[0]);
  }
  if (method == "search") {
    if (count == 0) return MakeNumber(-1);
    return StringSearch(s, args[0]);
  }
  if (method == "repeat") {
    const std::int32_t n = ArgIntOr0(args, 0);
    if (n < 1) return MakeString(std::string());
    // Too many copies are cut down without an error, whereas too many bytes throw in the check
    // below, before memory is reserved.
    const std::size_t copies = std::min<std::int32_t>(n, kMaxRepeatCopies);
    CheckLength(s.size() * copies);
    std::string out;
    out.reserve(s.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) out += s;
    return MakeString(std::move(out));
  }
  if (method == "padStart" || method == "padEnd") {
    const std::int64_t n = ArgIntOr0(args, 0);
    const std::string fill = count > 1 && args[1].tag == ValueTag::String ? args[1].text() : " ";
    // An empty fill must leave here: fill_chars would be 0, which is a division by zero below and
    // loops that never end.
    if (length >= n || fill.empty()) return MakeString(s);
    const std::int64_t fill_chars = static_cast<std::int64_t>(Utf8CharCount(fill));
    CheckLength(static_cast<std::size_t>(n - length) / static_cast<std::size_t>(fill_chars) *
                fill.size());
    if (method == "padStart") {
      std::string repeated;
      std::int64_t repeated_chars = 0;
      while (repeated_chars + length < n) {
        repeated += fill;
        repeated_chars += fill_chars;
      }
      // Whole fills are built first and then cut to the missing characters: "7" padded to 4 with
      // "ab" needs 3, so "abab" becomes "aba" and the result is "aba7".
      return MakeString(Utf8Substr(repeated, 0, n - length) + s);
    }
    std::string out = s;
    std::int64_t out_chars = length;
    while (out_chars < n) {
      out += fill;
      out_chars += fill_chars;
    }
    // Here the cut is on the whole text, as the fill is at its end: "7" padded to 4 with "ab"
    // grows to "7abab" and is cut to "7aba".
    return MakeString(Utf8Substr(out, 0, n));
  }
  if (method == "toString") return MakeString(s);
  return TScriptValue();
}

}  // namespace torvex
