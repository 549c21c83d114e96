// The Window object: title, icon, size, resizing, top-most, virtual full
// screen, frame rate, vertical sync, scale mode and the single-instance
// settings; the Menu object's menu-bar visibility. Their other methods
// answer through the stand-ins.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/app/main_window.h"

namespace torvex {
namespace {

bool Answer(ApiCall& c, const std::string& method, bool ok) {
  const std::string text = "Window." + method + (ok ? " ok" : " failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool SetTitle(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setTitle requires 1 argument");
  SetWindowTitle(c.Text(0));
  return Answer(c, "setTitle", true);
}

bool SetFps(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setFPS requires 1 argument");
  return Answer(c, "setFPS", SetTargetFpsSetting(c.Int(0, 0)));
}

bool ApplyFpsMethod(ApiCall& c) { return Answer(c, "applyFPS", ApplyFps()); }

bool SetScaleModeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setScaleMode requires 1 argument (0:inner,1:outer,2:center,3:middle)");
  SetScaleMode(c.Int(0, 0));
  return Answer(c, "setScaleMode", true);
}

bool SetVSyncMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setVSync requires 1 argument (true:on, false:off)");
  return Answer(c, "setVSync", SetVSync(c.Bool(0, true)));
}

bool SetSingleInstanceMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setSingleInstance requires 1 argument");
  SetSingleInstance(c.Bool(0, false));
  return Answer(c, "setSingleInstance", true);
}

bool SetSingleInstanceKeyMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setSingleInstanceKey requires 1 argument");
  return Answer(c, "setSingleInstanceKey", SetSingleInstanceKey(c.Text(0)));
}

bool SetIcon(ApiCall& c) {
  if (c.Count() != 1 && c.Count() != 2) {
    return c.Fail("Window.setIcon requires 1 argument (path) or 2 arguments (dir, file)");
  }
  std::string path = c.Text(0);
  if (c.Count() == 2) {
    const std::string dir = TrimAsciiBlanks(c.Text(0));
    const std::string file = TrimAsciiBlanks(c.Text(1));
    if (file.empty()) return c.Fail("Window.setIcon file is empty");
    if (dir.empty()) {
      path = file;
    } else if (dir.back() == '/' || dir.back() == '\\') {
      path = dir + file;
    } else {
      path = dir + "/" + file;
    }
  }
  return Answer(c, "setIcon", SetWindowIcon(path));
}

bool SetSize(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Window.setSize requires 2 arguments");
  const int width = c.Int(0, 0), height = c.Int(1, 0);
  return Answer(c, "setSize", width >= 1 && height >= 1 && SetWindowSize(width, height));
}

bool SetResizable(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setResizable requires 1 argument");
  SetWindowResizable(c.Bool(0, true));
  return Answer(c, "setResizable", true);
}

bool SetTopMost(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setTopMost requires 1 argument");
  SetWindowTopMost(c.Bool(0, false));
  return Answer(c, "setTopMost", true);
}

bool SetVirtualFullscreen(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setVirtualFullscreen requires 1 argument");
  return Answer(c, "setVirtualFullscreen", SetWindowVirtualFullscreen(c.Bool(0, false)));
}

constexpr ApiMethod kWindowMethods[] = {
    {"setTitle", &SetTitle},
    {"setIcon", &SetIcon},
    {"setSize", &SetSize},
    {"setResizable", &SetResizable},
    {"setTopMost", &SetTopMost},
    {"setVirtualFullscreen", &SetVirtualFullscreen},
    {"setHoverCursor", &WindowSetHoverCursor},
    {"setFPS", &SetFps},
    {"applyFPS", &ApplyFpsMethod},
    {"setScaleMode", &SetScaleModeMethod},
    {"setVSync", &SetVSyncMethod},
    {"setSingleInstance", &SetSingleInstanceMethod},
    {"setSingleInstanceKey", &SetSingleInstanceKeyMethod},
};

bool MenuAnswer(ApiCall& c, const char* method, bool ok) {
  const std::string text = std::string("Menu.") + method + (ok ? " ok" : " failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

// Hides the band unless the window shows it by its own automatic mode.
bool HideMenuBarBand() {
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr) return false;
  window->platform()->SetMenuBarVisible(false);
  window->menu_state().visible = false;
  window->menu_state().manual_hidden = true;
  return true;
}

bool MenuSetVisible(ApiCall& c) {
  if (c.Count() != 1 && c.Count() != 2) {
    return c.Fail("Menu.setVisible requires 1 argument (visible) or 2 arguments (visible, force)");
  }
  const bool visible = c.Bool(0, true);
  const bool force = c.Bool(1, false);
  MainWindow* window = GetMainWindow();
  bool ok = false;
  if (!force && window != nullptr && window->menu_state().auto_hide) {
    ok = true;  // the automatic mode governs the band
  } else if (visible) {
    if (window != nullptr) window->menu_state().manual_hidden = false;
    ok = ShowMenuBar();
  } else {
    ok = HideMenuBarBand();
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

constexpr ApiMethod kMenuMethods[] = {
    {"setVisible", &MenuSetVisible},
    {"forceShow", &MenuForceShow},
    {"debugState", &MenuDebugState},
};

}  // namespace

bool WindowApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kWindowMethods, c); }
bool MenuApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kMenuMethods, c); }

}  // namespace torvex
