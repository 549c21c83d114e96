// The Steam object: start and stop, achievements and statistics, overlay and
// user, cloud files, rich presence and leaderboards, through the Steam
// bridge. The bridge checks names, sizes and ranges; this file converts the
// arguments and writes the answers, which carry no line prefix. The user's
// Steam id and persona name never appear in an answer text.
#include <cmath>
#include <limits>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/plugins/steam_bridge.h"
#include "runtime/script/api_args.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// "Steam.<method> ok" or " failed"; the call itself succeeds.
bool Answer(ApiCall& c, bool ok) {
  std::string text;
  SteamReply(c.call.method, ok, &text);
  return c.Bare(text);
}
// The same text, but a failed operation fails the call.
bool Outcome(ApiCall& c, bool ok) {
  Answer(c, ok);
  return ok;
}

bool Value(ApiCall& c, const std::string& value) { return c.Bare("Steam." + c.call.method + " -> " + value); }
bool Value(ApiCall& c, long long value) { return Value(c, std::to_string(value)); }
bool Value(ApiCall& c, bool value) { return Value(c, std::string(value ? "1" : "0")); }

bool Requires(ApiCall& c, const char* what) {
  c.Bare("Steam." + c.call.method + " requires " + what);
  return false;
}

// Optional result variables (the number and the text variable of one name),
// written whenever the name is given, with 0 or empty text on failure.
void StoreNumber(ApiCall& c, std::size_t i, std::int32_t value) {
  const std::string name = c.Text(i);
  if (!name.empty()) c.StoreInt(name, value);
}
void StoreText(ApiCall& c, std::size_t i, const std::string& value) {
  const std::string name = c.Text(i);
  if (!name.empty()) EngineOf(c).SetVarString(name, value);
}

// An unsigned 32-bit argument; def when missing, not a number or out of range.
std::uint32_t U32(ApiCall& c, std::size_t i, std::uint32_t def) {
  const double value = c.Real(i, def);
  if (!std::isfinite(value) || value < 0 || value > 4294967295.0) return def;
  return static_cast<std::uint32_t>(value);
}

// ---- start, stop and achievements ----

bool Init(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "appId");
  return Outcome(c, SteamInit(U32(c, 0, 0)));
}
bool Shutdown(ApiCall& c) {
  SteamShutdown();
  return Answer(c, true);
}
bool RunCallbacks(ApiCall& c) {
  PumpSteamCallbacks();
  return Answer(c, true);
}
bool IsInitialized(ApiCall& c) {
  const bool on = SteamIsInitialized();
  StoreNumber(c, 0, on ? 1 : 0);
  return Value(c, on);
}
bool SetAchievement(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  return Outcome(c, SteamSetAchievement(c.Text(0)));
}
bool GetAchievement(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  const bool achieved = SteamGetAchievement(c.Text(0));
  StoreNumber(c, 1, achieved ? 1 : 0);
  return Value(c, achieved);
}
bool ClearAchievement(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  return Outcome(c, SteamClearAchievement(c.Text(0)));
}
bool IndicateProgress(ApiCall& c) {
  if (c.Count() < 3) return Requires(c, "name, current, max");
  return Outcome(c, SteamIndicateProgress(c.Text(0), U32(c, 1, 0), U32(c, 2, 0)));
}
bool StoreStats(ApiCall& c) { return Outcome(c, SteamStoreStats()); }
bool GetNumAchievements(ApiCall& c) {
  const int n = SteamGetNumAchievements();
  StoreNumber(c, 0, n);
  return Value(c, static_cast<long long>(n));
}
bool SetStatInt(ApiCall& c) {
  if (c.Count() < 2) return Requires(c, "name, value");
  return Outcome(c, SteamSetStatInt(c.Text(0), c.Int(1, 0)));
}
bool GetStatInt(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  const int n = SteamGetStatInt(c.Text(0));
  StoreNumber(c, 1, n);
  return Value(c, static_cast<long long>(n));
}
bool SetStatFloat(ApiCall& c) {
  if (c.Count() < 2) return Requires(c, "name, value");
  return Outcome(c, SteamSetStatFloat(c.Text(0), static_cast<float>(c.Real(1, 0))));
}
bool GetStatFloat(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  const float value = SteamGetStatFloat(c.Text(0));
  const std::string text = FormatFloatShortest(value);
  const bool fits = std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f;
  StoreNumber(c, 1, fits ? static_cast<std::int32_t>(value) : 0);
  StoreText(c, 1, text);
  return Value(c, text);
}
bool UpdateAvgRateStat(ApiCall& c) {
  if (c.Count() < 3) return Requires(c, "name, count, seconds");
  const double count = c.Real(1, 0);
  // A count that is not a number or beyond the float range is not passed.
  const bool passable = !std::isnan(count) && count >= -1e30 && count <= 1e30;
  return Answer(c, passable && SteamUpdateAvgRateStat(c.Text(0), static_cast<float>(count), c.Real(2, 0)));
}

