// Steam queries: achievements, statistics, overlay, cloud files, rich
// presence and the polled leaderboard requests, through the Steam bridge.
#include <cmath>

#include "runtime/plugins/steam_bridge.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/script_builtins.h"

namespace torvex {
namespace {

using query_values::Truth;
using query_values::Number;
using query_values::Text;

TScriptValue IsInitialized(const QueryCall&) { return Truth(SteamIsInitialized()); }
TScriptValue FindLeaderboard(const QueryCall& c) { return Truth(SteamFindLeaderboard(c.Raw(0))); }
TScriptValue GetAchievement(const QueryCall& c) {
  return c.Count() == 0 ? Number(0) : Truth(SteamGetAchievement(c.Text(0)));
}
TScriptValue GetNumAchievements(const QueryCall&) { return Number(SteamGetNumAchievements()); }
TScriptValue GetStatInt(const QueryCall& c) { return Number(c.Count() == 0 ? 0 : SteamGetStatInt(c.Text(0))); }
TScriptValue GetStatFloat(const QueryCall& c) {
  return Number(c.Count() == 0 ? 0.0f : SteamGetStatFloat(c.Text(0)));
}
TScriptValue IsOverlayEnabled(const QueryCall&) { return Truth(SteamIsOverlayEnabled()); }
TScriptValue CloudFileExists(const QueryCall& c) {
  return c.Count() == 0 ? Number(0) : Truth(SteamCloudFileExists(c.Text(0)));
}
TScriptValue GetSteamId(const QueryCall&) { return Text(std::to_string(SteamGetSteamId())); }
TScriptValue GetPersonaName(const QueryCall&) { return Text(SteamGetPersonaName()); }
TScriptValue GetGameLanguage(const QueryCall&) { return Text(SteamGetCurrentGameLanguage()); }
TScriptValue GetLastError(const QueryCall&) { return Text(SteamGetLastError()); }
TScriptValue GetFriendCount(const QueryCall&) { return Number(SteamGetFriendCount()); }

TScriptValue UpdateAvgRateStat(const QueryCall& c) {
  const double count = c.Num(1);
  if (std::isnan(count) || count < -1e30 || count > 1e30) return Number(0);
  return Truth(SteamUpdateAvgRateStat(c.Text(0), static_cast<float>(count), c.Num(2)));
}
TScriptValue TriggerScreenshot(const QueryCall&) {
  SteamTriggerScreenshot();
  return Number(1);
}
TScriptValue ActivateOverlayToStore(const QueryCall& c) {
  const double app_id = c.Num(0);
  const std::int32_t flag = ArgIntChecked(c.args, 1, 0);
  if (app_id > 0 && app_id < 4294967296.0) {
    SteamActivateOverlayToStore(static_cast<std::uint32_t>(app_id), flag);
  }
  return Number(1);
}
TScriptValue SetNotificationPosition(const QueryCall& c) {
  SteamSetOverlayNotificationPosition(ArgIntChecked(c.args, 0, 1));
  return Number(1);
}
TScriptValue GetBetaName(const QueryCall&) { return Text(SteamGetCurrentBetaName()); }

TScriptValue CloudWrite(const QueryCall& c) {
  std::string data;
  if (c.Count() >= 2) data = c.args[1].tag == ValueTag::String ? c.args[1].text() : NumberToText(c.Num(1));
  return Truth(SteamCloudWrite(c.Text(0), data));
}
TScriptValue CloudRead(const QueryCall& c) {
  std::string text;
  SteamCloudRead(c.Text(0), &text);
  return Text(text);
}
TScriptValue CloudDelete(const QueryCall& c) { return Truth(SteamCloudDelete(c.Text(0))); }
TScriptValue SetRichPresence(const QueryCall& c) { return Truth(SteamSetRichPresence(c.Text(0), c.Text(1))); }
TScriptValue ClearRichPresence(const QueryCall&) {
  SteamClearRichPresence();
  return Number(1);
}

TScriptValue FindComplete(const QueryCall&) { return Truth(SteamIsLeaderboardFindComplete()); }
TScriptValue Found(const QueryCall&) { return Truth(SteamIsLeaderboardFound()); }
TScriptValue EntryCount(const QueryCall&) { return Number(SteamGetLeaderboardEntryCount()); }
TScriptValue UploadScore(const QueryCall& c) {
  const double score = c.Num(0);
  if (std::isnan(score) || score < -2147483648.0 || score > 2147483647.0) return Number(0);
  return Truth(SteamUploadLeaderboardScore(static_cast<std::int32_t>(std::trunc(score))));
}
TScriptValue UploadComplete(const QueryCall&) { return Truth(SteamIsScoreUploadComplete()); }
TScriptValue UploadSuccessful(const QueryCall&) { return Truth(SteamWasScoreUploadSuccessful()); }
TScriptValue UploadedRank(const QueryCall&) { return Number(SteamGetUploadedRank()); }
TScriptValue UploadChanged(const QueryCall&) { return Truth(SteamWasUploadScoreChanged()); }
TScriptValue DownloadEntries(const QueryCall& c) {
  return Truth(SteamDownloadLeaderboardEntries(ArgIntChecked(c.args, 0, 0), ArgIntChecked(c.args, 1, 1),
                                                   ArgIntChecked(c.args, 2, 10)));
}
TScriptValue DownloadComplete(const QueryCall&) { return Truth(SteamIsDownloadComplete()); }
TScriptValue DownloadedCount(const QueryCall&) { return Number(SteamGetDownloadedEntryCount()); }
TScriptValue DownloadedEntry(const QueryCall& c) {
  int rank = 0;
  int score = 0;
  bool is_me = false;
  SteamGetDownloadedEntry(ArgIntChecked(c.args, 0, -1), &rank, &score, &is_me);  // all 0 on failure
  if (c.method == "getDownloadedEntryRank") return Number(rank);
  if (c.method == "getDownloadedEntryScore") return Number(score);
  return Truth(is_me);
}

const QueryEntry kSteamQueries[] = {
    {"Steam", "isInitialized", IsInitialized},
    {"Steam", "findLeaderboard", FindLeaderboard, QueryGuard::AtLeast, 1},
    {"Steam", "getAchievement", GetAchievement},
    {"Steam", "getNumAchievements", GetNumAchievements},
    {"Steam", "getStatInt", GetStatInt},
    {"Steam", "getStatFloat", GetStatFloat},
    {"Steam", "isOverlayEnabled", IsOverlayEnabled},
    {"Steam", "cloudFileExists", CloudFileExists},
    {"Steam", "getSteamId", GetSteamId},
    {"Steam", "getPersonaName", GetPersonaName},
    {"Steam", "getCurrentGameLanguage", GetGameLanguage},
    {"Steam", "getLastError", GetLastError},
    {"Steam", "getFriendCount", GetFriendCount},
    {"Steam", "updateAvgRateStat", UpdateAvgRateStat},
    {"Steam", "triggerScreenshot", TriggerScreenshot},
    {"Steam", "activateOverlayToStore", ActivateOverlayToStore},
    {"Steam", "setOverlayNotificationPosition", SetNotificationPosition},
    {"Steam", "getCurrentBetaName", GetBetaName},
    {"Steam", "cloudWrite", CloudWrite},
    {"Steam", "cloudRead", CloudRead},
    {"Steam", "cloudDelete", CloudDelete},
    {"Steam", "setRichPresence", SetRichPresence},
    {"Steam", "clearRichPresence", ClearRichPresence},
    {"Steam", "isLeaderboardFindComplete", FindComplete},
    {"Steam", "isLeaderboardFound", Found},
    {"Steam", "getLeaderboardEntryCount", EntryCount},
    {"Steam", "uploadLeaderboardScore", UploadScore},
    {"Steam", "isScoreUploadComplete", UploadComplete},
    {"Steam", "wasScoreUploadSuccessful", UploadSuccessful},
    {"Steam", "getUploadedRank", UploadedRank},
    {"Steam", "wasUploadScoreChanged", UploadChanged},
    {"Steam", "downloadLeaderboardEntries", DownloadEntries},
    {"Steam", "isLeaderboardDownloadComplete", DownloadComplete},
    {"Steam", "getDownloadedEntryCount", DownloadedCount},
    {"Steam", "getDownloadedEntryRank", DownloadedEntry},
    {"Steam", "getDownloadedEntryScore", DownloadedEntry},
    {"Steam", "isDownloadedEntryMe", DownloadedEntry},
};

}  // namespace

std::span<const QueryEntry> SteamQueries() { return kSteamQueries; }

}  // namespace torvex
