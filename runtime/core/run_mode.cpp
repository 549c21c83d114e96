// Run mode, build kind state, script pass phrase and unreadable-script report.
#include "runtime/core/run_mode.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/core/core_private.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

constexpr std::string_view kDebugMarker = " [Debug Mode";
constexpr std::string_view kDebugMarkerFresh = " [Debug Mode | 0.0 FPS]";
constexpr std::size_t kMarkerSearchMinUnits = 12;
constexpr std::size_t kLastUnreadableMaxUnits = 512;
constexpr std::size_t kUnreadableReportLimit = 64;

std::atomic<bool> g_debug_mode{false};
std::atomic<bool> g_run_mode_ignored_logged{false};

struct RunModeState {
  std::mutex mutex;
  RunModeListener listener;
  std::u16string script_password;
  std::function<void()> password_listener;
  std::u16string last_unreadable;
};

RunModeState& ModeState() {
  static RunModeState* s_state = new RunModeState();
  return *s_state;
}

// Reported unreadable scripts: inserted while the set holds 64 or fewer.
core_internal::OnceReporter& UnreadableReports() {
  static auto* s_reports = new core_internal::OnceReporter(kUnreadableReportLimit + 1);
  return *s_reports;
}

void NotifyRunMode(bool debug) {
  RunModeListener listener;
  {
    std::lock_guard<std::mutex> lock(ModeState().mutex);
    listener = ModeState().listener;
  }
  if (listener) listener(debug);
}

bool IsDebugWord(std::string_view word) {
  return word == "debug" || word == "dbg" || word == "development" || word == "dev";
}

}  // namespace

void ApplyRunModeEnvironment() {
  static std::once_flag s_once;
  thread_local bool s_running = false;
  if (s_running) return;  // DiagLog::SetEnabled asks again from inside
  std::call_once(s_once, [] {
    s_running = true;
    const char* value = std::getenv("TORVEX_RUNMODE");
    if (value != nullptr && value[0] == '1') {
      if (IsDistributionBuild()) {
        ReportIgnoredDevSwitch(u"環境変数 TORVEX_RUNMODE");
      } else {
        g_debug_mode.store(true, std::memory_order_release);
        DiagLog::SetEnabled(true);
      }
    }
    s_running = false;
  });
}

std::string GetRunMode() { return IsDebugMode() ? "Debug" : "Release"; }

bool IsDebugMode() {
  ApplyRunModeEnvironment();
  return g_debug_mode.load(std::memory_order_acquire);
}

bool SetRunMode(std::string_view mode) {
  ApplyRunModeEnvironment();
  const bool want_debug = IsDebugWord(AsciiToLower(Trim(mode)));
  if (want_debug && IsDistributionBuild()) {
    if (!g_run_mode_ignored_logged.exchange(true)) {
      DebugOut("[WorkKey] 配布物のため setRunMode('Debug') を無視します\n");
    }
    return false;
  }
  g_debug_mode.store(want_debug, std::memory_order_release);
  DiagLog::SetEnabled(want_debug);
  NotifyRunMode(want_debug);
  return true;
}

void SettleRunModeAfterStartup() {
  ApplyRunModeEnvironment();
  core_internal::SettleDistributionState();
  const bool distribution = IsDistributionBuild();
  if (g_debug_mode.load(std::memory_order_acquire) && distribution) {
    g_debug_mode.store(false, std::memory_order_release);
    DiagLog::SetEnabled(false);
    DebugOut(
        "[WorkKey] 配布物のため TORVEX_RUNMODE を無視します（起動の準備の後に分かった。"
        "デバッグの道具は使えません）\n");
    NotifyRunMode(false);
  }
}

std::string ApplyDebugTitleMarker(std::string_view title, bool debug_mode) {
  const std::size_t units = Utf8ToWide(title).size();
  const std::size_t pos =
      units >= kMarkerSearchMinUnits ? title.find(kDebugMarker) : std::string_view::npos;
  if (debug_mode && pos == std::string_view::npos) {
    return std::string(title) + std::string(kDebugMarkerFresh);
  }
  if (!debug_mode && pos != std::string_view::npos) return std::string(title.substr(0, pos));
  return std::string(title);
}

void SetRunModeListener(RunModeListener listener) {
  std::lock_guard<std::mutex> lock(ModeState().mutex);
  ModeState().listener = std::move(listener);
}

void SetScriptPassword(std::u16string_view pass_phrase) {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(ModeState().mutex);
    std::u16string& stored = ModeState().script_password;
    std::fill(stored.begin(), stored.end(), u'\0');
    stored.assign(pass_phrase);
    listener = ModeState().password_listener;
  }
  if (listener) listener();
}

std::u16string GetScriptPassword() {
  std::lock_guard<std::mutex> lock(ModeState().mutex);
  return ModeState().script_password;
}

void SetScriptPasswordListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(ModeState().mutex);
  ModeState().password_listener = std::move(listener);
}

void ReportUnreadableScriptV2(std::u16string_view path) {
  {
    std::lock_guard<std::mutex> lock(ModeState().mutex);
    ModeState().last_unreadable.assign(path.substr(0, kLastUnreadableMaxUnits));
  }
  const std::string utf8 = WideToUtf8(path);
  if (!UnreadableReports().Add(utf8)) return;
  const std::string line = "[WorkKey] .tsf（版 2）を開けません: " + utf8 + "\n";
  DebugOut(line);
  DebugLogFileOnly(line.c_str());
}

std::u16string GetLastUnreadableScript() {
  std::lock_guard<std::mutex> lock(ModeState().mutex);
  return ModeState().last_unreadable;
}

void ResetRunModeForTests() {
  ApplyRunModeEnvironment();
  g_debug_mode.store(false);
  DiagLog::SetEnabled(false);
  std::lock_guard<std::mutex> lock(ModeState().mutex);
  ModeState().listener = nullptr;
  ModeState().script_password.clear();
  ModeState().password_listener = nullptr;
  ModeState().last_unreadable.clear();
}

namespace core_internal {
void ResetRunModeReports() {
  g_run_mode_ignored_logged.store(false);
  UnreadableReports().Clear();
}
}  // namespace core_internal

}  // namespace torvex
