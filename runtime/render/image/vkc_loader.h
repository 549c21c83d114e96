// The VKC decoder: VKC files or buffers -> BGRA32 pixels (rows from the
// top, stride = 4 x width, straight alpha; three-channel images get alpha
// 255). Stateless; safe on several threads at once and on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

/// True when the path ends in ".vkc" (any case).
bool IsVkcPath(std::string_view path);
bool IsVkcPath(std::u16string_view path);

class VKCLoader final {
 public:
  /// Decodes a file; every failure writes one "[VKCLoader] ..." line to the
  /// debug output. The outputs are cleared first and filled only on success.
  static bool LoadFromFile(std::string_view path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                           int* stride);
  /// Decodes file bytes; same checks and outputs, no log lines.
  static bool LoadFromMemory(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* pixels,
                             int* width, int* height, int* stride);
};

}  // namespace torvex
