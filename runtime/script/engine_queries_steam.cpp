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
    // args: none; answer: true or false; does: whether the store is connected
    {"Steam", "isInitialized", IsInitialized},
    // args: name: text; answer: true or false; does: starts looking the leaderboard up
    {"Steam", "findLeaderboard", FindLeaderboard, QueryGuard::AtLeast, 1},
    // args: name: text; answer: true or false; does: whether the achievement is unlocked (0 without a name)
    {"Steam", "getAchievement", GetAchievement},
    // args: none; answer: a number; does: how many achievements the game has
    {"Steam", "getNumAchievements", GetNumAchievements},
    // args: name: text; answer: a number; does: a whole-number statistic (0 without a name)
    {"Steam", "getStatInt", GetStatInt},
    // args: name: text; answer: a number; does: a fractional statistic (0 without a name)
    {"Steam", "getStatFloat", GetStatFloat},
    // args: none; answer: true or false; does: whether the store's overlay can open
    {"Steam", "isOverlayEnabled", IsOverlayEnabled},
    // args: file: text; answer: true or false; does: whether the file is in the store's cloud
    {"Steam", "cloudFileExists", CloudFileExists},
    // args: none; answer: a text; does: the user's id, in full ("0" when not connected)
    {"Steam", "getSteamId", GetSteamId},
    // args: none; answer: a text; does: the user's name
    {"Steam", "getPersonaName", GetPersonaName},
    // args: none; answer: a text; does: the language the player chose for the game
    {"Steam", "getCurrentGameLanguage", GetGameLanguage},
    // args: none; answer: a text; does: the last error of the store's bridge
    {"Steam", "getLastError", GetLastError},
    // args: none; answer: a number; does: how many friends the user has
    {"Steam", "getFriendCount", GetFriendCount},
    // args: name: text, count: real, seconds: real; answer: true or false; does: adds to an average-rate statistic
    {"Steam", "updateAvgRateStat", UpdateAvgRateStat},
    // args: none; answer: 1; does: takes a screenshot through the store
    {"Steam", "triggerScreenshot", TriggerScreenshot},
    // args: appId: int, flag: int = 0; answer: 1; does: opens the overlay at the game's store page (not for app id 0)
    {"Steam", "activateOverlayToStore", ActivateOverlayToStore},
    // args: position: int = 1; answer: 1; does: the corner the store's notices appear in (0-3)
    {"Steam", "setOverlayNotificationPosition", SetNotificationPosition},
    // args: none; answer: a text; does: the name of the test branch being played (empty for none)
    {"Steam", "getCurrentBetaName", GetBetaName},
    // args: file: text, text: text or number; answer: true or false; does: writes the text to the cloud file
    {"Steam", "cloudWrite", CloudWrite},
    // args: file: text; answer: a text; does: the cloud file's text (empty when it cannot be read)
    {"Steam", "cloudRead", CloudRead},
    // args: file: text; answer: true or false; does: deletes the cloud file
    {"Steam", "cloudDelete", CloudDelete},
    // args: key: text, value: text = none; answer: true or false; does: sets what the user's friends see them doing
    {"Steam", "setRichPresence", SetRichPresence},
    // args: none; answer: 1; does: clears every rich presence key
    {"Steam", "clearRichPresence", ClearRichPresence},
    // args: none; answer: true or false; does: whether the lookup has finished
    {"Steam", "isLeaderboardFindComplete", FindComplete},
    // args: none; answer: true or false; does: whether the leaderboard was found
    {"Steam", "isLeaderboardFound", Found},
    // args: none; answer: a number; does: how many rows the leaderboard has
    {"Steam", "getLeaderboardEntryCount", EntryCount},
    // args: score: int; answer: true or false; does: starts sending the score (false for one outside the 32-bit range)
    {"Steam", "uploadLeaderboardScore", UploadScore},
    // args: none; answer: true or false; does: whether the score sending has finished
    {"Steam", "isScoreUploadComplete", UploadComplete},
    // args: none; answer: true or false; does: whether the score was taken
    {"Steam", "wasScoreUploadSuccessful", UploadSuccessful},
    // args: none; answer: a number; does: the place the sent score reached
    {"Steam", "getUploadedRank", UploadedRank},
    // args: none; answer: true or false; does: whether the sent score replaced the user's earlier one
    {"Steam", "wasUploadScoreChanged", UploadChanged},
    // args: kind: int = 0, start: int = 1, end: int = 10; answer: true or false; does: as the method
    //   Steam.downloadLeaderboardEntries
    {"Steam", "downloadLeaderboardEntries", DownloadEntries},
    // args: none; answer: true or false; does: whether the fetching of rows has finished
    {"Steam", "isLeaderboardDownloadComplete", DownloadComplete},
    // args: none; answer: a number; does: how many rows were fetched
    {"Steam", "getDownloadedEntryCount", DownloadedCount},
    // args: index: int = -1; answer: a number; does: the place of a fetched row (0 when there is none)
    {"Steam", "getDownloadedEntryRank", DownloadedEntry},
    // args: index: int = -1; answer: a number; does: the score of a fetched row
    {"Steam", "getDownloadedEntryScore", DownloadedEntry},
    // args: index: int = -1; answer: true or false; does: whether a fetched row is the user's own
    {"Steam", "isDownloadedEntryMe", DownloadedEntry},
};

}  // namespace

std::span<const QueryEntry> SteamQueries() { return kSteamQueries; }

}  // namespace torvex
