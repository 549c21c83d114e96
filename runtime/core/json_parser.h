// The strict JSON reader of the 3D scenes and of the data files other
// subsystems read with it (particle definitions): one whole document, a
// UTF-8 byte-order mark and whitespace skipped, trailing text refused.
// Game data is untrusted: nesting deeper than kMaxDepth, texts longer than
// kMaxTextBytes and documents of more than kMaxValues values are refused
// with a message. A value costs about 100 bytes, so the text limit alone
// would let one file of small numbers build close to a gigabyte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

class JsonValue final {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind() const { return m_kind; }
  bool IsNull() const { return m_kind == Kind::kNull; }
  bool IsBool() const { return m_kind == Kind::kBool; }
  bool IsNumber() const { return m_kind == Kind::kNumber; }
  bool IsString() const { return m_kind == Kind::kString; }
  bool IsArray() const { return m_kind == Kind::kArray; }
  bool IsObject() const { return m_kind == Kind::kObject; }

  /// The member of an object; the shared null value when absent or no object.
  const JsonValue& Find(std::string_view key) const;
  /// True when the object has the member (even a null one).
  bool Has(std::string_view key) const;
  /// The element of an array; the shared null value when out of range or no array.
  const JsonValue& At(std::size_t index) const;
  /// Elements of an array, members of an object, else 0.
  std::size_t Size() const;
  /// The text of a string value, else an empty text.
  const std::string& AsString() const;
  /// The number of a number value, else 0.
  double AsNumber() const { return m_kind == Kind::kNumber ? m_number : 0.0; }
  bool AsBool() const { return m_kind == Kind::kBool && m_bool; }

  static const JsonValue& Null();

 private:
  friend class JsonCursor;
  Kind m_kind = Kind::kNull;
  bool m_bool = false;
  double m_number = 0.0;
  std::string m_text;
  std::vector<JsonValue> m_elements;
  std::vector<std::pair<std::string, JsonValue>> m_members;  ///< in file order
};

class JsonParser final {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kMaxTextBytes = 16u * 1024u * 1024u;
  /// Values (containers, members' values and elements included) one document may build.
  static constexpr std::size_t kMaxValues = 1u << 20;

  /// Parses `text` into `out`; false with a message ("... at offset N") in
  /// `error`, `out` then left as it was.
  static bool Parse(std::string_view text, JsonValue* out, std::string* error);
};

}  // namespace torvex
