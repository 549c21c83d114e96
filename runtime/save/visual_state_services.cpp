#include "runtime/save/visual_state_services.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void ClearAllVisuals() { LogStandInOnce("ClearAllVisuals"); }

void SaveQuickResume(const std::string& /*script*/, const std::string& /*label*/,
                     const std::unordered_map<std::string, int>& /*variables*/, std::size_t /*index*/) {
  LogStandInOnce("SaveQuickResume");
}

void SaveSeries(const std::string& /*series*/, const std::string& /*script*/, const std::string& /*label*/,
                const std::unordered_map<std::string, int>& /*variables*/, std::size_t /*index*/) {
  LogStandInOnce("SaveSeries");
}

void FlushPersistentState() { LogStandInOnce("FlushPersistentState"); }

bool VisualState::Deserialize(const std::vector<std::uint8_t>& /*blob*/) {
  LogStandInOnce("VisualState::Deserialize");
  return false;
}

}  // namespace torvex
