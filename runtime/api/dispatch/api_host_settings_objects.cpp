// Single settings the API host keeps for other subsystems, reached through
// objects whose other methods still answer through their stand-ins: the
// effect design size (FX).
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

}  // namespace

bool FxApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kFxMethods, c); }

}  // namespace torvex
