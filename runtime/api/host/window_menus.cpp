/*
 * Keeps the script's menu tree and the game's window-menu entries in one state object and turns
 * them into specs and command ids for the main window. Scripts fill the tree, by path or through
 * Begin, Item and End, and it reaches the window when CreateMenuBar numbers the nodes and hands
 * them over. The window-menu entries follow the same pattern through ApplySystemMenu. Both can be
 * prepared before a window exists; InstallWindowMenus then puts them on it and sets the hooks
 * through which commands come back. The id maps filled during a build lead from a chosen id to its
 * action.
 */
#include "runtime/api/host/window_menus.h"

#include <map>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/menu_checks.h"
#include "runtime/screens/menu_commands.h"

namespace torvex {
namespace {

// 256 ids fit between 0x3000 and 0x3FF0 at a step of 16. The step leaves the low four bits free,
// which SystemMenuActionOf masks off.
constexpr int kFirstSystemMenuId = 0x3000;
constexpr int kSystemMenuIdStep = 16;
constexpr int kLastSystemMenuId = 0x3FF0;
// The window reads ids from 0x1000 as window-menu commands: later items of
// a very long menu bar are built without a command.
constexpr std::uint32_t kLastMenuCommandId = 0x0FFF;

struct MenuState {
  std::vector<MenuNode> tree;
  // Indices rather than pointers, because adding a top-level menu can move the nodes of the tree.
  std::vector<std::size_t> open;  ///< top-level indices of the open menus
  bool built = false;
  // Kept after the build so that a window made later can be given the same bar.
  std::vector<MenuItemSpec> built_specs;
  std::map<std::uint32_t, MenuCommandEntry> commands;  ///< cmdActions
  std::vector<SystemMenuItem> system_items;
  std::map<int, std::string> system_ids;
  int next_system_id = kFirstSystemMenuId;
  MenuBarFlags flags;
};

MenuState& State() {
  static MenuState state;
  return state;
}

MainWindow* WindowOrNull() {
  MainWindow* window = GetMainWindow();
  return window != nullptr && window->platform() != nullptr ? window : nullptr;
}

// An item that carries an action is passed over even when its title matches. The result points
// into the vector and is good until that level, or one above it, grows or is cleared.
MenuNode* FindMenuAmong(std::vector<MenuNode>* level, const std::string& title) {
  for (MenuNode& node : *level) {
    if (!node.separator && node.action.empty() && node.title == title) return &node;
  }
  return nullptr;
}

// The children list that `parent` names: the top level for a path without
// pieces, null when a piece finds no menu.
std::vector<MenuNode>* ChildrenOf(const std::string& parent) {
  if (SplitOnSlash(parent).empty()) return &State().tree;
  MenuNode* menu = FindMenuByPath(parent);
  return menu != nullptr ? &menu->children : nullptr;
}

// Begin adds to the top level in every case, so the stack holds top-level indices, and a Begin
// inside another opens a second menu of the bar, not a submenu.
std::vector<MenuNode>* OpenLevel() {
  MenuState& s = State();
  if (s.open.empty() || s.open.back() >= s.tree.size()) return &s.tree;
  return &s.tree[s.open.back()].children;
}

MenuNode MakeSeparator() {
  MenuNode node;
  node.separator = true;
  return node;
}

bool AddTo(std::vector<MenuNode>* level, const std::string& title, const std::string& action, bool allow_empty) {
  const std::string trimmed = TrimWhitespace(title);
  if (level == nullptr || (trimmed.empty() && !allow_empty)) return false;
  MenuNode node;
  node.title = trimmed;
  node.action = TrimWhitespace(action);
  level->push_back(std::move(node));
  return true;
}

struct MenuBuild {
  std::uint32_t next_id = kFirstMenuCommandId;
  int next_menu = 1;
};

// Walks depth first. A node with children takes a popup number before its children do, and no
// command id. With File holding Open and Save, followed by a childless Help, File is popup 1, Open
// is 1000 and Save 1001, both held by 1, and Help is command 1002 held by the bar (0).
MenuItemSpec ToSpec(const MenuNode& node, int holder, MenuBuild* build) {
  MenuItemSpec spec;
  spec.separator = node.separator;
  spec.text = node.title;
  if (node.separator) return spec;
  if (!node.children.empty()) {
    const int menu = build->next_menu++;
    for (const MenuNode& child : node.children) spec.children.push_back(ToSpec(child, menu, build));
    return spec;
  }
  // Ids 1000 to 4095 give room for 3096 commands; a later one keeps its text but is disabled and
  // gets no id.
  if (build->next_id > kLastMenuCommandId) {
    spec.enabled = false;
    return spec;
  }
  spec.id = static_cast<int>(build->next_id++);
  spec.radio = IsBuildTimeRadioAction(node.action);
  // An item without an action has used up its id but gets no entry, so the ids in the map can have
  // gaps.
  if (!node.action.empty()) {
    MenuCommandEntry entry;
    entry.action = node.action;
    entry.menu = holder;
    entry.radio = spec.radio;
    State().commands[static_cast<std::uint32_t>(spec.id)] = std::move(entry);
  }
  return spec;
}

// Numbers the entries anew on each call, so an id from an earlier call may stand for another
// action afterwards. The map and the returned specs are filled together and must be used together.
std::vector<MenuItemSpec> SystemMenuSpecs() {
  std::vector<MenuItemSpec> out;
  MenuState& s = State();
  s.system_ids.clear();
  s.next_system_id = kFirstSystemMenuId;
  for (const SystemMenuItem& item : s.system_items) {
    MenuItemSpec spec;
    if (item.kind == 1) {
      spec.separator = true;
    } else if (s.next_system_id <= kLastSystemMenuId) {
      spec.id = s.next_system_id;
      s.next_system_id += kSystemMenuIdStep;
      spec.text = item.title;
      s.system_ids[spec.id] = item.action;
    } else {
      continue;  // past the ids the window cleans up before each apply
    }
    out.push_back(std::move(spec));
  }
  return out;
}

void RefreshFlags() {
  if (MainWindow* window = WindowOrNull()) window->SetMenuBarFlags(State().flags);
}

// The display mode's effect after a build, full screen winning over it.
void ApplyModeAfterBuild(MainWindow* window) {
  // Lower case makes the comparison blind to case; a text other than the two modes below ends in
  // the auto-hide branch.
  const std::string mode = AsciiToLower(window->menu_state().default_mode);
  if (mode == "alwaysshow") {
    window->ApplyAutoHideMode(false);
    ShowMenuBar();
  } else if (mode == "alwayshide") {
    window->ApplyAutoHideMode(false);
    HideMenuBar();
  } else {
    window->menu_state().manual_hidden = false;
    DetachMenuBar(window);
    window->ApplyAutoHideMode(true);
  }
  if (IsWindowFullscreen(window)) {
    window->menu_state().manual_hidden = false;
    DetachMenuBar(window);
    window->ApplyAutoHideMode(true);
  }
}

}  // namespace

namespace Menu {

// The open stack holds indices into the tree and has to be emptied with it. The window-menu
// entries and the flags stay as they are.
void Clear() {
  MenuState& s = State();
  s.tree.clear();
  s.open.clear();
  s.commands.clear();
  s.built_specs.clear();
  s.built = false;
  if (MainWindow* window = WindowOrNull()) {
    window->platform()->SetMenuBarVisible(false);
    window->ReplaceMenuBar({});
    window->menu_state().visible = false;
  }
}

bool AddMenu(const std::string& parent, const std::string& title) {
  return AddTo(ChildrenOf(parent), title, "", false);
}

bool AddItem(const std::string& parent, const std::string& title, const std::string& action) {
  return AddTo(ChildrenOf(parent), title, action, false);
}

bool AddSeparator(const std::string& parent) {
  std::vector<MenuNode>* level = ChildrenOf(parent);
  if (level == nullptr) return false;
  level->push_back(MakeSeparator());
  return true;
}

// A refused title opens nothing, so a following End would close the menu that was open before.
bool Begin(const std::string& title) {
  if (!AddTo(&State().tree, title, "", false)) return false;
  State().open.push_back(State().tree.size() - 1);
  return true;
}

void End() {
  if (!State().open.empty()) State().open.pop_back();
}

bool Item(const std::string& title, const std::string& action) {
  // At the top level an empty title is refused; inside an open menu AddTo is told to accept it.
  if (State().open.empty()) return AddItem("", title, action);
  return AddTo(OpenLevel(), title, action, true);
}

void Separator() { OpenLevel()->push_back(MakeSeparator()); }

const std::vector<MenuNode>& Tree() { return State().tree; }

}  // namespace Menu

MenuNode* FindMenuByPath(std::string_view path) {
  const std::vector<std::string> pieces = SplitOnSlash(path);
  if (pieces.empty()) return nullptr;
  std::vector<MenuNode>* level = &State().tree;
  MenuNode* found = nullptr;
  for (const std::string& piece : pieces) {
    found = FindMenuAmong(level, piece);
    if (found == nullptr) return nullptr;
    level = &found->children;
  }
  return found;
}

bool CreateMenuBar() {
  MenuState& s = State();
  // ToSpec writes into the command map while it numbers the nodes, so the entries of an earlier
  // build are removed first.
  s.commands.clear();
  MenuBuild build;
  s.built_specs.clear();
  for (const MenuNode& node : s.tree) s.built_specs.push_back(ToSpec(node, 0, &build));
  s.built = true;
  DebugPrintf("[Menu] CreateMenuBar: items=%u nativeMenu=%p cmdActions=%u\n", static_cast<unsigned>(s.tree.size()),
              static_cast<const void*>(&s.built_specs), static_cast<unsigned>(s.commands.size()));
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return true;
  window->ReplaceMenuBar(s.built_specs);
  ApplyModeAfterBuild(window);
  RefreshMenuChecks();
  EnableMenuItemsByAction("font_settings", false);
  EnableMenuItemsByAction("file.returnTitle", false);
  return true;
}

bool HasBuiltMenuBar() { return State().built; }

const std::map<std::uint32_t, MenuCommandEntry>& MenuCommandActions() { return State().commands; }

bool SetMenuCommandState(std::uint32_t id, bool enabled, bool radio, bool checked) {
  auto it = State().commands.find(id);
  if (it == State().commands.end()) return false;
  MenuCommandEntry& entry = it->second;
  // After the merge, asking for radio = false on a radio item counts as no change when the other
  // two values match, and the window is left alone.
  radio = radio || entry.radio;  // a radio item stays one
  if (entry.enabled == enabled && entry.radio == radio && entry.checked == checked) return false;
  entry.enabled = enabled;
  entry.radio = radio;
  entry.checked = checked;
  if (MainWindow* window = WindowOrNull()) {
    window->platform()->SetMenuItemState(static_cast<int>(id), enabled, radio, checked);
  }
  return true;
}

bool AddSystemMenuItem(const std::string& title, const std::string& action) {
  const std::string t = TrimWhitespace(title), a = TrimWhitespace(action);
  if (t.empty() || a.empty()) return false;
  State().system_items.push_back({0, t, a});
  return true;
}

void AddSystemMenuSeparator() { State().system_items.push_back({1, "", ""}); }

bool RemoveSystemMenuItem(const std::string& action) {
  const std::string wanted = TrimWhitespace(action);
  std::vector<SystemMenuItem>& items = State().system_items;
  const std::size_t before = items.size();
  std::erase_if(items, [&](const SystemMenuItem& item) { return item.kind == 0 && item.action == wanted; });
  return items.size() != before;
}

void ClearSystemMenu() {
  State().system_items.clear();
  State().system_ids.clear();
  State().next_system_id = kFirstSystemMenuId;
}

const std::vector<SystemMenuItem>& SystemMenuItems() { return State().system_items; }

bool ApplySystemMenu() {
  MainWindow* window = WindowOrNull();
  // Without a window the entries are applied when it is made.
  if (window == nullptr) return true;
  window->SetGameSystemMenuEntries(SystemMenuSpecs());
  return true;
}

void SetMenuBarEntryEnabled(bool on) {
  State().flags.menu_bar_entry = on;
  RefreshFlags();
}

void SetSystemInfoEntryEnabled(bool on) {
  State().flags.system_info_entry = on;
  RefreshFlags();
}

std::string SystemMenuActionOf(int id) {
  // An id of 0x3012 is looked up as 0x3010, the second item.
  const auto it = State().system_ids.find(id & ~0xF);
  return it != State().system_ids.end() ? it->second : std::string();
}

// Both maps are ordered, so the lowest id wins when several entries share the action. A
// window-menu entry is found here once SystemMenuSpecs has numbered it, not as soon as it is
// added.
int MenuCommandIdOfAction(const std::string& action) {
  for (const auto& [id, entry] : State().commands) {
    if (entry.action == action) return static_cast<int>(id);
  }
  for (const auto& [id, bound] : State().system_ids) {
    if (bound == action) return id;
  }
  return 0;
}

void InstallWindowMenus() {
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return;
  window->hooks().handle_command = [](int id) { return HandleCommand(static_cast<std::uint32_t>(id)); };
  window->hooks().handle_system_command = [](int id) { return HandleSystemCommand(static_cast<std::uint32_t>(id)); };
  window->hooks().set_menu_loop_active = [](bool open) {
    if (open) RefreshMenuChecks();
    SetMenuLoopActive(open);
  };
  window->hooks().apply_system_menu = [] { ApplySystemMenu(); };
  window->hooks().menu_bar_mode_changed = [](const std::string& mode) {
    if (SaveMenuBarMode(mode)) DiagLog::Write("[メニュー] メニューバーの出し方を保存: " + mode);
  };
  window->SetMenuBarFlags(State().flags);
  if (!State().system_items.empty()) window->SetGameSystemMenuEntries(SystemMenuSpecs());
  if (State().built) {
    window->ReplaceMenuBar(State().built_specs);
    ApplyModeAfterBuild(window);
    RefreshMenuChecks();
  }
}

std::string StoredMenuBarMode() {
  std::string mode;
  if (!LoadMenuBarMode(&mode)) return {};
  // Answers the spelling of this list whatever the case stored: "alwaysshow" becomes "AlwaysShow".
  // A text outside the list counts as not stored.
  for (const char* known : {"AlwaysShow", "AlwaysHide", "Dynamic"}) {
    if (EqualsNoCase(mode, known)) return known;
  }
  return {};
}

bool TakeStoredMenuBarModeForStartup() {
  const std::string mode = StoredMenuBarMode();
  if (mode.empty()) return false;
  // The whole start-up configuration is read, changed in one field and written back, so its other
  // values survive.
  StartupConfig startup = GetConfigState().GetStartupConfig();
  startup.menu_bar_mode = Utf8ToWide(mode);
  GetConfigState().SetStartupConfig(startup);
  return true;
}

}  // namespace torvex
