// The SPIR-V cache on disk: one file per compile, named by the SHA-256 of
// everything that decides the output (compiler, options, entry, source and
// every included text). Files are only a shortcut: one that fails the checks
// on reading counts as missing and is rewritten after the next compile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shader_compiler.h"

namespace torvex {

/// One included file as the compiler would see it: resolved name and text.
using ShaderIncludeText = std::pair<std::string, std::string>;

/// $XDG_CACHE_HOME/torvex, else $HOME/.cache/torvex; empty when neither is set.
std::string DefaultShaderCacheFolder();
/// Folder used from now on; "" restores the default (tests).
void SetShaderCacheFolderForTest(const std::string& folder);
/// Folder in use now, empty when there is none.
std::string ShaderCacheFolder();

/// Hex SHA-256 key of one compile.
std::string ShaderCacheKey(std::string_view compiler_identity, std::string_view source_name, std::string_view entry,
                           std::string_view target, std::uint32_t flags, std::string_view source,
                           const std::vector<ShaderIncludeText>& includes);
/// Path of the key's file in `folder`.
std::string ShaderCachePath(const std::string& folder, const std::string& key);
/// The cached SPIR-V and compiler messages of `key`; false when missing or
/// when the file is not a well-formed entry.
bool LoadCachedShader(const std::string& folder, const std::string& key, std::vector<std::uint32_t>* spirv,
                      std::string* messages);
/// Writes the entry atomically (creating the folder); false on failure.
bool StoreCachedShader(const std::string& folder, const std::string& key, const std::vector<std::uint32_t>& spirv,
                       const std::string& messages);

/// CompileHlsl behind the cache in ShaderCacheFolder(): a well-formed entry
/// of the same key answers without compiling; only successful compiles are
/// stored. A text whose includes `resolver` cannot resolve is not cached.
HlslCompileResult CompileHlslCached(std::string_view source, const std::string& source_name, const std::string& entry,
                                    const std::string& target, std::uint32_t flags,
                                    const HlslIncludeResolver& resolver);

/// Path of the pipeline cache file of one adapter in `folder`.
std::string PipelineCachePath(const std::string& folder, std::uint64_t adapter_luid);

}  // namespace torvex
