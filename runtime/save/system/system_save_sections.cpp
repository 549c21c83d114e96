#include "runtime/save/system/system_save_sections.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <thread>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"

namespace torvex {
namespace {

// The open batch: the record its saves changed, the mode and tag of the last.
struct PendingBatch {
  std::thread::id owner;
  int depth = 0;
  bool has_record = false;
  bool dirty = false;
  SystemSaveData record;
  int mode = kWriteModeText;
  const char* tag = "?";  // a literal, as every save's tag
};

PendingBatch& Batch() {
  static PendingBatch batch;
  return batch;
}

bool BatchOpenHere() {
  const PendingBatch& batch = Batch();
  return batch.depth > 0 && batch.owner == std::this_thread::get_id();
}

// Loads the system save; `exists` tells a missing file from an unreadable one.
// Inside a batch that holds a record, that record is the current one.
bool LoadCurrent(SystemSaveData* record, bool* exists) {
  if (BatchOpenHere() && Batch().has_record) {
    *record = Batch().record;
    *exists = true;
    return true;
  }
  const std::string path = GetSystemDataPath();
  record->Reset();
  *exists = IsExistingFileW(path);
  return *exists && LoadSystemDataFile(path, record);
}

// Holds a changed record in the open batch instead of writing it.
void HoldInBatch(const char* tag, const SystemSaveData& record, int mode) {
  PendingBatch& batch = Batch();
  batch.record = record;
  batch.has_record = true;
  batch.dirty = true;
  batch.mode = mode;
  batch.tag = tag;
  SystemSaveDebugLogf("[SystemSave] 書込をまとめる tag=%s\n", tag);
}

std::int32_t LeadingIntOf(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 0x80000000LL; ++i) {
    value = value * 10 + (text[i] - u'0');
  }
  value = negative ? -value : value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int32_t ClampFps(std::int32_t fps) { return std::clamp(fps, 1, 1000); }

// Write mode that keeps the form of the file on disk.
int FileFormWriteMode(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSystemSaveFileBytes(path, &bytes) || bytes.empty()) return GetSystemSaveWriteMode();
  if (bytes.size() > 5 && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'A' && bytes[3] == 'T') {
    if (bytes[5] == 1) return kWriteModeCrypto;
    if (bytes[5] >= 2 && bytes[5] <= 4) return kWriteModeCompressed;
    return GetSystemSaveWriteMode();
  }
  return kWriteModeText;
}

void SetNewFileIdentity(SystemSaveData* record, bool with_empty_id) {
  record->Reset();
  record->presenceMask = 0;
  record->SaveRoot = GetSaveRootKind();
  record->BrandName = GetSaveBrandName();
  record->GameName = GetSaveGameName();
  record->SaveDataID = GetSaveDataId();
  record->presenceMask = HasSaveRoot | HasBrandName | HasGameName;
  if (with_empty_id || !record->SaveDataID.empty()) record->presenceMask |= HasSaveDataId;
}

// Load, store one section, write back in the file's form (or the configured
// mode). A file that cannot be read is moved aside before the fresh record
// replaces it.
bool MergingSave(const char* tag, bool configured_mode, const std::function<void(SystemSaveData*)>& store) {
  SetSystemSaveOperationTag(tag);
  const std::string path = GetSystemDataPath();
  if (path.empty()) return false;
  EnsureSaveFolderExists();
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists)) {
    if (exists) {
      DebugPrintf("[SystemSave] %s: load failed, will backup and recreate\n", tag);
      BackupBadSystemData(path, "save");
    }
    if (!exists || !RestoreBakForRewrite(path, &record)) SetNewFileIdentity(&record, false);
  }
  store(&record);
  const int mode = configured_mode ? GetSystemSaveWriteMode() : FileFormWriteMode(path);
  if (BatchOpenHere()) {
    HoldInBatch(tag, record, mode);
    return true;
  }
  return WriteSystemDataFile(path, record, mode);
}

