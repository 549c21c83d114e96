/*
 * Settles at start-up which folder holds the existing system save and adjusts the current kind and
 * names to it. TryResolve asks for a redirect, then looks in the folder of each kind, and last
 * imports the identity from system_save_root.ini or from a save under the default product names.
 * CheckInstallFolderFallback covers the case where the program folder cannot be written: it has
 * saves copied to the fallback folder and tells the player once. Identity changes go through the
 * plain setters, so paths asked for afterwards follow them at once.
 */
#include "runtime/save/location/save_root_discovery.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/location/save_redirect.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"

namespace torvex {
namespace {

// Guards g_notified; the notice box pointer is not covered.
std::mutex g_notice_mutex;
std::set<std::string> g_notified;
void (*g_notice_box)(const std::string&, const std::string&) = nullptr;

bool IsPlainFileAt(const std::string& path) { return FileExists(path) && !DirectoryExists(path); }

// The user-interface language: the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set.
bool JapaneseInterface() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable set decides alone: "ja_JP.UTF-8" and "ja:en" give true, while LANGUAGE=en
    // gives false even with a Japanese LANG.
    if (value != nullptr && *value != '\0') return std::string_view(value).substr(0, 2) == "ja";
  }
  return false;
}

// The older settings file of the current kind and names; for kind 0 the
// program folder's save folder, without the write test.
std::string GetLegacySettingsPath() {
  const std::int32_t kind = GetSaveRootKind();
  // For kind 0 GetSaveFolderForKind may answer with the roaming folder, so the path beside the
  // program is put together by hand.
  const std::string folder =
      kind == 0 ? EnsureTrailingSlash(ToForwardSlashes(GetProgramFolder() + BuildSaveSubPath(0, GetSaveBrandName(),
                                                                                             GetSaveGameName())))
                : GetSaveFolderForKind(kind, GetSaveBrandName(), GetSaveGameName());
  return folder + "system_save.ini";
}

}  // namespace

std::string GetLegacyAppDataSystemDataPath() {
  std::string appdata;
  if (!GetKnownFolderPath(KnownFolder::kRoamingAppData, &appdata)) return std::string();
  // Uses the default product names whatever the current ones are, but the current save folder
  // name.
  return EnsureTrailingSlash(appdata) + BuildSaveSubPath(2, u"TORVEX", u"GameEngine") + "systemdata.dat";
}

// Leaves the tried kind set even when nothing is found, so a caller that gives up must put the old
// one back.
bool TryResolveKind(std::int32_t kind) {
  SetSaveRootKind(kind);
  const std::string candidate = GetSaveFolderForKind(kind, GetSaveBrandName(), GetSaveGameName()) + "systemdata.dat";
  const bool found = IsPlainFileAt(candidate);
  DebugPrintf("[SaveDiag] TryResolve tryKind(%d): \"%s\" -> %s\n", kind, candidate.c_str(),
              found ? "FOUND" : "not found");
  return found;
}

std::string GetSaveRootFilePath() { return GetProgramFolder() + "system_save_root.ini"; }

// Each source first sets kind and names and then asks for paths, because the target folder follows
// from them. False means that neither source gave an identity.
bool ResolveSaveRootFallback() {
  const std::string root_file = GetSaveRootFilePath();
  if (IsPlainFileAt(root_file)) {
    IniDocument ini;
    ini.LoadFile(root_file);
    // Exact key spelling first, so "SaveDataID" and "SaveDataId" stay apart.
    auto value = [&ini](const char16_t* key, std::size_t max_chars) {
      std::u16string text;
      bool found = false;
      for (const IniDocument::Section& section : ini.sections()) {
        if (!EqualsNoCaseWide(section.name, u"SystemSave")) continue;
        for (const auto& [k, v] : section.pairs) {
          if (!found && k == key) text = v, found = true;
        }
        // The exact search ends with the first [SystemSave] section; GetValues below is asked only
        // if that section lacks the exact spelling.
        break;
      }
      if (!found) {
        const std::vector<std::u16string> values = ini.GetValues(u"SystemSave", key);
        if (!values.empty()) text = values.front();
      }
      if (text.size() > max_chars) text.resize(max_chars);
      return text;
    };
    std::int32_t kind = 0;
    const std::u16string root = value(u"SaveRoot", 63);
    // An absent or unknown word keeps the current kind.
    if (!root.empty() && ParseSaveRootKind(root, &kind)) SetSaveRootKind(kind);
    std::u16string brand = GetSaveBrandName();
    std::u16string game = GetSaveGameName();
    if (const std::u16string v = value(u"BrandName", 255); !v.empty()) brand = v;
    if (const std::u16string v = value(u"GameName", 255); !v.empty()) game = v;
    SetSaveProduct(brand, game);
    std::u16string id = value(u"SaveDataID", 255);
    if (id.empty()) id = value(u"SaveDataId", 255);
    if (!id.empty()) SetSaveDataIdValue(id);
    CreateFolderTree(GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()));
    const std::string legacy_settings = GetLegacySettingsPath();
    if (IsPlainFileAt(legacy_settings)) {
      // An existing system save wins over the older display settings.
      if (!FileExists(GetSystemDataPath())) CopyLegacyDisplaySettings(legacy_settings, GetSystemDataPath());
      DeleteFileIfExists(legacy_settings);
    }
    // Stamped before the ini is deleted, since the kind, names and ID read above would otherwise
    // be left in memory alone.
    StampAllSaveIdentityFields();
    DeleteFileIfExists(root_file);
    return true;
  }
  const std::string legacy = GetLegacyAppDataSystemDataPath();
  if (legacy.empty() || !IsPlainFileAt(legacy)) return false;
  SystemSaveData record;
  record.Reset();
  if (!LoadSystemDataFile(legacy, &record)) return false;
  std::u16string brand = GetSaveBrandName();
  std::u16string game = GetSaveGameName();
  // The presence bit decides here, so a stored empty name replaces the current one, unlike an
  // empty value in the ini.
  if (record.presenceMask & HasBrandName) brand = record.BrandName;
  if (record.presenceMask & HasGameName) game = record.GameName;
  SetSaveProduct(brand, game);
  if (record.presenceMask & HasSaveRoot) SetSaveRootKind(record.SaveRoot);
  const std::string target = GetSystemDataPath();
  // If the new identity leads back to the same file there is nothing to move, and the removal
  // below would delete the save itself.
  if (!EqualsNoCase(target, legacy)) {
    CreateFolderTree(GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()));
    // The old file goes only after the copy has reported success.
    if (CopyFileVerified(legacy, target)) RemoveFile(legacy);
  }
  return true;
}

