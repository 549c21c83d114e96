#include "runtime/api/scenario_host_services.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

bool g_skip_mode = false;

}  // namespace

void SetMessageWindowVisible(bool /*visible*/) { LogStandInOnce("SetMessageWindowVisible"); }

void ShowNotify(const std::string& /*text*/) { LogStandInOnce("ShowNotify"); }
void StopAllParticles() { LogStandInOnce("StopAllParticles"); }
bool GetSkipMode() { return g_skip_mode; }
void SetSkipMode(bool on) { g_skip_mode = on; }
void SetSceneSkip(bool /*on*/) { LogStandInOnce("SetSceneSkip"); }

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

}  // namespace torvex
