// Stand-in until the game screens keep extras: nothing is loaded or saved,
// and each call says so once.
#include "runtime/screens/extras.h"

#include <atomic>

#include "runtime/core/diag_log.h"

namespace torvex {

bool LoadExtras() {
  static std::atomic<bool> s_logged{false};
  if (!s_logged.exchange(true)) DiagLog::Write("[Extras] LoadExtras: 追加要素の記録はまだありません（読み込みなし）");
  return false;
}

bool SaveExtrasIfDirty() {
  static std::atomic<bool> s_logged{false};
  if (!s_logged.exchange(true)) DiagLog::Write("[Extras] SaveExtrasIfDirty: 変わった記録なし（書き込みなし）");
  return false;
}

}  // namespace torvex
