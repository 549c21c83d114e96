// The game's menus on the main window: the menu bar that scripts build
// (a tree of menus, items and separators) and the game's entries of the
// window menu (opened with Alt+Space). A chosen entry delivers its action
// id to the script engine. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// One node of the script menu tree. A node with an empty action is a
/// menu (only menus are found by a path); it is built as a popup when it
/// has children, else as a plain command.
struct MenuNode {
  std::string title;
  std::string action;
  bool separator = false;
  std::vector<MenuNode> children;
};

/// One command of the built menu bar (cmdActions and the menu holding it).
struct MenuCommandEntry {
  std::string action;
  int menu = 0;  ///< the holding popup, numbered in build order; 0 the bar
  bool enabled = true;
  bool radio = false;
  bool checked = false;
};

/// The first command id of every build.
inline constexpr std::uint32_t kFirstMenuCommandId = 1000;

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

/// The menu a path names: pieces split at '/', trimmed, empty ones dropped
/// ("File//Recent/" is "File/Recent"); each piece is the first menu of that
/// title (byte for byte) at its level. Null when a piece finds none.
MenuNode* FindMenuByPath(std::string_view path);

/// Builds the menu bar from the tree, numbering its commands from 1000 in
/// depth-first order (every command takes an id; those with an action enter
/// cmdActions), and puts it on the main window with the display mode
/// applied. True when a menu bar was built (also without a window).
bool CreateMenuBar();
/// Whether a menu bar has been built (and not cleared since).
bool HasBuiltMenuBar();
/// cmdActions of the last build, by command id.
const std::map<std::uint32_t, MenuCommandEntry>& MenuCommandActions();
/// Gives a built command its state (on the window too); false when the id
/// is not in cmdActions or nothing changed.
bool SetMenuCommandState(std::uint32_t id, bool enabled, bool radio, bool checked);

/// The game's entries of the window menu.
struct SystemMenuItem {
  int kind = 0;  ///< 0 item, 1 separator
  std::string title;
  std::string action;
};
/// False when the trimmed title or action is empty.
bool AddSystemMenuItem(const std::string& title, const std::string& action);
void AddSystemMenuSeparator();
/// Removes every item (not separator) with the action; answers whether
/// there was one.
bool RemoveSystemMenuItem(const std::string& action);
/// Empties the list and the command ids (the next id is 0x3000).
void ClearSystemMenu();
const std::vector<SystemMenuItem>& SystemMenuItems();
/// Puts the list into the main window's window menu (ids from 0x3000, step
/// 16); without a window it is put there when the window is made. The
/// window applies it again whenever its menu is about to open.
bool ApplySystemMenu();

/// The menu-bar and system-information entries of the window menu; each
/// change rebuilds the menu (now or when the window is made).
void SetMenuBarEntryEnabled(bool on);
void SetSystemInfoEntryEnabled(bool on);

/// The action of a window-menu entry (low 4 bits of the id ignored); empty
/// when the id is none of the game's entries.
std::string SystemMenuActionOf(int id);

/// The command id of the first menu-bar item, else window-menu entry, bound
/// to the action; 0 when none is.
int MenuCommandIdOfAction(const std::string& action);

/// Joins the menus to the main window (command handler, window-menu entries,
/// the stored menu-bar mode); called when the window exists.
void InstallWindowMenus();
/// The menu-bar mode the player chose last, from the system save; empty
/// when none was stored.
std::string StoredMenuBarMode();
/// Puts the stored menu-bar mode into the start-up configuration (over the
/// one of the settings file), from which the main window takes its mode
/// when it is made; false, changing nothing, when none was stored.
bool TakeStoredMenuBarModeForStartup();

}  // namespace torvex
