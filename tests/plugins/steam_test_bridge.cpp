// A stand-in for the Steam bridge library that the Steam tests bind in its
// place. Built twice: as it is, and with STEAM_TEST_OLD (no
// Steam_RunCallbacks, as a bridge from before the callback pump).
//
// Every export writes one line to a call log: the export's name and what it
// received ("Steam_Init 0", "Steam_CloudWrite save1.dat 5"). Tests take the
// log with SteamTest_TakeLog; when the variable STEAM_TEST_CALL_LOG names a
// file, each line is appended to it too (the program tests read it). The
// answers are set through the SteamTest_* exports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#define STEAM_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;
std::string g_taken;
int g_init_answer = 1;
bool g_initialized = false;  // a Steam_Init succeeded, no Steam_Shutdown since
int g_answer = 1;  // the bool answer of the other exports
std::string g_last_error;
std::uint64_t g_steam_id = 0;
std::string g_persona;
std::set<std::string> g_achieved;
std::string g_cloud;
std::uint64_t g_entry_user = 0;

void Log(const std::string& line) {
  g_log += line;
  g_log += '\n';
  if (const char* file = std::getenv("STEAM_TEST_CALL_LOG")) {
    if (std::FILE* f = std::fopen(file, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
}

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

// ---- the bridge's exports ----

STEAM_TEST_EXPORT std::int32_t Steam_GetFriendCount(std::int32_t flags) {
  Log("Steam_GetFriendCount " + std::to_string(flags));
  return -3;
}
STEAM_TEST_EXPORT int Steam_UpdateAvgRateStat(const char* name, float count, double seconds) {
  Log("Steam_UpdateAvgRateStat " + Text(name) + " " + std::to_string(count) + " " + std::to_string(seconds));
  return g_answer;
}
STEAM_TEST_EXPORT void Steam_TriggerScreenshot() { Log("Steam_TriggerScreenshot"); }
STEAM_TEST_EXPORT void Steam_ActivateOverlayToStore(std::uint32_t app_id, std::int32_t flag) {
  Log("Steam_ActivateOverlayToStore " + std::to_string(app_id) + " " + std::to_string(flag));
}
STEAM_TEST_EXPORT void Steam_SetOverlayNotificationPosition(std::int32_t position) {
  Log("Steam_SetOverlayNotificationPosition " + std::to_string(position));
}
STEAM_TEST_EXPORT int Steam_GetCurrentBetaName(char* buffer, std::int32_t size) {
  Log("Steam_GetCurrentBetaName " + std::to_string(size));
  std::memset(buffer, 'b', static_cast<std::size_t>(size));  // no terminator: the host adds one
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_Init(std::uint32_t app_id) {
  Log("Steam_Init " + std::to_string(app_id));
  g_initialized = g_init_answer != 0;
  return g_init_answer;
}
STEAM_TEST_EXPORT void Steam_Shutdown() {
  Log("Steam_Shutdown");
  g_initialized = false;
}
#ifndef STEAM_TEST_OLD
STEAM_TEST_EXPORT void Steam_RunCallbacks() { Log("Steam_RunCallbacks"); }
#endif
STEAM_TEST_EXPORT int Steam_IsInitialized() { return g_initialized ? 1 : 0; }
STEAM_TEST_EXPORT const char* Steam_GetLastError() { return g_last_error.empty() ? nullptr : g_last_error.c_str(); }
STEAM_TEST_EXPORT int Steam_SetAchievement(const char* name) {
  Log("Steam_SetAchievement " + Text(name));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_ClearAchievement(const char* name) {
  Log("Steam_ClearAchievement " + Text(name));
  return g_answer;
}
STEAM_TEST_EXPORT void Steam_GetAchievement(const char* name, std::int32_t* achieved) {
  Log("Steam_GetAchievement " + Text(name));
  *achieved = g_achieved.contains(Text(name)) ? 1 : 0;
}
STEAM_TEST_EXPORT int Steam_IndicateProgress(const char* name, std::uint32_t current, std::uint32_t max) {
  Log("Steam_IndicateProgress " + Text(name) + " " + std::to_string(current) + " " + std::to_string(max));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_StoreStats() {
  Log("Steam_StoreStats");
  return g_answer;
}
STEAM_TEST_EXPORT std::int32_t Steam_GetNumAchievements() { return 12; }
STEAM_TEST_EXPORT int Steam_SetStatInt(const char* name, std::int32_t value) {
  Log("Steam_SetStatInt " + Text(name) + " " + std::to_string(value));
  return g_answer;
}
STEAM_TEST_EXPORT void Steam_GetStatInt(const char*, std::int32_t* value) { *value = 41; }
STEAM_TEST_EXPORT int Steam_SetStatFloat(const char* name, float value) {
  Log("Steam_SetStatFloat " + Text(name) + " " + std::to_string(value));
  return g_answer;
}
STEAM_TEST_EXPORT void Steam_GetStatFloat(const char*, float* value) { *value = 0.1f; }
STEAM_TEST_EXPORT int Steam_IsOverlayEnabled() { return g_answer; }
STEAM_TEST_EXPORT void Steam_ActivateOverlay(const char* dialog) { Log("Steam_ActivateOverlay " + Text(dialog)); }
STEAM_TEST_EXPORT void Steam_ActivateOverlayToWebPage(const char* url) {
  Log("Steam_ActivateOverlayToWebPage " + Text(url));
}
STEAM_TEST_EXPORT int Steam_CloudWrite(const char* name, const void* data, std::uint32_t size) {
  Log("Steam_CloudWrite " + Text(name) + " " + std::to_string(size));
  g_cloud.assign(static_cast<const char*>(data), size);
  return g_answer;
}
STEAM_TEST_EXPORT std::int32_t Steam_CloudRead(const char* name, void* buffer, std::uint32_t size) {
  Log("Steam_CloudRead " + Text(name) + " " + std::to_string(size));
  const std::size_t n = g_cloud.size() < size ? g_cloud.size() : size;
  std::memcpy(buffer, g_cloud.data(), n);
  return static_cast<std::int32_t>(n);
}
STEAM_TEST_EXPORT int Steam_CloudDelete(const char* name) {
  Log("Steam_CloudDelete " + Text(name));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_CloudFileExists(const char* name) {
  Log("Steam_CloudFileExists " + Text(name));
  return g_answer;
}
STEAM_TEST_EXPORT std::int32_t Steam_CloudFileSize(const char*) { return static_cast<std::int32_t>(g_cloud.size()); }
STEAM_TEST_EXPORT std::uint64_t Steam_GetSteamId() { return g_steam_id; }
STEAM_TEST_EXPORT const char* Steam_GetPersonaName() { return g_persona.empty() ? nullptr : g_persona.c_str(); }
STEAM_TEST_EXPORT const char* Steam_GetCurrentGameLanguage() { return "japanese"; }
STEAM_TEST_EXPORT int Steam_FindLeaderboard(const char* name) {
  Log("Steam_FindLeaderboard " + Text(name));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_UploadLeaderboardScore(std::int32_t score) {
  Log("Steam_UploadLeaderboardScore " + std::to_string(score));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_SetRichPresence(const char* key, const char* value) {
  Log("Steam_SetRichPresence " + std::to_string(std::strlen(key)) + " " + std::to_string(std::strlen(value)));
  return g_answer;
}
STEAM_TEST_EXPORT void Steam_ClearRichPresence() { Log("Steam_ClearRichPresence"); }
STEAM_TEST_EXPORT int Steam_IsLeaderboardReady() { return g_answer; }
STEAM_TEST_EXPORT int Steam_IsLeaderboardFindComplete() { return g_answer; }
STEAM_TEST_EXPORT int Steam_IsScoreUploadComplete() { return g_answer; }
STEAM_TEST_EXPORT int Steam_WasScoreUploadSuccessful() { return g_answer; }
STEAM_TEST_EXPORT int Steam_WasUploadScoreChanged() { return g_answer; }
STEAM_TEST_EXPORT int Steam_IsDownloadComplete() { return g_answer; }
STEAM_TEST_EXPORT std::int32_t Steam_GetLeaderboardEntryCount() { return 250; }
STEAM_TEST_EXPORT std::int32_t Steam_GetUploadedGlobalRank() { return 17; }
STEAM_TEST_EXPORT std::int32_t Steam_GetDownloadedEntryCount() { return 3; }
STEAM_TEST_EXPORT int Steam_DownloadLeaderboardEntries(std::int32_t kind, std::int32_t start, std::int32_t end) {
  Log("Steam_DownloadLeaderboardEntries " + std::to_string(kind) + " " + std::to_string(start) + " " +
      std::to_string(end));
  return g_answer;
}
STEAM_TEST_EXPORT int Steam_GetDownloadedEntry(std::int32_t index, std::uint64_t* user, std::int32_t* position,
                                               std::int32_t* score) {
  *user = g_entry_user;
  *position = index + 1;
  *score = 1000 * (index + 1);
  return g_answer;
}

// ---- what the tests steer ----

/// The log so far (valid until the next call), then empty.
STEAM_TEST_EXPORT const char* SteamTest_TakeLog() {
  g_taken.swap(g_log);
  g_log.clear();
  return g_taken.c_str();
}
STEAM_TEST_EXPORT void SteamTest_SetInitAnswer(int answer) { g_init_answer = answer; }
/// The answer of the bool exports other than Steam_Init.
STEAM_TEST_EXPORT void SteamTest_SetAnswer(int answer) { g_answer = answer; }
/// Null: Steam_GetLastError answers null.
STEAM_TEST_EXPORT void SteamTest_SetLastError(const char* text) { g_last_error = text != nullptr ? text : ""; }
STEAM_TEST_EXPORT void SteamTest_SetUser(std::uint64_t steam_id, const char* persona) {
  g_steam_id = steam_id;
  g_persona = persona != nullptr ? persona : "";
}
STEAM_TEST_EXPORT void SteamTest_SetAchieved(const char* name) { g_achieved.insert(Text(name)); }
STEAM_TEST_EXPORT void SteamTest_SetEntryUser(std::uint64_t user) { g_entry_user = user; }