// Load, compare, store when different, write in the configured mode.
bool ComparingSave(const char* tag, const std::function<bool(const SystemSaveData&)>& equal,
                   const std::function<void(SystemSaveData*)>& store, const char* same_line = nullptr) {
  SetSystemSaveOperationTag(tag);
  if (!CreateFolderTree(GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()))) return false;
  const std::string path = GetSystemDataPath();
  SystemSaveData record;
  bool exists = false;
  const bool loaded = LoadCurrent(&record, &exists);
  bool from_bak = false;
  if (exists && !loaded) {
    DebugPrintf("[SystemSave] %s: load failed, will backup and recreate\n", tag);
    BackupBadSystemData(path, "save");
    from_bak = RestoreBakForRewrite(path, &record);
  }
  if (from_bak) {
    // The file was moved aside: write even when the section is unchanged.
  } else if (!loaded) {
    SetNewFileIdentity(&record, true);
  } else if (equal(record)) {
    if (same_line) {
      SystemSaveDebugLog(same_line);
    } else {
      SystemSaveDebugLogf("[SystemSave] 書込省略 tag=%s（中身が同じ）\n", tag);
    }
    return true;
  }
  store(&record);
  if (BatchOpenHere()) {
    HoldInBatch(tag, record, GetSystemSaveWriteMode());
    return true;
  }
  const bool ok = WriteSystemDataFile(path, record, GetSystemSaveWriteMode());
  if (!ok) DebugPrintf("[SystemSave] %s: write failed\n", tag);
  return ok;
}

bool LoadBlob(std::vector<std::uint8_t> SystemSaveData::*field, std::vector<std::uint8_t>* blob,
              std::size_t* size_out = nullptr) {
  blob->clear();
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists)) return !exists;
  *blob = record.*field;
  if (size_out) *size_out = blob->size();
  return true;
}

}  // namespace

SystemSaveBatch::SystemSaveBatch() {
  PendingBatch& batch = Batch();
  if (batch.depth > 0 && batch.owner != std::this_thread::get_id()) return;  // another thread's: write at once
  m_outer = batch.depth == 0;
  if (m_outer) {
    batch = PendingBatch{};
    batch.owner = std::this_thread::get_id();
  }
  ++batch.depth;
  m_joined = true;
}

SystemSaveBatch::~SystemSaveBatch() {
  if (!m_joined) return;
  if (m_outer) Commit();
  PendingBatch& batch = Batch();
  if (--batch.depth == 0) batch = PendingBatch{};
}

bool SystemSaveBatch::Commit() {
  PendingBatch& batch = Batch();
  if (!m_joined || !m_outer || !batch.dirty) return true;
  const std::string path = GetSystemDataPath();
  SetSystemSaveOperationTag(batch.tag);
  const bool ok = !path.empty() && WriteSystemDataFile(path, batch.record, batch.mode);
  if (!ok) DebugPrintf("[SystemSave] %s: write failed\n", batch.tag);
  // The next saves of the batch start from the file again.
  batch.has_record = false;
  batch.dirty = false;
  return ok;
}

bool IsSystemSaveBatchOpen() { return BatchOpenHere(); }

bool LoadBacklogBlob(std::vector<std::uint8_t>* blob) {
  SystemSaveData record;
  bool exists = false;
  blob->clear();
  if (!LoadCurrent(&record, &exists)) return !exists;
  *blob = record.BacklogBlob;
  DebugPrintf("[SystemSave] LoadBacklogBlob: %zu bytes\n", blob->size());
  return true;
}

bool LoadGalleryBlob(std::vector<std::uint8_t>* blob) { return LoadBlob(&SystemSaveData::GalleryBlob, blob); }
bool LoadVarSnapBlob(std::vector<std::uint8_t>* blob) { return LoadBlob(&SystemSaveData::VarSnapBlob, blob); }

bool LoadReadFlags(std::vector<std::uint64_t>* flags) {
  flags->clear();
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists)) return !exists;
  if (record.presenceMask & HasReadFlags) {
    *flags = record.ReadFlags;
    DebugPrintf("[SystemSave] LoadReadFlags: %zu entries\n", flags->size());
  }
  return true;
}

bool LoadGameConfigVars(std::vector<SavedVar>* vars) {
  SystemSaveData record;
  bool exists = false;
  const bool loaded = LoadCurrent(&record, &exists);
  const bool present = loaded && (record.presenceMask & HasGameConfig);
  if (present) *vars = record.GameConfigVars;
  const std::string path = GetSystemDataPath();
  SystemSaveDebugLogf("[SystemSave] LoadGameConfigVars 有=%d 読=%d 中身=%d %d件 path=\"%s\"\n", exists ? 1 : 0,
                      loaded ? 1 : 0, present ? 1 : 0, present ? static_cast<int>(vars->size()) : 0, path.c_str());
  return present;
}

bool LoadPersistFlags(std::vector<SavedVar>* vars) {
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists) || !(record.presenceMask & HasPersistFlags)) return false;
  *vars = record.PersistFlags;
  return true;
}

std::string GetLegacyFontSettingsPath() {
  const std::string path = GetSystemDataPath();
  const std::size_t found = path.find("systemdata.dat");
  if (found != std::string::npos) return path.substr(0, found) + "fontsettings.ini" + path.substr(found + 14);
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + "fontsettings.ini";
}

