// The version dialog's built-in check of its parsers, limits, text
// splitting, clipping, hashing and layout, run by `VersionDialog.selftest`.
// It builds private models and never touches the shown report.
#pragma once

#include <cstdint>
#include <string>

namespace torvex::verdlg {

struct SelfTest final {
  /// Appends "[VersionDialog] NG: <check>\n" per failed check, or
  /// "[VersionDialog] selftest ok\n"; answers the number of failures.
  static std::int32_t Run(std::string* report);
};

}  // namespace torvex::verdlg
