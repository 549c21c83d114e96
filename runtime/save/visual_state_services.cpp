#include "runtime/save/visual_state_services.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void ClearAllVisuals() { LogStandInOnce("ClearAllVisuals"); }

}  // namespace torvex
