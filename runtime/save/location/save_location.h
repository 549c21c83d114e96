// Where the save folder lies: the save-root kind, the brand and game names,
// the save folder name and an optional redirect. Every save path comes from
// GetSaveFolderPath or GetSystemDataPath. Folder paths end with one '/'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// The save folder: the redirect folder while a redirect is active, else the
/// folder of the current kind and names.
std::string GetSaveFolderPath();
/// The save folder followed by "systemdata.dat".
std::string GetSystemDataPath();
/// The folder of a kind for the given names; never looks at the redirect.
std::string GetSaveFolderForKind(std::int32_t kind, std::u16string_view brand, std::u16string_view game);
/// Relative part of the save folder ("save/", "Brand/Game/save/", ...).
std::string BuildSaveSubPath(std::int32_t kind, std::u16string_view brand, std::u16string_view game);
/// A name usable as one path component on every platform the game runs on.
std::u16string SanitizeSaveName(std::u16string_view name, std::string_view label);
bool IsReservedDeviceName(std::u16string_view name);
/// Cached result of the write test of a folder.
bool IsFolderWritable(std::string_view folder);
/// Folder of the running executable with a trailing '/', or empty.
std::string GetProgramFolder();

enum class KnownFolder { kDocuments, kRoamingAppData, kLocalAppData };
/// Documents = XDG documents folder, roaming AppData = XDG data home, local
/// AppData = XDG state home. False and empty when it cannot be had.
bool GetKnownFolderPath(KnownFolder folder, std::string* path);

/// The XDG user folder `name` ("DESKTOP", "MUSIC", ...) as user-dirs.dirs
/// names it, absolute; empty when it names none.
std::string GetXdgUserFolder(std::string_view name);

/// Creates a folder and its parents; true when it exists afterwards.
bool CreateFolderTree(std::string_view path);
/// One-time local AppData migration, then creates the save folder.
bool EnsureSaveFolderExists();

/// Kind words ("InstallPath", "appdata", "my games", ...), ASCII case folded.
bool ParseSaveRootKind(std::u16string_view text, std::int32_t* kind);
const char16_t* SaveRootKindName(std::int32_t kind);

// The current save identity and location settings.
std::int32_t GetSaveRootKind();
std::u16string GetSaveBrandName();
std::u16string GetSaveGameName();
std::u16string GetSaveDataId();
/// The save folder name, "save" when empty.
std::u16string GetSaveFolderName();
std::u16string GetSaveProductLabel();
void SetSaveRootKind(std::int32_t kind);
void SetSaveProduct(std::u16string_view brand, std::u16string_view game);
void SetSaveDataIdValue(std::u16string_view id);
void SetSaveFolderName(std::u16string_view name);
/// Redirect state: while active with a non-empty folder every path uses it.
void SetSaveRedirect(bool active, std::string_view folder);
bool IsSaveRedirectFlagSet();
/// Restores every setting, the write-test cache and the sanitiser memory to
/// their start values (tests).
void ResetSaveLocationForTests();
/// Replaces the executable's folder in path computations (tests); empty
/// restores the real one.
void SetProgramFolderForTests(std::string_view folder);

/// Appends '/' unless empty or already ending in one.
std::string EnsureTrailingSlash(std::string_view path);
/// Replaces every backslash with '/'.
std::string ToForwardSlashes(std::string_view path);
bool IsExistingDirectory(std::string_view path);

}  // namespace torvex
