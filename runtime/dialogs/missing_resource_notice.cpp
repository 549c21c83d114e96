#include "runtime/dialogs/missing_resource_notice.h"

#include <algorithm>
#include <set>

#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"

namespace torvex {
namespace {

struct MissingNoticeState {
  int mode = 1;
  int shown = 0;
  std::set<std::string> reported;
  MissingResourceNotifier notifier;
};

MissingNoticeState& MissingNotices() {
  static MissingNoticeState s_state;
  return s_state;
}

void NotifyMissing(MissingNoticeState& state, const std::string& name) {
  if (!state.notifier) return;
  ++state.shown;
  state.notifier("[Debug] 素材が見つかりません: " + name);
}

}  // namespace

void ShowMissingResourceNotice(std::string_view given) {
  if (!IsDebugMode()) return;
  const std::string name = Trim(given);
  MissingNoticeState& state = MissingNotices();
  if (name.empty() || name.front() == '<' ||
      static_cast<int>(state.reported.size()) >= kMaxMissingResourceNotices) {
    return;
  }
  if (!state.reported.insert(name).second) return;
  const std::string line = "[MissingResource] 見つかりません: " + name + "\n";
  DebugLogFileOnly(line.c_str());
  DiagLog::Write(line);
  switch (state.mode) {
    case 2:
      if (!IsTestNoActivate()) {
        ++state.shown;
        BlockingSection blocking;
        NestedPump nested;
        ShowMessageBox(HostWindow::GetOrActive(), "Torvex - Missing Resource",
                       "[Debug] リソースが見つかりません:\n" + name + "\n\n(Release モードでは表示されません)",
                       MessageBoxIcon::kWarning);
        return;
      }
      NotifyMissing(state, name);
      return;
    case 1: NotifyMissing(state, name); return;
    default: return;
  }
}

void SetMissingResourceNotifier(MissingResourceNotifier notifier) { MissingNotices().notifier = std::move(notifier); }

void ResetMissingResourceNotices() {
  MissingNoticeState& state = MissingNotices();
  state.shown = 0;
  state.reported.clear();
}

void SetMissingResourceNoticeMode(int mode) { MissingNotices().mode = std::clamp(mode, 0, 2); }
int GetMissingResourceNoticeMode() { return MissingNotices().mode; }
int GetMissingResourceNoticesShown() { return MissingNotices().shown; }
int GetMissingResourcesReported() { return static_cast<int>(MissingNotices().reported.size()); }

}  // namespace torvex