bool LoadLegacyFontSettings(FontSettings* settings) {
  const std::string path = GetLegacyFontSettingsPath();
  if (path.empty() || !IsExistingFileW(path)) return false;
  IniDocument doc;
  if (!doc.LoadFile(path)) return false;
  auto last = [&](std::u16string_view key) {
    const std::vector<std::u16string> values = doc.GetValues(u"FontSettings", key);
    return values.empty() ? std::u16string() : values.back();
  };
  const std::u16string family = last(u"FontFamily");
  if (family.empty()) return false;
  auto number = [&](std::u16string_view key, std::int32_t fallback) {
    const std::u16string value = last(key);
    return value.empty() ? fallback : LeadingIntOf(value);
  };
  settings->FontFamily = WideToUtf8(family);
  settings->Quality = number(u"Quality", 5);
  settings->Bold = number(u"Bold", 0) != 0;
  settings->DropShadow = number(u"DropShadow", 1) != 0;
  settings->Outline = number(u"Outline", 0) != 0;
  settings->OutlineEmphasis = number(u"OutlineEmphasis", 0) != 0;
  const std::u16string color = last(u"StyleColor");
  if (!color.empty()) settings->StyleColor = WideToUtf8(color);
  return true;
}

bool LoadFontSettings(FontSettings* settings) {
  SystemSaveData record;
  bool exists = false;
  if (!GetSystemDataPath().empty() && LoadCurrent(&record, &exists) && (record.presenceMask & HasFontSettings)) {
    settings->FontFamily = WideToUtf8(record.FontFamily);
    settings->Quality = record.Quality;
    settings->Bold = record.Bold != 0;
    settings->DropShadow = record.DropShadow != 0;
    settings->Outline = record.Outline != 0;
    settings->OutlineEmphasis = record.OutlineEmphasis != 0;
    if (!record.StyleColor.empty()) settings->StyleColor = WideToUtf8(record.StyleColor);
    DebugOut("[SystemSave] LoadFontSettings: loaded from systemdata.dat\n");
    return true;
  }
  if (LoadLegacyFontSettings(settings)) {
    DebugOut("[SystemSave] LoadFontSettings: loaded from legacy fontsettings.ini\n");
    return true;
  }
  return false;
}

bool LoadGraphicsSettings(GraphicsSettings* settings) {
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists) || !(record.presenceMask & HasGraphics)) return false;
  settings->vsync = record.VSync != 0 ? 1 : 0;
  settings->gpu_preference = (record.GpuPreference >= 0 && record.GpuPreference <= 3) ? record.GpuPreference : 0;
  settings->adapter_name = record.GpuAdapter;
  return true;
}

bool LoadMenuBarMode(std::string* mode) {
  mode->clear();
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists) || !(record.presenceMask & HasMenuBarMode)) return false;
  *mode = WideToUtf8(record.MenuBarMode);
  return !mode->empty();
}

bool LoadScaleSettings(std::int32_t* scale_mode, std::int32_t* content_aspect_mode) {
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists)) return false;
  bool any = false;
  if (record.presenceMask & HasScaleMode) {
    *scale_mode = record.ScaleMode;
    any = true;
  }
  if (record.presenceMask & HasContentAspectMode) {
    *content_aspect_mode = record.ContentAspectMode;
    any = true;
  }
  return any;
}

bool LoadWindowClientSize(std::int32_t* width, std::int32_t* height) {
  const std::string path = GetSystemDataPath();
  SystemSaveData record;
  bool exists = false;
  const bool loaded = LoadCurrent(&record, &exists);
  const char* outcome = nullptr;
  int w = 0;
  int h = 0;
  bool ok = false;
  if (!exists) {
    outcome = "ファイルが無い";
  } else if (!loaded) {
    outcome = "読めない";
  } else if (!(record.presenceMask & HasClientSize)) {
    outcome = "区画が無い";
  } else {
    w = record.ClientWidth;
    h = record.ClientHeight;
    ok = w > 0 && h > 0;
    outcome = ok ? "成功" : "値が不正";
  }
  SystemSaveDebugLogf("[SystemSave] 窓の実寸を読む: %s %dx%d path=\"%s\"\n", outcome, w, h, path.c_str());
  if (!ok) return false;
  *width = w;
  *height = h;
  return true;
}

bool LoadWindowRect(WindowRect* rect) {
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists) || !(record.presenceMask & HasWindowRect) || record.RectValid == 0) return false;
  *rect = WindowRect{record.RectLeft, record.RectTop, record.RectRight, record.RectBottom};
  return true;
}

