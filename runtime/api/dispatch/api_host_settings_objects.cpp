// Single settings the API host keeps for other subsystems, reached through
// objects whose other methods still answer through their stand-ins: the
// voice character scale (Sound), the effect design size (FX), staff-roll
// skipping, petals and speed (StaffRoll).
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/view_and_settings.h"

namespace torvex {
namespace {

bool SetDesignSize(ApiCall& c) {
  SetFxDesignSize(c.Int(0, 1280), c.Int(1, 720));
  return c.Ok("FX.setDesignSize ok");
}

constexpr ApiMethod kFxMethods[] = {
    {"setDesignSize", &SetDesignSize},
};

bool SetSkippable(ApiCall& c) {
  SetStaffRollSkippable(!c.Has(0) || c.Int(0, 1) != 0);
  return c.Ok("StaffRoll.setSkippable ok");
}

bool SetPetalCount(ApiCall& c) {
  SetStaffRollPetalCount(c.Has(0) ? c.Int(0, 24) : 0);
  return c.Ok("StaffRoll.setPetalCount ok");
}

bool SetSpeed(ApiCall& c) {
  SetStaffRollSpeed(c.Int(0, 70));
  return c.Ok("StaffRoll.setSpeed ok");
}

constexpr ApiMethod kStaffRollMethods[] = {
    {"setSkippable", &SetSkippable},
    {"setPetalCount", &SetPetalCount},
    {"setSpeed", &SetSpeed},
};

}  // namespace

bool FxApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kFxMethods, c); }
bool StaffRollApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kStaffRollMethods, c); }

}  // namespace torvex
