// One diagnostic line the first time a service whose owner is not built yet
// is called, so a run shows what reached it without flooding the log.
#pragma once

#include <string_view>

namespace torvex {

/// "[未実装] <name>: まだ何もしない" once per name per process.
void LogStandInOnce(std::string_view name);

}  // namespace torvex
