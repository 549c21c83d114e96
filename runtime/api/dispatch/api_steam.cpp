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
  if (!name.empty()) EngineOf(c).stringVars[name] = value;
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
    {"init", Init},
    {"shutdown", Shutdown},
    {"runCallbacks", RunCallbacks},
    {"isInitialized", IsInitialized},
    {"setAchievement", SetAchievement},
    {"getAchievement", GetAchievement},
    {"clearAchievement", ClearAchievement},
    {"indicateProgress", IndicateProgress},
    {"storeStats", StoreStats},
    {"getNumAchievements", GetNumAchievements},
    {"setStatInt", SetStatInt},
    {"getStatInt", GetStatInt},
    {"setStatFloat", SetStatFloat},
    {"getStatFloat", GetStatFloat},
    {"updateAvgRateStat", UpdateAvgRateStat},
    {"isOverlayEnabled", IsOverlayEnabled},
    {"activateOverlay", ActivateOverlay},
    {"activateOverlayToWebPage", ActivateOverlayToWebPage},
    {"activateOverlayToStore", ActivateOverlayToStore},
    {"setOverlayNotificationPosition", SetOverlayNotificationPosition},
    {"triggerScreenshot", TriggerScreenshot},
    {"getSteamId", GetSteamId},
    {"getPersonaName", GetPersonaName},
    {"getCurrentGameLanguage", GetCurrentGameLanguage},
    {"getCurrentBetaName", GetCurrentBetaName},
    {"getFriendCount", GetFriendCount},
    {"getLastError", GetLastError},
    {"setRichPresence", SetRichPresence},
    {"clearRichPresence", ClearRichPresence},
    {"cloudFileExists", CloudFileExists},
    {"cloudDelete", CloudDelete},
    {"cloudWrite", CloudWrite},
    {"cloudRead", CloudRead},
    {"findLeaderboard", FindLeaderboard},
    {"uploadLeaderboardScore", UploadLeaderboardScore},
    {"downloadLeaderboardEntries", DownloadLeaderboardEntries},
    {"getDownloadedEntryRank", DownloadedEntry},
    {"getDownloadedEntryScore", DownloadedEntry},
    {"isDownloadedEntryMe", DownloadedEntry},
    {"isLeaderboardFindComplete", YesNo<&SteamIsLeaderboardFindComplete>},
    {"isLeaderboardFound", YesNo<&SteamIsLeaderboardFound>},
    {"getLeaderboardEntryCount", Count<&SteamGetLeaderboardEntryCount>},
    {"isScoreUploadComplete", YesNo<&SteamIsScoreUploadComplete>},
    {"wasScoreUploadSuccessful", YesNo<&SteamWasScoreUploadSuccessful>},
    {"getUploadedRank", Count<&SteamGetUploadedRank>},
    {"wasUploadScoreChanged", YesNo<&SteamWasUploadScoreChanged>},
    {"isLeaderboardDownloadComplete", YesNo<&SteamIsDownloadComplete>},
    {"getDownloadedEntryCount", Count<&SteamGetDownloadedEntryCount>},
};

}  // namespace

bool SteamApiObject(ApiCall& c) { return RunMethodTable(kSteamMethods, c); }

}  // namespace torvex
