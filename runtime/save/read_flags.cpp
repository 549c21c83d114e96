#include "runtime/save/read_flags.h"

namespace torvex {

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

std::uint64_t ReadFlags::Key(std::string_view scenario, std::string_view record) {
  std::uint64_t hash = Fnv1a64(scenario);
  hash = Fnv1a64(std::string_view("\0", 1), hash);
  return Fnv1a64(record, hash);
}

bool ReadFlags::IsRead(std::string_view scenario, std::string_view record) {
  return Set().count(Key(scenario, record)) != 0;
}

void ReadFlags::MarkRead(std::string_view scenario, std::string_view record) { Set().insert(Key(scenario, record)); }

std::unordered_set<std::uint64_t>& ReadFlags::Set() {
  static std::unordered_set<std::uint64_t> set;
  return set;
}

}  // namespace torvex
