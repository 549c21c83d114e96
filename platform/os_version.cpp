/*
 * Each function makes its own uname call, and a failed call becomes an empty string.
 */
#include "platform/os_version.h"

#include <sys/utsname.h>

namespace torvex {

std::string GetOsName() {
  utsname names{};
  return uname(&names) == 0 ? std::string(names.sysname) : std::string();
}

std::string GetOsRelease() {
  utsname names{};
  return uname(&names) == 0 ? std::string(names.release) : std::string();
}

}  // namespace torvex
