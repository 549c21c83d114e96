// Stand-ins of the message-window script objects: every one of them now
// answers through its own API file, so the list is empty.
#include "runtime/bind/api_stand_in.h"

namespace torvex {

std::span<const ApiStandInObject> MessageApiStandIns() { return {}; }

}  // namespace torvex
