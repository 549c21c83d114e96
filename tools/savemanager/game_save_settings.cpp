/*
 * Finds a game's Config script, scans its save calls and turns them into GameSaveSettings. Script
 * files on disk are tried in the order GameSystemScriptPaths gives them, and the packs are asked
 * only when it lists none. The reason for a failure is kept in one static ReadState, which
 * ReadGameSaveSettings resets at its start and the small query functions read afterwards, so their
 * answers hold until the next read.
 */
#include "tools/savemanager/game_save_settings.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/save_location_scan.h"
#include "tools/settings/config_readers.h"

namespace torvex_tools::savemanager {
namespace {

constexpr std::string_view kTag = "[Ostrel] ";

struct ReadState {
  std::string error_text;
  bool encrypted_unreadable = false;
};

ReadState& State() {
  static ReadState state;
  return state;
}

void Wipe(std::string* text) {
  std::fill(text->begin(), text->end(), '\0');
  text->clear();
}

}  // namespace

const std::string& ConfigErrorText() { return State().error_text; }

void SetConfigErrorText(std::string_view text) {
  State().error_text = text.empty() ? std::string("パックの中の Config を読めません。") : std::string(text);
}

bool IsEncryptedConfigUnreadable() { return State().encrypted_unreadable; }

void ToGameSaveSettings(std::string_view text, GameSaveSettings* settings) {
  *settings = GameSaveSettings();
  // A field is overwritten only when its call was found; the rest keep the defaults just assigned.
  // The last three values are copied without such a test.
  const ConfigSaveSettings found = ScanConfigSaveSettings(text);
  if (found.saveRootFound) settings->SaveRoot = found.saveRoot;
  if (found.productFound) {
    settings->BrandName = found.brand;
    settings->GameName = found.game;
  }
  if (found.dataIdFound) settings->SaveDataID = found.dataId;
  if (found.folderNameFound) settings->SaveFolder = found.folderName;
  if (found.dataModeFound) settings->SaveDataMode = found.dataMode;
  settings->RejectedIdLength = found.dataIdRejectedLength;
  settings->IdNotLiteral = found.dataIdNotLiteral;
  settings->IniEnabled = found.iniEnabled;
}

bool ReadSaveSettingsFile(std::string_view path, GameSaveSettings* settings) {
  *settings = GameSaveSettings();
  std::string text;
  bool unreadable = false;
  const bool read = ReadConfigScriptFile(path, kTag, &text, &unreadable);
  // The flag is only raised here, never lowered, so it survives a later file that merely fails to
  // read. ReadGameSaveSettings lowers it once some Config succeeds.
  if (unreadable) State().encrypted_unreadable = true;
  if (!read) return false;
  std::string_view body = text;
  // The UTF-8 byte order mark is skipped by moving the view; text itself stays whole for the wipe
  // below.
  if (body.size() > 2 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  ToGameSaveSettings(body, settings);
  Wipe(&text);
  return true;
}

bool ReadGameSaveSettings(std::string_view game_folder, GameSaveSettings* settings, std::string* source) {
  *settings = GameSaveSettings();
  source->clear();
  State() = ReadState();
  const std::string folder = ToFolderForm(game_folder);
  const std::vector<std::string> paths = GameSystemScriptPaths(folder, "Config");
  const bool found_on_disk = !paths.empty();
  for (const std::string& path : paths) {
    if (ReadSaveSettingsFile(path, settings)) {
      *source = path;
      // An envelope that did not open was passed over for a Config that did.
      State().encrypted_unreadable = false;
      return true;
    }
  }
  *settings = GameSaveSettings();
  // A Config on disk that could not be read ends the search, even if a pack holds another one. The
  // error text stays empty here; only the encrypted flag may tell why.
  if (found_on_disk) return false;

  std::vector<PackScriptResult> results = ReadScriptsFromPacks(folder, {"Config"});
  if (results.empty()) return false;
  PackScriptResult& result = results.front();
  if (result.found) {
    std::string text;
    const bool opened = DecryptPackScript(result.bytes, result.keyFolder, &text);
    // The pack bytes are overwritten before the result is tested, so the failure path does it too.
    std::fill(result.bytes.begin(), result.bytes.end(), 0);
    if (!opened) {
      State().error_text = "パックの中の Config.tsf を作品の鍵で開けません（このゲームと一緒に配られたツールでない）。";
      return false;
    }
    ToGameSaveSettings(text, settings);
    Wipe(&text);
    *source = result.source;
    return true;
  }
  // Without packs the error text stays empty. With packs an empty result.error becomes the general
  // message, so the text is never empty in that case.
  if (result.packsPresent) SetConfigErrorText(result.error);
  return false;
}

std::string SaveFolderForRootKind(const GameSaveSettings& settings, std::string_view kind_word) {
  // The given word takes the place of settings.SaveRoot; all other inputs stay the game's own.
  return ResolveSaveFolder(kind_word, settings.BrandName, settings.GameName, settings.SaveFolder);
}

}  // namespace torvex_tools::savemanager
