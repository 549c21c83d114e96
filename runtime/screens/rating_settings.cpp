#include "runtime/screens/rating_settings.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

std::string RatingSettings::MapAssetName(std::string_view name) const {
  // No alternates are registered yet.
  return std::string(name);
}

int RatingSettings::GetEffectiveLevel() const {
  // No level is configured yet: the lowest.
  return 0;
}

std::string ApplyRatingAlternatives(std::string_view text) {
  if (text.find("<rating=") != std::string_view::npos) LogStandInOnce("ApplyRatingAlternatives");
  return std::string(text);
}

RatingSettings& GetRatingSettings() {
  static RatingSettings settings;
  return settings;
}

}  // namespace torvex
