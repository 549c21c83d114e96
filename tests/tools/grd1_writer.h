// Writer of "GRD1" board-and-list payloads for tests: every field as given,
// so names, sizes and counts may break the reader's rules, and payloads may
// be cut short or followed by extra bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex_test {

struct Grd1Board {
  std::string name = "a";
  std::uint16_t width = 1, height = 1;
  std::vector<std::int32_t> cells;  ///< written as they are, whatever the size says
};

struct Grd1List {
  std::string name = "l";
  std::vector<std::string> elements;
  int elementCount = -1;  ///< written in place of the element count when not negative
};

struct Grd1Payload {
  std::uint16_t version = 1;
  std::uint64_t state = 0xea1b84321029ee21ULL;
  std::uint64_t increment = 0xb47c73972972b7b7ULL;
  std::vector<Grd1Board> boards;
  std::vector<Grd1List> lists;
  std::string extra;  ///< bytes after the last list
  std::size_t cutTo = SIZE_MAX;  ///< the payload ends here when shorter
};

std::vector<std::uint8_t> WriteGrd1(const Grd1Payload& payload);

}  // namespace torvex_test
