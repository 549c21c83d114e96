// First and last pixel columns holding any alpha in BGRA rows (tests).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace torvex {

inline std::pair<int, int> InkColumns(const std::vector<std::uint8_t>& px, int w, int h) {
  int first = w, last = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (px[(static_cast<std::size_t>(y) * w + x) * 4 + 3] > 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

}  // namespace torvex
