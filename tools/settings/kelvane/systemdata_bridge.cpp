/*
 * Moves settings between a SettingsRecord and the runtime's own systemdata.dat readers and
 * writers. ApplyConfigSaveSettings has to run first, since loading asks the runtime for the file's
 * path and that path follows from the save-location state. Loading combines two sources: one
 * parsed copy of the file, whose presence mask tells which sections it holds, and the runtime's
 * section readers. Writing goes group by group under a bit mask, which CompareSystemDataGroups
 * works out from two records.
 */
#include "tools/settings/kelvane/systemdata_bridge.h"

#include <algorithm>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/config_state.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/font_settings_record.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_sections.h"
#include "tools/savemanager/save_location_scan.h"

namespace torvex_tools::settings {
namespace {

using torvex::Utf8ToWide;
using torvex::WideToUtf8;


// Serves the write and also seeds the display read, so a field the reader does not set comes back
// as the record had it. The strength narrows from double to float here; TwoDecimals makes up for
// that on the way back.
torvex::DisplayConfig ToDisplay(const SettingsRecord& r) {
  torvex::DisplayConfig d;
  d.screen_mode = Utf8ToWide(r.ScreenMode);
  d.scaling_filter = Utf8ToWide(r.WindowMode);
  d.cubic_strength = static_cast<float>(r.CubicStrength);
  d.lanczos_lobes = r.LanczosLobes;
  d.multi_core = r.MultiCore != 0;
  d.core_count = r.CoreCount;
  d.render_width = r.RenderWidth;
  d.render_height = r.RenderHeight;
  return d;
}

// Any non-zero flag becomes true, so a Bold of 2 comes back from a load as 1.
torvex::FontSettings ToFont(const SettingsRecord& r) {
  torvex::FontSettings f;
  f.FontFamily = r.FontFamily;
  f.Quality = r.Quality;
  f.Bold = r.Bold != 0;
  f.DropShadow = r.DropShadow != 0;
  f.Outline = r.Outline != 0;
  f.OutlineEmphasis = r.OutlineEmphasis != 0;
  f.StyleColor = r.StyleColor;
  return f;
}

// The one menu-bar word the runtime knows for a stored word.
std::string CanonicalMenuBarMode(const std::string& word) {
  // Case does not matter: "dynamic" gives "Dynamic". A word that matches neither test gives
  // "AlwaysShow".
  if (torvex::EqualsNoCase(word, "AlwaysHide")) return "AlwaysHide";
  if (torvex::EqualsNoCase(word, "Dynamic")) return "Dynamic";
  return "AlwaysShow";
}

// Rounds a float read back from the display record to the two decimals the
// file stores, so 0.8f does not come back as 0.800000011.
double TwoDecimals(float value) {
  // The float nearest 0.8 is formatted as "0.80" and parsed to the double 0.8, the same value as
  // the record's default. CompareSystemDataGroups compares the doubles exactly, so without the
  // rounding an untouched strength would mark the display group as changed. If the text does not
  // parse, the float is returned as it is.
  const auto parsed = torvex::ParseDouble(torvex::FormatFixed(value, 2));
  return parsed ? *parsed : value;
}

}  // namespace

// An empty field leaves the matching part of the state as it is. The exception is modeWord, where
// empty is a case of its own.
void ApplyConfigSaveSettings(const ConfigSaveInput& input) {
  if (!input.saveFolder.empty()) {
    std::string folder = input.saveFolder;
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    // The redirect is set before the change bracket opens. A folder given as D:\Saves arrives here
    // as D:/Saves and gets its closing slash from EnsureTrailingSlash.
    torvex::SetSaveRedirect(true, torvex::EnsureTrailingSlash(folder));
  }
  // Everything up to EndSaveLocationBatch counts as one change. The calls must stay paired, so do
  // not add a return between them.
  torvex::BeginSaveLocationBatch();
  if (!input.kindWord.empty()) {
    // The word goes to wide text and back first, so the empty test below looks at the converted
    // text and not at the input.
    const std::string word = WideToUtf8(Utf8ToWide(input.kindWord));
    std::int32_t kind = 0;
    if (word.empty()) {
      torvex::DebugOut("[SystemSave] SetSaveRootKindFromString: empty string\n");
    } else if (torvex::ParseSaveRootKind(Utf8ToWide(word), &kind)) {
      torvex::SaveIdentity::SetSaveRootKind(kind);
    } else {
      // An unknown word is only logged; the root kind set earlier stays in force.
      torvex::DebugOut("[SystemSave] SetSaveRootKindFromString: invalid value: \"" + word + "\"\n");
    }
  }
  // Both names are set in one call, so when only one is given the other is passed as an empty
  // text.
  if (!input.brand.empty() || !input.game.empty()) {
    torvex::SetProductNames(Utf8ToWide(input.brand), Utf8ToWide(input.game));
  }
  if (!input.dataId.empty()) torvex::SetSaveDataId(Utf8ToWide(input.dataId));
  if (!input.folderName.empty()) torvex::SetSaveFolder(Utf8ToWide(input.folderName));
  // "C" and "c" mean the same. A word other than "c" or "z", such as "x", matches no branch below
  // and leaves the write mode alone.
  const std::string mode = torvex::AsciiToLower(input.modeWord);
  // Setting the write mode converts the file in place; without a mode word
  // of the game's a container keeps its form (the runtime's section writes
  // keep it too), so only a different mode is set.
  if (mode.empty()) {
    if (torvex::GetSystemSaveWriteMode() != torvex::kWriteModeText) torvex::SetSaveDataMode(torvex::kWriteModeText);
  } else if (mode == "c") torvex::SetSaveDataMode(torvex::kWriteModeCrypto);
  else if (mode == "z") torvex::SetSaveDataMode(torvex::kWriteModeCompressed);
  torvex::EndSaveLocationBatch();
}

std::string ComputeSaveFolderForKind(const std::string& kind_word, const std::string& brand,
                                     const std::string& game, const std::string& folder_name) {
  return savemanager::ResolveSaveFolder(kind_word, brand, game, folder_name);
}

// A group the file lacks keeps what the caller put in the record, so defaults have to be filled in
// beforehand. RectValid is the exception: it is cleared when there is no valid rectangle. After an
// unreadable file the record, fontSaved and gameConfigLoaded are all as the caller passed them.
bool LoadSettingsFromSystemData(SettingsRecord* record, SystemDataLoadFlags* flags) {
  flags->unreadable = false;
  flags->tooLarge = false;
  const std::string path = torvex::GetSystemDataPath();
  torvex::SystemSaveData data;
  data.Reset();
  const bool exists = IsExistingFile(path);
  // The runtime's readers set a file they cannot read aside; the tool only
  // looks, so a damaged file stays in place until the player saves.
  if (exists) {
    flags->tooLarge = torvex::GetFileSizeOf(path) > static_cast<std::int64_t>(torvex::kSystemSaveMaxFileBytes);
    // The size test comes first and short-circuits, so a file over the limit is never parsed; one
    // exactly at the limit still is. A set tooLarge implies unreadable.
    flags->unreadable = flags->tooLarge || !torvex::LoadSystemDataFile(path, &data);
    if (flags->unreadable) return false;
  }
  bool any = false;
  // Display and start-up.
  torvex::DisplayConfig display = ToDisplay(*record);
  bool startup = record->StartupDialog != 0;
  int monitor = record->TargetMonitorIndex;
  // The reader works on local copies, which reach the record only when it reports success, so a
  // failed read cannot leave half a group behind.
  if (torvex::LoadSystemSave(&display, &startup, &monitor)) {
    record->ScreenMode = WideToUtf8(display.screen_mode);
    record->WindowMode = WideToUtf8(display.scaling_filter);
    record->CubicStrength = TwoDecimals(display.cubic_strength);
    record->LanczosLobes = display.lanczos_lobes;
    record->MultiCore = display.multi_core ? 1 : 0;
    record->CoreCount = display.core_count;
    record->RenderWidth = display.render_width;
    record->RenderHeight = display.render_height;
    record->StartupDialog = startup ? 1 : 0;
    record->TargetMonitorIndex = monitor;
    any = true;
  }

  // A missing file is no error: the mask becomes 0 and the mask tests below all fail, while the
  // runtime's section readers are still asked.
  const std::uint32_t mask = exists ? data.presenceMask : 0;

  if (mask & (torvex::HasFps | torvex::HasTopMost)) {
    // A stored 0 becomes 1 and a stored 5000 becomes 1000.
    if (mask & torvex::HasFps) record->FPS = std::clamp(data.FPS, 1, 1000);
    if (mask & torvex::HasTopMost) record->TopMost = data.TopMost != 0 ? 1 : 0;
    any = true;
  }
  // Either scaling value may stand alone in the file; the other then keeps the record's value. A
  // later write of this group stores both.
  if (mask & torvex::HasContentAspectMode) {
    if (mask & torvex::HasScaleMode) record->ScaleMode = data.ScaleMode;
    record->ContentAspectMode = data.ContentAspectMode;
    any = true;
  } else if (mask & torvex::HasScaleMode) {
    record->ScaleMode = data.ScaleMode;
    any = true;
  }
  // The runtime's reader logs the outcome of the client size.
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (torvex::LoadWindowClientSize(&width, &height)) {
    record->ClientWidth = width;
    record->ClientHeight = height;
    any = true;
  }
  // The rectangle is only read here: it belongs to no change group and is not written back. When
  // it is missing or invalid the four edges keep their old numbers, so check RectValid before
  // using them.
  if ((mask & torvex::HasWindowRect) && data.RectValid != 0) {
    record->RectValid = true;
    record->RectLeft = data.RectLeft;
    record->RectTop = data.RectTop;
    record->RectRight = data.RectRight;
    record->RectBottom = data.RectBottom;
    any = true;
  } else {
    record->RectValid = false;
  }
  // An empty stored word counts as absent. Without this test CanonicalMenuBarMode would turn it
  // into "AlwaysShow" and overwrite the record's value.
  if ((mask & torvex::HasMenuBarMode) && !data.MenuBarMode.empty()) {
    record->MenuBarMode = CanonicalMenuBarMode(WideToUtf8(data.MenuBarMode));
    any = true;
  }
  flags->fontSaved = false;
  torvex::FontSettings font = ToFont(*record);
  if (torvex::LoadFontSettings(&font)) {
    record->FontFamily = font.FontFamily;
    record->Quality = font.Quality;
    record->Bold = font.Bold ? 1 : 0;
    record->DropShadow = font.DropShadow ? 1 : 0;
    record->Outline = font.Outline ? 1 : 0;
    record->OutlineEmphasis = font.OutlineEmphasis ? 1 : 0;
    record->StyleColor = font.StyleColor;
    // Lets the caller tell a font the runtime's reader found from the values the record already
    // had.
    flags->fontSaved = true;
    any = true;
  }
  // One presence bit covers all three graphics values.
  if (mask & torvex::HasGraphics) {
    record->VSync = data.VSync != 0 ? 1 : 0;
    // Out-of-range values fall back to 0 and are not clamped to the nearest end: 7 gives 0, not 3.
    record->GpuPreference = data.GpuPreference >= 0 && data.GpuPreference <= 3 ? data.GpuPreference : 0;
    record->GpuAdapter = WideToUtf8(data.GpuAdapter);
    any = true;
  }
  flags->gameConfigLoaded = false;
  std::vector<torvex::SavedVar> vars;
  if (torvex::LoadGameConfigVars(&vars)) {
    // Replaces the whole list without merging, so variables the record had and the file lacks are
    // gone afterwards.
    record->GameConfigVars = std::move(vars);
    flags->gameConfigLoaded = true;
    any = true;
  }
  // False also comes back for a readable file with no known group; flags->unreadable tells the two
  // cases apart.
  return any;
}

// `ok &=` evaluates its right side even when ok is already false, which keeps later groups being
// written after a failure; `ok = ok && ...` would skip them. A skipped group leaves ok unchanged,
// and a mask of 0 writes nothing and answers true.
bool WriteSettingsToSystemData(const SettingsRecord& record, std::uint32_t mask) {
  bool ok = true;
  if (mask & kChangeDisplay) {
    // The start-up dialog and the monitor travel with the display values, so changing either one
    // rewrites them all.
    ok &= torvex::SaveSystemSave(ToDisplay(record), record.StartupDialog != 0, record.TargetMonitorIndex);
  }
  if (mask & kChangeWindow) {
    torvex::WindowConfig window;
    window.fps = record.FPS;
    window.top_most = record.TopMost != 0;
    ok &= torvex::SaveWindowSettings(window);
  }
  if (mask & kChangeScaling) ok &= torvex::SaveScaleSettings(record.ScaleMode, record.ContentAspectMode);
  if ((mask & kChangeClientSize) && record.ClientWidth > 0 && record.ClientHeight > 0) {
    ok &= torvex::SaveWindowClientSize(record.ClientWidth, record.ClientHeight);
  }
  if ((mask & kChangeMenuBar) && !record.MenuBarMode.empty()) ok &= torvex::SaveMenuBarMode(record.MenuBarMode);
  if (mask & kChangeGraphics) {
    torvex::GraphicsSettings graphics;
    graphics.vsync = record.VSync != 0 ? 1 : 0;
    graphics.gpu_preference = record.GpuPreference;
    graphics.adapter_name = Utf8ToWide(record.GpuAdapter);
    ok &= torvex::SaveGraphicsSettings(graphics);
  }
  if ((mask & kChangeGameConfig) && !record.GameConfigVars.empty()) {
    ok &= torvex::SaveGameConfigVars(record.GameConfigVars);
  }
  if (mask & kChangeFont) ok &= torvex::SaveFontSettings(ToFont(record));
  return ok;
}

// A field must be tested under the bit whose branch in WriteSettingsToSystemData stores it, or its
// change would trigger a write that leaves it out. Records that differ in FPS and VSync give 0x02
// | 0x80 = 0x82. The product names, the data ID, the save root and the rectangle take no part.
std::uint32_t CompareSystemDataGroups(const SettingsRecord& a, const SettingsRecord& b) {
  std::uint32_t mask = 0;
  if (a.ScreenMode != b.ScreenMode || a.WindowMode != b.WindowMode || a.CubicStrength != b.CubicStrength ||
      a.LanczosLobes != b.LanczosLobes || a.MultiCore != b.MultiCore || a.CoreCount != b.CoreCount ||
      a.RenderWidth != b.RenderWidth || a.RenderHeight != b.RenderHeight || a.StartupDialog != b.StartupDialog ||
      a.TargetMonitorIndex != b.TargetMonitorIndex) {
    mask |= kChangeDisplay;
  }
  if (a.FPS != b.FPS || a.TopMost != b.TopMost) mask |= kChangeWindow;
  if (a.ScaleMode != b.ScaleMode || a.ContentAspectMode != b.ContentAspectMode) mask |= kChangeScaling;
  if (a.ClientWidth != b.ClientWidth || a.ClientHeight != b.ClientHeight) mask |= kChangeClientSize;
  if (a.MenuBarMode != b.MenuBarMode) mask |= kChangeMenuBar;
  if (a.FontFamily != b.FontFamily || a.Quality != b.Quality || a.Bold != b.Bold || a.DropShadow != b.DropShadow ||
      a.Outline != b.Outline || a.OutlineEmphasis != b.OutlineEmphasis || a.StyleColor != b.StyleColor) {
    mask |= kChangeFont;
  }
  // The lists are compared element by element, so the same variables in another order count as a
  // change.
  if (a.GameConfigVars != b.GameConfigVars) mask |= kChangeGameConfig;
  if (a.VSync != b.VSync || a.GpuPreference != b.GpuPreference || a.GpuAdapter != b.GpuAdapter) {
    mask |= kChangeGraphics;
  }
  return mask;
}

// Gives one answer for all values, not a mask. Texts are compared exactly, so a title that differs
// only in case counts as different.
bool ConfigIniValuesDiffer(const SettingsRecord& a, const SettingsRecord& b) {
  return a.Title != b.Title || a.Width != b.Width || a.Height != b.Height || a.WindowResizable != b.WindowResizable ||
         a.AspectRatioLock != b.AspectRatioLock || a.SingleInstance != b.SingleInstance ||
         a.SingleInstanceKey != b.SingleInstanceKey || a.BootFPS != b.BootFPS || a.ExitDialog != b.ExitDialog ||
         a.ExitType != b.ExitType || a.MenuExitType != b.MenuExitType || a.TitleExitType != b.TitleExitType ||
         a.StartupScript != b.StartupScript || a.IconPath != b.IconPath || a.IconDir != b.IconDir ||
         a.IconFile != b.IconFile;
}

bool IsExistingFile(const std::string& path) {
  // The second test keeps the answer right whichever way FileExists treats a folder.
  return torvex::FileExists(path) && !torvex::DirectoryExists(path);
}

}  // namespace torvex_tools::settings
