// The check of the information record that a plug-in library returns from
// TorvexPlugin_GetInfo. The answer is empty when the record is acceptable,
// else one sentence that says why not.
#pragma once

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

}  // namespace torvex
