#include "tools/settings/single_instance.h"

#include <cstdlib>
#include <string>

namespace torvex_tools {

SingleInstanceResult AcquireToolLock(SingleInstanceLock& lock, std::string_view name) {
  lock.Release();
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || runtime_dir[0] != '/') return SingleInstanceResult::kUnavailable;
  switch (lock.TryAcquireFile(std::string(name) + ".lock", runtime_dir)) {
    case SingleInstanceLock::Attempt::kAcquired: return SingleInstanceResult::kAcquired;
    case SingleInstanceLock::Attempt::kHeld: return SingleInstanceResult::kAlreadyRunning;
    case SingleInstanceLock::Attempt::kFailed: break;
  }
  return SingleInstanceResult::kUnavailable;
}

}  // namespace torvex_tools
