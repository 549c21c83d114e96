// Writer of "EMO1" emote-state payloads for tests: any version and count,
// texts of any length (over the reader's limits too) and bytes after the
// last entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex_test {

struct Emo1Entry {
  std::string name = "heart";
  std::string id;
  std::vector<std::string> args;
};

struct Emo1Payload {
  std::uint8_t version = 1;
  std::vector<Emo1Entry> entries;
  int count = -1;  ///< written in place of the number of entries when not negative
  std::string extra;  ///< bytes after the last entry
};

/// The payload bytes; lengths are written as the texts are, never capped.
std::vector<std::uint8_t> WriteEmo1(const Emo1Payload& payload);

}  // namespace torvex_test
