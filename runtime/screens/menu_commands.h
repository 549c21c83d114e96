// What a chosen menu command does: the command id back to its action and on
// to the system script's handler, greying items by action, and the built-in
// commands that need no script (opening the save folder, saving a
// screenshot). Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Opens the save folder (created when missing) in the desktop's file
/// manager; false when there is none or the desktop refused.
bool OpenSaveFolder();
/// The menu action "file.captureScreen": CaptureScreenWithDialog.
void CaptureScreen();
/// A command of the menu bar: its action (cmdActions) goes to the menu
/// handler. False for an id not in cmdActions or without a handler; a
/// command during an eyecatch or transition is consumed unseen (true).
bool HandleCommand(std::uint32_t command_id);
/// A game entry of the window menu (low 4 bits of the id ignored) goes to
/// the window-menu handler; false for an unknown id or without a handler.
bool HandleSystemCommand(std::uint32_t command_id);
/// Enables or greys every built command bound exactly to the action; false
/// before a menu bar was built, and when no item changed.
bool EnableMenuItemsByAction(const std::string& action_id, bool enable);

}  // namespace torvex
