// The shader sources built into the program (vkframework/Shaders), sorted by
// file name.
#pragma once

#include <cstddef>

#include "platform/embedded_spirv.h"

namespace vkfx {

struct EmbeddedShaderSource {
  const char* name;  ///< file name with extension
  const char* text;  ///< the file's bytes, followed by a zero byte
  std::size_t size;  ///< byte count without that zero byte
};

/// The table and its entry count.
const EmbeddedShaderSource* GetEmbeddedShaderSources(std::size_t* count);

/// The entry points the engine compiles from these sources, compiled when
/// the program is built (the list is in vkframework/CMakeLists.txt); an entry
/// missing here is compiled at run time.
const torvex::EmbeddedSpirv* GetEmbeddedShaderSpirv(std::size_t* count);

}  // namespace vkfx
