// Stand-ins of the input subsystem's script rows: every Input row now
// answers through its own API file, so the list is empty.
#include "runtime/bind/api_stand_in.h"

namespace torvex {

std::span<const ApiStandInObject> InputApiStandIns() { return {}; }

}  // namespace torvex