bool LoadWindowSettings(WindowConfig* config) {
  SystemSaveData record;
  bool exists = false;
  if (!LoadCurrent(&record, &exists)) return false;
  bool any = false;
  if (record.presenceMask & HasFps) {
    config->fps = ClampFps(record.FPS);
    any = true;
  }
  if (record.presenceMask & HasTopMost) {
    config->top_most = record.TopMost != 0;
    any = true;
  }
  return any;
}

bool HasSavedStartupDialog() {
  SystemSaveData record;
  bool exists = false;
  return LoadCurrent(&record, &exists) && (record.presenceMask & HasStartupDialog);
}

bool IsSaveRedirectActive() { return IsSaveRedirectFlagSet(); }

bool SaveBacklogBlob(const std::vector<std::uint8_t>& blob) {
  const bool ok = MergingSave("SaveBacklogBlob", false, [&](SystemSaveData* r) {
    r->BacklogBlob = blob;
    r->presenceMask |= HasBacklog;
  });
  if (ok) {
    DebugPrintf("[SystemSave] SaveBacklogBlob: saved %zu bytes\n", blob.size());
  } else {
    DebugOut("[SystemSave] SaveBacklogBlob: write failed\n");
  }
  return ok;
}

bool SaveFontSettings(const FontSettings& s) {
  const bool ok = MergingSave("SaveFontSettings", false, [&](SystemSaveData* r) {
    r->FontFamily = Utf8ToWide(s.FontFamily);
    r->Quality = s.Quality;
    r->Bold = s.Bold ? 1 : 0;
    r->DropShadow = s.DropShadow ? 1 : 0;
    r->Outline = s.Outline ? 1 : 0;
    r->OutlineEmphasis = s.OutlineEmphasis ? 1 : 0;
    r->StyleColor = Utf8ToWide(s.StyleColor);
    r->presenceMask |= HasFontSettings;
  });
  if (!ok) {
    DebugOut("[SystemSave] SaveFontSettings: write to systemdata.dat failed\n");
    return false;
  }
  const std::string legacy = GetLegacyFontSettingsPath();
  if (!legacy.empty() && IsExistingFileW(legacy)) {
    if (RemoveFile(legacy)) {
      DebugOut("[SystemSave] SaveFontSettings: legacy fontsettings.ini removed after unification\n");
    } else {
      DebugOut("[SystemSave] SaveFontSettings: warning - failed to delete legacy fontsettings.ini\n");
    }
  }
  DebugOut("[SystemSave] SaveFontSettings: saved to systemdata.dat\n");
  return true;
}

bool SaveGalleryBlob(const std::vector<std::uint8_t>& blob) {
  return MergingSave("SaveGalleryBlob", false, [&](SystemSaveData* r) {
    r->GalleryBlob = blob;
    r->presenceMask |= HasGallery;
  });
}

bool SaveGameConfigVars(const std::vector<SavedVar>& vars) {
  const bool ok = MergingSave("SaveGameConfigVars", true, [&](SystemSaveData* r) {
    r->GameConfigVars = vars;
    r->presenceMask |= HasGameConfig;
  });
  SystemSaveDebugLogf("[SystemSave] SaveGameConfigVars %d件 ok=%d path=\"%s\"\n", static_cast<int>(vars.size()),
                      ok ? 1 : 0, GetSystemDataPath().c_str());
  return ok;
}

bool SavePersistFlags(const std::vector<SavedVar>& vars) {
  // Flushed at the end of every script run, and nothing acts on the answer:
  // a worker waits for the disk.
  const SystemSaveWriteBehind behind;
  return MergingSave("SavePersistFlags", true, [&](SystemSaveData* r) {
    r->PersistFlags = vars;
    r->presenceMask |= HasPersistFlags;
  });
}

bool SaveReadFlags(const std::vector<std::uint64_t>& flags) {
  const bool ok = MergingSave("SaveReadFlags", false, [&](SystemSaveData* r) {
    r->ReadFlags = flags;
    r->presenceMask |= HasReadFlags;
  });
  if (ok) {
    DebugPrintf("[SystemSave] SaveReadFlags: saved %zu entries\n", flags.size());
  } else {
    DebugOut("[SystemSave] SaveReadFlags: write failed\n");
  }
  return ok;
}

bool SaveVarSnapBlob(const std::vector<std::uint8_t>& blob) {
  return MergingSave("SaveVarSnapBlob", false, [&](SystemSaveData* r) {
    r->VarSnapBlob = blob;
    r->presenceMask |= HasVarSnapGlobal;
  });
}

