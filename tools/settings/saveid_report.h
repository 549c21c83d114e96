// The save-data ID report: one save folder checked file by file with the
// probe, counted by verdict and written out as text for the tools' pages and
// their --saveid-report= files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/settings/saveid_probe.h"

namespace torvex_tools::saveid {

/// Files classified per scan at most.
inline constexpr std::size_t kSaveIdScanLimit = 4000;

struct SaveIdFolderScan {
  std::u16string folder;  ///< as given
  bool exists = false;
  bool truncated = false;
  std::vector<SaveIdEntry> entries;  ///< sorted by name, case ignored
  std::array<std::uint64_t, 6> counts{};  ///< per SaveIdVerdict, in value order
};

/// Classifies the files of one folder (no sub-folders) and pairs the
/// systemdata companions with their systemdata file.
SaveIdFolderScan ScanSaveIdFolder(const std::u16string& folder, const std::u16string& work_id,
                                  ISystemDataIdReader* reader);
/// The line stating the work's own data ID (no line end).
std::u16string DescribeWorkDataId(const std::u16string& work_id);
/// Summary, at most `max_lines` entry lines (non-saves only when asked) and
/// the notes; every line ends in CR LF.
std::u16string FormatSaveIdListing(const SaveIdFolderScan& scan, const std::u16string& work_id,
                                   std::size_t max_lines, bool include_non_saves);

}  // namespace torvex_tools::saveid
