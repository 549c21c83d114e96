// The message font settings as the system save stores them.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

struct FontSettings {
  std::string FontFamily = "MS Gothic";
  std::int32_t Quality = 5;  ///< font output quality (3 without antialiasing)
  bool Bold = false;
  bool DropShadow = true;
  bool Outline = false;
  bool OutlineEmphasis = false;  ///< thick outline
  std::string StyleColor = "#000000";  ///< shadow and outline, "#RRGGBB" or "#AARRGGBB"
};

}  // namespace torvex