bool SaveGraphicsSettings(const GraphicsSettings& s) {
  const std::int32_t vsync = s.vsync != 0 ? 1 : 0;
  const std::int32_t preference = (s.gpu_preference >= 0 && s.gpu_preference <= 3) ? s.gpu_preference : 0;
  return ComparingSave(
      "SaveGraphicsSettings",
      [&](const SystemSaveData& r) {
        return (r.presenceMask & HasGraphics) && r.VSync == vsync && r.GpuPreference == preference &&
               r.GpuAdapter == s.adapter_name;
      },
      [&](SystemSaveData* r) {
        r->VSync = vsync;
        r->GpuPreference = preference;
        r->GpuAdapter = s.adapter_name;
        r->presenceMask |= HasGraphics;
      });
}

bool SaveMenuBarMode(const std::string& mode) {
  SetSystemSaveOperationTag("SaveMenuBarMode");
  if (mode.empty()) return false;
  std::u16string value = Utf8ToWide(mode);
  if (!EqualsNoCaseWide(value, u"AlwaysShow") && !EqualsNoCaseWide(value, u"AlwaysHide") &&
      !EqualsNoCaseWide(value, u"Dynamic")) {
    value = u"Dynamic";
  }
  return ComparingSave(
      "SaveMenuBarMode",
      [&](const SystemSaveData& r) { return (r.presenceMask & HasMenuBarMode) && r.MenuBarMode == value; },
      [&](SystemSaveData* r) {
        r->MenuBarMode = value;
        r->presenceMask |= HasMenuBarMode;
      });
}

bool SaveScaleSettings(std::int32_t scale_mode, std::int32_t content_aspect_mode) {
  const std::int32_t scale = std::clamp(scale_mode, 0, 3);
  const std::int32_t aspect = std::clamp(content_aspect_mode, 0, 2);
  return ComparingSave(
      "SaveScaleSettings",
      [&](const SystemSaveData& r) {
        return (r.presenceMask & HasScaleMode) && (r.presenceMask & HasContentAspectMode) && r.ScaleMode == scale &&
               r.ContentAspectMode == aspect;
      },
      [&](SystemSaveData* r) {
        r->ScaleMode = scale;
        r->ContentAspectMode = aspect;
        r->presenceMask |= HasScaleMode | HasContentAspectMode;
      });
}

bool SaveWindowClientSize(std::int32_t width, std::int32_t height) {
  SetSystemSaveOperationTag("SaveWindowClientSize");
  if (width <= 0 || height <= 0) return false;
  SystemSaveDebugLogf("[SystemSave] 窓の実寸を控える: %dx%d\n", width, height);
  const bool ok = ComparingSave(
      "SaveWindowClientSize",
      [&](const SystemSaveData& r) {
        return (r.presenceMask & HasClientSize) && r.ClientWidth == width && r.ClientHeight == height;
      },
      [&](SystemSaveData* r) {
        r->ClientWidth = width;
        r->ClientHeight = height;
        r->presenceMask |= HasClientSize;
      },
      "[SystemSave] 窓の実寸を控える: 同じなので書かない\n");
  if (!ok) SystemSaveDebugLog("[SystemSave] 窓の実寸を控える: **書き込み失敗**\n");
  return ok;
}

bool SaveWindowRect(const WindowRect& rect) {
  return ComparingSave(
      "SaveWindowRect",
      [&](const SystemSaveData& r) {
        return (r.presenceMask & HasWindowRect) && r.RectValid == 1 && r.RectLeft == rect.left &&
               r.RectTop == rect.top && r.RectRight == rect.right && r.RectBottom == rect.bottom;
      },
      [&](SystemSaveData* r) {
        r->RectValid = 1;
        r->RectLeft = rect.left;
        r->RectTop = rect.top;
        r->RectRight = rect.right;
        r->RectBottom = rect.bottom;
        r->presenceMask |= HasWindowRect;
      });
}

bool SaveWindowSettings(const WindowConfig& config) {
  const std::int32_t fps = ClampFps(config.fps);
  const std::int32_t top_most = config.top_most ? 1 : 0;
  return ComparingSave(
      "SaveWindowSettings",
      [&](const SystemSaveData& r) {
        return (r.presenceMask & HasFps) && (r.presenceMask & HasTopMost) && r.FPS == fps && r.TopMost == top_most;
      },
      [&](SystemSaveData* r) {
        r->FPS = fps;
        r->TopMost = top_most;
        r->presenceMask |= HasFps | HasTopMost;
      });
}

}  // namespace torvex
