// Stand-ins of the script objects (and System rows) whose bodies are the API
// host's: every one of them now answers through its own API file.
#include "runtime/bind/api_stand_in.h"

namespace torvex {

std::span<const ApiStandInObject> ApiHostStandIns() { return {}; }

}  // namespace torvex
