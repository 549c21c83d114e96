// The developer-switch gate of distribution builds.
#include "runtime/core/dev_switches.h"

#include <cstdlib>
#include <mutex>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/core_private.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

// Gates developer switches: NoteIfDistribution is silent and answers false outside a distribution
// build, and otherwise answers true and sends its notice once per description. The wide and UTF-8
// entry points differ only in text form and in whether they pass that answer on. The quiet-test
// functions first ask IsTestNoActivate, whose answer is fixed at its first call.
constexpr std::size_t kIgnoredSwitchLimit = 64;

// Allocated once and never destroyed, so a notice raised during static destruction still finds it.
core_internal::OnceReporter& IgnoredSwitches() {
  static auto* s_reports = new core_internal::OnceReporter(kIgnoredSwitchLimit);
  return *s_reports;
}

// True in a distribution build; the notice goes out once per description.
bool NoteIfDistribution(std::string_view description) {
  if (!IsDistributionBuild()) return false;
  if (IgnoredSwitches().Add(description)) {
    DebugOut("[WorkKey] 配布物のため " + std::string(description) + " を無視します\n");
  }
  // A repeated description prints nothing but is still refused.
  return true;
}

}  // namespace

void ReportIgnoredDevSwitch(std::u16string_view description) {
  NoteIfDistribution(WideToUtf8(description));
}

void NoteIgnoredDeveloperSwitch(std::string_view description) { NoteIfDistribution(description); }

bool IgnoresDeveloperSwitch(std::u16string_view label) {
  return NoteIfDistribution(WideToUtf8(label));
}

bool ReportRefusedSwitch(std::string_view text) { return NoteIfDistribution(text); }

std::optional<std::string> GetDeveloperEnv(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  // Names without the prefix skip the gate and keep their value even in a distribution build.
  if (name.size() >= 7 && EqualsNoCase(name.substr(0, 7), "TORVEX_") &&
      NoteIfDistribution("環境変数 " + key)) {
    return std::nullopt;
  }
  return std::string(value);
}

bool IsTestNoActivate() {
  static const bool s_on = [] {
    const char* value = std::getenv("TORVEX_TEST_NO_ACTIVATE");
    if (value == nullptr || std::string_view(value) != "1") return false;
    return !NoteIfDistribution("環境変数 TORVEX_TEST_NO_ACTIVATE");
  }();
  return s_on;
}

bool StartTestFrameClock() {
  if (!IsTestNoActivate()) return false;
  const std::optional<std::string> value = GetDeveloperEnv("TORVEX_TEST_CLOCK");
  if (!value) return false;
  const std::optional<int> step = ParseInt32(*value);
  // 0 and 1001 stop here with the clock not started; 16 passes. The lower bound also keeps a
  // negative step out of the unsigned cast below.
  if (!step || *step < 1 || *step > 1000) {
    DebugOut("[QuietTest] TORVEX_TEST_CLOCK=" + *value + ": 1 から 1000 のミリ秒ではないので使いません\n");
    return false;
  }
  StartFrameClock(static_cast<std::uint32_t>(*step));
  DebugOut("[QuietTest] TORVEX_TEST_CLOCK=" + *value + ": 時計は描いた画面ごとに " + *value + "ms 進みます\n");
  return true;
}

void InstallQuietTestHook() {
  static bool s_installed = false;
  if (s_installed || !IsTestNoActivate()) return;
  // Set before the attempt, so a hook that could not be placed is not tried again.
  s_installed = true;
  const bool set = SetWindowActivationRefusal([] {
    static std::once_flag s_once;
    std::call_once(s_once, [] { DebugOut("[QuietTest] 窓が選ばれるのを止めた（前に出さない）\n"); });
  });
  DebugOut(set ? "[QuietTest] TORVEX_TEST_NO_ACTIVATE=1: 窓を前に出さない（試しの入口）\n"
               : "[QuietTest] TORVEX_TEST_NO_ACTIVATE=1: フックを置けなかった\n");
}

namespace core_internal {
// Descriptions already reported can be reported again; the stored answer of IsTestNoActivate
// stays.
void ResetDevSwitchReports() { IgnoredSwitches().Clear(); }
}  // namespace core_internal

}  // namespace torvex
