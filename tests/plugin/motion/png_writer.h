// Writes straight RGBA pixels as an 8-bit RGBA PNG (filter 0 on every row),
// so texture tests do not depend on the decoder's own library to make input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmotion_test {

/// `rgba` holds width x height x 4 bytes; a width of 0 or more than the
/// pixels give still writes the header as asked.
std::string WritePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);

}  // namespace velmotion_test
