// Defaults of the exit services are chosen at the call (see the header).
#include "runtime/api/host/system_exit.h"

namespace torvex {

ApiExitServices& GetApiExitServices() {
  static ApiExitServices s_services;
  return s_services;
}

}  // namespace torvex
