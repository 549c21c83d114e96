#include "runtime/dialogs/missing_resource_notice.h"

#include <mutex>
#include <string>

#include "platform/debug_output.h"
#include "runtime/core/run_mode.h"

namespace torvex {
namespace {

constexpr int kMaxNotices = 20;

struct NoticeState {
  std::mutex mutex;
  int shown = 0;
  MissingResourceNoticeShower shower;
};

NoticeState& State() {
  static NoticeState s_state;
  return s_state;
}

}  // namespace

void ShowMissingResourceNotice(std::string_view name) {
  if (!IsDebugMode() || name.empty() || name.front() == '<') return;
  std::string line = "[MissingResource] ";
  line.append(name);
  line += '\n';
  DebugOut(line);
  MissingResourceNoticeShower shower;
  {
    NoticeState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.shown >= kMaxNotices) return;
    ++state.shown;
    shower = state.shower;
  }
  if (shower) shower(name);
}

void SetMissingResourceNoticeShower(MissingResourceNoticeShower shower) {
  NoticeState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.shower = std::move(shower);
}

void ResetMissingResourceNotices() {
  NoticeState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.shown = 0;
}

}  // namespace torvex
