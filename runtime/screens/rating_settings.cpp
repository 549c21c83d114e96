#include "runtime/screens/rating_settings.h"

namespace torvex {

std::string RatingSettings::MapAssetName(std::string_view name) const {
  // No alternates are registered yet.
  return std::string(name);
}

RatingSettings& GetRatingSettings() {
  static RatingSettings settings;
  return settings;
}

}  // namespace torvex
