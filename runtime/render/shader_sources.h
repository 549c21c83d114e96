// The shader-source library: finds an HLSL source by file name (a loose file
// beside the executable first, then the copy built into the program) and
// compiles one entry point of it to SPIR-V.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace vkfx {
struct EmbeddedShaderSource;
}

namespace torvex {

/// The outcome of one compile.
struct ShaderCompileResult {
  GpuResult hr = kGpuFail;
  std::string source;       ///< loose path used, "(embedded) " + name, or the name when found nowhere
  std::string output;       ///< compiler messages (a failed loose file's first)
  bool looseFailed = false; ///< a loose file failed and the embedded copy was compiled instead
};

inline constexpr GpuResult kShaderFileNotFound = static_cast<GpuResult>(0x80070002u);

class ShaderSourceLibrary final {
 public:
  static ShaderSourceLibrary& Instance();

  /// Compiles `entry` of the named source for `target` ("vs_5_0", "ps_5_0");
  /// `bytecode` is cleared first and receives the SPIR-V on success. Each
  /// name of `defines` is defined as 1 before the source's first line (the
  /// compiler's line numbers stay the file's).
  ShaderCompileResult Compile(const std::string& file_name, const std::string& entry, const std::string& target,
                              std::uint32_t flags, std::vector<std::uint32_t>* bytecode,
                              const std::vector<std::string>& defines = {}) const;
  /// Full path of a loose source, or empty.
  std::string FindLooseFile(const std::string& file_name) const;
  /// The built-in source whose name equals the base name (ASCII case-insensitive), or null.
  const vkfx::EmbeddedShaderSource* FindEmbedded(const std::string& file_name) const;

  /// Folder searched in place of the executable's (tests); empty restores it.
  static void SetBaseFolderForTest(const std::string& folder);
};

}  // namespace torvex
