// The game's side of the online update: the process-wide check state, the
// `Update` script object, the background check thread, the automatic check
// at start-up with its interval, and the files the game keeps in "_update/"
// beside the executable (lastcheck.txt and the update log it shares with
// the updater). The fetch, signature and manifest work is the updater's
// library. Main thread, except the check thread, which touches the state
// only under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/bind/builtin_value.h"

namespace torvex {

class WaitableEvent;

enum class UpdateCheckStatus : std::int32_t { kOff = 0, kIdle, kChecking, kAvailable, kLatest, kError };

struct UpdateCheckState {
  std::mutex lock;  ///< guards every field but `cancel`
  UpdateCheckStatus status = UpdateCheckStatus::kOff;
  std::string servers, keyText, appId;
  std::string currentVersion;  ///< the declared version, raised to the installed one by a check
  bool allowLoopbackHttp = false;
  std::string declaredVersion;
  bool checkOnStart = true;
  int intervalHours = 0;
  bool ready = false;
  bool pendingStartCheck = false;
  bool promptShown = false;
  bool lastResultHandled = false;
  bool lastUpdateIncomplete = false;
  bool applyRequested = false;
  std::string newVersion, description, pageUrl, lastError;
  std::unique_ptr<WaitableEvent> doneEvent;  ///< made by the first check, signalled when a check ends
  std::atomic<bool> cancel{false};
};

/// The one state of the process (never destroyed, so a check thread still
/// running at exit stays safe).
UpdateCheckState& GetUpdateCheckState();
/// "off", "idle", "checking", "available", "latest" or "error".
const char* UpdateStatusName(UpdateCheckStatus status);

/// Starts a check thread; false when not set up or one already runs.
bool StartUpdateFetch(UpdateCheckState& state);
/// The primary window is shown: a waiting automatic check starts now.
void NotifyUpdateStartupReady();
/// Whether the automatic check may run: the interval has passed since the
/// time in lastcheck.txt (an unreadable, zero, negative or future time is due).
bool IsUpdateCheckDue(UpdateCheckState& state);
/// lastcheck.txt = now, in seconds since 1970.
void WriteLastCheckTime();
/// "[Update] text" to the debug output and one stamped "[torvex]" line to
/// the update log.
void WriteUpdateLog(std::string_view text);

/// The executable's folder with its trailing "/".
std::string GetUpdateExeFolder();
std::string GetLastCheckPath(std::string_view folder);
std::string GetUpdaterRunFolder(std::string_view folder);
/// The updater's file name beside the executable and in the run folder.
inline constexpr std::string_view kUpdaterProgramName = "Brannock";

/// The `Update` object of full-language scripts.
bool UpdateScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                        BuiltinValue* result);

/// Test runs (TORVEX_TEST_NO_ACTIVATE) trust the CA file named by
/// TORVEX_UPDATE_TEST_CA, as the updater does; other runs nothing.
void TrustUpdateTestCaInTestRuns();

/// Tests: the folder that stands for the executable's (empty: the real one),
/// the clock in seconds since 1970 (empty: the system's), and a state as
/// the process starts (no check may be running).
void SetUpdateExeFolderForTests(std::string folder);
void SetUpdateClockForTests(std::function<std::int64_t()> clock);
std::int64_t UpdateClockSeconds();
void ResetUpdateCheckStateForTests();

}  // namespace torvex
