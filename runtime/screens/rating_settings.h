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
};

/// The "<rating=" .. "</rating>" alternatives of a text resolved for the
/// current level (none are defined yet: the text unchanged).
std::string ApplyRatingAlternatives(std::string_view text);

/// The process-wide rating settings (created on first use).
RatingSettings& GetRatingSettings();

}  // namespace torvex
