// Small host helpers other subsystems call: the pixels of the alpha hit
// test (the data-folder prefix of 2D game paths is in storage, beside the
// asset reads). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/asset_bytes.h"

namespace torvex {

/// The image of a script name as width * height packed 32-bit BGRA pixels;
/// false (outputs empty and 0) when it cannot be read or its rows are short.
bool LoadHitTestPixels(const std::string& name, std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace torvex
