/*
 * Leads a chosen menu command from its numeric id to an action name and on to the handlers, and
 * carries out the built-in save-folder and screenshot commands. Ids of the menu bar are looked up
 * in the MenuCommandActions table, which EnableMenuItemsByAction searches the other way, from
 * action to items; ids of the window menu have a lookup of their own.
 */
#include "runtime/screens/menu_commands.h"

#include <cstdint>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/screen_capture.h"

namespace torvex {
bool OpenSaveFolder() {
  const std::string dir = GetSaveFolderPath();
  if (dir.empty()) {
    DebugOut("[Menu] OpenSaveFolder: save directory is empty\n");
    return false;
  }
  // Must come before the path is made canonical: a folder that does not exist yet would fail the
  // check below.
  EnsureSaveFolderExists();
  // Only the save folder itself is handed to the desktop, as a folder.
  const std::string canonical = CanonicalExistingPath(dir);
  if (canonical.empty() || !IsExistingDirectory(canonical)) {
    DebugOut("[Menu] OpenSaveFolder: failed dir=\"" + dir + "\"\n");
    return false;
  }
  if (!GetProgramLauncher().OpenDocument(canonical)) {
    DebugOut("[Menu] OpenSaveFolder: open failed dir=\"" + canonical + "\"\n");
    return false;
  }
  return true;
}

void CaptureScreen() { CaptureScreenWithDialog(); }

bool HandleCommand(std::uint32_t command_id) {
  const auto& commands = MenuCommandActions();
  const auto it = commands.find(command_id);
  if (it == commands.end()) {
    DebugPrintf("[Menu] HandleCommand: id=%u not in cmdActions (size=%u)\n", command_id,
                static_cast<unsigned>(commands.size()));
    return false;
  }
  const std::string action = it->second.action;  // the handler may rebuild the menu
  DebugOut("[Menu] WM_COMMAND id=" + std::to_string(command_id) + " actionId='" + action + "'\n");
  if (EyecatchCount() > 0) {
    DebugOut("[Menu] アイキャッチの間なので見送り: " + action + "\n");
    return true;
  }
  const bool delivered = DeliverMenuAction(action);
  if (!delivered) DebugOut("[Menu] HandleCommand: no handler found\n");
  return delivered;
}

bool HandleSystemCommand(std::uint32_t command_id) {
  // Windows uses the low four bits of a system command id itself, so they are cleared before the
  // lookup: 0x1013 is looked up as 0x1010.
  const std::string action = SystemMenuActionOf(static_cast<int>(command_id & ~0xFu));
  if (action.empty()) return false;
  return DeliverSystemMenuAction(action);
}

bool EnableMenuItemsByAction(const std::string& action_id, bool enable) {
  if (!HasBuiltMenuBar()) return false;
  bool changed = false;
  for (const auto& [id, entry] : MenuCommandActions()) {
    if (entry.action != action_id) continue;
    // Radio and check state are passed back unchanged. `|=` does not stop early, so later items of
    // the same action are still updated after one has changed.
    changed |= SetMenuCommandState(id, enable, entry.radio, entry.checked);
  }
  return changed;
}

}  // namespace torvex
