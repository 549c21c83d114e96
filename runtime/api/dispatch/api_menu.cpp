// The Menu object: the menu bar of the main window that scripts build by
// paths or with begin/item/end, the action table of its items, and the
// visibility of the bar.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

bool MenuAnswer(ApiCall& c, const char* method, bool ok) {
  const std::string text = std::string("Menu.") + method + (ok ? " ok" : " failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool MenuSetVisible(ApiCall& c) {
  if (c.Count() != 1 && c.Count() != 2) {
    return c.Fail("Menu.setVisible requires 1 argument (visible) or 2 arguments (visible, force)");
  }
  const bool visible = c.Bool(0, true);
  const bool force = c.Bool(1, false);
  MainWindow* window = GetMainWindow();
  bool ok = false;
  if (!force && IsNativeMenuAutoHide()) {
    ok = true;  // the automatic mode governs the band
  } else if (visible) {
    if (window != nullptr) window->menu_state().manual_hidden = false;
    ok = ShowMenuBar();
  } else {
    ok = HideMenuBar();
  }
  return MenuAnswer(c, "setVisible", ok);
}

bool MenuForceShow(ApiCall& c) {
  if (MainWindow* window = GetMainWindow()) window->menu_state().manual_hidden = false;
  return MenuAnswer(c, "forceShow", ShowMenuBar());
}

bool MenuDebugState(ApiCall& c) {
  MainWindow* window = GetMainWindow();
  return c.Ok("Menu.debugState " + DescribeMenuBarState(window != nullptr ? window->menu_state() : MainMenuState{}));
}

bool MenuClear(ApiCall& c) {
  Menu::Clear();
  EngineOf(c).ForgetHandlers(&EngineOf(c).menuHandlers);
  return c.Ok("Menu cleared");
}

bool MenuRegister(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Menu.register requires 2 arguments");
  const std::string id = TrimWhitespace(c.Text(0));
  const std::string code = TrimWhitespace(c.Text(1));
  if (id.empty()) return c.Fail("Menu.register requires non-empty id");
  if (code.empty()) {
    EngineOf(c).ForgetHandler(&EngineOf(c).menuHandlers, id);
    return c.Ok("Menu.register removed: " + id);
  }
  SystemScriptEngine& engine = EngineOf(c);
  if (!engine.RegisterHandler(&engine.menuHandlers, id, code)) return c.FailStoreFull(SystemScriptEngine::kHandlerCap);
  return c.Ok("Menu.register: " + id);
}

bool AddMenu(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Menu.addMenu requires at least 1 argument");
  std::string parent, title;
  if (c.Count() == 1) {
    const std::string path = c.Text(0);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0) {
      parent = path.substr(0, slash);
      title = path.substr(slash + 1);
    } else {
      title = path;
    }
  } else {
    parent = c.Text(0);
    title = c.Text(1);
  }
  return MenuAnswer(c, "addMenu", Menu::AddMenu(parent, title));
}

bool AddItem(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Menu.addItem requires at least 2 arguments");
  return MenuAnswer(c, "addItem", Menu::AddItem(c.Text(0), c.Text(1), c.Text(2)));
}

bool AddSeparator(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Menu.addSeparator requires 1 argument (parent path)");
  return MenuAnswer(c, "addSeparator", Menu::AddSeparator(c.Text(0)));
}

bool Begin(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Menu.begin requires 1 argument (title)");
  return MenuAnswer(c, "begin", Menu::Begin(c.Text(0)));
}

bool End(ApiCall& c) {
  if (c.Count() != 0) return c.Fail("Menu.end takes no arguments");
  Menu::End();
  return MenuAnswer(c, "end", true);
}

bool Item(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Menu.item requires at least 2 arguments (title, action)");
  return MenuAnswer(c, "item", Menu::Item(c.Text(0), c.Text(1)));
}

bool Separator(ApiCall& c) {
  if (c.Count() != 0) return c.Fail("Menu.separator takes no arguments");
  Menu::Separator();
  return MenuAnswer(c, "separator", true);
}

// The definition argument is read but not used: the tree is what was built.
bool Setup(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Menu.setup requires 1 argument (definition object)");
  return MenuAnswer(c, "setup", CreateMenuBar());
}

