// SystemSaveData: the in-memory content of systemdata.dat, grouped into
// sections, with a presence mask naming the sections the record carries.
// Writers write only the sections whose bits are set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// One entry of the config-variable and persistent-flag lists.
struct SavedVar {
  std::string name;  ///< UTF-8
  std::int32_t value = 0;
  bool operator==(const SavedVar&) const = default;
};

// Presence bits of SystemSaveData::presenceMask. A bit covers its fields as
// a unit.
enum SystemSaveBit : std::uint32_t {
  HasSaveRoot = 0x1,
  HasBrandName = 0x2,
  HasGameName = 0x4,
  HasSaveDataId = 0x8,
  HasTargetMonitor = 0x10,
  HasScreenMode = 0x20,
  HasWindowMode = 0x40,
  HasCubicStrength = 0x80,
  HasLanczosLobes = 0x100,
  HasMultiCore = 0x200,
  HasCoreCount = 0x400,
  HasStartupDialog = 0x800,
  HasFps = 0x1000,
  HasTopMost = 0x2000,
  HasScaleMode = 0x4000,
  HasContentAspectMode = 0x8000,
  HasClientSize = 0x10000,
  HasWindowRect = 0x20000,
  HasMenuBarMode = 0x40000,
  HasSaveRedirect = 0x80000,
  HasFontSettings = 0x100000,
  HasReadFlags = 0x200000,
  HasBacklog = 0x400000,
  HasRenderSize = 0x800000,
  HasGameConfig = 0x1000000,
  HasPersistFlags = 0x2000000,
  HasGallery = 0x4000000,
  HasGraphics = 0x8000000,
  HasVarSnapGlobal = 0x10000000,
};
inline constexpr std::uint32_t kAllSystemSaveBits = 0x1FFFFFFF;
inline constexpr std::uint32_t kIdentityBits = 0xF;

/// Save-root kinds.
enum SaveRootKind : std::int32_t {
  kSaveRootInstallPath = 0,
  kSaveRootMyDocuments = 1,
  kSaveRootAppData = 2,
  kSaveRootMyGamesDocuments = 3,
};

struct SystemSaveData {
  std::uint32_t presenceMask = 0;
  std::int32_t SaveRoot = 0;
  std::u16string BrandName;
  std::u16string GameName;
  std::u16string SaveDataID;
  std::int32_t TargetMonitorIndex = 0;
  std::u16string ScreenMode;
  std::u16string WindowMode;
  float CubicStrength = 0.8f;
  std::int32_t LanczosLobes = 3;
  std::int32_t MultiCore = 1;
  std::int32_t CoreCount = 2;
  std::int32_t StartupDialog = 0;
  std::int32_t FPS = 60;
  std::int32_t TopMost = 0;
  std::int32_t ScaleMode = 0;
  std::int32_t ContentAspectMode = 0;
  std::int32_t RenderWidth = 0;
  std::int32_t RenderHeight = 0;
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  std::int32_t RectValid = 0;
  std::int32_t RectLeft = 0;
  std::int32_t RectTop = 0;
  std::int32_t RectRight = 0;
  std::int32_t RectBottom = 0;
  std::u16string MenuBarMode;
  std::u16string SaveRedirectPath;
  std::u16string FontFamily;
  std::int32_t Quality = 5;
  std::int32_t Bold = 0;
  std::int32_t DropShadow = 1;
  std::int32_t Outline = 0;
  std::int32_t OutlineEmphasis = 0;
  std::u16string StyleColor;
  std::vector<std::uint64_t> ReadFlags;
  std::vector<SavedVar> GameConfigVars;
  std::vector<SavedVar> PersistFlags;
  std::vector<std::uint8_t> BacklogBlob;
  std::vector<std::uint8_t> GalleryBlob;
  std::vector<std::uint8_t> VarSnapBlob;
  std::int32_t VSync = 1;
  std::int32_t GpuPreference = 0;
  std::u16string GpuAdapter;

  /// Sets the file-format defaults and clears the mask; keeps the render
  /// size, the read flags, both variable lists and the three blobs.
  void Reset();

  bool operator==(const SystemSaveData&) const = default;
};

/// Copies every field that `bit` covers from `from` to `to` and sets the bit.
void CopySystemSaveSection(const SystemSaveData& from, std::uint32_t bit, SystemSaveData* to);

/// "Auto", "HighPerformance", "PowerSaving", "Adapter" (anything else "Auto").
const char16_t* GpuPreferenceName(std::int32_t preference);
/// Case-insensitive reading of the GPU preference words; unknown gives 0.
std::int32_t ParseGpuPreference(std::u16string_view word);

}  // namespace torvex
