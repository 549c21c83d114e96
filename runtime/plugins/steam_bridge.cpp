/*
 * Connects the engine to Steam through a separate bridge library whose functions are looked up by
 * name at run time. One process-wide record holds the function table, the connection state and the
 * callback timer. The library is bound by an early start before the allow list is set, or on first
 * use; init then marks the connection up, and the timer and other callers pump callbacks through
 * one rate limit. Operations fetch their function through Bound, which yields null when the
 * library is unusable. Nothing here locks, and the plug-in loader is main thread only.
 */
#include "runtime/plugins/steam_bridge.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/core/diag_log.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex {
namespace {

constexpr const char* kBridgeName = "dunsteam.dll";
constexpr const char* kClientName = "steam_api64.dll";
// Longer than the quiet time below, so ticks at 0, 16 and 32 ms each get through unless another
// caller pumped just before.
constexpr int kCallbackTimerMs = 16;
// Callbacks run at most once per 8 ms: a pump within 7 ms of the last does
// nothing.
constexpr std::int64_t kPumpQuietMs = 7;
constexpr std::size_t kCloudNameMax = 120;
constexpr std::size_t kCloudDataMax = 1048576;
constexpr std::size_t kPresenceKeyMax = 63;
constexpr std::size_t kPresenceValueMax = 255;
constexpr std::size_t kBetaNameBuffer = 128;
// SteamAppId is read into a buffer of 32 characters: only 1..31 count.
constexpr std::size_t kAppIdVariableMax = 31;

// The exports, in the order they are bound; texts are UTF-8 and bool
// answers are int, nonzero for true.
struct SteamExports {
  // Each signature must match the library's export exactly: BindExport casts the looked-up
  // address, so neither compiler nor linker notices a difference. A new entry also needs its line
  // in BindSteamDll, else it stays null and its operation acts as if the export were absent.
  std::int32_t (*get_friend_count)(std::int32_t) = nullptr;
  int (*update_avg_rate_stat)(const char*, float, double) = nullptr;
  void (*trigger_screenshot)() = nullptr;
  void (*activate_overlay_to_store)(std::uint32_t, std::int32_t) = nullptr;
  void (*set_overlay_notification_position)(std::int32_t) = nullptr;
  int (*get_current_beta_name)(char*, std::int32_t) = nullptr;
  int (*init)(std::uint32_t) = nullptr;
  void (*shutdown)() = nullptr;
  void (*run_callbacks)() = nullptr;
  int (*is_initialized)() = nullptr;
  const char* (*get_last_error)() = nullptr;
  int (*set_achievement)(const char*) = nullptr;
  int (*clear_achievement)(const char*) = nullptr;
  void (*get_achievement)(const char*, std::int32_t*) = nullptr;
  int (*indicate_progress)(const char*, std::uint32_t, std::uint32_t) = nullptr;
  int (*store_stats)() = nullptr;
  std::int32_t (*get_num_achievements)() = nullptr;
  int (*set_stat_int)(const char*, std::int32_t) = nullptr;
  void (*get_stat_int)(const char*, std::int32_t*) = nullptr;
  int (*set_stat_float)(const char*, float) = nullptr;
  void (*get_stat_float)(const char*, float*) = nullptr;
  int (*is_overlay_enabled)() = nullptr;
  void (*activate_overlay)(const char*) = nullptr;
  void (*activate_overlay_to_web_page)(const char*) = nullptr;
  int (*cloud_write)(const char*, const void*, std::uint32_t) = nullptr;
  std::int32_t (*cloud_read)(const char*, void*, std::uint32_t) = nullptr;
  int (*cloud_delete)(const char*) = nullptr;
  int (*cloud_file_exists)(const char*) = nullptr;
  std::int32_t (*cloud_file_size)(const char*) = nullptr;
  std::uint64_t (*get_steam_id)() = nullptr;
  const char* (*get_persona_name)() = nullptr;
  const char* (*get_current_game_language)() = nullptr;
  int (*find_leaderboard)(const char*) = nullptr;
  int (*upload_leaderboard_score)(std::int32_t) = nullptr;
  int (*set_rich_presence)(const char*, const char*) = nullptr;
  void (*clear_rich_presence)() = nullptr;
  int (*is_leaderboard_ready)() = nullptr;
  int (*is_leaderboard_find_complete)() = nullptr;
  int (*is_score_upload_complete)() = nullptr;
  int (*was_score_upload_successful)() = nullptr;
  int (*was_upload_score_changed)() = nullptr;
  int (*is_download_complete)() = nullptr;
  std::int32_t (*get_leaderboard_entry_count)() = nullptr;
  std::int32_t (*get_uploaded_global_rank)() = nullptr;
  std::int32_t (*get_downloaded_entry_count)() = nullptr;
  int (*download_leaderboard_entries)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
  int (*get_downloaded_entry)(std::int32_t, std::uint64_t*, std::int32_t*, std::int32_t*) = nullptr;
};

// What the bridge remembers between calls. Being bound does not mean being connected: the table
// can be filled while init has not run or has failed.
struct SteamBridgeRecord {
  // Set even when required exports turn out to be missing, so IsSteamAvailable does not bind an
  // unsuitable library again on each call.
  bool bind_attempted = false;
  SteamExports exports;
  // True from a successful init until shutdown or unload. It gates pumping; Bound does not look at
  // it.
  bool connected = false;
  bool started_early = false;
  // Set when the plug-ins unload or the allow list rejects an early start; only the test reset
  // clears it.
  bool disabled = false;
  // 0 means no timer runs, which is what lets StartSteamCallbackTimer create one.
  int timer_id = 0;
  // The NowMs time at which the last pump began; -1 when there was none since connecting.
  std::int64_t last_pump = -1;
  std::int32_t pump_count = 0;
  bool in_pump = false;
  // Filled by StartSteamEarly and written to the log later, by FlushEarlySteamStart.
  std::string deferred_start_line;
  std::function<void()> ready_hook;
};

SteamBridgeRecord& Record() {
  static SteamBridgeRecord s_record;
  return s_record;
}

template <typename Fn>
void BindExport(ModuleHandle module, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

// These three alone decide whether the library is usable. The others may be null, so each
// operation tests its own pointer before calling.
bool HasRequiredExports() {
  const SteamExports& e = Record().exports;
  return e.init != nullptr && e.shutdown != nullptr && e.run_callbacks != nullptr;
}

// The export when the bridge is usable, else null.
template <typename Fn>
Fn Bound(Fn SteamExports::*member) {
  // The first use may load and bind the library here. A non-null answer proves the binding, not a
  // connection: SteamInit need not have succeeded yet.
  return IsSteamAvailable() ? Record().exports.*member : nullptr;
}

bool Truth(int answer) { return answer != 0; }

// Reads the table directly, right after init has failed, and copies the text so that the caller
// does not hold on to the library's pointer. Null and empty texts both become the fixed wording.
std::string LastErrorOrUnknown() {
  const SteamExports& e = Record().exports;
  const char* text = e.get_last_error != nullptr ? e.get_last_error() : nullptr;
  return text != nullptr && text[0] != '\0' ? std::string(text) : std::string("理由は不明");
}

// A library of the DLL folder, under its mapped file name or as written.
bool LibraryInDllFolder(const std::string& folder, const char* name) {
  const std::string dll = MakeLongPath(folder + "DLL/");
  // The slash is put back if MakeLongPath dropped it; without it the file name would fuse with the
  // folder, as in "DLLdunsteam.dll".
  const std::string base = dll.empty() || dll.back() == '/' ? dll : dll + "/";
  return FileExists(base + MapLibraryFileName(name)) || FileExists(base + name);
}

void StopTimer() {
  SteamBridgeRecord& s = Record();
  StopThreadTimer(s.timer_id);
  s.timer_id = 0;
}

// The plug-ins unload at shutdown: the table would point into freed code.
void ForgetSteamExports() {
  SteamBridgeRecord& s = Record();
  // The timer stops before the table is cleared, and disabled then keeps IsSteamAvailable from
  // loading the library again after the unload. Steam's own shutdown is not called here, so
  // ShutdownSteamAtExit has to run earlier to end a live connection.
  StopTimer();
  s.connected = false;
  s.exports = SteamExports{};
  s.disabled = true;
}

void RunReadyHook() {
  if (Record().ready_hook) Record().ready_hook();
}

}  // namespace

// Fills the table and tells whether the required exports are there. The unload hook is registered
// even when the answer is false, because the table may then still hold pointers into the module.
// Binding again is possible: the hook list ignores the duplicate and the pointers are overwritten.
bool BindSteamDll(ModuleHandle module) {
  SteamBridgeRecord& s = Record();
  s.bind_attempted = true;
  RegisterPluginUnloadHook(&ForgetSteamExports);
  SteamExports& e = s.exports;
  BindExport(module, "Steam_GetFriendCount", &e.get_friend_count);
  BindExport(module, "Steam_UpdateAvgRateStat", &e.update_avg_rate_stat);
  BindExport(module, "Steam_TriggerScreenshot", &e.trigger_screenshot);
  BindExport(module, "Steam_ActivateOverlayToStore", &e.activate_overlay_to_store);
  BindExport(module, "Steam_SetOverlayNotificationPosition", &e.set_overlay_notification_position);
  BindExport(module, "Steam_GetCurrentBetaName", &e.get_current_beta_name);
  BindExport(module, "Steam_Init", &e.init);
  BindExport(module, "Steam_Shutdown", &e.shutdown);
  BindExport(module, "Steam_RunCallbacks", &e.run_callbacks);
  BindExport(module, "Steam_IsInitialized", &e.is_initialized);
  BindExport(module, "Steam_GetLastError", &e.get_last_error);
  BindExport(module, "Steam_SetAchievement", &e.set_achievement);
  BindExport(module, "Steam_ClearAchievement", &e.clear_achievement);
  BindExport(module, "Steam_GetAchievement", &e.get_achievement);
  BindExport(module, "Steam_IndicateProgress", &e.indicate_progress);
  BindExport(module, "Steam_StoreStats", &e.store_stats);
  BindExport(module, "Steam_GetNumAchievements", &e.get_num_achievements);
  BindExport(module, "Steam_SetStatInt", &e.set_stat_int);
  BindExport(module, "Steam_GetStatInt", &e.get_stat_int);
  BindExport(module, "Steam_SetStatFloat", &e.set_stat_float);
  BindExport(module, "Steam_GetStatFloat", &e.get_stat_float);
  BindExport(module, "Steam_IsOverlayEnabled", &e.is_overlay_enabled);
  BindExport(module, "Steam_ActivateOverlay", &e.activate_overlay);
  BindExport(module, "Steam_ActivateOverlayToWebPage", &e.activate_overlay_to_web_page);
  BindExport(module, "Steam_CloudWrite", &e.cloud_write);
  BindExport(module, "Steam_CloudRead", &e.cloud_read);
  BindExport(module, "Steam_CloudDelete", &e.cloud_delete);
  BindExport(module, "Steam_CloudFileExists", &e.cloud_file_exists);
  BindExport(module, "Steam_CloudFileSize", &e.cloud_file_size);
  BindExport(module, "Steam_GetSteamId", &e.get_steam_id);
  BindExport(module, "Steam_GetPersonaName", &e.get_persona_name);
  BindExport(module, "Steam_GetCurrentGameLanguage", &e.get_current_game_language);
  BindExport(module, "Steam_FindLeaderboard", &e.find_leaderboard);
  BindExport(module, "Steam_UploadLeaderboardScore", &e.upload_leaderboard_score);
  BindExport(module, "Steam_SetRichPresence", &e.set_rich_presence);
  BindExport(module, "Steam_ClearRichPresence", &e.clear_rich_presence);
  BindExport(module, "Steam_IsLeaderboardReady", &e.is_leaderboard_ready);
  BindExport(module, "Steam_IsLeaderboardFindComplete", &e.is_leaderboard_find_complete);
  BindExport(module, "Steam_IsScoreUploadComplete", &e.is_score_upload_complete);
  BindExport(module, "Steam_WasScoreUploadSuccessful", &e.was_score_upload_successful);
  BindExport(module, "Steam_WasUploadScoreChanged", &e.was_upload_score_changed);
  BindExport(module, "Steam_IsDownloadComplete", &e.is_download_complete);
  BindExport(module, "Steam_GetLeaderboardEntryCount", &e.get_leaderboard_entry_count);
  BindExport(module, "Steam_GetUploadedGlobalRank", &e.get_uploaded_global_rank);
  BindExport(module, "Steam_GetDownloadedEntryCount", &e.get_downloaded_entry_count);
  BindExport(module, "Steam_DownloadLeaderboardEntries", &e.download_leaderboard_entries);
  BindExport(module, "Steam_GetDownloadedEntry", &e.get_downloaded_entry);
  const bool ok = HasRequiredExports();
  DebugOut(ok ? "[ScriptSystemAPI] dunsteam.dll resolved OK\n"
              : "[ScriptSystemAPI] dunsteam.dll resolve FAILED (missing exports)\n");
  return ok;
}

bool IsSteamAvailable() {
  SteamBridgeRecord& s = Record();
  // Tested before anything else, so that a rejected or unloaded bridge is not loaded again by the
  // next operation.
  if (s.disabled) return false;
  if (!s.bind_attempted) {
    // Without a module the next call asks the loader again.
    ModuleHandle module = EnsurePluginLoaded(kBridgeName);
    return module != nullptr && BindSteamDll(module);
  }
  return HasRequiredExports();
}

// Initialises Steam before the window and the graphics device exist, so that the overlay can
// attach. It gives up before loading anything unless the bridge, the client library and a source
// for the app ID are present. After a failed init the binding stays in place, so SteamInit can
// still try again.
bool StartSteamEarly(const std::string& exe_folder) {
  SteamBridgeRecord& s = Record();
  // An early start that still holds is not repeated. After SteamShutdown started_early stays true
  // but connected does not, so a new start may go ahead.
  if ((s.started_early && s.connected) || exe_folder.empty()) return false;
  std::string folder = exe_folder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  if (!LibraryInDllFolder(folder, kBridgeName) || !LibraryInDllFolder(folder, kClientName)) return false;
  const char* variable = std::getenv("SteamAppId");
  const std::size_t variable_length = variable != nullptr ? std::strlen(variable) : 0;
  // An empty or overlong value counts as unset, and the file beside the executable decides
  // instead.
  const bool variable_counts = variable_length >= 1 && variable_length <= kAppIdVariableMax;
  if (!variable_counts && !FileExists(MakeLongPath(folder + "steam_appid.txt"))) return false;
  // Through the plug-in loader, so that its folder, real-location and
  // information checks apply; the allow list is not set yet and is applied
  // by StopEarlySteamIfNotAllowed.
  ModuleHandle module = EnsurePluginLoaded(kBridgeName);
  if (module == nullptr) {
    SteamLog("起動の頭の初期化: dunsteam.dll を読めませんでした");
    return false;
  }
  if (!BindSteamDll(module)) {
    SteamLog("起動の頭の初期化: dunsteam.dll の版が古いので使いません");
    return false;
  }
  // Stays 0 when the variable does not count or its digits do not fit: "480" and "480x" give 480,
  // while "x480" and "99999999999" give 0.
  std::uint32_t app_id = 0;
  if (variable_counts) {
    // The leading decimal digits; anything else reads as 0.
    std::from_chars(variable, variable + variable_length, app_id);
  }
  if (!Truth(s.exports.init(app_id))) {
    SteamLog("起動の頭の初期化に失敗しました: " + LastErrorOrUnknown());
    return false;
  }
  // The ready hook is not run at this point; FlushEarlySteamStart does that later.
  s.started_early = true;
  StartSteamCallbackTimer();
  s.deferred_start_line = std::string("起動の頭で初期化しました（") +
                          (variable_counts ? "Steam から起動" : "開発中: exe の横の steam_appid.txt") +
                          "）。ウィンドウと描画の装置より先なので、オーバーレイが掛かります。";
  return true;
}

// Writes the held line once, then runs the ready hook if the connection still stands. When
// StopEarlySteamIfNotAllowed has already ended it, the line is still written but the hook does not
// run.
void FlushEarlySteamStart() {
  SteamBridgeRecord& s = Record();
  if (!s.deferred_start_line.empty()) {
    SteamLog(s.deferred_start_line);
    s.deferred_start_line.clear();
  }
  if (s.connected) RunReadyHook();
}

bool SteamInit(std::uint32_t app_id) {
  SteamBridgeRecord& s = Record();
  const std::string id = std::to_string(app_id);
  // A live connection is kept, and app_id then appears only in the log. The ready hook is not run
  // again from here.
  if (s.connected) {
    SteamLog("Steam.init: 起動の頭で初期化してあるので、そのまま使います（AppID " + id + "）");
    return true;
  }
  if (!IsSteamAvailable() || s.exports.init == nullptr) {
    SteamLog("初期化できません: dunsteam.dll が読めません（DLL\\ に無い・許可一覧に無い・版が古い）");
    return false;
  }
  if (!Truth(s.exports.init(app_id))) {
    SteamLog("初期化に失敗しました（AppID " + id + "）: " + LastErrorOrUnknown());
    return false;
  }
  StartSteamCallbackTimer();
  SteamLog("初期化しました（AppID " + id + "）。知らせはエンジンが毎コマ回します。");
  // Comes last, so that the hook finds the connection marked as up and the timer requested.
  RunReadyHook();
  return true;
}

void StartSteamCallbackTimer() {
  SteamBridgeRecord& s = Record();
  s.connected = true;
  // Forgets the pump time of an earlier connection, so that it cannot hold back the first pump of
  // this one.
  s.last_pump = -1;
  // The timer keeps callbacks coming while no frame tick runs (modal waits);
  // without a pump (tests) only the frame tick and scripts pump.
  if (s.timer_id == 0) s.timer_id = StartThreadTimer(kCallbackTimerMs, [] { PumpSteamCallbacks(); });
}

// The single way to run callbacks, for the timer and other callers alike; true only when they ran
// in this call.
bool PumpSteamCallbacks() {
  SteamBridgeRecord& s = Record();
  // A callback may enter a modal wait whose timer calls this function again; in_pump refuses that
  // nested run.
  if (!s.connected || s.in_pump || s.exports.run_callbacks == nullptr) return false;
  const auto now = static_cast<std::int64_t>(NowMs());
  // With the last pump at 1000, a call at 1007 is refused and one at 1008 runs. If the clock steps
  // back below last_pump the limit is ignored, so callbacks do not stall until it catches up.
  if (s.last_pump >= 0 && now >= s.last_pump && now - s.last_pump <= kPumpQuietMs) return false;
  // Taken before the call, so the gap is measured from start to start and a slow callback does not
  // lengthen it.
  s.last_pump = now;
  s.in_pump = true;
  s.exports.run_callbacks();
  ++s.pump_count;
  s.in_pump = false;
  return true;
}

// Has a use only after the allow list is set, since the early start ran without one. A connection
// without started_early is left alone.
void StopEarlySteamIfNotAllowed() {
  SteamBridgeRecord& s = Record();
  if (!s.started_early || !s.connected) return;
  // With the allow list in force the loader answers a module only when the
  // bridge is on it.
  if (EnsurePluginLoaded(kBridgeName) != nullptr) return;
  SteamLog("許可一覧（setAllowedPlugins）に dunsteam.dll が無いので、起動の頭で始めた Steam を片付けます");
  // Cleared before the library's shutdown runs, so a pump arriving meanwhile does nothing. Once
  // disabled is set, Bound answers null and a later SteamInit fails.
  s.connected = false;
  StopTimer();
  if (s.exports.shutdown != nullptr) s.exports.shutdown();
  s.started_early = false;
  s.disabled = true;
}

void SteamShutdown() {
  SteamBridgeRecord& s = Record();
  // Keeps a shutdown from loading the library just to close it. The table stays bound afterwards
  // and disabled is not touched, so SteamInit may connect again.
  if (!s.bind_attempted || s.exports.shutdown == nullptr) return;
  // Remembered because connected is cleared before the call. The library's shutdown runs even
  // without a connection, but only a real one is logged.
  const bool was_connected = s.connected;
  s.connected = false;
  StopTimer();
  s.exports.shutdown();
  if (was_connected) SteamLog("片付けました（SteamAPI_Shutdown）");
}

void ShutdownSteamAtExit() {
  // Makes the call do nothing, not even log, after an explicit SteamShutdown or when Steam was
  // never started.
  if (!Record().connected) return;
  SteamLog("閉じるので片付けます");
  SteamShutdown();
}

// Adds the prefix and the line end itself, so callers pass the bare sentence.
void SteamLog(const std::string& text) { DiagLog::Write("[Steam] " + text + "\n"); }

// Only stores the hook. One set while the connection is already up waits for FlushEarlySteamStart,
// so it should be in place before that call or SteamInit.
void SetSteamReadyHook(std::function<void()> hook) { Record().ready_hook = std::move(hook); }

bool IsSteamConnected() { return Record().connected; }

// ---- the operations ----

bool SteamIsInitialized() {
  auto fn = Bound(&SteamExports::is_initialized);
  return fn != nullptr && Truth(fn());
}

bool SteamSetAchievement(const std::string& name) {
  auto fn = Bound(&SteamExports::set_achievement);
  return fn != nullptr && Truth(fn(name.c_str()));
}

bool SteamGetAchievement(const std::string& name) {
  auto fn = Bound(&SteamExports::get_achievement);
  // The library answers through the pointer and returns nothing, so this 0 is what a missing
  // bridge reports: not achieved.
  std::int32_t achieved = 0;
  if (fn != nullptr) fn(name.c_str(), &achieved);
  return achieved != 0;
}

bool SteamClearAchievement(const std::string& name) {
  auto fn = Bound(&SteamExports::clear_achievement);
  return fn != nullptr && Truth(fn(name.c_str()));
}

bool SteamIndicateProgress(const std::string& name, std::uint32_t current, std::uint32_t max) {
  auto fn = Bound(&SteamExports::indicate_progress);
  return fn != nullptr && Truth(fn(name.c_str(), current, max));
}

bool SteamStoreStats() {
  auto fn = Bound(&SteamExports::store_stats);
  return fn != nullptr && Truth(fn());
}

int SteamGetNumAchievements() {
  auto fn = Bound(&SteamExports::get_num_achievements);
  return fn != nullptr ? fn() : 0;
}

bool SteamSetStatInt(const std::string& name, std::int32_t value) {
  auto fn = Bound(&SteamExports::set_stat_int);
  return fn != nullptr && Truth(fn(name.c_str(), value));
}

int SteamGetStatInt(const std::string& name) {
  auto fn = Bound(&SteamExports::get_stat_int);
  // Without the bridge this 0 is returned, so the caller cannot tell it from a stat that holds 0.
  std::int32_t value = 0;
  if (fn != nullptr) fn(name.c_str(), &value);
  return value;
}

bool SteamSetStatFloat(const std::string& name, float value) {
  auto fn = Bound(&SteamExports::set_stat_float);
  return fn != nullptr && Truth(fn(name.c_str(), value));
}

float SteamGetStatFloat(const std::string& name) {
  auto fn = Bound(&SteamExports::get_stat_float);
  float value = 0.0f;
  if (fn != nullptr) fn(name.c_str(), &value);
  return value;
}

bool SteamUpdateAvgRateStat(const std::string& name, float count, double seconds) {
  // Written as a negation so that NaN seconds are refused together with zero and negative ones:
  // NaN > 0 is false.
  if (!(seconds > 0) || std::isnan(count)) return false;
  auto fn = Bound(&SteamExports::update_avg_rate_stat);
  return fn != nullptr && Truth(fn(name.c_str(), count, seconds));
}

bool SteamIsOverlayEnabled() {
  auto fn = Bound(&SteamExports::is_overlay_enabled);
  return fn != nullptr && Truth(fn());
}

void SteamActivateOverlay(const std::string& dialog) {
  if (auto fn = Bound(&SteamExports::activate_overlay)) fn(dialog.c_str());
}

bool SteamActivateOverlayToWebPage(const std::string& url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) {
    SteamLog("activateOverlayToWebPage: http:// か https:// で始まるページだけ開けます");
    return false;
  }
  // The true below tells that the address was accepted, not that a page opened: it is also the
  // answer without a bridge.
  if (auto fn = Bound(&SteamExports::activate_overlay_to_web_page)) fn(url.c_str());
  return true;
}

