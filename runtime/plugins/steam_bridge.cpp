// The neutral Steam bridge: every operation logs its first call and answers
// false, 0 or empty text.
#include "runtime/plugins/steam_bridge.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

bool SteamBridge::IsInitialized() {
  LogStandInOnce("Steam.IsInitialized");
  return false;
}
bool SteamBridge::IsStarted() {
  LogStandInOnce("Steam.IsStarted");
  return false;
}
bool SteamBridge::SetAchievement(const std::string&) {
  LogStandInOnce("Steam.SetAchievement");
  return false;
}
bool SteamBridge::StoreStats() {
  LogStandInOnce("Steam.StoreStats");
  return false;
}
bool SteamBridge::FindLeaderboard(const std::string&) {
  LogStandInOnce("Steam.FindLeaderboard");
  return false;
}
bool SteamBridge::GetAchievement(const std::string&) {
  LogStandInOnce("Steam.GetAchievement");
  return false;
}
int SteamBridge::GetNumAchievements() {
  LogStandInOnce("Steam.GetNumAchievements");
  return 0;
}
int SteamBridge::GetStatInt(const std::string&) {
  LogStandInOnce("Steam.GetStatInt");
  return 0;
}
float SteamBridge::GetStatFloat(const std::string&) {
  LogStandInOnce("Steam.GetStatFloat");
  return 0.0f;
}
bool SteamBridge::IsOverlayEnabled() {
  LogStandInOnce("Steam.IsOverlayEnabled");
  return false;
}
bool SteamBridge::CloudFileExists(const std::string&) {
  LogStandInOnce("Steam.CloudFileExists");
  return false;
}
std::uint64_t SteamBridge::GetSteamId() {
  LogStandInOnce("Steam.GetSteamId");
  return 0;
}
std::string SteamBridge::GetPersonaName() {
  LogStandInOnce("Steam.GetPersonaName");
  return {};
}
std::string SteamBridge::GetCurrentGameLanguage() {
  LogStandInOnce("Steam.GetCurrentGameLanguage");
  return {};
}
std::string SteamBridge::GetLastError() {
  LogStandInOnce("Steam.GetLastError");
  return {};
}
int SteamBridge::GetFriendCount() {
  LogStandInOnce("Steam.GetFriendCount");
  return 0;
}
bool SteamBridge::UpdateAvgRateStat(const std::string&, float, double) {
  LogStandInOnce("Steam.UpdateAvgRateStat");
  return false;
}
void SteamBridge::TriggerScreenshot() {
  LogStandInOnce("Steam.TriggerScreenshot");
}
void SteamBridge::ActivateOverlayToStore(std::uint32_t, int) {
  LogStandInOnce("Steam.ActivateOverlayToStore");
}
void SteamBridge::SetOverlayNotificationPosition(int) {
  LogStandInOnce("Steam.SetOverlayNotificationPosition");
}
std::string SteamBridge::GetCurrentBetaName() {
  LogStandInOnce("Steam.GetCurrentBetaName");
  return {};
}
bool SteamBridge::CloudWrite(const std::string&, const std::string&) {
  LogStandInOnce("Steam.CloudWrite");
  return false;
}
std::string SteamBridge::CloudRead(const std::string&) {
  LogStandInOnce("Steam.CloudRead");
  return {};
}
bool SteamBridge::CloudDelete(const std::string&) {
  LogStandInOnce("Steam.CloudDelete");
  return false;
}
bool SteamBridge::SetRichPresence(const std::string&, const std::string&) {
  LogStandInOnce("Steam.SetRichPresence");
  return false;
}
void SteamBridge::ClearRichPresence() {
  LogStandInOnce("Steam.ClearRichPresence");
}
bool SteamBridge::IsLeaderboardFindComplete() {
  LogStandInOnce("Steam.IsLeaderboardFindComplete");
  return false;
}
bool SteamBridge::IsLeaderboardFound() {
  LogStandInOnce("Steam.IsLeaderboardFound");
  return false;
}
int SteamBridge::GetLeaderboardEntryCount() {
  LogStandInOnce("Steam.GetLeaderboardEntryCount");
  return 0;
}
bool SteamBridge::UploadLeaderboardScore(std::int32_t) {
  LogStandInOnce("Steam.UploadLeaderboardScore");
  return false;
}
bool SteamBridge::IsScoreUploadComplete() {
  LogStandInOnce("Steam.IsScoreUploadComplete");
  return false;
}
bool SteamBridge::WasScoreUploadSuccessful() {
  LogStandInOnce("Steam.WasScoreUploadSuccessful");
  return false;
}
int SteamBridge::GetUploadedRank() {
  LogStandInOnce("Steam.GetUploadedRank");
  return 0;
}
bool SteamBridge::WasUploadScoreChanged() {
  LogStandInOnce("Steam.WasUploadScoreChanged");
  return false;
}
bool SteamBridge::DownloadLeaderboardEntries(int, int, int) {
  LogStandInOnce("Steam.DownloadLeaderboardEntries");
  return false;
}
bool SteamBridge::IsDownloadComplete() {
  LogStandInOnce("Steam.IsDownloadComplete");
  return false;
}
int SteamBridge::GetDownloadedEntryCount() {
  LogStandInOnce("Steam.GetDownloadedEntryCount");
  return 0;
}
bool SteamBridge::GetDownloadedEntry(int, int* rank, int* score, bool* is_me) {
  LogStandInOnce("Steam.GetDownloadedEntry");
  *rank = 0;
  *score = 0;
  *is_me = false;
  return false;
}

namespace {
SteamBridge g_neutral_bridge;
SteamBridge* g_bridge = &g_neutral_bridge;

std::function<void()>& ReadyCallback() {
  static std::function<void()> callback;
  return callback;
}

}  // namespace

void SetSteamReadyCallback(std::function<void()> callback) { ReadyCallback() = std::move(callback); }

void NotifySteamReady() {
  if (ReadyCallback()) ReadyCallback()();
}

SteamBridge& GetSteamBridge() { return *g_bridge; }
void SetSteamBridgeForTest(SteamBridge* bridge) { g_bridge = bridge ? bridge : &g_neutral_bridge; }

}  // namespace torvex
