// Built-in commands of the window menu that need no script: opening the
// save folder, saving a screenshot, and enabling the menu items bound to an
// action. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Opens the save folder (created when missing) in the desktop's file
/// manager; false when there is none or the desktop refused.
bool OpenSaveFolder();
/// Grabs the current frame, asks where to save it and writes a PNG file.
void CaptureScreen();
/// Enables or greys the native menu items bound to the action; false when
/// there is no native menu (nothing is bound to actions yet). The wanted
/// state is remembered for when items are bound.
bool SetMenuActionEnabled(const std::string& action, bool enabled);
/// The state last asked for; true for an action never set.
bool IsMenuActionEnabled(const std::string& action);

}  // namespace torvex
