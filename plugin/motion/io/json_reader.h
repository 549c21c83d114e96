// The forgiving JSON reader shared by the model, motion and expression
// loaders. It never fails: whatever it cannot read becomes a Null value, a
// skipped byte or a missing member. Not thread-safe across a single tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmotion {

enum class JsonKind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

/// One parsed value; owns its children.
struct JsonNode final {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonNode> elements;
  std::unordered_map<std::string, JsonNode> members;

  /// The process-wide Null node every missed lookup returns.
  static const JsonNode& NullNode();

  /// The member under `key` of an Object, else NullNode().
  const JsonNode& Member(std::string_view key) const;
  /// The element at `index` of an Array, else NullNode().
  const JsonNode& At(std::size_t index) const;
  /// True when this is an Object holding `key`, whatever the member's kind.
  bool Has(std::string_view key) const;
  /// Elements of an Array, members of an Object, else 0.
  std::size_t Size() const;
  bool AsBool(bool fallback) const;
  float AsFloat(float fallback) const;
  /// Truncates toward zero; out of range or NaN gives INT32_MIN.
  std::int32_t AsInt(std::int32_t fallback) const;
  const std::string& AsString(const std::string& fallback) const;
};

/// Each parser reads one value starting at `*pos` and leaves `*pos` after it.
JsonNode ParseJsonValue(std::string_view text, std::size_t* pos);
JsonNode ParseJsonString(std::string_view text, std::size_t* pos);
JsonNode ParseJsonNumber(std::string_view text, std::size_t* pos);
JsonNode ParseJsonArray(std::string_view text, std::size_t* pos);
JsonNode ParseJsonObject(std::string_view text, std::size_t* pos);
void SkipJsonWhitespace(std::string_view text, std::size_t* pos);

/// The top value of the file at `path` (UTF-8), or Null when the path is
/// refused or the file cannot be read. Whatever follows the value is ignored.
JsonNode ParseJsonFile(const std::string& path);

}  // namespace velmotion
