// The read-flag set of the system save: opaque 64-bit keys, one per line
// (or choice) the player has read. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace torvex {

/// FNV-1a 64 of the bytes.
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull);

class ReadFlags final {
 public:
  /// FNV-1a 64 of the scenario name, one zero byte and the record text.
  static std::uint64_t Key(std::string_view scenario, std::string_view record);
  static bool IsRead(std::string_view scenario, std::string_view record);
  static void MarkRead(std::string_view scenario, std::string_view record);
  /// The set itself (the system save loads and saves it).
  static std::unordered_set<std::uint64_t>& Set();
};

}  // namespace torvex