// ---- overlay and user ----

bool IsOverlayEnabled(ApiCall& c) {
  const bool on = SteamIsOverlayEnabled();
  StoreNumber(c, 0, on ? 1 : 0);
  return Value(c, on);
}
bool ActivateOverlay(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "dialog");
  SteamActivateOverlay(c.Text(0));
  return Answer(c, true);
}
bool ActivateOverlayToWebPage(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "url");
  SteamActivateOverlayToWebPage(c.Text(0));  // a refused page is logged there
  return Answer(c, true);
}
bool ActivateOverlayToStore(ApiCall& c) {
  return Answer(c, SteamActivateOverlayToStore(U32(c, 0, 0), c.Int(1, 0)));
}
bool SetOverlayNotificationPosition(ApiCall& c) {
  SteamSetOverlayNotificationPosition(c.Int(0, 1));
  return Answer(c, true);
}
bool TriggerScreenshot(ApiCall& c) {
  SteamTriggerScreenshot();
  return Answer(c, true);
}
bool GetSteamId(ApiCall& c) {
  const std::uint64_t id = SteamGetSteamId();
  StoreNumber(c, 0, static_cast<std::int32_t>(id & 0x7FFFFFFFu));
  StoreText(c, 0, std::to_string(id));
  return Value(c, std::string(id != 0 ? "(取れた。記録には出さない)" : "0"));
}
bool GetPersonaName(ApiCall& c) {
  const std::string name = SteamGetPersonaName();
  StoreText(c, 0, name);
  return Value(c, std::string(name.empty() ? "(空)" : "(取れた。記録には出さない)"));
}
bool GetCurrentGameLanguage(ApiCall& c) {
  const std::string language = SteamGetCurrentGameLanguage();
  StoreText(c, 0, language);
  return Value(c, language);
}
bool GetCurrentBetaName(ApiCall& c) {
  StoreText(c, 0, SteamGetCurrentBetaName());
  return Answer(c, true);
}
bool GetFriendCount(ApiCall& c) {
  const int n = SteamGetFriendCount();
  StoreNumber(c, 0, n);
  return Value(c, static_cast<long long>(n));
}
bool GetLastError(ApiCall& c) {
  StoreText(c, 0, SteamGetLastError());
  return Answer(c, true);
}
bool SetRichPresence(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "key[, value]");
  return Answer(c, SteamSetRichPresence(c.Text(0), c.Text(1)));
}
bool ClearRichPresence(ApiCall& c) {
  SteamClearRichPresence();
  return Answer(c, true);
}

// ---- cloud files ----

bool CloudFileExists(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "filename");
  const bool exists = SteamCloudFileExists(c.Text(0));
  StoreNumber(c, 1, exists ? 1 : 0);
  return Value(c, exists);
}
bool CloudDelete(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "filename");
  return Outcome(c, SteamCloudDelete(c.Text(0)));
}
bool CloudWrite(ApiCall& c) {
  if (c.Count() < 2) return Requires(c, "filename, text");
  const bool ok = SteamCloudWrite(c.Text(0), c.Text(1));
  StoreNumber(c, 2, ok ? 1 : 0);
  return Answer(c, ok);
}
bool CloudRead(ApiCall& c) {
  if (c.Count() < 2) return Requires(c, "filename, varName");
  std::string text;
  const bool ok = SteamCloudRead(c.Text(0), &text);
  StoreText(c, 1, text);
  StoreNumber(c, 1, ok ? 1 : 0);
  return Answer(c, ok);
}

