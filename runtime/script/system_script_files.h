// Script names, paths and the script file loader: names relative to the
// script folder become paths beside the executable (or under the data root),
// files are read from disk or the packs, the content policy is applied and
// enciphered scripts are deciphered. Also the language tables, the scenario
// override folder and script preloading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/exe_folder.h"

namespace torvex {

class SystemScriptEngine;

/// Exe + "/" + script folder + "\" + name; the data-root form when that file
/// exists. Empty (refused, logged) when the name holds "..".
std::u16string BuildScriptPath(std::string_view name);
/// The executable folder with one trailing "/".
std::u16string GetExeDirW();
/// The folder BuildScriptPath puts names into, ending in "\".
std::u16string GetScriptRootDir();
/// Last-write time of the file (nanoseconds since the epoch).
bool GetFileWriteTime(std::u16string_view path, std::int64_t* time);
/// 10..260 bytes, "scenario/" prefix (any case, either separator), no "..",
/// no ":", no control byte.
bool IsSafeScenarioName(std::string_view name);

/// Reads a script: "pack:///" paths from the packs, others from disk and
/// then the packs; content policy, envelope and byte-order mark handled.
/// `text` is written only on success. A file of more than `maxBytes` is
/// refused unread with one line that names it, and sets `tooLarge`.
bool LoadFileUtf8(std::u16string_view path, std::string& text, bool quiet, bool strictPlain,
                  std::uint64_t maxBytes = UINT64_MAX, bool* tooLarge = nullptr);
/// The longest scenario file (and Config script) read by name: a run holds
/// every statement of its file parsed, several times the file's bytes.
inline constexpr std::uint64_t kMaxScenarioFileBytes = 16u << 20;
/// The override folder first, then nameWithExt, then the other of .txt/.tsf;
/// files of at most kMaxScenarioFileBytes. On failure `tooLarge` tells
/// whether a file of the name was there and refused by its size.
bool ReadScriptWithExtFallback(const std::string& overrideFolder, const std::string& baseName,
                               std::string& nameWithExt, std::u16string& path, std::string& text,
                               bool* tooLarge = nullptr);
/// ReadScriptWithExtFallback with the current override folder.
bool ReadScriptForCurrentLanguage(const std::string& baseName, std::string& nameWithExt,
                                  std::u16string& path, std::string& text, bool* tooLarge = nullptr);
/// The name with the configured system-script extension, choosing the newer
/// of the .txt and .tsf forms (the .tsf form under the content policy).
std::string PickSystemScriptName(const std::string& name);
/// A data or script text by its path below the script folder, without
/// extension: the extension configured for scenario scripts first (".tsf"
/// when it is .tsf, else ".txt"), then the other one. Each name is resolved
/// like BuildScriptPath (any letter case, either separator) and read from the
/// mounted packs before the loose file, as UTF-8 text. A path whose file
/// part has an ending other than .txt and .tsf (".json") is read as it is.
/// False, `text` empty, when neither reads or the path is refused.
bool LoadScriptFileText(const std::string& path, std::string& text);
/// LoadScriptFileText of a file of at most `max_bytes`: a longer one is not
/// read (false, `too_large` set).
bool LoadScriptFileText(const std::string& path, std::string& text, std::uint64_t max_bytes, bool* too_large);
/// The names below the script folder LoadScriptFileText tries for the path,
/// in its order; empty for an empty path.
std::vector<std::string> ScriptFileTextNames(const std::string& path);
/// Those names as the game's folder holds them ("script/game2d/moves.txt"),
/// apart by ", ": where a read of the path looked.
std::string ScriptFileTextPlaces(const std::string& path);
/// The scenario-file resolver installed on the scenario engine.
bool ResolveScenarioFile(const std::string& name, const std::string& overrideFolder, std::string& text);
/// Whether a system script can be found on disk or in the packs (either form).
bool SystemScriptExists(const std::string& name);
/// Whether a mounted pack holds the script file of that name (its data may
/// still fail the pack's checks).
bool ScriptHeldInPack(const std::string& name);

/// Text.load: a language table file into the localisation table; entries.
int LoadLanguageTable(const std::string& language, const std::string& file);
/// The override-folder lookup of scenario files; sets `tooLarge` (never
/// clears it) when a file there was refused by its size.
bool LoadFromOverrideFolder(const std::string& overrideFolder, const std::string& baseName,
                            const std::string& nameWithExt, std::u16string& path, std::string& text,
                            bool* tooLarge = nullptr);

/// Scripts.preload: reads and parses a full-language script into the parse
/// cache; false when it cannot be read or does not parse.
bool PreloadScript(SystemScriptEngine& engine, const std::string& name);

}  // namespace torvex
