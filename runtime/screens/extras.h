// The extras record (gallery and replay unlock state kept beside the system
// save): loaded at start-up, saved at shutdown when it changed.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Loads the extras after the system save; false when nothing was loaded.
bool LoadExtras();
/// Writes the gallery and replay tables into the system save now; the
/// tables stay marked changed when the write fails. The first write that
/// succeeds after a failed migration deletes the older record.
bool SaveExtras();
/// Saves the extras when they changed since the load; false when nothing
/// was written.
bool SaveExtrasIfDirty();
/// The frame upkeep's autosave: saves when the extras changed at least
/// 800 ms before `now_ms`. Of failures in a row it logs the first only.
void SaveExtrasWhenDue(std::uint64_t now_ms);

/// gallerydata.dat in the save folder (beside the executable when there is
/// none): the older record that LoadExtras migrates once.
std::string LegacyGalleryFilePath();
/// Reads the older record into the tables; true when it held an entry with
/// an id.
bool ReadLegacyGalleryFile(const std::string& path);

}  // namespace torvex
