// The game's menus on the main window: the menu bar that scripts build
// (a tree of menus, items and separators) and the game's entries of the
// window menu (opened with Alt+Space). A chosen entry delivers its action
// id to the script engine. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace torvex {

/// One node of the script menu tree.
struct MenuNode {
  std::string title;
  std::string action;  ///< empty for a submenu or a separator
  bool separator = false;
  bool submenu = false;  ///< made by AddMenu or Begin
  std::vector<MenuNode> children;
};

namespace Menu {

/// Empties the tree and the open-menu stack and takes the game's menu bar
/// off the window.
void Clear();
/// Adds a menu under the node named by `parent` ("File/Recent"); an empty
/// parent adds a top-level menu. False for an empty (trimmed) title or a
/// parent path that names no node.
bool AddMenu(const std::string& parent, const std::string& title);
bool AddItem(const std::string& parent, const std::string& title, const std::string& action);
bool AddSeparator(const std::string& parent);
/// Adds a top-level menu and opens it.
bool Begin(const std::string& title);
/// Closes the innermost open menu (nothing when none is open).
void End();
/// Adds to the innermost open menu, or at the top level.
bool Item(const std::string& title, const std::string& action);
void Separator();
const std::vector<MenuNode>& Tree();

}  // namespace Menu

/// Puts the tree on the main window as its menu bar; false without a window.
bool CreateMenuBar();

/// The game's entries of the window menu.
struct SystemMenuItem {
  int kind = 0;  ///< 0 item, 1 separator
  std::string title;
  std::string action;
};
/// False when the trimmed title or action is empty.
bool AddSystemMenuItem(const std::string& title, const std::string& action);
void AddSystemMenuSeparator();
/// Removes the first item (not separator) with the action; answers whether
/// there was one.
bool RemoveSystemMenuItem(const std::string& action);
/// Empties the list and the command ids (the next id is 0x3000).
void ClearSystemMenu();
const std::vector<SystemMenuItem>& SystemMenuItems();
/// Puts the list into the main window's window menu; false without a window.
bool ApplySystemMenu();

/// The menu-bar and system-information entries of the window menu; each
/// change rebuilds the menu (now or when the window is made).
void SetMenuBarEntryEnabled(bool on);
void SetSystemInfoEntryEnabled(bool on);

/// A menu command of the main window: the action bound to the id goes to
/// the menu or window-menu handler. False for an id of neither.
bool HandleGameMenuCommand(int id);

/// The command id of the first window-menu entry or menu-bar item bound to
/// the action; 0 when none is.
int MenuCommandIdOfAction(const std::string& action);

/// Joins the menus to the main window (command handler, window-menu entries,
/// the stored menu-bar mode); called when the window exists.
void InstallWindowMenus();
/// The menu-bar mode the player chose last, from the system save; empty
/// when none was stored.
std::string StoredMenuBarMode();

}  // namespace torvex
