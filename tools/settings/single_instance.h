// The tools' single-instance rule: the runtime's exclusive lock on
// "<name>.lock" in the runtime folder the game uses too, held for the life of
// the lock object. The kernel drops it when the process ends, also after a
// crash.
#pragma once

#include <string_view>

#include "runtime/core/single_instance.h"

namespace torvex_tools {

using torvex::SingleInstanceLock;

enum class SingleInstanceResult { kAcquired, kAlreadyRunning, kUnavailable };

/// Takes the lock "<name>.lock" (`name` such as "TORVEX.Ostrel.SingleInstance")
/// in `folder` (empty: the runtime folder the process started with, as the
/// game's lock). kUnavailable when the name is not a plain file name or the
/// file cannot be opened; kAlreadyRunning when another holder has it.
SingleInstanceResult AcquireToolLock(SingleInstanceLock& lock, std::string_view name, std::string_view folder = {});

}  // namespace torvex_tools
