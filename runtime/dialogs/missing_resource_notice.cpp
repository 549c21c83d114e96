#include "runtime/dialogs/missing_resource_notice.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/debug_output.h"
#include "runtime/core/run_mode.h"

namespace torvex {
namespace {

struct NoticeState {
  std::mutex mutex;
  int mode = 1;
  int shown = 0;
  int reported = 0;
  MissingResourceNoticeShower shower;
};

NoticeState& NoticeShared() {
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
    NoticeState& state = NoticeShared();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.reported;
    if (state.mode == 0 || state.shown >= kMaxMissingResourceNotices) return;
    ++state.shown;
    shower = state.shower;
  }
  if (shower) shower(name);
}

void SetMissingResourceNoticeShower(MissingResourceNoticeShower shower) {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.shower = std::move(shower);
}

void ResetMissingResourceNotices() {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.shown = 0;
  state.reported = 0;
}

void SetMissingResourceNoticeMode(int mode) {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.mode = std::clamp(mode, 0, 2);
}

int GetMissingResourceNoticeMode() {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.mode;
}

int GetMissingResourceNoticesShown() {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.shown;
}

int GetMissingResourcesReported() {
  NoticeState& state = NoticeShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.reported;
}

}  // namespace torvex
