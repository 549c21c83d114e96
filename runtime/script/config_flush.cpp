/*
 * Only logs that the flush was called; no settings are written.
 */
#include "runtime/script/config_flush.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void FlushConfigVarsIfDue() { LogStandInOnce("FlushConfigVarsIfDue"); }

}  // namespace torvex
