#include "runtime/save/location/save_identity.h"

#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

struct Batch {
  int depth = 0;
  std::string system_path;
  std::string folder;
};
Batch g_batch;

bool IsFile(const std::string& path) { return FileExists(path) && !DirectoryExists(path); }

void CreateCurrentFolder() {
  CreateFolderTree(GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()));
}

void MoveSystemSave(const std::string& from, const std::string& to) {
  if (EqualsNoCase(from, to) || !IsFile(from)) return;
  CreateCurrentFolder();
  RemoveLeftoverWriteTemps(to);  // of a move that a stop cut short
  if (FileExists(to)) return;
  if (CopyFileVerified(from, to)) RemoveFile(from);
}

enum Field : unsigned { kRoot = 1, kBrand = 2, kGame = 4, kId = 8 };

void StampSaveIdentity(unsigned fields, const char* load_failure, bool create_text = false) {
  const std::string path = GetSystemDataPath();
  int form = 0;
  if (!IsFile(path) || !DetectSystemDataForm(path, &form)) {
    if (!create_text || DirectoryExists(path)) return;
    form = kWriteModeText;
  }
  if (form == kWriteModeText) {
    if (fields & kRoot) WriteIniString(path, "SystemSave", "SaveRoot", WideToUtf8(SaveRootKindName(GetSaveRootKind())));
    if (fields & kBrand) WriteIniString(path, "SystemSave", "BrandName", WideToUtf8(GetSaveBrandName()));
    if (fields & kGame) WriteIniString(path, "SystemSave", "GameName", WideToUtf8(GetSaveGameName()));
    if (fields & kId) WriteIniString(path, "SystemSave", "SaveDataID", WideToUtf8(GetSaveDataId()));
    return;
  }
  SystemSaveData record;
  record.Reset();
  if (!LoadSystemDataFile(path, &record)) {
    if (load_failure != nullptr) DebugOut(load_failure);
    return;
  }
  if (fields & kRoot) record.SaveRoot = GetSaveRootKind(), record.presenceMask |= HasSaveRoot;
  if (fields & kBrand) record.BrandName = GetSaveBrandName(), record.presenceMask |= HasBrandName;
  if (fields & kGame) record.GameName = GetSaveGameName(), record.presenceMask |= HasGameName;
  if (fields & kId) record.SaveDataID = GetSaveDataId(), record.presenceMask |= HasSaveDataId;
  WriteSystemDataFile(path, record, form);
}

}  // namespace

bool SetSaveRootKindFromString(std::string_view word) {
  if (word.empty()) {
    DebugOut("[SystemSave] SetSaveRootKindFromString: empty string\n");
    return false;
  }
  std::int32_t kind = 0;
  if (!ParseSaveRootKind(Utf8ToWide(word), &kind)) {
    DebugOut("[SystemSave] SetSaveRootKindFromString: invalid value: \"" + LogExcerpt(word, 64) + "\"\n");
    return false;
  }
  SaveIdentity::SetSaveRootKind(kind);
  return true;
}

void SaveIdentity::SetSaveRootKind(std::int32_t kind) {
  if (g_batch.depth > 0) {
    torvex::SetSaveRootKind(kind);
    return;
  }
  const std::string before = GetSystemDataPath();
  torvex::SetSaveRootKind(kind);
  MoveSystemSave(before, GetSystemDataPath());
  StampSaveIdentity(kRoot | kBrand | kGame | kId,
                    "[SystemSave] SetSaveRootKind: load failed (will not overwrite existing file)\n");
}

void SetProductNames(std::u16string_view brand, std::u16string_view game) {
  if (g_batch.depth > 0) {
    SetSaveProduct(brand, game);
    return;
  }
  const std::string before = GetSystemDataPath();
  SetSaveProduct(brand, game);
  MoveSystemSave(before, GetSystemDataPath());
  StampSaveIdentity(kBrand | kGame | kId,
                    "[SystemSave] SetProductNames: load failed (will not overwrite existing file)\n");
}

bool IsSaveDataIdWithinLimit(std::u16string_view id) { return WideToUtf8(id).size() <= kMaxSaveDataIdBytes; }

