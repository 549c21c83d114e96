// Hit testing of title buttons by the alpha of their image: thresholds by
// button name and alpha maps by image path. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace torvex {

struct AlphaMap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  ///< one byte per pixel, rows top down
};

struct HitAlphaTable {
  std::map<std::string, int> thresholds;  ///< button name to 1..255
  std::map<std::string, AlphaMap> maps;   ///< image path to its alpha
};
HitAlphaTable& GetHitAlphaTable();

/// Whether (x, y) hits the button whose rectangle is (left, top, right,
/// bottom): true without a positive threshold for the name, without an
/// image or without an alpha map; false outside the rectangle; else the
/// alpha under the point against the threshold.
bool TestHitAlpha(const std::string& name, const std::string& image, int left, int top, int right, int bottom,
                  int x, int y);

}  // namespace torvex
