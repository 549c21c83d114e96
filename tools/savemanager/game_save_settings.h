// The save settings a game's Config script declares (root kind, brand and
// game names, save-data ID, save folder name), read without running the
// game: from system/Config.tsf or .txt under the game's script roots, one
// folder level deeper, or else from the game's data pack. Dialog thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex_tools::savemanager {

/// Texts are UTF-8; a field whose call is absent stays empty.
struct GameSaveSettings {
  std::string BrandName;
  std::string GameName;
  std::string SaveRoot;
  std::string SaveDataID;
  std::string SaveFolder;
  std::string SaveDataMode;
  std::uint64_t RejectedIdLength = 0;  ///< length of an ID refused as too long
  bool IdNotLiteral = false;           ///< an ID call had no plain string argument
  bool IniEnabled = true;              ///< false when the Config turns config.ini off
};

/// Reads the settings of the game in `game_folder`; `source` receives the
/// Config's path or the pack's source text. On failure the settings are
/// empty and ConfigErrorText / IsEncryptedConfigUnreadable tell why.
bool ReadGameSaveSettings(std::string_view game_folder, GameSaveSettings* settings, std::string* source);
/// One Config script file (plain or an envelope) into settings.
bool ReadSaveSettingsFile(std::string_view path, GameSaveSettings* settings);
/// The save calls of a Config text into settings.
void ToGameSaveSettings(std::string_view text, GameSaveSettings* settings);

/// The default save folder of these settings under another root-kind word.
std::string SaveFolderForRootKind(const GameSaveSettings& settings, std::string_view kind_word);

/// Why the last ReadGameSaveSettings found no settings in the pack; empty
/// when there is nothing to tell.
const std::string& ConfigErrorText();
/// The text, or the general pack message when it is empty.
void SetConfigErrorText(std::string_view text);
/// The last ReadGameSaveSettings met an encrypted Config it could not open.
bool IsEncryptedConfigUnreadable();

}  // namespace torvex_tools::savemanager
