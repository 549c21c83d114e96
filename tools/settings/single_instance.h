// The tools' single-instance rule: the runtime's exclusive lock on
// "<name>.lock" in $XDG_RUNTIME_DIR, held for the life of the lock object.
// The kernel drops it when the process ends, also after a crash.
#pragma once

#include <string_view>

#include "runtime/core/single_instance.h"

namespace torvex_tools {

using torvex::SingleInstanceLock;

enum class SingleInstanceResult { kAcquired, kAlreadyRunning, kUnavailable };

/// Takes the lock "<name>.lock" (`name` such as "TORVEX.Ostrel.SingleInstance")
/// in $XDG_RUNTIME_DIR. kUnavailable when that folder is not an absolute path
/// or the file cannot be opened; kAlreadyRunning when another holder has it.
SingleInstanceResult AcquireToolLock(SingleInstanceLock& lock, std::string_view name);

}  // namespace torvex_tools
