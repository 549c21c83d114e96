#include "runtime/screens/menu_checks.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void RefreshMenuChecks() { LogStandInOnce("RefreshMenuChecks"); }

}  // namespace torvex
