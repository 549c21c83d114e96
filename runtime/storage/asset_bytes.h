// Reading a data file the way the scripts name it: the mounted packs first,
// then whatever the storage resolver finds (overlay, search folders, disk).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The whole file; false (out unchanged) when no pack entry or resolved
/// file of that name can be read.
bool ReadAssetBytes(std::string_view path, std::string& out);

/// Backslashes become slashes; a leading "data<digits>/" is removed
/// ("data0/bg/a.png" -> "bg/a.png"; "data/bg/a.png" stays).
std::string StripDataFolderPrefix(std::string_view path);

}  // namespace torvex