void SetSaveDataId(std::u16string_view id) {
  const std::size_t bytes = WideToUtf8(id).size();
  if (bytes > kMaxSaveDataIdBytes) {
    const std::string line = "[SystemSave] System.setSaveDataId: ID が長すぎるので使いません（" +
                             std::to_string(bytes) + " バイト。上限 1024 バイト）。今の ID のままにします";
    DebugOut(line + "\n");
    DiagLog::Write(line);
    return;
  }
  SetSaveDataIdValue(id);
  if (g_batch.depth > 0) return;
  const std::string path = GetSystemDataPath();
  SystemSaveData record;
  record.Reset();
  if (!IsFile(path) || !LoadSystemDataFile(path, &record)) return;
  if ((record.presenceMask & HasSaveRedirect) && !record.SaveRedirectPath.empty()) return;
  if (!record.SaveDataID.empty() && !id.empty() && record.SaveDataID != id) return;
  record.SaveDataID = std::u16string(id);
  record.presenceMask |= HasSaveDataId;
  WriteSystemDataFile(path, record, GetSystemSaveWriteMode());
}

void SetSaveFolder(std::u16string_view name) {
  std::u16string kept;
  for (char16_t c : name) {
    if (std::u16string_view(u"\"*/:<>?\\|").find(c) == std::u16string_view::npos) kept += c;
  }
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!kept.empty() && blank(kept.front())) kept.erase(0, 1);
  while (!kept.empty() && blank(kept.back())) kept.pop_back();
  if (kept == u"." || kept == u"..") kept.clear();
  std::u16string result = kept.empty() ? kept : SanitizeSaveName(kept, "System.setSaveFolder");
  if (result == u"_" && name.find(u"..") != std::u16string_view::npos) result.clear();
  SetSaveFolderName(result.empty() ? std::u16string(u"save") : result);
}

bool DetectSystemDataForm(std::string_view path, int* form) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSystemSaveFileBytes(path, &bytes)) return false;
  const bool sdat = bytes.size() >= 4 && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'A' && bytes[3] == 'T';
  if (!sdat) {
    *form = kWriteModeText;
  } else if (bytes.size() < 6 || bytes[5] == 1) {
    *form = kWriteModeCrypto;
  } else {
    *form = kWriteModeCompressed;
  }
  return true;
}

void BeginSaveLocationBatch() {
  if (g_batch.depth == 0) {
    g_batch.system_path = GetSystemDataPath();
    g_batch.folder = GetSaveFolderPath();
  }
  ++g_batch.depth;
}

bool IsSaveLocationBatchOpen() { return g_batch.depth > 0; }

void EndSaveLocationBatch() {
  if (g_batch.depth == 0 || --g_batch.depth > 0) return;
  const std::string old_path = std::move(g_batch.system_path);
  const std::string old_folder = std::move(g_batch.folder);
  g_batch.system_path.clear();
  g_batch.folder.clear();
  const std::string new_path = GetSystemDataPath();
  const std::string new_folder = GetSaveFolderPath();
  if (!EqualsNoCase(old_path, new_path)) {
    // Marked first: a stop between the system save's move and the tree copy
    // is finished at the next start.
    if (!EqualsNoCase(old_folder, new_folder) && IsExistingDirectory(old_folder)) {
      MarkFolderCopyPending(old_folder, new_folder);
    }
    if (IsFile(old_path) && !FileExists(new_path)) {
      CreateCurrentFolder();
      RemoveLeftoverWriteTemps(new_path);  // of a move that a stop cut short
      if (CopyFileVerified(old_path, new_path)) RemoveFile(old_path);
    }
    if (!EqualsNoCase(old_folder, new_folder) && IsExistingDirectory(old_folder)) CopyFolderTree(old_folder, new_folder);
  } else if (!EqualsNoCase(old_folder, new_folder) && IsExistingDirectory(old_folder)) {
    CopyFolderTree(old_folder, new_folder);
  } else {
    return;
  }
  if (IsFile(new_path)) StampSaveIdentity(kRoot | kBrand | kGame | kId, nullptr);
}

void StampAllSaveIdentityFields() { StampSaveIdentity(kRoot | kBrand | kGame | kId, nullptr, true); }

void ResetSaveLocationBatchForTests() { g_batch = Batch(); }

}  // namespace torvex
