// The HLSL compiler (stands in for D3DCompile): HLSL source to SPIR-V for
// the GPU layer, with includes resolved by the caller. Bindings follow the
// convention of gpu.h (bN -> N, tN -> 16 + N for textures and structured
// buffers, sN -> 32 + N, uN -> 48 + N for images);
// vertex output Y is flipped so that clip space matches Direct3D's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Finds an included file: `requested` as written, `requesting` the name of
/// the including source. True with its resolved name and text.
using HlslIncludeResolver = std::function<bool(const std::string& requested, const std::string& requesting,
                                               std::string* resolved_name, std::string* text)>;

struct HlslCompileResult {
  bool ok = false;
  std::vector<std::uint32_t> spirv;
  std::string messages;  ///< errors and warnings
};

/// Compiles one entry point. `profile` is "vs_5_0", "ps_5_0" (any vs_/ps_ profile);
/// `flags` are accepted for compatibility and do not change the output.
HlslCompileResult CompileHlsl(std::string_view source, const std::string& source_name, const std::string& entry,
                              const std::string& profile, std::uint32_t flags, const HlslIncludeResolver& includes);

/// Names the compiler build and its fixed options: equal texts give equal
/// SPIR-V for equal inputs (a cache key part).
std::string HlslCompilerIdentity();

}  // namespace torvex
