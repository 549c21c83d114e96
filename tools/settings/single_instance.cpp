/*
 * Maps the runtime lock's attempt on "<name>.lock" to the tools' own result.
 */
#include "tools/settings/single_instance.h"

#include <string>

namespace torvex_tools {

SingleInstanceResult AcquireToolLock(SingleInstanceLock& lock, std::string_view name, std::string_view folder) {
  switch (lock.TryAcquireFile(std::string(name) + ".lock", folder)) {
    case SingleInstanceLock::Attempt::kAcquired: return SingleInstanceResult::kAcquired;
    case SingleInstanceLock::Attempt::kHeld: return SingleInstanceResult::kAlreadyRunning;
    // Leaves the switch, so anything but kAcquired or kHeld ends as kUnavailable.
    case SingleInstanceLock::Attempt::kFailed: break;
  }
  return SingleInstanceResult::kUnavailable;
}

}  // namespace torvex_tools
