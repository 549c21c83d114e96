// StorageResolver: turns an asset name from a script, scenario or loader
// into a disk path or a `pack:///` entry path, through the overlay folder,
// the auto paths, the base folder, the executable's folder and the packs.
// Used from the main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

/// Maps an asset name before it is resolved (the rating alternates,
/// installed at start-up); none resolves every name as written.
using AssetNameMapper = std::function<std::string(std::string_view name)>;
void SetAssetNameMapper(AssetNameMapper mapper);

class StorageResolver final {
 public:
  static StorageResolver& Instance();

  /// Resolves the name; `out` holds a disk path or "pack:///" + entry path
  /// on true and is empty on false.
  bool ResolvePath(std::string_view name, std::string* out);
  /// Adds a search folder (relative to the base folder, or absolute inside it).
  void AddAutoPath(std::string_view folder);
  void ClearAutoPaths();
  /// The search folders, each ending with a separator.
  std::vector<std::string> GetAutoPaths() const;
  /// The data root; empty falls back to the executable's folder.
  void SetBaseDir(std::string_view folder);
  /// The disk folder relative names are looked up in first: the data root,
  /// else the executable's folder; ends with a separator.
  std::u16string DataRootFolder() const;
  /// The disk folders searched after the data root, in search order (the
  /// executable's folder while a data root is set); each ends with a separator.
  std::vector<std::u16string> GetBaseFolders() const;
  /// Whether an overlay folder is set.
  bool HasOverlay() const { return !m_overlay_dir.empty(); }
  /// The overlay folder name (relative; "GameData/" is dropped); empty: none.
  void SetOverlayDir(std::string_view name);
  /// Looks the name up in the overlay only.
  bool ResolveOverlayFile(std::string_view name, std::string* out);
  /// May this name be resolved at all?
  bool IsPathAllowed(std::string_view name) const;
  /// True for "pack:///" + at least one character; `rest` gets the part after it.
  static bool StripPackScheme(std::u16string_view path, std::u16string* rest);

  /// Forgets every setting and cache (tests).
  void Reset();
  /// Names the lookup cache holds, found or not (at most kMaxCachedNames).
  std::size_t CachedNameCount() const { return m_resolve_cache.size(); }
  /// A script may name any number of files: past this many names the cache
  /// starts again empty.
  static constexpr std::size_t kMaxCachedNames = 16384;
  /// Replaces the executable's folder (tests); empty restores it.
  static void SetExeDirectoryForTesting(std::string_view folder);

 private:
  StorageResolver() = default;

  bool TryPackCandidate(const std::u16string& candidate, const char* label, int extension_count,
                        const std::string& key, const std::u16string& norm, std::string* out);
  bool FindInOverlay(std::u16string_view name, std::string* out) const;
  std::u16string BaseOrExe() const;
  void Found(const std::string& key, const std::string& result, std::string* out);
  /// Keeps the answer for the name (empty: not found) within kMaxCachedNames.
  void Remember(const std::string& key, std::string result);
  void RemoveNegativeEntries();

  std::u16string m_base_dir;
  std::vector<std::u16string> m_auto_paths;
  std::unordered_map<std::string, std::string> m_resolve_cache;
  std::unordered_map<std::u16string, std::size_t> m_folder_hit_cache;
  std::string m_overlay_name;
  std::u16string m_overlay_dir;
};

/// A drive form (letter, colon, separator) or a single-root absolute path.
bool IsDriveAbsolutePath(std::u16string_view path);
/// The path lies strictly inside the folder (both absolute).
bool IsPathUnder(std::u16string_view path, std::u16string_view folder);
/// Some component of 2+ characters is all dots and blanks, or is one blank.
bool HasEscapingComponent(std::u16string_view path);
/// Warns once per kind and name that a name pointing outside the game is
/// not opened. An empty kind means "素材".
void ReportRefusedAssetName(std::string_view kind, std::string_view name);

}  // namespace torvex
