// Arguments of System.setPatchPack, read by the start-up pre-scan of the
// system Config script before any script runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Which patch packs are in use (the values the pack archive takes).
struct PatchPackArguments final {
  bool enabled = true;
  std::u16string prefix = u"patch";
  int first = 0;
  int last = 99;
};

/// "off"/"false"/"0" or "on"/"true"/"1" alone, else a prefix and an optional
/// number range "N" or "N-M" (0..99). False with a Japanese error text.
bool ParsePatchPackArguments(const std::vector<std::string>& args, PatchPackArguments* out,
                             std::string* error);

}  // namespace torvex
