// Data resources of the running executable. On Linux they are named ELF
// sections (".torvex_workkey", ".torvex_allowmods") that an author fills
// after the build with `objcopy --update-section`. The sections hold a
// 4-byte little-endian length and then the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvex {

/// Bytes of the resource of that name (`TORVEX_WORKKEY`, `TORVEX_ALLOW_MODS`)
/// in the executable at `exe_path` (empty: the running one), or nullopt when
/// it is absent or empty.
std::optional<std::vector<std::uint8_t>> ReadExeResource(std::string_view name,
                                                         std::string_view exe_path = {});
/// Size in bytes reserved for each resource section.
inline constexpr std::size_t kExeResourceCapacity = 4096;

}  // namespace torvex
