// What start-up calls of the save subsystem.
#pragma once

#include <string_view>

namespace torvex {

/// LoadInitialConfig's system-save step: finishes an interrupted copy of the
/// save folder and tidies the leftovers of interrupted writes, moves aside a system save of another
/// save-data ID, makes sure systemdata.dat exists (restoring or creating it)
/// and loads the display, start-up dialog, window and graphics settings it
/// holds into the configuration state. Answers whether a system save existed
/// before the step.
bool LoadSystemSaveForStartup();

/// Once per save folder and process: finishes an interrupted copy into the
/// current save folder and tidies the leftovers of interrupted writes there.
/// Start-up calls it before the system save is read and again once the
/// Config script and config.ini have fixed the save location.
void TidySaveFolderForStartup();

/// `--smoke-test-systemdata`: `mode_word` is the value of `--systemsave-mode=`
/// ("c", "z" or empty). Returns the process exit code (0, 2, 3 or 4).
int RunSystemSaveSmokeTestForStartup(std::string_view mode_word);

}  // namespace torvex
