// Where the game keeps its save data, computed as the runtime computes it
// from the settings its Config declares, the folder-name cleaning of the
// manager, and the scan that counts and samples a save folder before a move,
// a restore or a delete. Dialog thread only: the location helpers change the
// process-wide save folder name for the length of the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools::savemanager {

/// What a save folder holds; relative paths use '/'.
struct FolderScanSummary {
  std::uint64_t fileCount = 0;
  std::uint64_t folderCount = 0;  ///< below the scanned folder
  std::uint64_t totalBytes = 0;
  std::vector<std::string> sampleFiles;   ///< the first 64 files met
  std::vector<std::string> unknownFiles;  ///< the first 16 files that are no save data
  bool hasSystemData = false;             ///< a systemdata.dat at any depth
  bool skippedLinks = false;              ///< a link was met (neither entered nor counted)
};

/// The default save folder for a root-kind word (empty or unknown:
/// "InstallPath"), brand, game and save folder name, ending in '/'.
std::string ResolveSaveFolder(std::string_view kind_word, std::string_view brand, std::string_view game,
                              std::string_view folder_name);
/// The levels below the root ("brand/game/save/"), as a move to a folder of
/// the player's choice appends them.
std::string ResolveSaveSubPath(std::string_view brand, std::string_view game, std::string_view folder_name);

/// A name usable as one folder level; never empty.
std::string MakeSafeFolderName(std::string_view name);

/// Counts and samples the tree of `folder`, depth first. False (summary
/// zeroed) when the text is empty or names no folder; folders inside that
/// cannot be listed are passed over.
bool ScanFolderTree(std::string_view folder, FolderScanSummary* summary);

}  // namespace torvex_tools::savemanager
