/*
 * Parses JSON text into a tree of JsonNode values by recursive descent, with one shared position
 * that each parser moves past what it read. ParseValueAt picks the parser from the first
 * character, and arrays and objects call back into it one level deeper. Bad input never stops the
 * parse: a container that made no progress skips one byte and tries again. Lookups on the finished
 * tree answer with a shared Null node or the caller's fallback, so loaders can chain them without
 * checks.
 */
#include "plugin/motion/io/json_reader.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "plugin/motion/io/host_files.h"

namespace velmotion {
namespace {

// Nesting deeper than this reads as Null, so hostile input cannot exhaust
// the stack; the enclosing array or object then skips the bytes.
constexpr int kMaxDepth = 256;

JsonNode ParseValueAt(std::string_view text, std::size_t* pos, int depth);

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// `unit` comes from four hex digits, so three bytes are enough. For example 0xE9 becomes 0xC3
// 0xA9.
void AppendUtf8(std::string* out, unsigned unit) {
  if (unit < 0x80) {
    out->push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

// array := '[' { value [','] } [']']
JsonNode ParseArrayAt(std::string_view text, std::size_t* pos, int depth) {
  JsonNode node;
  node.kind = JsonKind::Array;
  std::size_t& p = *pos;
  ++p;
  SkipJsonWhitespace(text, pos);
  while (p < text.size()) {
    if (text[p] == ']') {
      ++p;
      break;
    }
    const std::size_t start = p;
    // A value that cannot be read still takes a slot: "[x1]" gives Null and then 1, while the
    // trailing comma in "[1,]" adds nothing.
    node.elements.push_back(ParseValueAt(text, pos, depth + 1));
    SkipJsonWhitespace(text, pos);
    if (p < text.size() && text[p] == ',') ++p;
    SkipJsonWhitespace(text, pos);
    // Guarantees progress. Without it a byte no parser accepts, or a value refused for its depth,
    // would loop forever.
    if (p == start) ++p;
  }
  return node;
}

// object := '{' { [string [':'] value] [','] } ['}']
JsonNode ParseObjectAt(std::string_view text, std::size_t* pos, int depth) {
  JsonNode node;
  node.kind = JsonKind::Object;
  std::size_t& p = *pos;
  ++p;
  SkipJsonWhitespace(text, pos);
  while (p < text.size()) {
    if (text[p] == '}') {
      ++p;
      break;
    }
    const std::size_t start = p;
    SkipJsonWhitespace(text, pos);
    if (p < text.size() && text[p] == '"') {
      // The key is parsed in its own statement because the value starts where the key ends.
      std::string key = ParseJsonString(text, pos).text;
      SkipJsonWhitespace(text, pos);
      if (p < text.size() && text[p] == ':') ++p;
      // A repeated key keeps its last value. In {"a":} the value parser stops at the brace without
      // moving, so "a" is stored as Null.
      node.members.insert_or_assign(std::move(key), ParseValueAt(text, pos, depth + 1));
    }
    SkipJsonWhitespace(text, pos);
    if (p < text.size() && text[p] == ',') ++p;
    // Anything other than a string in key position is skipped byte by byte, so {a:1} ends as an
    // empty object.
    if (p == start) ++p;
  }
  return node;
}

// value := string | number | array | object | true | false | null
JsonNode ParseValueAt(std::string_view text, std::size_t* pos, int depth) {
  SkipJsonWhitespace(text, pos);
  std::size_t& p = *pos;
  JsonNode node;
  // Returns Null without moving `pos`; the enclosing container's progress check then steps over
  // the text.
  if (p >= text.size() || depth > kMaxDepth) return node;
  const char c = text[p];
  if (c == '"') return ParseJsonString(text, pos);
  if (c == '-' || IsDigit(c)) return ParseJsonNumber(text, pos);
  if (c == '[') return ParseArrayAt(text, pos, depth);
  if (c == '{') return ParseObjectAt(text, pos, depth);
  // The first letter alone decides the kind: a word such as "tru" gives a false Bool and leaves
  // `pos` in place.
  if (c == 't' || c == 'f') {
    node.kind = JsonKind::Bool;
    const std::string_view rest = text.substr(p);
    if (rest.size() >= 4 && rest.substr(0, 4) == "true") {
      node.boolean = true;
      p += 4;
    } else if (rest.size() >= 5 && rest.substr(0, 5) == "false") {
      p += 5;
    }
    return node;
  }
  if (c == 'n' && text.substr(p, 4) == "null") p += 4;
  return node;
}

}  // namespace

const JsonNode& JsonNode::NullNode() {
  static const JsonNode null_node;
  return null_node;
}

// The reference points into this tree, or to the shared Null node, and is valid only while the
// tree lives unchanged.
const JsonNode& JsonNode::Member(std::string_view key) const {
  if (kind != JsonKind::Object) return NullNode();
  const auto it = members.find(std::string(key));
  return it == members.end() ? NullNode() : it->second;
}

const JsonNode& JsonNode::At(std::size_t index) const {
  if (kind != JsonKind::Array || index >= elements.size()) return NullNode();
  return elements[index];
}

bool JsonNode::Has(std::string_view key) const {
  return kind == JsonKind::Object && members.count(std::string(key)) != 0;
}

std::size_t JsonNode::Size() const {
  if (kind == JsonKind::Array) return elements.size();
  if (kind == JsonKind::Object) return members.size();
  return 0;
}

bool JsonNode::AsBool(bool fallback) const { return kind == JsonKind::Bool ? boolean : fallback; }

float JsonNode::AsFloat(float fallback) const {
  return kind == JsonKind::Number ? static_cast<float>(number) : fallback;
}

std::int32_t JsonNode::AsInt(std::int32_t fallback) const {
  if (kind != JsonKind::Number) return fallback;
  const double t = std::trunc(number);
  // Written as a negated range test so that NaN, which fails every comparison, also lands here.
  // 2147483648 gives INT32_MIN, while -1.9 has already become -1 and passes.
  if (!(t >= static_cast<double>(INT32_MIN) && t <= static_cast<double>(INT32_MAX))) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

// Returns a reference to either the node's text or `fallback`, so a temporary passed as fallback
// must not be used beyond the full expression.
const std::string& JsonNode::AsString(const std::string& fallback) const {
  return kind == JsonKind::String ? text : fallback;
}

void SkipJsonWhitespace(std::string_view text, std::size_t* pos) {
  while (*pos < text.size() && IsSpace(text[*pos])) ++*pos;
}

JsonNode ParseJsonValue(std::string_view text, std::size_t* pos) { return ParseValueAt(text, pos, 0); }

// string := '"' { char | '\' escape } ['"']
JsonNode ParseJsonString(std::string_view text, std::size_t* pos) {
  JsonNode node;
  node.kind = JsonKind::String;
  std::size_t& p = *pos;
  // Steps over the opening quote without checking it; the caller must have seen it at `*pos`. A
  // missing closing quote ends the string at the end of the text.
  ++p;
  while (p < text.size()) {
    const char c = text[p];
    if (c == '"') {
      ++p;
      break;
    }
    // A backslash that is the very last byte has nothing to escape and is kept as an ordinary
    // character.
    if (c == '\\' && p + 1 < text.size()) {
      const char e = text[p + 1];
      p += 2;
      switch (e) {
        case 'b': node.text.push_back('\b'); break;
        case 'f': node.text.push_back('\f'); break;
        case 'n': node.text.push_back('\n'); break;
        case 'r': node.text.push_back('\r'); break;
        case 't': node.text.push_back('\t'); break;
        case 'u':
          if (text.size() - p >= 4) {
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) unit = unit * 16 + static_cast<unsigned>(HexDigit(text[p + i]));
            AppendUtf8(&node.text, unit);
            p += 4;
          }
          break;
        // Covers the escaped quote, backslash and slash, and keeps the letter of any unknown
        // escape.
        default: node.text.push_back(e); break;
      }
      continue;
    }
    node.text.push_back(c);
    ++p;
  }
  return node;
}

// number := ['-'] digits ['.' digits] [('e'|'E') ['+'|'-'] digits]
JsonNode ParseJsonNumber(std::string_view text, std::size_t* pos) {
  JsonNode node;
  node.kind = JsonKind::Number;
  std::size_t& p = *pos;
  const std::size_t start = p;
  // The scan by hand decides where `*pos` ends up; the conversion below only supplies the value.
  auto digits = [&] {
    while (p < text.size() && IsDigit(text[p])) ++p;
  };
  if (p < text.size() && text[p] == '-') ++p;
  digits();
  if (p < text.size() && text[p] == '.') {
    ++p;
    digits();
  }
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    digits();
  }
  // The longest prefix that reads as a number, locale-free ("1e" is 1, "-" is 0).
  double value = 0.0;
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves `value` unchanged when out of range, so the result is set here: "1e999"
    // becomes infinity and "1e-999" becomes 0.
    value = text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    // Underflow reads as zero, as strtod gives it.
    const std::string_view digits_text = text.substr(start, p - start);
    const auto e = digits_text.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < digits_text.size() && digits_text[e + 1] == '-') value = 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  node.number = value;
  return node;
}

JsonNode ParseJsonArray(std::string_view text, std::size_t* pos) { return ParseArrayAt(text, pos, 0); }
JsonNode ParseJsonObject(std::string_view text, std::size_t* pos) { return ParseObjectAt(text, pos, 0); }

JsonNode ParseJsonFile(const std::string& path) {
  std::string bytes;
  // The path is checked first because ReadLoaderFile does not check it when reading from disk. The
  // nodes copy their text, so `bytes` may go away after the parse.
  if (!IsAcceptablePath(path) || !ReadLoaderFile(path, &bytes)) return JsonNode();
  std::size_t pos = 0;
  return ParseJsonValue(bytes, &pos);
}

}  // namespace velmotion
