// Readers of the game's Config script for the tools: the save settings it
// declares, read from the script on disk or inside the game's data pack,
// opened with the runtime's envelope code. Decrypted text is wiped once used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex_tools {

/// The save settings a Config script declares; texts stay UTF-8.
struct ConfigSaveSettings {
  std::string saveRoot;
  bool saveRootFound = false;
  std::string brand;
  std::string game;
  bool productFound = false;
  std::string dataId;
  bool dataIdFound = false;
  std::size_t dataIdRejectedLength = 0;  ///< bytes of a refused (too long) ID; 0 when none
  bool dataIdNotLiteral = false;          ///< the last ID call had no plain string argument
  std::string folderName;
  bool folderNameFound = false;
  std::string dataMode;
  bool dataModeFound = false;
  bool iniEnabled = true;  ///< false after System.setIniEnabled(false) (or 0)
};

/// Looks for System.setSaveRoot / setSaveProduct / setSaveDataId(ID) /
/// setSaveFolder(Name) / setSaveDataMode calls with string-literal arguments,
/// and System.setIniEnabled(true / false); later calls win. Comments and template strings are skipped.
ConfigSaveSettings ScanConfigSaveSettings(std::string_view text);

/// The first two texts of each entry of the script's LANG_TABLE list
/// (`LANG_TABLE = [["ja", "日本語"], ...]`), in order; entries with fewer
/// than two texts are passed over.
std::vector<std::pair<std::string, std::string>> ScanLanguageTable(std::string_view text);

/// The existing files system/<name>.tsf and .txt under the game's script
/// roots (script/, Script/, data0/), first in the game folder, then one
/// folder level deeper, in the order they are tried.
std::vector<std::string> GameSystemScriptPaths(std::string_view game_folder, std::string_view name);

/// The text of the game's system/<name> script: from the first file of
/// GameSystemScriptPaths that opens, else (no file on disk) from the game's
/// data pack. Opened like a Config script; false when none is readable.
bool ReadGameSystemScript(std::string_view game_folder, std::string_view name, std::string_view tag,
                          std::string* text);

/// Root kind number of a word (0 to 3), -1 for an unknown word.
int SaveRootKindFromText(std::string_view word);

/// key=value lines (CR LF or LF); comment lines and trailing comments removed.
std::map<std::string, std::string> ParseKeyValueLines(std::string_view text);

/// The stored bytes of a Config script opened: a GSCRYPT1 envelope with the
/// built-in pass phrase (version 2: the work key of `key_folder`), anything
/// else as it is; a leading UTF-8 byte-order mark dropped. `error` receives
/// the envelope's failure text.
bool DecryptPackScript(const std::vector<std::uint8_t>& bytes, std::string_view key_folder, std::string* text,
                       std::string* error = nullptr);

/// A Config script file (1 byte to 512 MiB) as text, opened like
/// DecryptPackScript with the key of the game data folder three levels above
/// it. `tag` leads the debug lines ("[Kelvane] " or "[Ostrel] ").
bool ReadConfigScriptFile(std::string_view path, std::string_view tag, std::string* text,
                          bool* encrypted_unreadable = nullptr);

struct PackScriptResult {
  std::string name;
  bool packsPresent = false;
  std::string keyFolder;  ///< the folder that holds data0.taf
  bool found = false;
  std::vector<std::uint8_t> bytes;  ///< as stored (an envelope stays closed)
  std::string source;
  std::string error;
};

/// system/<name>.tsf or .txt from the game's data0.taf and its patch packs
/// (the patch settings of the Config inside it), opened with the pass phrase
/// of the work key found beside it; one result per name, in order. Uses the
/// process-wide pack archive and shuts it down again: tools only.
std::vector<PackScriptResult> ReadScriptsFromPacks(std::string_view game_folder,
                                                   const std::vector<std::string>& names);

}  // namespace torvex_tools
