/*
 * Filters reports of resources that were not found, logs each accepted name and then, by the mode,
 * opens a box or calls the notifier. One shared state holds the names, the mode, the counter and
 * the notifier, and its mutex guards every access. The lock is taken in short blocks and released
 * before logging, boxes and the notifier.
 */
#include "runtime/dialogs/missing_resource_notice.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"

namespace torvex {
namespace {

// Loaders may report from the image-load worker too: the state is locked,
// the notice itself is given outside the lock.
struct MissingNoticeState {
  std::mutex mutex;
  int mode = 1;
  int shown = 0;
  std::set<std::string> reported;
  MissingResourceNotifier notifier;
};

// A static local is built on first use, and C++ makes that first call safe from several threads.
MissingNoticeState& MissingNotices() {
  static MissingNoticeState s_state;
  return s_state;
}

void NotifyMissing(MissingNoticeState& state, const std::string& name) {
  MissingResourceNotifier notifier;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // Without a notifier the shown counter stays as it is, although the name already counts as
    // reported.
    if (!state.notifier) return;
    ++state.shown;
    // The copy lets the call below run without the lock. The mutex is not recursive, so a notifier
    // called under it could not use this module's functions without deadlock.
    notifier = state.notifier;
  }
  notifier("[Debug] 素材が見つかりません: " + name);
}

}  // namespace

void ShowMissingResourceNotice(std::string_view given) {
  if (!IsDebugMode()) return;
  const std::string name = Trim(given);
  if (name.empty() || name.front() == '<') return;
  MissingNoticeState& state = MissingNotices();
  int mode = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // The limit is tested before the insert, so a name beyond it is not recorded, and the set
    // never grows past the limit.
    if (static_cast<int>(state.reported.size()) >= kMaxMissingResourceNotices) return;
    // Test and insert share one lock, so two threads reporting the same name at once give one
    // notice.
    if (!state.reported.insert(name).second) return;
    mode = state.mode;
  }
  DebugAndDiagLog("[MissingResource] 見つかりません: " + name);
  // In quiet test runs mode 2 falls through to the notifier branch, as it is not 0.
  if (mode == 2 && !IsTestNoActivate()) {
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      ++state.shown;
    }
    BlockingSection blocking;
    NestedPump nested;
    ShowMessageBox(HostWindow::GetOrActive(), "Torvex - Missing Resource",
                   "[Debug] リソースが見つかりません:\n" + name + "\n\n(Release モードでは表示されません)",
                   MessageBoxIcon::kWarning);
  } else if (mode != 0) {
    NotifyMissing(state, name);
  }
}

void SetMissingResourceNotifier(MissingResourceNotifier notifier) {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.notifier = std::move(notifier);
}

void ResetMissingResourceNotices() {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The mode and the notifier outlive a reset; only the count and the names go.
  state.shown = 0;
  state.reported.clear();
}

void SetMissingResourceNoticeMode(int mode) {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.mode = std::clamp(mode, 0, 2);
}

int GetMissingResourceNoticeMode() {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.mode;
}

int GetMissingResourceNoticesShown() {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.shown;
}

int GetMissingResourcesReported() {
  MissingNoticeState& state = MissingNotices();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<int>(state.reported.size());
}

}  // namespace torvex