bool SteamActivateOverlayToStore(std::uint32_t app_id, std::int32_t flag) {
  if (app_id == 0) return false;
  // A flag outside 0..2 falls back to 0 instead of failing: 2 stays 2, while 3 and -1 become 0.
  if (auto fn = Bound(&SteamExports::activate_overlay_to_store)) fn(app_id, flag >= 0 && flag <= 2 ? flag : 0);
  return true;
}

bool SteamSetOverlayNotificationPosition(std::int32_t position) {
  // Checked before Bound, so a bad position does not cause the library to be loaded.
  if (position < 0 || position > 3) return false;
  if (auto fn = Bound(&SteamExports::set_overlay_notification_position)) fn(position);
  return true;
}

void SteamTriggerScreenshot() {
  if (auto fn = Bound(&SteamExports::trigger_screenshot)) fn();
}

std::uint64_t SteamGetSteamId() {
  auto fn = Bound(&SteamExports::get_steam_id);
  return fn != nullptr ? fn() : 0;
}

std::string SteamGetPersonaName() {
  auto fn = Bound(&SteamExports::get_persona_name);
  // The text belongs to the library and is copied into a string at once; null becomes an empty
  // name.
  const char* name = fn != nullptr ? fn() : nullptr;
  return name != nullptr ? std::string(name) : std::string();
}

