// The program entry of the save-data manager: the report mode
// (--saveid-report=<file>, no window, no lock), the single-instance rule and
// the main dialog.
#pragma once

#include <string>
#include <vector>

namespace torvex_tools::savemanager {

/// Name of the single-instance lock.
inline constexpr const char* kSingleInstanceName = "TORVEX.Ostrel.SingleInstance";

/// Runs the program on its arguments (the program name first) and answers
/// its exit code: the report writer's code in report mode, 1 when another
/// copy runs, 0 after the dialog closed. Creates the application object
/// when there is none.
int RunManagerProgram(int argc, char** argv);

}  // namespace torvex_tools::savemanager
