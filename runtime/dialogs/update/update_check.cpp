// The update check state, the Update object and the check thread.
#include "runtime/dialogs/update/update_check.h"

#include <charconv>
#include <ctime>
#include <thread>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/work_key.h"
#include "runtime/dialogs/update/update_offer.h"
#include "tools/updater/manifest.h"
#include "tools/updater/signature.h"
#include "tools/updater/update_checker.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex {
namespace {

constexpr int kMaxIntervalHours = 8760;
constexpr std::size_t kMaxAppIdBytes = 128;

std::mutex g_update_log_mutex;
std::mutex g_update_seam_mutex;
std::string g_update_exe_folder_override;
std::function<std::int64_t()> g_update_clock;

// The app id is handed to the updater on its command line: quotes and
// control characters have no place in it.
bool IsUsableAppId(std::string_view id) {
  if (id.empty() || id.size() > kMaxAppIdBytes) return false;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"') return false;
  }
  return true;
}

// Refuses the settings with the reason, or answers empty.
std::string CheckUpdateSettings(const std::string& servers, const std::string& key, const std::string& app_id,
                                const std::string& version, bool allow_loopback_http) {
  std::vector<std::string> list;
  if (!update::ParseServerList(servers, allow_loopback_http, &list)) {
    return "サーバーの URL が使えません（https:// で始まり / で終わる。予備は | でつないで 2 つまで）";
  }
  std::vector<std::uint8_t> key_bytes;
  if (!update::ParsePublicKeyText(key, &key_bytes)) return "公開鍵の形が違います（TUPK1:...）";
  if (!IsUsableAppId(app_id)) return "作品の ID がありません";
  if (!update::ParseVersion(version)) return "今の版の形が違います（数字とピリオド）";
  return {};
}

void StartDueCheck(UpdateCheckState& state) {
  if (IsUpdateCheckDue(state)) StartUpdateFetch(state);
}

void UpdateFetchThread(UpdateCheckState* state) {
  update::UpdateChecker::Settings settings;
  std::string declared;
  {
    std::lock_guard<std::mutex> lock(state->lock);
    settings.servers = state->servers;
    settings.publicKey = state->keyText;
    settings.appId = state->appId;
    settings.allowLoopbackHttp = state->allowLoopbackHttp;
    declared = state->declaredVersion;
  }
  settings.currentVersion = update::EffectiveCurrentVersion(GetUpdateExeFolder(), settings.appId, declared);
  update::UpdateManifest manifest;
  std::string error;
  std::size_t used_server = 0;
  const update::UpdateChecker::Result result =
      update::UpdateChecker::Fetch(settings, &manifest, &error, &state->cancel, &used_server);
  if (result != update::UpdateChecker::Result::kError && used_server != 0) {
    WriteUpdateLog("確かめ: 主のサーバーにつながらないので、予備のサーバーを使いました");
  }
  UpdateCheckStatus status;
  {
    std::lock_guard<std::mutex> lock(state->lock);
    state->currentVersion = settings.currentVersion;
    switch (result) {
      case update::UpdateChecker::Result::kAvailable:
        state->status = UpdateCheckStatus::kAvailable;
        state->newVersion = manifest.version;
        state->description = manifest.description;
        state->pageUrl = manifest.page;
        state->lastError.clear();
        break;
      case update::UpdateChecker::Result::kLatest:
        state->status = UpdateCheckStatus::kLatest;
        state->lastError.clear();
        break;
      case update::UpdateChecker::Result::kError:
        state->status = UpdateCheckStatus::kError;
        state->lastError = error;
        break;
    }
    status = state->status;
  }
  // Only a check that reached a verified answer counts: after a failure the
  // next start checks again.
  if (status != UpdateCheckStatus::kError) WriteLastCheckTime();
  std::string line = std::string("確かめ: ") + UpdateStatusName(status);
  if (status == UpdateCheckStatus::kAvailable) line += " 新しい版 " + manifest.version;
  if (status == UpdateCheckStatus::kError) line += " " + error;
  WriteUpdateLog(line);
  state->doneEvent->Set();
}

// --- The Update object ---------------------------------------------------

void UpdateSetup(const BuiltinArgs& args, BuiltinValue* result) {
  const std::string servers = BuiltinArgText(args, 0);
  const std::string key = BuiltinArgText(args, 1);
  const std::string app_id = BuiltinArgText(args, 2);
  const std::string version = BuiltinArgText(args, 3);
  const bool allow_loopback_http = !IsDistributionBuild();
  UpdateCheckState& state = GetUpdateCheckState();
  const std::string refused = CheckUpdateSettings(servers, key, app_id, version, allow_loopback_http);
  if (!refused.empty()) {
    WriteUpdateLog("Update.setup: " + refused);
    std::lock_guard<std::mutex> lock(state.lock);
    state.lastError = refused;
    *result = BuiltinValue::Number(0);
    return;
  }
  *result = BuiltinValue::Number(1);
  {
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.status == UpdateCheckStatus::kChecking) return;
    if (state.status != UpdateCheckStatus::kOff && state.servers == servers && state.keyText == key &&
        state.appId == app_id && state.declaredVersion == version) {
      return;
    }
    state.servers = servers;
    state.keyText = key;
    state.appId = app_id;
    state.allowLoopbackHttp = allow_loopback_http;
    state.declaredVersion = state.currentVersion = version;
    state.status = UpdateCheckStatus::kIdle;
    state.promptShown = false;
    state.newVersion.clear();
    state.description.clear();
    state.pageUrl.clear();
    state.lastError.clear();
  }
  std::unique_lock<std::mutex> lock(state.lock);
  if (!state.checkOnStart) return;
  if (state.ready) {
    lock.unlock();
    StartDueCheck(state);
  } else {
    state.pendingStartCheck = true;
  }
}