// ---- leaderboards ----

bool FindLeaderboard(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "name");
  return Outcome(c, SteamFindLeaderboard(c.Text(0)));
}
bool UploadLeaderboardScore(ApiCall& c) {
  if (!c.Has(0)) return Requires(c, "score");
  return Outcome(c, SteamUploadLeaderboardScore(c.Int(0, 0)));
}
bool DownloadLeaderboardEntries(ApiCall& c) {
  return Answer(c, SteamDownloadLeaderboardEntries(c.Int(0, 0), c.Int(1, 1), c.Int(2, 10)));
}
bool DownloadedEntry(ApiCall& c) {
  int rank = 0;
  int score = 0;
  bool is_me = false;
  SteamGetDownloadedEntry(c.Int(0, -1), &rank, &score, &is_me);
  int value = is_me ? 1 : 0;
  if (c.call.method == "getDownloadedEntryRank") value = rank;
  if (c.call.method == "getDownloadedEntryScore") value = score;
  StoreNumber(c, 1, value);
  return Value(c, static_cast<long long>(value));
}

// The leaderboard state queries, each with an optional variable.
template <bool (*Query)()>
bool YesNo(ApiCall& c) {
  const bool on = Query();
  StoreNumber(c, 0, on ? 1 : 0);
  return Value(c, on);
}
template <int (*Query)()>
bool Count(ApiCall& c) {
  const int n = Query();
  StoreNumber(c, 0, n);
  return Value(c, static_cast<long long>(n));
}

