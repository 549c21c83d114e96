// The pump of the window tests of platform_window_tests, on the xcb
// platform of the run's X display. Started once for the whole program.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/pump.h"

namespace torvex {

/// False with the reason when there is no X display or no pump.
inline bool StartX11TestPump(std::string* why) {
  if (!std::getenv("DISPLAY")) {
    *why = "no X display";
    return false;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "platform_window_tests";
  static char* argv[] = {name, nullptr};
  std::string error;
  if (!IsPumpReady() && !InitPump(&argc, argv, &error)) {
    *why = "no pump: " + error;
    return false;
  }
  return true;
}

}  // namespace torvex
