// Section operations on the system save: each load reads systemdata.dat and
// hands one section over; each save reads the file, replaces one section and
// writes the record back, so no operation erases another's section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/config_state.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/font_settings_record.h"

namespace torvex {

struct WindowRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// Loads. Blob and read-flag loaders answer true (empty) without a file.
bool LoadBacklogBlob(std::vector<std::uint8_t>* blob);
bool LoadGalleryBlob(std::vector<std::uint8_t>* blob);
bool LoadVarSnapBlob(std::vector<std::uint8_t>* blob);
bool LoadReadFlags(std::vector<std::uint64_t>* flags);
/// Unchanged and false when the section is missing.
bool LoadGameConfigVars(std::vector<SavedVar>* vars);
bool LoadPersistFlags(std::vector<SavedVar>* vars);
/// From the system save, else from the older fontsettings.ini.
bool LoadFontSettings(FontSettings* settings);
bool LoadGraphicsSettings(GraphicsSettings* settings);
bool LoadMenuBarMode(std::string* mode);
/// Each value written only when stored; true when either was.
bool LoadScaleSettings(std::int32_t* scale_mode, std::int32_t* content_aspect_mode);
bool LoadWindowClientSize(std::int32_t* width, std::int32_t* height);
bool LoadWindowRect(WindowRect* rect);
/// Frame rate clamped to 1..1000; top-most as 0/1.
bool LoadWindowSettings(WindowConfig* config);
bool HasSavedStartupDialog();
bool IsSaveRedirectActive();

/// Section saves of the opening thread made while a batch is open go into one
/// record held in memory (loads of the sections read it) and are written
/// together, once, when the batch closes; a closing without any change
/// writes nothing. Nested batches join the outer one. For saves that follow
/// each other in one step, such as the backlog and the read flags when a
/// scenario ends.
class SystemSaveBatch final {
 public:
  SystemSaveBatch();
  ~SystemSaveBatch();
  SystemSaveBatch(const SystemSaveBatch&) = delete;
  SystemSaveBatch& operator=(const SystemSaveBatch&) = delete;
  /// The outer batch writes what is pending now (an inner one nothing);
  /// false when that write failed. Later saves in the batch are held again
  /// until the close.
  bool Commit();

 private:
  bool m_joined = false;
  bool m_outer = false;
};
/// True while the calling thread has a batch open.
bool IsSystemSaveBatchOpen();

// Merging saves: keep the file's form; an unreadable file is moved aside first.
bool SaveBacklogBlob(const std::vector<std::uint8_t>& blob);
bool SaveFontSettings(const FontSettings& settings);
bool SaveGalleryBlob(const std::vector<std::uint8_t>& blob);
bool SaveGameConfigVars(const std::vector<SavedVar>& vars);
bool SavePersistFlags(const std::vector<SavedVar>& vars);
bool SaveReadFlags(const std::vector<std::uint64_t>& flags);
bool SaveVarSnapBlob(const std::vector<std::uint8_t>& blob);

// Comparing saves: write only when the stored values differ.
bool SaveGraphicsSettings(const GraphicsSettings& settings);
bool SaveMenuBarMode(const std::string& mode);
bool SaveScaleSettings(std::int32_t scale_mode, std::int32_t content_aspect_mode);
bool SaveWindowClientSize(std::int32_t width, std::int32_t height);
bool SaveWindowRect(const WindowRect& rect);
bool SaveWindowSettings(const WindowConfig& config);

/// Path of the older fontsettings.ini beside the system save.
std::string GetLegacyFontSettingsPath();
bool LoadLegacyFontSettings(FontSettings* settings);

}  // namespace torvex
