// One set of the settings the settings tool edits: the systemdata.dat values
// the runtime reads at its next start and the config.ini values of the game
// folder. Texts are UTF-8. The model keeps several of these (edited, author
// defaults, last read or written, found on disk).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/single_instance.h"
#include "runtime/save/system/system_save_data.h"

namespace torvex_tools::settings {

struct SettingsRecord {
  // systemdata.dat
  std::string BrandName;
  std::string GameName;
  std::string SaveDataID;
  std::int32_t SaveRoot = 0;  ///< 0 InstallPath, 1 MyDocuments, 2 AppData, 3 MyGamesDocuments
  std::int32_t TargetMonitorIndex = 0;
  std::string ScreenMode = "FALSE";
  std::string WindowMode = "Linear";
  double CubicStrength = 0.8;
  std::int32_t LanczosLobes = 3;
  std::int32_t MultiCore = 1;
  std::int32_t CoreCount = 2;
  std::int32_t ScaleMode = 0;
  std::int32_t ContentAspectMode = 0;
  std::string MenuBarMode = "AlwaysShow";
  std::int32_t RenderWidth = 0;
  std::int32_t RenderHeight = 0;
  std::int32_t VSync = 1;
  std::int32_t GpuPreference = 0;
  std::string GpuAdapter;
  std::int32_t StartupDialog = 0;
  std::int32_t FPS = 60;
  std::int32_t TopMost = 0;
  std::int32_t ClientWidth = 1280;
  std::int32_t ClientHeight = 720;
  bool RectValid = false;
  std::int32_t RectLeft = 0;
  std::int32_t RectTop = 0;
  std::int32_t RectRight = 0;
  std::int32_t RectBottom = 0;
  std::string FontFamily;
  std::int32_t Quality = 5;
  std::int32_t Bold = 0;
  std::int32_t DropShadow = 1;
  std::int32_t Outline = 0;
  std::int32_t OutlineEmphasis = 0;
  std::string StyleColor = "#000000";
  std::vector<torvex::SavedVar> GameConfigVars;

  // config.ini
  std::string Title;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t WindowResizable = 1;
  std::int32_t AspectRatioLock = 0;
  std::int32_t SingleInstance = 0;
  std::string SingleInstanceKey{torvex::kDefaultSingleInstanceKey};
  std::int32_t BootFPS = 60;
  std::int32_t ExitDialog = 0;
  std::int32_t ExitType = 3;
  std::int32_t MenuExitType = 3;
  std::int32_t TitleExitType = 1;
  std::string StartupScript = "startup.txt";
  std::string IconPath;
  std::string IconDir;
  std::string IconFile;

  bool operator==(const SettingsRecord&) const = default;
};

/// Groups of systemdata.dat values, as WriteSettingsToSystemData writes them.
enum SettingsChangeMask : std::uint32_t {
  kChangeDisplay = 0x01,
  kChangeWindow = 0x02,
  kChangeScaling = 0x04,
  kChangeClientSize = 0x08,
  kChangeMenuBar = 0x10,
  kChangeFont = 0x20,
  kChangeGameConfig = 0x40,
  kChangeGraphics = 0x80,
  kChangeAllGroups = 0xFF,
};

/// The groups in which `a` and `b` differ.
std::uint32_t CompareSystemDataGroups(const SettingsRecord& a, const SettingsRecord& b);
/// Whether any config.ini value differs.
bool ConfigIniValuesDiffer(const SettingsRecord& a, const SettingsRecord& b);

}  // namespace torvex_tools::settings