void UpdateSetCheckOnStart(const BuiltinArgs& args, BuiltinValue* result) {
  const bool on = BuiltinArgInt(args, 0, 1) != 0;
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  state.checkOnStart = on;
  if (!state.ready && state.status == UpdateCheckStatus::kIdle) state.pendingStartCheck = on;
  *result = BuiltinValue::Number(1);
}

void UpdateSetInterval(const BuiltinArgs& args, BuiltinValue* result) {
  const int hours = BuiltinArgInt(args, 0, 0);
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  state.intervalHours = hours < 1 ? 0 : std::min(hours, kMaxIntervalHours);
  *result = BuiltinValue::Number(1);
}

void UpdateCheck(const BuiltinArgs&, BuiltinValue* result) {
  *result = BuiltinValue::Number(StartUpdateFetch(GetUpdateCheckState()) ? 1 : 0);
}

void UpdateNotify(const BuiltinArgs& args, BuiltinValue* result) {
  *result = BuiltinValue::Number(NotifyUpdate(BuiltinArgInt(args, 0, 0) != 0));
}

void UpdateStart(const BuiltinArgs&, BuiltinValue* result) {
  UpdateCheckState& state = GetUpdateCheckState();
  {
    std::lock_guard<std::mutex> lock(state.lock);
    state.promptShown = true;
  }
  *result = BuiltinValue::Number(OfferUpdate(false));
}

template <typename Read>
void AnswerUnderLock(BuiltinValue* result, Read read) {
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  *result = read(state);
}

void UpdateGetState(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) { return BuiltinValue::Text(UpdateStatusName(s.status)); });
}
void UpdateIsAvailable(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) {
    return BuiltinValue::Number(s.status == UpdateCheckStatus::kAvailable ? 1 : 0);
  });
}
void UpdateGetNewVersion(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) {
    return BuiltinValue::Text(s.status == UpdateCheckStatus::kAvailable ? s.newVersion : std::string());
  });
}
void UpdateGetCurrentVersion(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) { return BuiltinValue::Text(s.currentVersion); });
}
void UpdateGetDescription(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) {
    return BuiltinValue::Text(s.status == UpdateCheckStatus::kAvailable ? s.description : std::string());
  });
}
void UpdateGetLastError(const BuiltinArgs&, BuiltinValue* result) {
  AnswerUnderLock(result, [](UpdateCheckState& s) { return BuiltinValue::Text(s.lastError); });
}

constexpr BuiltinMethod kUpdateMethods[] = {
    // args: servers: text, key: text, appId: text, version: text; answer: 1, or 0 when the settings are refused
    //   (getLastError says why); does: the update check's servers, signing key, app id and this version; with
    //   setCheckOnStart on, a check starts when due
    {"setup", &UpdateSetup},
    // args: on: int = 1; answer: 1; does: whether the game checks for an update by itself at the start
    {"setCheckOnStart", &UpdateSetCheckOnStart},
    // args: hours: int = 0; answer: 1; does: how many hours must pass between checks by themselves (0: every start; at
    //   most 8760)
    {"setInterval", &UpdateSetInterval},
    // args: none; answer: 1 when a check started, else 0; does: starts a check in the background now
    {"check", &UpdateCheck},
    // args: manual: int = 0; answer: 1 when the game quits for the update, else 0; does: tells the player about an
    //   update found (manual: checks, waits and always answers)
    {"notify", &UpdateNotify},
    // args: none; answer: 1 when the game quits for the update, else 0; does: offers the found update without asking
    //   again
    {"start", &UpdateStart},
    // args: none; answer: "off", "idle", "checking", "available", "latest" or "error"; does: where the update check
    //   stands
    {"getState", &UpdateGetState},
    // args: none; answer: 1 or 0; does: whether a newer version was found
    {"isAvailable", &UpdateIsAvailable},
    // args: none; answer: the version, empty for none; does: the newer version found
    {"getNewVersion", &UpdateGetNewVersion},
    // args: none; answer: a text; does: this game's version as setup gave it
    {"getCurrentVersion", &UpdateGetCurrentVersion},
    // args: none; answer: a text; does: the description of the newer version found
    {"getDescription", &UpdateGetDescription},
    // args: none; answer: a text; does: why the last setup or check failed
    {"getLastError", &UpdateGetLastError},
};

}  // namespace

