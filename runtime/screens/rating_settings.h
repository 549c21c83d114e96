// Content rating levels: the level names, the author's maximum and lock, the
// player's chosen level, the "<rating=N>" passages of message texts and the
// alternates that replace an asset below the level it needs. One process-wide
// record; main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

/// An asset stem (path with '/' and without extension) replaced by another
/// stem while the level in effect is below `level`.
struct RatingAlternate {
  std::string key;
  int level = 0;
  std::string alternative;
};

class RatingSettings final {
 public:
  RatingSettings();

  /// Replaces the level names with the non-empty texts (the three default
  /// words when none); lowers the maximum to the new highest level when it
  /// lies above it or was never set. Returns the highest level.
  int SetLevels(const std::vector<std::string>& names);
  /// The chosen level; a negative one as -1 (none). Returns what was stored.
  int SetLevel(int level);
  /// While locked the lock level, else the chosen level (the maximum when none),
  /// never above the maximum.
  int GetEffectiveLevel() const;
  /// The player's chosen level; -1 for none.
  int GetLevel() const { return m_chosen; }

  /// Author's cap, clamped to the level names.
  void SetMax(int level);
  int GetMax() const { return m_maximum; }
  /// A negative level unlocks; else locks at the level (at most the highest).
  void Lock(int level);
  void Unlock() { m_locked = false; }
  bool IsLocked() const { return m_locked; }
  const std::vector<std::string>& names() const { return m_names; }
  int HighestLevel() const { return static_cast<int>(m_names.size()) - 1; }

  /// Adds or replaces the alternate of `path`; ignored when a path is empty.
  void AddAlternate(std::string_view path, int level, std::string_view alternative);
  void ClearAlternates() { m_alternates.clear(); }
  /// The asset name to load in place of `name` at the level in effect: the
  /// first alternate that needs a higher level and matches the name's stem
  /// (ASCII case ignored) gives its stem with the name's extension; otherwise
  /// the name as it came.
  std::string ResolveAlternate(std::string_view name) const;

 private:
  std::vector<std::string> m_names;
  bool m_max_set = false;
  int m_maximum = 2;
  bool m_locked = false;
  int m_lock_level = 0;
  int m_chosen = -1;
  std::vector<RatingAlternate> m_alternates;
};

/// The process-wide rating settings (created on first use).
RatingSettings& GetRatingSettings();

/// The text with its "<rating=N>" .. "</rating>" passages kept when the level
/// in effect is at least N, dropped with their tags otherwise. Tags nest; a
/// passage nested deeper than 32 tags is dropped; a stray closing tag goes.
std::string FilterRatingTags(std::string_view text);
/// GetRatingSettings().ResolveAlternate(name).
std::string ResolveRatingAlternate(std::string_view name);
/// '\' turned into '/', then (stem, extension) split at the last '.' after the
/// last '/'; the extension keeps its dot and is empty when there is none.
std::pair<std::string, std::string> SplitStemExtension(std::string_view path);
/// 1 to 6 decimal digits between optional spaces and tabs give their value;
/// anything else 1048576, a level no setting reaches.
int ParseRatingLevel(std::string_view text);

/// The script object `Rating`; false for another object or an unknown method.
bool CallRatingMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                      BuiltinValue* result);

}  // namespace torvex
