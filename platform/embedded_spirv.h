// SPIR-V compiled from HLSL when the program or library is built
// (torvex_embed_spirv in plugin/plugin_platform.cmake), so that a fixed shader
// costs no compiler in the running process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvex {

/// One compiled entry point of a built-in HLSL source.
struct EmbeddedSpirv {
  const char* entry;
  const char* profile;  ///< "vs_5_0", "ps_5_0", ...
  const std::uint32_t* words;
  std::size_t count;
};

/// The entry of `table` built for `entry` and `profile`, or null.
inline const EmbeddedSpirv* FindEmbeddedSpirv(const EmbeddedSpirv* table, std::size_t count, std::string_view entry,
                                              std::string_view profile) {
  for (std::size_t i = 0; i < count; ++i) {
    if (entry == table[i].entry && profile == table[i].profile) return &table[i];
  }
  return nullptr;
}

}  // namespace torvex
