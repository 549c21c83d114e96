// Folder settings of the resource kinds (System.setFolder), the base folders
// of the sound channels, the data root (System.setDataRoot), and the turning
// of a sound name into the path a backend opens, with a small cache of the
// names the storage resolver found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvex {

/// The folder setting of a resource kind (kind compared without case). The
/// script, image, sound and movie kinds start with "script", "image",
/// "sound" and "movie"; every other kind starts empty.
std::u16string GetFolderOfKindW(std::string_view kind);
std::string GetFolder(std::string_view kind);
/// Stores a kind's folder as given (empty clears it); no side effects.
void SetFolderOfKind(std::string_view kind, std::string_view folder);
/// System.setFolder: drops trailing separators, stores the folder for the
/// kind and, for bgm, se, voice, sysse and sysvoice, as that channel's base
/// folder; a non-empty folder becomes a search folder of the storage
/// resolver. Logs the setting. Returns the stored folder.
std::string SetFolder(std::string_view kind, std::string_view folder);

/// The channels that have a base folder of their own.
enum class SoundChannel { kBgm, kSe, kVoice, kSysSe, kSysVoice };
/// The base folder `ResolveSoundPath` falls back to; initially empty.
std::string GetSoundBaseDir(SoundChannel channel);
/// Sound.setBgmBaseDir and Sound.setSeBaseDir: stored unchanged.
void SetBgmBaseDir(std::string_view folder);
void SetSeBaseDir(std::string_view folder);

/// The data-root folder, relative to the executable folder; empty when unset.
std::u16string GetDataRootW();
void SetDataRoot(std::string_view folder);
/// Every folder setting back to its start value and the sound path cache
/// emptied (tests).
void ResetMediaFolders();

/// Turns a script's sound name into a disk or "pack:///" path: a name
/// without any dot gets the kind's configured extension; names that start
/// with a separator or are not safe relative paths are refused (logged,
/// empty answer); a name the storage resolver finds is cached (at most 256
/// entries); otherwise the answer is `base_folder`/name, unchecked.
/// `found`, when given, tells whether the storage resolver found it.
std::string ResolveSoundPath(std::string_view base_folder, std::string_view name, std::string_view kind,
                             bool* found = nullptr);
/// Forgets every cached resolution (the language override folder changed).
void ClearSoundPathCache();
/// Number of cached resolutions (tests).
std::size_t SoundPathCacheSize();
/// The lower-cased text from the last "." of the path on (the dot may lie
/// in a folder name); empty without a dot.
std::string ExtensionOfPath(std::string_view path);
/// ".wav", ".ogg" or ".opus".
bool IsSupportedSoundExtension(std::string_view path);

}  // namespace torvex