bool MenuApply(ApiCall& c) { return MenuAnswer(c, "apply", CreateMenuBar()); }

bool Handle(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Menu.handle requires 1 argument");
  const std::string id = TrimWhitespace(c.Text(0));
  if (id.empty()) return c.Fail("Menu.handle requires non-empty id");
  const auto it = EngineOf(c).menuHandlers.find(id);
  if (it == EngineOf(c).menuHandlers.end()) return c.Fail("Menu.handle unknown id: " + id);
  if (it->second.empty()) return c.Ok("Menu.handle: " + id + " (no-op)");
  const std::string code = it->second;  // the code may change the table
  std::string error;
  const bool ok = EngineOf(c).ExecuteString(code, error);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  const std::string text = "Menu.handle: " + id + (error.empty() ? std::string() : " -> " + error);
  return ok ? c.Ok(text) : c.Fail(text);
}

bool AddMenuBarShowHideItems(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Menu.addMenuBarShowHideItems requires 1 argument (parent path)");
  return c.Ok("Menu.addMenuBarShowHideItems skipped");
}

constexpr ApiMethod kMenuMethods[] = {
    // args: none; answer: "Menu cleared"; does: empties the window's menu bar (the engine's own ファイル and ヘルプ
    //   too) and forgets the registered actions
    {"clear", &MenuClear},
    // args: id: text, code: text; answer: "Menu.register: <id>", or "Menu.register removed: <id>" for empty code; does:
    //   registers the script code an item's action id runs
    {"register", &MenuRegister},
    // args: path: text, or parent: text and title: text; answer: "Menu.addMenu ok" or "Menu.addMenu failed"; does: adds
    //   a menu under the parent path ("a/b" splits at its last slash; no parent: a top-level menu)
    {"addMenu", &AddMenu},
    // args: parent: text, title: text, action: text = none; answer: "Menu.addItem ok" or "Menu.addItem failed"; does:
    //   adds an item to the menu at the path; choosing it runs the action
    {"addItem", &AddItem},
    // args: parent: text; answer: "Menu.addSeparator ok" or "Menu.addSeparator failed"; does: adds a dividing line to
    //   the menu at the path
    {"addSeparator", &AddSeparator},
    // args: title: text; answer: "Menu.begin ok" or "Menu.begin failed"; does: adds a top-level menu and opens it for
    //   item and separator
    {"begin", &Begin},
    // args: none; answer: "Menu.end ok"; does: closes the menu begin opened
    {"end", &End},
    // args: title: text, action: text; answer: "Menu.item ok" or "Menu.item failed"; does: adds an item to the open
    //   menu (or at the top level)
    {"item", &Item},
    // args: none; answer: "Menu.separator ok"; does: adds a dividing line to the open menu
    {"separator", &Separator},
    // args: definition: any (not read); answer: "Menu.setup ok" or "Menu.setup failed"; does: as apply
    {"setup", &Setup},
    // args: none; answer: "Menu.apply ok" or "Menu.apply failed"; does: builds the window's menu bar from the menus
    //   added, in place of the whole bar: the engine's own ファイル and ヘルプ go
    //   ([making-a-game.md](making-a-game.md#the-menu-bar))
    {"apply", &MenuApply},
    // args: id: text; answer: "Menu.handle: <id>", then " -> <error>" when its code failed; does: runs the code
    //   registered for the id
    {"handle", &Handle},
    // args: visible: bool = true, force: bool = false; answer: "Menu.setVisible ok" or "Menu.setVisible failed"; does:
    //   shows or hides the menu bar; while it hides itself by the pointer, only with force
    {"setVisible", &MenuSetVisible},
    // args: none; answer: "Menu.forceShow ok" or "Menu.forceShow failed"; does: shows the menu bar
    {"forceShow", &MenuForceShow},
    // args: none; answer: "Menu.debugState <state>"; does: describes the menu bar's state, for finding faults
    {"debugState", &MenuDebugState},
    // args: parent: text; answer: "Menu.addMenuBarShowHideItems skipped"; does: nothing
    {"addMenuBarShowHideItems", &AddMenuBarShowHideItems},
};

}  // namespace

bool MenuApiObject(ApiCall& c) { return RunMethodTable(kMenuMethods, c); }

}  // namespace torvex