UpdateCheckState& GetUpdateCheckState() {
  static UpdateCheckState* const state = new UpdateCheckState();
  return *state;
}

const char* UpdateStatusName(UpdateCheckStatus status) {
  static constexpr const char* kNames[] = {"off", "idle", "checking", "available", "latest", "error"};
  const auto index = static_cast<std::size_t>(status);
  return index < std::size(kNames) ? kNames[index] : "off";
}

bool StartUpdateFetch(UpdateCheckState& state) {
  std::lock_guard<std::mutex> lock(state.lock);
  if (state.status == UpdateCheckStatus::kOff || state.status == UpdateCheckStatus::kChecking) return false;
  if (!state.doneEvent) state.doneEvent = std::make_unique<WaitableEvent>(true, false);
  state.doneEvent->Reset();
  state.status = UpdateCheckStatus::kChecking;
  state.cancel = false;
  try {
    // Nobody joins the thread: a check still running at exit is cancelled
    // and left behind (the state outlives it).
    std::thread(&UpdateFetchThread, &state).detach();
  } catch (const std::system_error&) {
    state.status = UpdateCheckStatus::kError;
    state.lastError = "確かめのスレッドを作れません";
    state.doneEvent->Set();
    return false;
  }
  return true;
}

void NotifyUpdateStartupReady() {
  UpdateCheckState& state = GetUpdateCheckState();
  std::unique_lock<std::mutex> lock(state.lock);
  state.ready = true;
  const bool start = state.pendingStartCheck && state.checkOnStart;
  state.pendingStartCheck = false;
  lock.unlock();
  if (start) StartDueCheck(state);
}

bool IsUpdateCheckDue(UpdateCheckState& state) {
  int interval;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    interval = state.intervalHours;
  }
  if (interval <= 0) return true;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(GetLastCheckPath(GetUpdateExeFolder()), &bytes)) return true;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 31));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n')) {
    text.remove_prefix(1);
  }
  std::int64_t last = 0;
  std::from_chars(text.data(), text.data() + text.size(), last);
  const std::int64_t now = UpdateClockSeconds();
  return !(last > 0 && now >= last && now - last < static_cast<std::int64_t>(interval) * 3600);
}

void WriteLastCheckTime() {
  const std::string folder = GetUpdateExeFolder();
  if (folder.empty() || !update::CreateFolderTree(update::UpdateFolder(folder))) return;
  WriteWholeFile(GetLastCheckPath(folder), std::to_string(UpdateClockSeconds()));
}

void WriteUpdateLog(std::string_view text) {
  DebugOut("[Update] " + std::string(text) + "\n");
  std::lock_guard<std::mutex> lock(g_update_log_mutex);
  const std::string folder = GetUpdateExeFolder();
  if (folder.empty() || !update::CreateFolderTree(update::UpdateFolder(folder))) return;
  update::AppendStampedUpdateLogLine(update::UpdateLogFilePath(folder), "[torvex] " + std::string(text));
}

std::string GetUpdateExeFolder() {
  {
    std::lock_guard<std::mutex> lock(g_update_seam_mutex);
    if (!g_update_exe_folder_override.empty()) return g_update_exe_folder_override;
  }
  const std::string folder = GetExeDirectory();
  return folder.empty() ? std::string() : folder + "/";
}

std::string GetLastCheckPath(std::string_view folder) { return update::UpdateFolder(folder) + "lastcheck.txt"; }
std::string GetUpdaterRunFolder(std::string_view folder) { return update::UpdateFolder(folder) + "run/"; }

bool UpdateScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                        BuiltinValue* result) {
  if (object != "Update") return false;
  return RunBuiltinMethods(kUpdateMethods, method, args, result);
}

void TrustUpdateTestCaInTestRuns() { update::TrustUpdateTestCaInTestRuns(IsTestNoActivate()); }

void SetUpdateExeFolderForTests(std::string folder) {
  std::lock_guard<std::mutex> lock(g_update_seam_mutex);
  g_update_exe_folder_override = std::move(folder);
}

void SetUpdateClockForTests(std::function<std::int64_t()> clock) {
  std::lock_guard<std::mutex> lock(g_update_seam_mutex);
  g_update_clock = std::move(clock);
}

std::int64_t UpdateClockSeconds() {
  {
    std::lock_guard<std::mutex> lock(g_update_seam_mutex);
    if (g_update_clock) return g_update_clock();
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

void ResetUpdateCheckStateForTests() {
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  state.status = UpdateCheckStatus::kOff;
  state.servers.clear();
  state.keyText.clear();
  state.appId.clear();
  state.currentVersion.clear();
  state.declaredVersion.clear();
  state.allowLoopbackHttp = false;
  state.checkOnStart = true;
  state.intervalHours = 0;
  state.ready = state.pendingStartCheck = state.promptShown = false;
  state.lastResultHandled = state.lastUpdateIncomplete = state.applyRequested = false;
  state.newVersion.clear();
  state.description.clear();
  state.pageUrl.clear();
  state.lastError.clear();
  state.cancel = false;
}

}  // namespace torvex
