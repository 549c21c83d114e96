// The strict JSON reader of the 3D scenes and of the data files other
// subsystems read with it (particle definitions, the build information):
// one whole document over UTF-8 bytes, the first error reported in Japanese
// with its byte position ("位置 N: ..."). Objects keep their members sorted
// by key bytes, the last of a repeated key winning. Game data is untrusted:
// nesting deeper than kMaxDepth and documents of more than kMaxValues values
// are refused. A value costs about 100 bytes, so without the value limit a
// file of small numbers would build a tree many times its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

enum class JsonKind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

/// One value of a document. The fields that do not belong to its kind hold
/// their empty defaults; a default-made value is Null.
struct JsonValue final {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;  ///< decoded UTF-8; may hold zero bytes
  std::vector<JsonValue> elements;
  std::map<std::string, JsonValue, std::less<>> members;  ///< ordered by key bytes

  bool IsNull() const { return kind == JsonKind::Null; }
  bool IsNumber() const { return kind == JsonKind::Number; }
  bool IsString() const { return kind == JsonKind::String; }
  bool IsArray() const { return kind == JsonKind::Array; }
  bool IsObject() const { return kind == JsonKind::Object; }

  /// The member with exactly this key; the shared null value when absent or no object.
  const JsonValue& Find(std::string_view key) const;
  /// True only for an object that has the member (even a null one).
  bool Contains(std::string_view key) const;
  /// Elements of an array, members of an object, else 0.
  std::size_t Count() const;
  /// The element of an array; the shared null value when out of range or no array.
  const JsonValue& At(std::size_t index) const;
  /// The text of a string, else the shared empty string.
  const std::string& AsString() const;
  /// The number of a number, else `fallback`.
  double AsNumber(double fallback) const { return kind == JsonKind::Number ? number : fallback; }
  /// A number truncated toward zero; out of range or NaN gives INT32_MIN; another kind `fallback`.
  std::int32_t AsInt(std::int32_t fallback) const;
  /// As AsInt with 64 bits; out of range or NaN gives INT64_MIN.
  std::int64_t AsInt64(std::int64_t fallback = 0) const;
  bool AsBool() const { return kind == JsonKind::Bool && boolean; }

  /// The process's one read-only null value, which every failed lookup returns.
  static const JsonValue& NullValue();
};

/// One parse of one text, which the caller keeps alive while Parse runs:
/// `JsonParser parser{text.data(), text.size()}; parser.Parse(root)`.
struct JsonParser final {
  static constexpr int kMaxDepth = 64;
  /// Values (containers, members' values and elements included) one document may build.
  static constexpr std::size_t kMaxValues = 1u << 20;

  JsonParser() = default;
  JsonParser(const char* first, std::uint64_t size) : text(first), length(size) {}

  const char* text = nullptr;
  std::uint64_t length = 0;
  std::uint64_t position = 0;
  bool ok = true;
  std::string error;  ///< "位置 N: message" after the first error
  std::size_t valueCount = 0;  ///< values built so far, against kMaxValues

  /// Parses the whole text; on success moves the root into `out`, on failure
  /// leaves `out` as it was and the message in `error`.
  bool Parse(JsonValue& out);
};

}  // namespace torvex