std::string SteamGetCurrentGameLanguage() {
  auto fn = Bound(&SteamExports::get_current_game_language);
  const char* language = fn != nullptr ? fn() : nullptr;
  return language != nullptr ? std::string(language) : std::string();
}

std::string SteamGetCurrentBetaName() {
  auto fn = Bound(&SteamExports::get_current_beta_name);
  if (fn == nullptr) return {};
  // Leaves room for 127 bytes of name: the last byte is forced to zero below, in case the library
  // filled the whole buffer.
  char buffer[kBetaNameBuffer] = {};
  if (!Truth(fn(buffer, static_cast<std::int32_t>(sizeof buffer)))) return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::string SteamGetLastError() {
  // Reads the table without Bound, so asking for an error does not load the library; before the
  // first binding attempt the text is empty.
  const SteamBridgeRecord& s = Record();
  if (!s.bind_attempted || s.exports.get_last_error == nullptr) return {};
  const char* text = s.exports.get_last_error();
  return text != nullptr ? std::string(text) : std::string();
}

int SteamGetFriendCount() {
  constexpr std::int32_t kRegularFriends = 4;
  auto fn = Bound(&SteamExports::get_friend_count);
  const int count = fn != nullptr ? fn(kRegularFriends) : 0;
  // A negative answer counts as no friends, so callers do not see a number below 0.
  return count < 0 ? 0 : count;
}

bool SteamSetRichPresence(const std::string& key, const std::string& value) {
  // Sizes are in bytes, not characters: 85 kana of three UTF-8 bytes each make 255 and pass as a
  // value, 86 make 258 and do not. An empty value is passed on.
  if (key.empty() || key.size() > kPresenceKeyMax || value.size() > kPresenceValueMax) {
    SteamLog("setRichPresence: 鍵は 1〜63 バイト、値は 255 バイトまでです");
    return false;
  }
  auto fn = Bound(&SteamExports::set_rich_presence);
  return fn != nullptr && Truth(fn(key.c_str(), value.c_str()));
}

void SteamClearRichPresence() {
  if (auto fn = Bound(&SteamExports::clear_rich_presence)) fn();
}

// The shared gate of the cloud operations, run before Bound. Letters are compared by ASCII range,
// so the locale has no say and UTF-8 text fails. "save_1.dat" passes; ".save", "a..b" and
// "dir/save" do not.
bool IsValidCloudFileName(const std::string& name) {
  if (name.empty() || name.size() > kCloudNameMax || name.front() == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool SteamCloudFileExists(const std::string& name) {
  if (!IsValidCloudFileName(name)) return false;
  auto fn = Bound(&SteamExports::cloud_file_exists);
  return fn != nullptr && Truth(fn(name.c_str()));
}

bool SteamCloudDelete(const std::string& name) {
  if (!IsValidCloudFileName(name)) return false;
  auto fn = Bound(&SteamExports::cloud_delete);
  return fn != nullptr && Truth(fn(name.c_str()));
}

bool SteamCloudWrite(const std::string& name, const std::string& data) {
  if (!IsValidCloudFileName(name)) {
    SteamLog("cloudWrite: 名前が使えません（英数字と . _ - だけ・120 字まで・先頭は . 以外・.. を含まない）");
    return false;
  }
  if (data.empty() || data.size() > kCloudDataMax) {
    SteamLog("cloudWrite: 中身が空か、大きすぎます（1MB まで）");
    return false;
  }
  auto fn = Bound(&SteamExports::cloud_write);
  // Pointer and size go together, so zero bytes inside the data are written too. The size is at
  // most 1048576 by now, so narrowing it to 32 bits loses nothing.
  return fn != nullptr && Truth(fn(name.c_str(), data.data(), static_cast<std::uint32_t>(data.size())));
}

bool SteamCloudRead(const std::string& name, std::string* text) {
  // Cleared first, so that a false answer leaves an empty text and not the caller's old content.
  text->clear();
  if (!IsValidCloudFileName(name)) {
    SteamLog("cloudRead: 名前が使えません（英数字と . _ - だけ・120 字まで・先頭は . 以外・.. を含まない）");
    return false;
  }
  auto size_fn = Bound(&SteamExports::cloud_file_size);
  auto read_fn = Bound(&SteamExports::cloud_read);
  if (size_fn == nullptr || read_fn == nullptr) return false;
  const std::int32_t size = size_fn(name.c_str());
  // Tested before the buffer is allocated, which bounds its length to 1..1048576. An empty file
  // therefore reads as a failure.
  if (size < 1 || static_cast<std::size_t>(size) > kCloudDataMax) return false;
  std::string buffer(static_cast<std::size_t>(size), '\0');
  const std::int32_t count = read_fn(name.c_str(), buffer.data(), static_cast<std::uint32_t>(size));
  // A short read still succeeds: with size 100, a count of 60 gives a text of 60 bytes, while 0 or
  // less fails.
  if (count <= 0) return false;
  // The bridge answers no more than it was given room for.
  buffer.resize(static_cast<std::size_t>(count < size ? count : size));
  *text = std::move(buffer);
  return true;
}

// The answer concerns the request itself; the outcome is asked for separately, through
// SteamIsLeaderboardFindComplete and SteamIsLeaderboardFound.
bool SteamFindLeaderboard(const std::string& name) {
  auto fn = Bound(&SteamExports::find_leaderboard);
  return fn != nullptr && Truth(fn(name.c_str()));
}

bool SteamUploadLeaderboardScore(std::int32_t score) {
  auto fn = Bound(&SteamExports::upload_leaderboard_score);
  return fn != nullptr && Truth(fn(score));
}

bool SteamDownloadLeaderboardEntries(std::int32_t kind, std::int32_t start, std::int32_t end) {
  bool range_ok = false;
  if (kind == 0) {
    // At most 100 rows: 1 to 100 differ by 99 and pass, 1 to 101 differ by 100 and fail. Rows
    // count from 1, so a start of 0 fails as well.
    range_ok = start >= 1 && start <= end && static_cast<std::int64_t>(end) - start < 100;
  } else if (kind == 1) {
    // Offsets around the player's own row: -5 to 5 passes, and since start <= end, both ends stay
    // within -100..100.
    range_ok = start >= -100 && end <= 100 && start <= end;
  } else {
    // Kind 2 passes start and end on unchecked; a kind other than 0, 1 and 2 is refused.
    range_ok = kind == 2;
  }
  if (!range_ok) {
    SteamLog("downloadLeaderboardEntries: 範囲が使えません（0=全体は 1 から 100 行まで・1=自分の周りは -100〜100・2=友だち）");
    return false;
  }
  auto fn = Bound(&SteamExports::download_leaderboard_entries);
  return fn != nullptr && Truth(fn(kind, start, end));
}

bool SteamGetDownloadedEntry(std::int32_t index, int* rank, int* score, bool* is_me) {
  *rank = 0;
  *score = 0;
  *is_me = false;
  auto fn = Bound(&SteamExports::get_downloaded_entry);
  // 0 stands for no user and is excluded below: SteamGetSteamId also answers 0 without an ID, and
  // two zeros would otherwise match as the player's own row.
  std::uint64_t user = 0;
  std::int32_t position = 0;
  std::int32_t points = 0;
  // The library writes into locals, so when it refuses the index the caller's outputs keep the
  // zeros set above.
  if (fn == nullptr || !Truth(fn(index, &user, &position, &points))) return false;
  *rank = position;
  *score = points;
  *is_me = user != 0 && user == SteamGetSteamId();
  return true;
}

bool SteamIsLeaderboardFindComplete() {
  auto fn = Bound(&SteamExports::is_leaderboard_find_complete);
  return fn != nullptr && Truth(fn());
}

bool SteamIsLeaderboardFound() {
  // Asks the ready export, not the find-complete one, so the two answers can differ.
  auto fn = Bound(&SteamExports::is_leaderboard_ready);
  return fn != nullptr && Truth(fn());
}

int SteamGetLeaderboardEntryCount() {
  auto fn = Bound(&SteamExports::get_leaderboard_entry_count);
  return fn != nullptr ? fn() : 0;
}

bool SteamIsScoreUploadComplete() {
  auto fn = Bound(&SteamExports::is_score_upload_complete);
  return fn != nullptr && Truth(fn());
}

bool SteamWasScoreUploadSuccessful() {
  auto fn = Bound(&SteamExports::was_score_upload_successful);
  return fn != nullptr && Truth(fn());
}

int SteamGetUploadedRank() {
  auto fn = Bound(&SteamExports::get_uploaded_global_rank);
  // 0 also stands for an absent bridge, so callers have to treat it as no rank.
  return fn != nullptr ? fn() : 0;
}

bool SteamWasUploadScoreChanged() {
  auto fn = Bound(&SteamExports::was_upload_score_changed);
  return fn != nullptr && Truth(fn());
}

bool SteamIsDownloadComplete() {
  auto fn = Bound(&SteamExports::is_download_complete);
  return fn != nullptr && Truth(fn());
}

int SteamGetDownloadedEntryCount() {
  auto fn = Bound(&SteamExports::get_downloaded_entry_count);
  // An absent bridge reads as no rows, so a loop over this count does nothing.
  return fn != nullptr ? fn() : 0;
}

void ResetSteamBridgeForTest() {
  // The timer has to stop while the record still holds its id; the fresh record starts with 0.
  StopTimer();
  // The ready hook is set once per process by its owner; it stays.
  std::function<void()> hook = std::move(Record().ready_hook);
  // A registered unload hook stays registered. It reaches the state through Record(), so it works
  // on the fresh contents.
  Record() = SteamBridgeRecord{};
  Record().ready_hook = std::move(hook);
}

}  // namespace torvex
