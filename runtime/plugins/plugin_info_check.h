// The check of the information record that a plug-in library returns from
// TorvexPlugin_GetInfo. The answer is empty when the record is acceptable,
// else one sentence that says why not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TorvexPluginInfo;

namespace torvex {

/// The engine version every caller checks against.
inline constexpr std::uint32_t kPluginEngineVersion = 0x01010000;

/// Checks size, versions, name, kind and description; the name must equal
/// `expected_name` and, when `expected_kind` is not empty, the kind must
/// equal it. Never reads a name or kind beyond 65 bytes or a description
/// beyond 513.
std::string CheckPluginInfo(const TorvexPluginInfo* info, std::string_view expected_name,
                            std::string_view expected_kind, std::uint32_t engine_version);

/// Checks a plug-in's function table: u32 size, u32 version, then 8-byte
/// entries (entry n at byte 8 x n). `stated_size` is the size the table's
/// source gives. Each of the `count` required byte offsets must hold a
/// non-null entry within `min_size`.
std::string CheckPluginFunctionTable(const void* table, std::uint32_t stated_size, std::uint32_t min_size,
                                     std::uint32_t expected_version, const std::uint32_t* required_offsets,
                                     std::size_t count);
/// As above with every entry from 1 up to the last one within `min_size`
/// required.
std::string CheckPluginFunctionTable(const void* table, std::uint32_t stated_size, std::uint32_t min_size,
                                     std::uint32_t expected_version);

}  // namespace torvex
