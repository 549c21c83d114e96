// Where the player's menu, title, system-menu, menu-bar and message-window
// actions are delivered: one handler per kind, installed by the system
// script engine. Also the close of a popup screen that a script left open.
#pragma once

#include <functional>
#include <string>

namespace torvex {

using ActionHandler = std::function<void(const std::string& action_id)>;

/// Each setter keeps a copy; an empty handler withdraws it.
void SetMenuActionHandler(ActionHandler handler);
void SetTitleActionHandler(ActionHandler handler);
void SetSystemMenuActionHandler(ActionHandler handler);
void SetMenuBarActionHandler(ActionHandler handler);
void SetMessageWindowActionHandler(ActionHandler handler);

/// Deliver an action to the installed handler; false when none is installed.
bool DeliverMenuAction(const std::string& action_id);
bool DeliverTitleAction(const std::string& action_id);
bool HasTitleActionHandler();
bool DeliverSystemMenuAction(const std::string& action_id);
bool DeliverMenuBarAction(const std::string& action_id);
bool DeliverMessageWindowAction(const std::string& action_id);

/// Whether the title screen is shown: from Title.show until it is hidden
/// (Title.hide, a load from a slot), as the title screen's own state says.
/// Main thread only.
bool IsTitleVisible();
/// The title was closed from outside (a return to the title); the reading
/// answers true once and clears the mark.
void MarkTitleClosedExternally();
bool WasTitleClosedExternally();

}  // namespace torvex
