// Defaults of the exit services are chosen at the call (see the header).
#include "runtime/api/host/system_exit.h"

#include "runtime/api/host/api_host_state.h"

namespace torvex {

ApiExitServices& GetApiExitServices() {
  return HostState().exitServices;
}

}  // namespace torvex
