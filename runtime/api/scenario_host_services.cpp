#include "runtime/api/scenario_host_services.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {
void ShowNotify(const std::string& /*text*/) { LogStandInOnce("ShowNotify"); }
void StopAllParticles() { LogStandInOnce("StopAllParticles"); }

bool ShowBgLayer(int /*layer*/, const std::string& /*image*/, int /*x*/, int /*y*/) {
  LogStandInOnce("ShowBgLayer");
  return false;
}

bool StartBgScroll(int /*layer*/, const std::string& /*image*/, int /*x*/, int /*y*/, double /*speed_x*/,
                   double /*speed_y*/) {
  LogStandInOnce("StartBgScroll");
  return false;
}

bool ShowScreen(std::string& answer, const std::string& /*name*/) {
  LogStandInOnce("ShowScreen");
  answer.clear();
  return false;
}

bool ShowCharacter(int /*layer*/, const std::string& /*spec*/, const std::string& /*position*/, int /*frames*/) {
  LogStandInOnce("ShowCharacter");
  return false;
}

}  // namespace torvex