bool TryResolve() {
  std::string folder;
  if (TryLoadRedirectPath(&folder)) return true;
  DebugOut("[SaveDiag] TryResolve: current rootKind=" + std::to_string(GetSaveRootKind()) + " brand=\"" +
           WideToUtf8(GetSaveBrandName()) + "\" game=\"" + WideToUtf8(GetSaveGameName()) + "\"\n");
  const std::int32_t configured = GetSaveRootKind();
  if (TryResolveKind(configured)) return true;
  // The configured kind has had its turn and is skipped: with kind 2 configured the order is 2, 0,
  // 1, 3.
  for (std::int32_t kind : {0, 1, 3, 2}) {
    if (kind != configured && TryResolveKind(kind)) return true;
  }
  // The probes changed the kind on the way; without this the last one tried would stay, kind 3 in
  // the example above.
  SetSaveRootKind(configured);
  return ResolveSaveRootFallback();
}

void CheckInstallFolderFallback() {
  if (IsSaveRedirectActive() || GetSaveRootKind() != 0) return;
  const std::string usual =
      EnsureTrailingSlash(ToForwardSlashes(GetProgramFolder() + BuildSaveSubPath(0, GetSaveBrandName(), GetSaveGameName())));
  const std::string actual = GetSaveFolderForKind(0, GetSaveBrandName(), GetSaveGameName());
  // Both paths are normalised the same way, so they differ when the write test sent kind 0 to the
  // roaming folder.
  if (usual != actual) NotifySaveLocationFallback(usual, actual);
}

void NotifySaveLocationFallback(const std::string& usual, const std::string& fallback) {
  {
    std::lock_guard<std::mutex> lock(g_notice_mutex);
    // One attempt per fallback folder and process, counted even if creating the folder then fails.
    // The lock ends here, so it is not held while the message box waits.
    if (!g_notified.insert(fallback).second) return;
  }
  if (!CreateFolderTree(fallback)) return;
  if (IsExistingDirectory(usual)) CopyFolderTree(usual, fallback);
  const std::string notice = EnsureTrailingSlash(fallback) + "README_SaveLocation.txt";
  // The note doubles as a marker for later runs: where it exists, the player has been told.
  if (IsPlainFileAt(notice)) return;
  std::string caption, text;
  if (JapaneseInterface()) {
    caption = "セーブデータの保存先";
    text = "ゲームのフォルダに書き込めないため、セーブデータは次の場所に保存します。\n\n" + fallback +
           "\n\n（本来の保存先: " + usual + "）";
  } else {
    caption = "Save data location";
    text = "The game folder cannot be written to, so save data will be stored here instead:\n\n" + fallback +
           "\n\n(Usual location: " + usual + ")";
  }
  if (g_notice_box != nullptr) {
    g_notice_box(caption, text);
  } else {
    ShowMessageBox(GetActiveWindowHandle(), caption, text, MessageBoxIcon::kInformation);
  }
  // Starts with a UTF-8 byte order mark and uses CR LF, so that simple editors show the Japanese
  // text correctly.
  const std::string body = "\xEF\xBB\xBF"
                           "このフォルダには、ゲームのフォルダに書き込めなかったため、セーブデータを保存しています。\r\n"
                           "本来の保存先: " +
                           usual +
                           "\r\n\r\nThis folder holds the save data because the game folder could not be written "
                           "to.\r\nUsual location: " +
                           usual + "\r\n";
  // Looks again because the box may have stayed open for long; whatever has the name by now, file
  // or folder, is left alone.
  if (DirectoryExists(notice) || FileExists(notice)) return;
  WriteWholeFile(notice, body);
}

void SetSaveNoticeBoxForTests(void (*box)(const std::string&, const std::string&)) { g_notice_box = box; }

// Clears the folders already notified; a box set for tests stays in place.
void ResetSaveNoticeForTests() {
  std::lock_guard<std::mutex> lock(g_notice_mutex);
  g_notified.clear();
}

}  // namespace torvex
