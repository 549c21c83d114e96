// Rating settings: which asset names are replaced by alternates at the
// current rating level.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

class RatingSettings final {
 public:
  /// The name to resolve in place of `name` at the current effective level:
  /// the name itself while no alternate applies. Never fails.
  std::string MapAssetName(std::string_view name) const;
  /// The current level limited by the lock cap or the maximum.
  int GetEffectiveLevel() const;
  /// The level the player chose; -1 for none.
  int GetLevel() const { return m_level; }
  /// Stores the level; a negative one as -1.
  void SetLevel(int level) { m_level = level < 0 ? -1 : level; }

 private:
  int m_level = -1;
};

/// The "<rating=" .. "</rating>" alternatives of a text resolved for the
/// current level (none are defined yet: the text unchanged).
std::string ApplyRatingAlternatives(std::string_view text);

/// The process-wide rating settings (created on first use).
RatingSettings& GetRatingSettings();

}  // namespace torvex
