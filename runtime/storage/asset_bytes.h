// Reading a data file the way the scripts name it: the mounted packs first,
// then whatever the storage resolver finds (overlay, search folders, disk).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// The whole file; false (out unchanged) when no pack entry or resolved
/// file of that name can be read.
bool ReadAssetBytes(std::string_view path, std::string& out);

/// The file the storage resolver finds for the name: a "pack:///" entry
/// from the packs, anything else from disk. False when the name resolves to
/// nothing or the read fails.
bool ReadResolvedAsset(std::string_view name, std::vector<std::uint8_t>* out);

/// Backslashes become slashes; a leading "data<digits>/" is removed
/// ("data0/bg/a.png" -> "bg/a.png"; "data/bg/a.png" stays).
std::string StripDataFolderPrefix(std::string_view path);

}  // namespace torvex
