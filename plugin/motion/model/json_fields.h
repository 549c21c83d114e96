// Field readers of the JSON loaders: a key of another kind counts as absent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/motion/io/json_reader.h"

namespace velmotion {

inline const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

inline std::string Text(const JsonNode& node, std::string_view key) {
  return node.Member(key).AsString(EmptyText());
}
inline float Float(const JsonNode& node, std::string_view key, float fallback) {
  return node.Member(key).AsFloat(fallback);
}
inline std::int32_t Int(const JsonNode& node, std::string_view key, std::int32_t fallback) {
  return node.Member(key).AsInt(fallback);
}
inline bool Bool(const JsonNode& node, std::string_view key, bool fallback) {
  return node.Member(key).AsBool(fallback);
}

}  // namespace velmotion
