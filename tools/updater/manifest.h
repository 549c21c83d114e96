// The update manifest "update.txt": its parser, the rules every path in it
// must pass, the version numbers the updater compares, and the resolver that
// maps a manifest path into the game folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::update {

struct UpdateFileEntry final {
  std::u16string path;  ///< normalised relative path, components joined by `\`
  std::uint64_t size = 0;
  std::string sha256;   ///< 64 lower-case hex digits
};

struct UpdateManifest final {
  std::string appId;
  std::string version;
  std::string date;
  std::string page;  ///< an https URL or empty
  std::string description;
  std::vector<UpdateFileEntry> files;
  std::vector<std::u16string> deletes;
  std::uint64_t totalBytes = 0;
};

inline constexpr std::size_t kManifestMaxBytes = 1048576;
inline constexpr std::size_t kManifestMaxDescription = 16384;
inline constexpr std::size_t kManifestMaxEntries = 20000;
inline constexpr std::uint64_t kManifestMaxFileSize = 4294967296ULL;
inline constexpr std::uint64_t kManifestMaxTotal = 17179869184ULL;
/// Longest absolute path GetFullPathChecked answers, in bytes.
inline constexpr std::size_t kMaxFullPathBytes = 4095;

/// Parses the downloaded bytes. On failure `error` holds the message for the
/// player and `manifest` a partial result nobody should use.
bool ParseUpdateManifest(std::string_view text, UpdateManifest* manifest, std::string* error);

/// True when one path component is safe on every file system the game may
/// live on (no dot names, no device names, no trailing dot or space).
bool IsSafePathComponent(std::u16string_view component);
/// The path's components joined by `\` (slashes and backslashes both split),
/// or empty when the path is refused.
std::u16string NormalizeManifestPath(std::u16string_view path);

/// A normalised manifest path as a relative path on this system (`\` → `/`).
std::string ManifestPathOnDisk(std::u16string_view normalized);

/// The absolute form of a path without touching the disk: made absolute
/// against the current folder, "." and ".." resolved, doubled `/` folded, a
/// trailing `/` kept. Empty when the result would be longer than
/// kMaxFullPathBytes or the current folder is unknown.
std::string GetFullPathChecked(std::string_view path);

/// The absolute path inside `game_folder` that a manifest path names, with
/// existing components matched without regard to letter case (so an update
/// replaces a file of other case instead of adding a twin). Empty when the
/// path is refused, leaves the folder, passes through a linked folder, or
/// names an existing folder or link.
std::string ResolveManifestPath(std::string_view game_folder, std::u16string_view path);

/// One to four numbers separated by dots; missing numbers are 0.
std::optional<std::array<std::uint32_t, 4>> ParseVersion(std::string_view text);
/// -1, 0 or 1; 2 when either text is not a version.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace torvex::update
