// Reading a data file the way the scripts name it: the mounted packs first,
// then whatever the storage resolver finds (overlay, search folders, disk).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The whole file; false (out unchanged) when no pack entry or resolved
/// file of that name can be read.
bool ReadAssetBytes(std::string_view path, std::string& out);

}  // namespace torvex
