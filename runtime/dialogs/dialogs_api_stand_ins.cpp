// Stand-ins of the dialog script objects: Confirm and Pellick now answer
// through their own API files.
#include "runtime/bind/api_stand_in.h"

namespace torvex {

std::span<const ApiStandInObject> DialogsApiStandIns() { return {}; }

}  // namespace torvex
