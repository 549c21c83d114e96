// `--self-test`: the journal, the path rules and the server-list rules
// checked in a temporary game folder, without network, reported as text.
#pragma once

#include <string>
#include <string_view>

#include "tools/updater/options.h"

namespace torvex::update {

struct SelfTestReport final {
  int total = 0;
  int failed = 0;
  std::string lines;
  void Check(bool ok, std::string_view name);
  std::string Text() const;
};

/// Runs every check, writes the report to `options.out` when set and to the
/// debug output; 0 when every check passed, else 1.
int RunSelfTest(const UpdaterOptions& options);

}  // namespace torvex::update
