// The data root: a folder below the executable's folder whose packs are
// mounted (without subfolders) and which the storage resolver searches.
#pragma once

#include <string_view>

namespace torvex {

/// Mounts `<exe folder>/<data_root>/` and makes it the resolver's base
/// folder. False for an unsafe name (absolute, `..`, control bytes). An
/// empty name only resets the base folder.
bool MountDataRoot(std::string_view data_root);

}  // namespace torvex
