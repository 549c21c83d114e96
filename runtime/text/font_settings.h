// The message font settings that the system save stores.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

struct FontSettings {
  std::string family = "MS Gothic";
  std::int32_t quality = 5;
  bool bold = false;
  bool dropShadow = true;
  bool outline = false;
  bool outlineEmphasis = false;
  std::string styleColor = "#000000";  ///< "#RRGGBB"
};

}  // namespace torvex
