#include "runtime/api/host/window_menus.h"

#include <map>

#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

constexpr int kFirstSystemMenuId = 0x3000;
constexpr int kFirstMenuBarId = 0x4000;
constexpr int kLastMenuBarId = 0x7FFF;

struct MenuState {
  std::vector<MenuNode> tree;
  std::vector<std::vector<int>> open;  ///< index paths of the open menus
  std::map<int, std::string> bar_ids;  ///< command id -> action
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

// The node at the index path, or null.
MenuNode* NodeAt(const std::vector<int>& path) {
  std::vector<MenuNode>* level = &State().tree;
  MenuNode* node = nullptr;
  for (int index : path) {
    if (index < 0 || static_cast<std::size_t>(index) >= level->size()) return nullptr;
    node = &(*level)[index];
    level = &node->children;
  }
  return node;
}

// The children list that `parent` names ("A/B"): the top level for an
// empty path, null when a title on the way matches no node.
std::vector<MenuNode>* ChildrenOf(const std::string& parent) {
  std::vector<MenuNode>* level = &State().tree;
  for (const std::string& title : SplitOnSlash(parent)) {
    MenuNode* found = nullptr;
    for (MenuNode& node : *level) {
      if (!node.separator && node.title == title) {
        found = &node;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    level = &found->children;
  }
  return level;
}

std::vector<MenuNode>* OpenLevel() {
  if (State().open.empty()) return &State().tree;
  MenuNode* node = NodeAt(State().open.back());
  return node != nullptr ? &node->children : &State().tree;
}

MenuNode MakeSeparator() {
  MenuNode node;
  node.separator = true;
  return node;
}

bool AddTo(std::vector<MenuNode>* level, const std::string& title, const std::string& action, bool submenu) {
  const std::string trimmed = TrimWhitespace(title);
  if (level == nullptr || trimmed.empty()) return false;
  MenuNode node;
  node.title = trimmed;
  node.action = TrimWhitespace(action);
  node.submenu = submenu;
  level->push_back(std::move(node));
  return true;
}

MenuItemSpec ToSpec(const MenuNode& node, int* next_id) {
  MenuItemSpec spec;
  spec.separator = node.separator;
  spec.text = node.title;
  if (node.separator) return spec;
  for (const MenuNode& child : node.children) spec.children.push_back(ToSpec(child, next_id));
  if (node.submenu) {
    spec.enabled = !spec.children.empty();  // an empty menu shows greyed
  } else if (*next_id <= kLastMenuBarId) {
    spec.id = (*next_id)++;
    State().bar_ids[spec.id] = node.action;
  }
  return spec;
}

std::vector<MenuItemSpec> SystemMenuSpecs() {
  std::vector<MenuItemSpec> out;
  MenuState& s = State();
  s.system_ids.clear();
  s.next_system_id = kFirstSystemMenuId;
  for (const SystemMenuItem& item : s.system_items) {
    MenuItemSpec spec;
    if (item.kind == 1) {
      spec.separator = true;
    } else {
      spec.id = s.next_system_id++;
      spec.text = item.title;
      s.system_ids[spec.id] = item.action;
    }
    out.push_back(std::move(spec));
  }
  return out;
}

void RefreshFlags() {
  if (MainWindow* window = WindowOrNull()) window->SetMenuBarFlags(State().flags);
}

}  // namespace

namespace Menu {

void Clear() {
  MenuState& s = State();
  s.tree.clear();
  s.open.clear();
  s.bar_ids.clear();
  if (MainWindow* window = WindowOrNull()) {
    window->platform()->SetMenuBar({});
    window->platform()->SetMenuBarVisible(false);
    window->menu_state().visible = false;
  }
}

bool AddMenu(const std::string& parent, const std::string& title) {
  return AddTo(ChildrenOf(TrimWhitespace(parent)), title, "", true);
}

bool AddItem(const std::string& parent, const std::string& title, const std::string& action) {
  return AddTo(ChildrenOf(TrimWhitespace(parent)), title, action, false);
}

bool AddSeparator(const std::string& parent) {
  std::vector<MenuNode>* level = ChildrenOf(TrimWhitespace(parent));
  if (level == nullptr) return false;
  level->push_back(MakeSeparator());
  return true;
}

bool Begin(const std::string& title) {
  if (!AddTo(&State().tree, title, "", true)) return false;
  State().open.push_back({static_cast<int>(State().tree.size()) - 1});
  return true;
}

void End() {
  if (!State().open.empty()) State().open.pop_back();
}

bool Item(const std::string& title, const std::string& action) {
  return AddTo(OpenLevel(), title, action, false);
}

void Separator() { OpenLevel()->push_back(MakeSeparator()); }

const std::vector<MenuNode>& Tree() { return State().tree; }

}  // namespace Menu

bool CreateMenuBar() {
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return false;
  State().bar_ids.clear();
  int next_id = kFirstMenuBarId;
  std::vector<MenuItemSpec> menus;
  for (const MenuNode& node : State().tree) menus.push_back(ToSpec(node, &next_id));
  window->platform()->SetMenuBar(menus);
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
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind == 0 && TrimWhitespace(it->action) == wanted) {
      items.erase(it);
      return true;
    }
  }
  return false;
}

void ClearSystemMenu() {
  State().system_items.clear();
  State().system_ids.clear();
  State().next_system_id = kFirstSystemMenuId;
}

const std::vector<SystemMenuItem>& SystemMenuItems() { return State().system_items; }

bool ApplySystemMenu() {
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return false;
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

bool HandleGameMenuCommand(int id) {
  const MenuState& s = State();
  if (const auto it = s.system_ids.find(id); it != s.system_ids.end()) {
    const std::string action = it->second;  // the handler may change the list
    DeliverSystemMenuAction(action);
    return true;
  }
  if (const auto it = s.bar_ids.find(id); it != s.bar_ids.end()) {
    const std::string action = it->second;
    DeliverMenuAction(action);
    return true;
  }
  return false;
}

int MenuCommandIdOfAction(const std::string& action) {
  for (const auto* ids : {&State().system_ids, &State().bar_ids}) {
    for (const auto& [id, bound] : *ids) {
      if (bound == action) return id;
    }
  }
  return 0;
}

void InstallWindowMenus() {
  MainWindow* window = WindowOrNull();
  if (window == nullptr) return;
  window->hooks().handle_command = &HandleGameMenuCommand;
  window->hooks().menu_bar_mode_changed = [](const std::string& mode) {
    if (SaveMenuBarMode(mode)) DiagLog::Write("[メニュー] メニューバーの出し方を保存: " + mode);
  };
  window->SetMenuBarFlags(State().flags);
}

std::string StoredMenuBarMode() {
  std::string mode;
  if (!LoadMenuBarMode(&mode)) return {};
  for (const char* known : {"AlwaysShow", "AlwaysHide", "Dynamic"}) {
    if (EqualsNoCase(mode, known)) return known;
  }
  return {};
}

}  // namespace torvex
