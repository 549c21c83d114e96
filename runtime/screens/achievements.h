// Achievements: goals the author defines (normally in the data script
// "system/AchievementData", run on first use) and the story unlocks. An
// achievement is unlocked while the persistent system flag "achv." + id is
// not 0; unlocks are announced and mirrored to Steam through the Steam
// bridge. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

struct AchievementEntry {
  std::string id;
  std::string title;
  std::string description;  ///< with real line breaks
  bool hidden = false;
  std::string steamName;  ///< empty: the id is sent to Steam
};

class AchievementRegistry final {
 public:
  /// Adds the achievement or replaces the one with that id in place. An
  /// invalid id is refused with a message; an invalid Steam name is kept empty.
  void Define(const std::string& id, const std::string& title, const std::string& description, bool hidden,
              const std::string& steam_name);
  /// The index of the entry with exactly that id, -1 when none.
  int Find(std::string_view id) const;
  /// Runs the data script once per run, then offers the re-send to Steam.
  void LoadOnce();
  /// Empties the list and runs the data script again; the number of entries.
  int Reload();
  /// Sets the flag, mirrors to Steam and announces; false when the id is
  /// invalid or the achievement was unlocked already.
  bool Unlock(const std::string& id);
  /// Once per process, when the list is loaded and Steam has started: sends
  /// every unlocked achievement Steam does not know yet. The number sent.
  int ResendToSteam();

  std::vector<AchievementEntry> entries;
  bool loaded = false;
  bool notify = true;
  bool steamMirror = true;
  bool resent = false;
  bool loading = false;

 private:
  void RunDataScript();
};

/// The process-wide registry; its first use registers the Steam-ready
/// callback.
AchievementRegistry& GetAchievementRegistry();
/// 1 to 64 bytes of A-Z, a-z, 0-9, '_', '.', '-'.
bool IsValidAchievementId(std::string_view id);
/// False for an invalid id; else whether the flag "achv." + id is not 0.
bool IsAchievementUnlocked(std::string_view id);
/// GetAchievementRegistry().Unlock(id) (the scenario command's step).
bool UnlockAchievement(const std::string& id);

/// The script object `Achievement`; false for another object or an unknown
/// method.
bool CallAchievementMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                           BuiltinValue* result);

}  // namespace torvex
