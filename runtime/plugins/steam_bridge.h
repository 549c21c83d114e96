// The Steam bridge: the outside library dunsteam, which a game ships in its
// DLL folder beside the Steam client library, bound by its Steam_* exports.
// The runtime never calls the client library itself. This file holds the
// connection (made early, before the window exists so that the overlay can
// attach to the renderer, or by Steam.init), the callback pump, the stop of
// an early connection the allow list does not permit, shutdown, and the
// operations that the Steam script object, the script queries and the
// achievements call. Every operation answers its neutral value (false, 0,
// empty text) while the bridge is unavailable or its export is missing.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/module.h"

namespace torvex {

// ---- the connection ----

/// Binds the exports of the module; true when Steam_Init, Steam_Shutdown and
/// Steam_RunCallbacks are present.
bool BindSteamDll(ModuleHandle module);
/// The gate of every operation: loads and binds the bridge through the
/// plug-in loader on first use; false once the bridge was switched off.
bool IsSteamAvailable();
/// Connects before the window when both libraries lie in `exe_folder`'s DLL
/// folder and an app id source exists (the SteamAppId variable or
/// steam_appid.txt beside the executable). Its success line is held for
/// FlushEarlySteamStart.
bool StartSteamEarly(const std::string& exe_folder);
/// Logs the held start line and runs the ready hook when connected.
void FlushEarlySteamStart();
/// Steam.init: reuses a connection, else connects with the app id.
bool SteamInit(std::uint32_t app_id);
/// Marks the connection made and starts the 16 ms callback timer.
void StartSteamCallbackTimer();
/// Runs the bridge's callbacks, at most once per 8 ms whoever asks (timer,
/// frame tick, script); true when they ran.
bool PumpSteamCallbacks();
/// After the allow list is fixed: ends an early connection whose bridge the
/// list does not permit and switches the bridge off for the run.
void StopEarlySteamIfNotAllowed();
/// Steam.shutdown.
void SteamShutdown();
/// After the run loop: closes a connection that is still up.
void ShutdownSteamAtExit();
/// "[Steam] " + text to the diagnostic log.
void SteamLog(const std::string& text);
/// The function run after a connection has been made (an empty one removes it).
void SetSteamReadyHook(std::function<void()> hook);
bool IsSteamConnected();

// ---- the operations ----

bool SteamIsInitialized();
bool SteamSetAchievement(const std::string& name);
/// The achieved flag Steam holds for the name.
bool SteamGetAchievement(const std::string& name);
bool SteamClearAchievement(const std::string& name);
bool SteamIndicateProgress(const std::string& name, std::uint32_t current, std::uint32_t max);
/// Sends the changed stats and achievements to the Steam servers.
bool SteamStoreStats();
int SteamGetNumAchievements();
bool SteamSetStatInt(const std::string& name, std::int32_t value);
int SteamGetStatInt(const std::string& name);
bool SteamSetStatFloat(const std::string& name, float value);
float SteamGetStatFloat(const std::string& name);
/// Refused without a call unless seconds > 0 and count is a number.
bool SteamUpdateAvgRateStat(const std::string& name, float count, double seconds);

bool SteamIsOverlayEnabled();
void SteamActivateOverlay(const std::string& dialog);
/// Only pages starting with "https://" or "http://" (case-sensitive) are
/// opened; false, with a log line, for any other.
bool SteamActivateOverlayToWebPage(const std::string& url);
/// False for app id 0; a flag outside 0..2 is sent as 0.
bool SteamActivateOverlayToStore(std::uint32_t app_id, std::int32_t flag);
/// Positions 0..3 only; false for others.
bool SteamSetOverlayNotificationPosition(std::int32_t position);
void SteamTriggerScreenshot();
/// 0 when unavailable. Never write it to a log.
std::uint64_t SteamGetSteamId();
/// Empty when unavailable. Never write it to a log.
std::string SteamGetPersonaName();
std::string SteamGetCurrentGameLanguage();
/// Empty when the bridge answers false.
std::string SteamGetCurrentBetaName();
/// The bridge's last error; asked only once a bind was attempted.
std::string SteamGetLastError();
/// Regular friends; negative answers become 0.
int SteamGetFriendCount();
/// Key of 1..63 bytes and value of at most 255 bytes; false, with a log
/// line, otherwise.
bool SteamSetRichPresence(const std::string& key, const std::string& value);
void SteamClearRichPresence();

/// 1..120 bytes of ASCII letters, digits, '.', '_' and '-', not starting
/// with '.', without "..".
bool IsValidCloudFileName(const std::string& name);
bool SteamCloudFileExists(const std::string& name);
bool SteamCloudDelete(const std::string& name);
/// 1..1,048,576 bytes under a valid name.
bool SteamCloudWrite(const std::string& name, const std::string& data);
/// The file's text (empty on failure); true when something was read.
bool SteamCloudRead(const std::string& name, std::string* text);

bool SteamFindLeaderboard(const std::string& name);
bool SteamUploadLeaderboardScore(std::int32_t score);
/// kind 0 (global): 1 <= start <= end, at most 100 rows; kind 1 (around the
/// user): -100 <= start <= end <= 100; kind 2 (friends): any range. Other
/// kinds and ranges are refused with a log line.
bool SteamDownloadLeaderboardEntries(std::int32_t kind, std::int32_t start, std::int32_t end);
/// Leaderboard position, score and whether it is the user's own entry; all
/// 0 when the bridge fails.
bool SteamGetDownloadedEntry(std::int32_t index, int* rank, int* score, bool* is_me);
bool SteamIsLeaderboardFindComplete();
bool SteamIsLeaderboardFound();
int SteamGetLeaderboardEntryCount();
bool SteamIsScoreUploadComplete();
bool SteamWasScoreUploadSuccessful();
int SteamGetUploadedRank();
bool SteamWasUploadScoreChanged();
bool SteamIsDownloadComplete();
int SteamGetDownloadedEntryCount();

/// Tests: the record back to its start but for the ready hook (no shutdown
/// call, timer stopped).
void ResetSteamBridgeForTest();

}  // namespace torvex
