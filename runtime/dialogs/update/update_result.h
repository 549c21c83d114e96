// The updater's report of the previous update ("_update/lastresult.txt"):
// read once per run at the first notify, deleted, logged, and told to the
// player when the update failed or the updater left a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

struct UpdateResultInfo {
  std::int32_t kind = 0;  ///< 0 none, 1 failed, 2 cancelled, 3 info
  std::string version;
  std::string reason;
};

/// Called first by NotifyUpdate; with `manual` nothing is shown.
void ShowLastUpdateResult(bool manual);
/// Reads and deletes the folder's result file; false when it gives no
/// result (missing, larger than 8192 bytes, older than a day or more than
/// five minutes ahead, malformed).
bool ReadLastUpdateResult(std::string_view folder, UpdateResultInfo* out);
/// True when the text gives a result.
bool ReadUpdateResult(std::string_view text, UpdateResultInfo* out);

}  // namespace torvex
