// System.setDataRoot and Storages.setOverlay: the data root without trailing
// slashes, and the overlay folder whose change drops the cached pictures so
// they load again from the new folder. Both refuse paths with "..".
#pragma once

#include <string>

namespace torvex {

/// False (nothing changed) for a refused path; an empty path clears the root.
bool SetDataRootFromScript(const std::string& path);
/// False for a path with ".." (the old folder stays); true otherwise, also
/// when the folder did not change.
bool SetOverlayFolder(const std::string& path);
/// Drops the UI pictures and the title's button textures so they load again.
void RefreshImagesForLanguage();

}  // namespace torvex
