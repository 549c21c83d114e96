// The Steam bridge as the script queries reach it. The bridge library and the
// Steam client are not available here: the default bridge answers every
// operation with its neutral value (false, 0, empty text) and logs the first
// call of each. Tests put a recording bridge in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

class SteamBridge {
 public:
  virtual ~SteamBridge() = default;
  virtual bool IsInitialized();
  /// Whether the bridge has started Steam (the ready callback has run).
  virtual bool IsStarted();
  /// Marks the achievement achieved on the Steam side; false when refused.
  virtual bool SetAchievement(const std::string& name);
  /// Sends the changed stats and achievements to the Steam servers.
  virtual bool StoreStats();
  virtual bool FindLeaderboard(const std::string& name);
  virtual bool GetAchievement(const std::string& name);
  virtual int GetNumAchievements();
  virtual int GetStatInt(const std::string& name);
  virtual float GetStatFloat(const std::string& name);
  virtual bool IsOverlayEnabled();
  virtual bool CloudFileExists(const std::string& name);
  virtual std::uint64_t GetSteamId();
  virtual std::string GetPersonaName();
  virtual std::string GetCurrentGameLanguage();
  virtual std::string GetLastError();
  virtual int GetFriendCount();
  virtual bool UpdateAvgRateStat(const std::string& name, float count, double duration);
  virtual void TriggerScreenshot();
  virtual void ActivateOverlayToStore(std::uint32_t app_id, int flag);
  virtual void SetOverlayNotificationPosition(int position);
  virtual std::string GetCurrentBetaName();
  virtual bool CloudWrite(const std::string& name, const std::string& data);
  virtual std::string CloudRead(const std::string& name);
  virtual bool CloudDelete(const std::string& name);
  virtual bool SetRichPresence(const std::string& key, const std::string& value);
  virtual void ClearRichPresence();
  virtual bool IsLeaderboardFindComplete();
  virtual bool IsLeaderboardFound();
  virtual int GetLeaderboardEntryCount();
  virtual bool UploadLeaderboardScore(std::int32_t score);
  virtual bool IsScoreUploadComplete();
  virtual bool WasScoreUploadSuccessful();
  virtual int GetUploadedRank();
  virtual bool WasUploadScoreChanged();
  virtual bool DownloadLeaderboardEntries(int kind, int first, int last);
  virtual bool IsDownloadComplete();
  virtual int GetDownloadedEntryCount();
  /// Rank, score and own-entry flag of a downloaded entry; false (all 0) on failure.
  virtual bool GetDownloadedEntry(int index, int* rank, int* score, bool* is_me);
};

/// The function the bridge calls once it has started Steam (one at a time; an
/// empty function removes it).
void SetSteamReadyCallback(std::function<void()> callback);
/// Runs the ready callback, if any (the bridge, after starting Steam).
void NotifySteamReady();

/// The bridge in use: the neutral one unless a test set another.
SteamBridge& GetSteamBridge();
/// Replaces the bridge (null restores the neutral one).
void SetSteamBridgeForTest(SteamBridge* bridge);

}  // namespace torvex
