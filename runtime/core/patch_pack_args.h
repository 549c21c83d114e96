// Arguments of System.setPatchPack, read by the start-up pre-scan of the
// system Config script before any script runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Which patch packs are in use (the values the pack archive takes).
/// Which patch packs are in use: on or off, the name prefix (lower case)
/// and the number range.
struct PatchSettings final {
  bool enabled = true;
  std::u16string prefix = u"patch";
  int first = 0;
  int last = 99;
  bool operator==(const PatchSettings&) const = default;
};

/// "off"/"false"/"0" or "on"/"true"/"1" alone, else a prefix and an optional
/// number range "N" or "N-M" (0..99). False with a Japanese error text.
bool ParsePatchPackArguments(const std::vector<std::string>& args, PatchSettings* out,
                             std::string* error);

/// The pre-scan of the system Config script before any script runs: the last
/// `System.setPatchPack(...)` call whose arguments are all string literals
/// and pass ParsePatchPackArguments. Other calls are logged and ignored.
/// False when no valid call was found.
bool PrescanPatchPackCall(std::string_view config_text, PatchSettings* out);

}  // namespace torvex
