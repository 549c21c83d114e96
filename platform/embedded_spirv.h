// SPIR-V compiled from HLSL when the program or a library is built
// (torvex_embed_spirv in platform/CMakeLists.txt), so that a built-in shader
// costs no compiler in the running process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvex {

/// One compiled entry point of a built-in HLSL source.
struct EmbeddedSpirv {
  const char* file;     ///< the source's file name, as compiled
  const char* entry;
  const char* profile;  ///< "vs_5_0", "ps_5_0", ...
  const std::uint32_t* words;
  std::size_t count;
  bool has_messages;  ///< the compile warned: its text is not kept here
};

/// The entry of `table` built from `file` for `entry` and `profile`, or null.
inline const EmbeddedSpirv* FindEmbeddedSpirv(const EmbeddedSpirv* table, std::size_t count, std::string_view file,
                                              std::string_view entry, std::string_view profile) {
  for (std::size_t i = 0; i < count; ++i) {
    if (file == table[i].file && entry == table[i].entry && profile == table[i].profile) return &table[i];
  }
  return nullptr;
}

}  // namespace torvex
