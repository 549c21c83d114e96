// The integrity check of the settings tool: what the game will find at its
// next start (save folder, systemdata.dat, the old font file, write
// permission, identity, config.ini, the Config script, save-data IDs and
// the redirect), as tagged report lines and a one-line verdict. It only
// reads; its write probe is an unnamed file that never remains.
#pragma once

#include <string>

namespace torvex_tools::settings {

class SettingsModel;

struct VerifyResult {
  std::u16string report;   ///< "[OK]  ", "[NG]  " or "[注意]" lines, CR LF ended
  std::u16string verdict;  ///< the one-line result
  int errors = 0;
  int warnings = 0;
};

/// Runs every check on the folders the model resolved (the save-ID scan
/// runs again).
VerifyResult RunIntegrityCheck(SettingsModel* model);

}  // namespace torvex_tools::settings