constexpr ApiMethod kSteamMethods[] = {
    // args: appId: int; answer: "Steam.init ok" or "Steam.init failed"; does: connects to the store's client for the
    //   game's app id (a failure fails the call)
    {"init", Init},
    // args: none; answer: "Steam.shutdown ok"; does: disconnects from the store's client
    {"shutdown", Shutdown},
    // args: none; answer: "Steam.runCallbacks ok"; does: handles the store's waiting answers now
    {"runCallbacks", RunCallbacks},
    // args: variable: text = none; answer: "Steam.isInitialized -> 1" or "... -> 0"; does: whether the store is
    //   connected; the variable gets 1 or 0 (here and in the other methods with a variable, which is written when
    //   named)
    {"isInitialized", IsInitialized},
    // args: name: text; answer: "Steam.setAchievement ok" or "Steam.setAchievement failed"; does: unlocks the
    //   achievement (storeStats sends it)
    {"setAchievement", SetAchievement},
    // args: name: text, variable: text = none; answer: "Steam.getAchievement -> 1" or "... -> 0"; does: whether the
    //   achievement is unlocked
    {"getAchievement", GetAchievement},
    // args: name: text; answer: "Steam.clearAchievement ok" or "Steam.clearAchievement failed"; does: locks the
    //   achievement again
    {"clearAchievement", ClearAchievement},
    // args: name: text, current: int, max: int; answer: "Steam.indicateProgress ok" or "Steam.indicateProgress failed";
    //   does: shows the player the progress towards the achievement
    {"indicateProgress", IndicateProgress},
    // args: none; answer: "Steam.storeStats ok" or "Steam.storeStats failed"; does: sends the changed achievements and
    //   statistics to the store
    {"storeStats", StoreStats},
    // args: variable: text = none; answer: "Steam.getNumAchievements -> <n>"; does: how many achievements the game has
    {"getNumAchievements", GetNumAchievements},
    // args: name: text, value: int; answer: "Steam.setStatInt ok" or "Steam.setStatInt failed"; does: sets a
    //   whole-number statistic
    {"setStatInt", SetStatInt},
    // args: name: text, variable: text = none; answer: "Steam.getStatInt -> <n>"; does: reads a whole-number statistic
    {"getStatInt", GetStatInt},
    // args: name: text, value: real; answer: "Steam.setStatFloat ok" or "Steam.setStatFloat failed"; does: sets a
    //   fractional statistic
    {"setStatFloat", SetStatFloat},
    // args: name: text, variable: text = none; answer: "Steam.getStatFloat -> <value>"; does: reads a fractional
    //   statistic; the variable gets its whole part as a number and its text
    {"getStatFloat", GetStatFloat},
    // args: name: text, count: real, seconds: real; answer: "Steam.updateAvgRateStat ok" or "Steam.updateAvgRateStat
    //   failed"; does: adds to an average-rate statistic
    {"updateAvgRateStat", UpdateAvgRateStat},
    // args: variable: text = none; answer: "Steam.isOverlayEnabled -> 1" or "... -> 0"; does: whether the store's
    //   overlay can open
    {"isOverlayEnabled", IsOverlayEnabled},
    // args: dialog: text; answer: "Steam.activateOverlay ok"; does: opens the overlay at the dialog ("friends",
    //   "achievements", ...)
    {"activateOverlay", ActivateOverlay},
    // args: url: text; answer: "Steam.activateOverlayToWebPage ok"; does: opens the overlay's browser at the page (a
    //   refused address is logged)
    {"activateOverlayToWebPage", ActivateOverlayToWebPage},
    // args: appId: int = 0, flag: int = 0 (0-2); answer: "Steam.activateOverlayToStore ok" or
    //   "Steam.activateOverlayToStore failed"; does: opens the overlay at the game's store page
    {"activateOverlayToStore", ActivateOverlayToStore},
    // args: position: int = 1 (0-3); answer: "Steam.setOverlayNotificationPosition ok"; does: the corner the store's
    //   notices appear in
    {"setOverlayNotificationPosition", SetOverlayNotificationPosition},
    // args: none; answer: "Steam.triggerScreenshot ok"; does: takes a screenshot through the store
    {"triggerScreenshot", TriggerScreenshot},
    // args: variable: text = none; answer: "Steam.getSteamId -> (取れた。記録には出さない)", or "... -> 0"; does: the user's id,
    //   into the variable only (its text in full, its number cut to 31 bits)
    {"getSteamId", GetSteamId},
    // args: variable: text = none; answer: "Steam.getPersonaName -> (取れた。記録には出さない)", or "... -> (空)"; does: the user's
    //   name, into the text variable only
    {"getPersonaName", GetPersonaName},
    // args: variable: text = none; answer: "Steam.getCurrentGameLanguage -> <language>"; does: the language the player
    //   chose for the game
    {"getCurrentGameLanguage", GetCurrentGameLanguage},
    // args: variable: text = none; answer: "Steam.getCurrentBetaName ok"; does: the name of the test branch being
    //   played, into the text variable (empty for none)
    {"getCurrentBetaName", GetCurrentBetaName},
    // args: variable: text = none; answer: "Steam.getFriendCount -> <n>"; does: how many friends the user has
    {"getFriendCount", GetFriendCount},
    // args: variable: text = none; answer: "Steam.getLastError ok"; does: the last error of the store's bridge, into
    //   the text variable
    {"getLastError", GetLastError},
    // args: key: text, value: text = none; answer: "Steam.setRichPresence ok" or "Steam.setRichPresence failed"; does:
    //   sets what the user's friends see them doing (key 1-63 bytes, value at most 255)
    {"setRichPresence", SetRichPresence},
    // args: none; answer: "Steam.clearRichPresence ok"; does: clears every rich presence key
    {"clearRichPresence", ClearRichPresence},
    // args: file: text, variable: text = none; answer: "Steam.cloudFileExists -> 1" or "... -> 0"; does: whether the
    //   file is in the store's cloud
    {"cloudFileExists", CloudFileExists},
    // args: file: text; answer: "Steam.cloudDelete ok" or "Steam.cloudDelete failed"; does: deletes the cloud file
    {"cloudDelete", CloudDelete},
    // args: file: text, text: text, variable: text = none; answer: "Steam.cloudWrite ok" or "Steam.cloudWrite failed";
    //   does: writes the text (at most 1 MiB) to the cloud file; a name is 1-120 letters, digits, ".", "_" or "-"
    {"cloudWrite", CloudWrite},
    // args: file: text, variable: text; answer: "Steam.cloudRead ok" or "Steam.cloudRead failed"; does: reads the cloud
    //   file into the text variable; its number gets 1 or 0
    {"cloudRead", CloudRead},
    // args: name: text; answer: "Steam.findLeaderboard ok" or "Steam.findLeaderboard failed"; does: starts looking the
    //   leaderboard up (isLeaderboardFindComplete tells when it is done)
    {"findLeaderboard", FindLeaderboard},
    // args: score: int; answer: "Steam.uploadLeaderboardScore ok" or "Steam.uploadLeaderboardScore failed"; does:
    //   starts sending the score to the leaderboard found
    {"uploadLeaderboardScore", UploadLeaderboardScore},
    // args: kind: int = 0 (0 global, 1 around the user, 2 friends), start: int = 1, end: int = 10; answer:
    //   "Steam.downloadLeaderboardEntries ok" or "Steam.downloadLeaderboardEntries failed"; does: starts fetching the
    //   leaderboard's rows (global: at most 100 from 1; around the user: -100 to 100)
    {"downloadLeaderboardEntries", DownloadLeaderboardEntries},
    // args: index: int = -1, variable: text = none; answer: "Steam.getDownloadedEntryRank -> <rank>"; does: the place
    //   of a fetched row
    {"getDownloadedEntryRank", DownloadedEntry},
    // args: index: int = -1, variable: text = none; answer: "Steam.getDownloadedEntryScore -> <score>"; does: the score
    //   of a fetched row
    {"getDownloadedEntryScore", DownloadedEntry},
    // args: index: int = -1, variable: text = none; answer: "Steam.isDownloadedEntryMe -> 1" or "... -> 0"; does:
    //   whether a fetched row is the user's own
    {"isDownloadedEntryMe", DownloadedEntry},
    // args: variable: text = none; answer: "Steam.isLeaderboardFindComplete -> 1" or "... -> 0"; does: whether the
    //   lookup has finished
    {"isLeaderboardFindComplete", YesNo<&SteamIsLeaderboardFindComplete>},
    // args: variable: text = none; answer: "Steam.isLeaderboardFound -> 1" or "... -> 0"; does: whether the leaderboard
    //   was found
    {"isLeaderboardFound", YesNo<&SteamIsLeaderboardFound>},
    // args: variable: text = none; answer: "Steam.getLeaderboardEntryCount -> <n>"; does: how many rows the leaderboard
    //   has
    {"getLeaderboardEntryCount", Count<&SteamGetLeaderboardEntryCount>},
    // args: variable: text = none; answer: "Steam.isScoreUploadComplete -> 1" or "... -> 0"; does: whether the score
    //   sending has finished
    {"isScoreUploadComplete", YesNo<&SteamIsScoreUploadComplete>},
    // args: variable: text = none; answer: "Steam.wasScoreUploadSuccessful -> 1" or "... -> 0"; does: whether the score
    //   was taken
    {"wasScoreUploadSuccessful", YesNo<&SteamWasScoreUploadSuccessful>},
    // args: variable: text = none; answer: "Steam.getUploadedRank -> <rank>"; does: the place the sent score reached
    {"getUploadedRank", Count<&SteamGetUploadedRank>},
    // args: variable: text = none; answer: "Steam.wasUploadScoreChanged -> 1" or "... -> 0"; does: whether the sent
    //   score replaced the user's earlier one
    {"wasUploadScoreChanged", YesNo<&SteamWasUploadScoreChanged>},
    // args: variable: text = none; answer: "Steam.isLeaderboardDownloadComplete -> 1" or "... -> 0"; does: whether the
    //   fetching of rows has finished
    {"isLeaderboardDownloadComplete", YesNo<&SteamIsDownloadComplete>},
    // args: variable: text = none; answer: "Steam.getDownloadedEntryCount -> <n>"; does: how many rows were fetched
    {"getDownloadedEntryCount", Count<&SteamGetDownloadedEntryCount>},
};

}  // namespace

bool SteamApiObject(ApiCall& c) { return RunMethodTable(kSteamMethods, c); }

}  // namespace torvex
