// Small host helpers other subsystems call: the data-folder prefix of 2D game
// paths and the pixels of the alpha hit test. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Backslashes become slashes; a leading "data<digits>/" is removed
/// ("data0/bg/a.png" -> "bg/a.png"; "data/bg/a.png" stays).
std::string StripDataFolderPrefix(std::string_view path);

/// The image of a script name as width * height packed 32-bit BGRA pixels;
/// false (outputs empty and 0) when it cannot be read or its rows are short.
bool LoadHitTestPixels(const std::string& name, std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace torvex
