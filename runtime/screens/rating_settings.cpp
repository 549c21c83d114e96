#include "runtime/screens/rating_settings.h"

namespace torvex {

std::string RatingSettings::MapAssetName(std::string_view name) const {
  // No alternates are registered yet.
  return std::string(name);
}

int RatingSettings::GetEffectiveLevel() const {
  // No level is configured yet: the lowest.
  return 0;
}

RatingSettings& GetRatingSettings() {
  static RatingSettings settings;
  return settings;
}

}  // namespace torvex
