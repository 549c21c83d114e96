// The Window object (the main window and how the design surface is shown
// in it), its second name Display for two of its settings, and the
// SystemMenu object (the game's entries of the window menu).
#include <limits>
#include <string>

#include "platform/window.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/input/cursor_service.h"
#include "runtime/render/script_sprites.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/screens/character_services.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window_fade.h"

namespace torvex {
namespace {

bool Answer(ApiCall& c, const std::string& method, bool ok, const char* object = "Window") {
  const std::string text = object + ("." + method) + (ok ? " ok" : " failed");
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

bool ScaleModeBody(ApiCall& c, const char* object, const std::string& usage) {
  if (c.Count() != 1) return c.Fail(std::string(object) + ".setScaleMode requires 1 argument" + usage);
  SetScaleMode(c.Int(0, 0));
  return Answer(c, "setScaleMode", true, object);
}

bool ContentAspectBody(ApiCall& c, const char* object, const std::string& usage) {
  if (c.Count() != 1) return c.Fail(std::string(object) + ".setContentAspect requires 1 argument" + usage);
  return Answer(c, "setContentAspect", SetContentAspect(c.Int(0, 0)), object);
}

bool SetScaleModeMethod(ApiCall& c) { return ScaleModeBody(c, "Window", " (0:inner,1:outer,2:center,3:middle)"); }
bool SetContentAspectMethod(ApiCall& c) { return ContentAspectBody(c, "Window", " (0:any,1:4:3,2:auto)"); }
bool DisplaySetScaleMode(ApiCall& c) { return ScaleModeBody(c, "Display", ""); }
bool DisplaySetContentAspect(ApiCall& c) { return ContentAspectBody(c, "Display", ""); }

bool SetAppId(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Window.setAppId requires 1 argument (appId)");
  return Answer(c, "setAppId", SetApplicationId(c.Text(0)));
}

bool SetMarginWallpaperMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setMarginWallpaper requires 1 argument (path)");
  const bool ok = SetMarginWallpaper(c.Text(0));
  return c.Ok(std::string("Window.setMarginWallpaper ") + (ok ? "ok" : "failed"));
}

bool ToggleVirtualFullscreenMethod(ApiCall& c) {
  return Answer(c, "toggleVirtualFullscreen", ToggleVirtualFullscreen());
}

bool IsVirtualFullscreenMethod(ApiCall& c) {
  return c.Ok(std::string("Window.isVirtualFullscreen -> ") + TrueFalse(IsVirtualFullscreen()));
}

bool ApplyScreenModeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.applyScreenMode requires 1 argument");
  return Answer(c, "applyScreenMode", ApplyScreenMode(c.Text(0)));
}

bool SetAspectLock(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setAspectLock requires 1 argument");
  return Answer(c, "setAspectLock", true);
}

bool SetMultiCore(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Window.setMultiCore requires 2 arguments (enabled, coreCount)");
  return Answer(c, "setMultiCore", SetMultiCoreRendering(c.Bool(0, true), c.Int(1, 2)));
}

bool SetScalingFilter(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Window.setScalingFilter requires filterType[, cubicStrength]");
  return Answer(c, "setScalingFilter", SetScalingFilterSetting(c.Int(0, 0), c.Real(1, 0.8)));
}

bool SetSafeVirtualFullscreen(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setSafeVirtualFullscreen requires 1 argument (bool)");
  SetSafeVirtualFullscreenFlag(c.Bool(0, false));
  return c.Ok(std::string("Window.setSafeVirtualFullscreen ") + OneZero(GetSafeVirtualFullscreenFlag()));
}

bool SetFrameWakeMarginMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setFrameWakeMargin requires 1 argument (ms, 0-12)");
  SetFrameWakeMargin(c.Int(0, 4));
  return c.Ok("Window.setFrameWakeMargin " + std::to_string(GetFrameWakeMargin()));
}

// The adapter's name goes into the system save's Graphics section, whose
// room is part of what the save keeps for its single keys.
constexpr StoreCap kAdapterNameCap{"Window の GPU の名前", 0, 1024};

bool SetGpuPreference(ApiCall& c) {
  if (c.Count() != 1 && c.Count() != 2) {
    return c.Fail("Window.setGpuPreference requires preference(0:auto,1:high,2:low,3:name)[, adapterName]");
  }
  if (c.Text(1).size() > kAdapterNameCap.bytes) return c.RefusePastCap(kAdapterNameCap);
  return Answer(c, "setGpuPreference", SetGpuPreferenceSetting(c.Int(0, 0), c.Text(1)));
}

bool WindowObjClear(ApiCall& c) {
  HideCommonImage();
  ClearFade();
  HideBackground();
  HideAllBackgroundLayers();
  ClearAllVisuals();
  Sprite::ClearAll();
  ClearEventCg();
  return c.Ok("Window.clear ok");
}

bool SetCursorMethod(ApiCall& c) {
  const std::string name = c.Text(0);
  const bool ok = Cursor::Set(name);
  return c.Ok(std::string("Window.setCursor ") + (ok ? "ok: " : "fallback(arrow): ") +
              (name.empty() ? "(default)" : name));
}

bool ResetCursorMethod(ApiCall& c) {
  ResetCursor();
  return c.Ok("Window.resetCursor ok");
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
    path = JoinIconDirAndFile(dir, file);
  }
  return Answer(c, "setIcon", SetWindowIcon(path));
}

bool SetSize(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Window.setSize requires 2 arguments");
  // Read as numbers, so "1e300" is far too large rather than 1. Sides below
  // 1 or beyond the int range go no further; the window settings refuse
  // (and log) the rest above the largest client size.
  double width = 0, height = 0;
  constexpr double kIntMax = std::numeric_limits<int>::max();
  const bool usable = c.FiniteReal(0, 0, &width) && c.FiniteReal(1, 0, &height) && width >= 1 && height >= 1 &&
                      width <= kIntMax && height <= kIntMax;
  return Answer(c, "setSize", usable && SetWindowSize(static_cast<int>(width), static_cast<int>(height)));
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
    // args: title: text; answer: "Window.setTitle ok", else "Window.setTitle failed"; does: the window's title
    {"setTitle", &SetTitle},
    // args: path: text, or dir: text, file: text; answer: "Window.setIcon ok", else "Window.setIcon failed"; does: the
    //   window's icon (config.ini's own icon wins)
    {"setIcon", &SetIcon},
    // args: width: int, height: int; answer: "Window.setSize ok", else "Window.setSize failed"; does: the window's
    //   size; both at least 1
    {"setSize", &SetSize},
    // args: on: bool; answer: "Window.setResizable ok", else "Window.setResizable failed"; does: whether the player can
    //   resize the window
    {"setResizable", &SetResizable},
    // args: on: bool; answer: "Window.setTopMost ok", else "Window.setTopMost failed"; does: whether the window stays
    //   above the others
    {"setTopMost", &SetTopMost},
    // args: on: bool; answer: "Window.setVirtualFullscreen ok", else "Window.setVirtualFullscreen failed"; does:
    //   switches full screen (a window covering the screen) on or off
    {"setVirtualFullscreen", &SetVirtualFullscreen},
    // args: file: text; answer: "Window.setHoverCursor ok: <file>", else "... failed: <file>"; does: the mouse cursor
    //   shown over what can be pressed (a button of the title, the message window or the in-game menu bar, the
    //   backlog's rows and buttons): a cursor file, .cur or .ico (its first picture; an .ico's hot spot is its
    //   top-left corner) or .ani (its first frame only, not animated), at most 256 pixels a side, named from the
    //   game's folder as a picture is; or a standard cursor's name (arrow, ibeam, wait, cross, hand, help, no,
    //   appstarting, sizeall, sizens, sizewe, sizenesw, sizenwse, uparrow); a PNG or any other picture is refused;
    //   empty turns it off
    {"setHoverCursor", &WindowSetHoverCursor},
    // args: fps: int; answer: "Window.setFPS ok", else "Window.setFPS failed"; does: the frame rate the window aims at
    //   (0 for as fast as it can), used from applyFPS on
    {"setFPS", &SetFps},
    // args: none; answer: "Window.applyFPS ok", else "Window.applyFPS failed"; does: uses the frame rate of setFPS now
    {"applyFPS", &ApplyFpsMethod},
    // args: mode: int = 0; answer: "Window.setScaleMode ok", else "Window.setScaleMode failed"; does: how the picture
    //   is placed in the window: 0 inner, 1 outer, 2 center, 3 middle
    {"setScaleMode", &SetScaleModeMethod},
    // args: on: bool; answer: "Window.setVSync ok", else "Window.setVSync failed"; does: whether frames wait for the
    //   screen's refresh
    {"setVSync", &SetVSyncMethod},
    // args: on: bool; answer: "Window.setSingleInstance ok", else "Window.setSingleInstance failed"; does: whether a
    //   second copy of the game refuses to start
    {"setSingleInstance", &SetSingleInstanceMethod},
    // args: key: text; answer: "Window.setSingleInstanceKey ok", else "Window.setSingleInstanceKey failed"; does: the
    //   name copies of the game are told apart by, for setSingleInstance
    {"setSingleInstanceKey", &SetSingleInstanceKeyMethod},
    // args: appId: text; answer: "Window.setAppId ok", else "Window.setAppId failed"; does: the application ID the
    //   desktop groups the game's windows by
    {"setAppId", &SetAppId},
    // args: path: text; answer: "Window.setMarginWallpaper ok", else "Window.setMarginWallpaper failed"; does: the
    //   picture shown in the margins round the game's picture
    {"setMarginWallpaper", &SetMarginWallpaperMethod},
    // args: none; answer: "Window.toggleVirtualFullscreen ok", else "Window.toggleVirtualFullscreen failed"; does:
    //   switches between full screen and the window
    {"toggleVirtualFullscreen", &ToggleVirtualFullscreenMethod},
    // args: none; answer: "Window.isVirtualFullscreen -> <true|false>"; does: whether the window covers the screen
    {"isVirtualFullscreen", &IsVirtualFullscreenMethod},
    // args: mode: text; answer: "Window.applyScreenMode ok", else "Window.applyScreenMode failed"; does: switches the
    //   window to the screen mode
    {"applyScreenMode", &ApplyScreenModeMethod},
    // args: on: int; answer: "Window.setAspectLock ok", else "Window.setAspectLock failed"; does: is kept for older
    //   scripts and does nothing
    {"setAspectLock", &SetAspectLock},
    // args: enabled: bool = true, coreCount: int = 2; answer: "Window.setMultiCore ok", else "Window.setMultiCore
    //   failed"; does: whether work is spread over several processor cores, and over how many
    {"setMultiCore", &SetMultiCore},
    // args: filterType: int = 0, cubicStrength: real = 0.8; answer: "Window.setScalingFilter ok", else
    //   "Window.setScalingFilter failed"; does: the filter the picture is scaled to the window with
    {"setScalingFilter", &SetScalingFilter},
    // args: mode: int = 0; answer: "Window.setContentAspect ok", else "Window.setContentAspect failed"; does: the shape
    //   the picture keeps: 0 any, 1 4:3, 2 automatic
    {"setContentAspect", &SetContentAspectMethod},
    // args: on: bool = false; answer: "Window.setSafeVirtualFullscreen <1|0>"; does: stores the safe full-screen switch
    {"setSafeVirtualFullscreen", &SetSafeVirtualFullscreen},
    // args: ms: int = 4; answer: "Window.setFrameWakeMargin <ms>"; does: how early (0 to 12 ms) the window wakes before
    //   each frame
    {"setFrameWakeMargin", &SetFrameWakeMarginMethod},
    // args: preference: int = 0, adapterName: text = none; answer: "Window.setGpuPreference ok", else
    //   "Window.setGpuPreference failed"; does: which graphics card draws: 0 automatic, 1 the fastest, 2 the
    //   thriftiest, 3 the named one (a name of at most 1 KiB)
    {"setGpuPreference", &SetGpuPreference},
    // args: none; answer: "Window.clear ok"; does: removes every picture from the screen: backgrounds, characters,
    //   sprites, effects and fades
    {"clear", &WindowObjClear},
    // args: name: text = none; answer: "Window.setCursor ok: <name>", or "Window.setCursor fallback(arrow): <name>";
    //   does: the mouse cursor: a standard cursor's name or a cursor file; empty the default
    {"setCursor", &SetCursorMethod},
    // args: none; answer: "Window.resetCursor ok"; does: gives the default mouse cursor back
    {"resetCursor", &ResetCursorMethod},
};

constexpr ApiMethod kDisplayMethods[] = {
    // args: mode: int = 0; answer: "Display.setScaleMode ok", else "Display.setScaleMode failed"; does: as
    //   Window.setScaleMode: how the picture is placed in the window (0 inner, 1 outer, 2 center, 3 middle)
    {"setScaleMode", &DisplaySetScaleMode},
    // args: mode: int = 0; answer: "Display.setContentAspect ok", else "Display.setContentAspect failed"; does: as
    //   Window.setContentAspect
    {"setContentAspect", &DisplaySetContentAspect},
};

// ---- SystemMenu ----

bool EnableMenuBar(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SystemMenu.enableMenuBar requires 1 argument (true/false)");
  const bool on = c.Bool(0, true);
  SetMenuBarEntryEnabled(on);
  return c.Ok(std::string("SystemMenu.enableMenuBar -> ") + TrueFalse(on));
}

bool EnablePellick(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SystemMenu.enablePellick requires 1 argument (true/false)");
  const bool on = c.Bool(0, true);
  SetSystemInfoEntryEnabled(on);
  return c.Ok(std::string("SystemMenu.enablePellick -> ") + TrueFalse(on));
}

bool SystemMenuClear(ApiCall& c) {
  ClearSystemMenu();
  return c.Ok("SystemMenu cleared");
}

bool SystemMenuAddItem(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("SystemMenu.addItem requires 2 arguments (title, actionId)");
  return Answer(c, "addItem", AddSystemMenuItem(c.Text(0), c.Text(1)), "SystemMenu");
}

bool SystemMenuAddSeparator(ApiCall& c) {
  AddSystemMenuSeparator();
  return c.Ok("SystemMenu.addSeparator ok");
}

bool SystemMenuRemove(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SystemMenu.remove requires 1 argument (actionId)");
  return c.Ok(std::string("SystemMenu.remove ") + (RemoveSystemMenuItem(c.Text(0)) ? "ok" : "not found"));
}

bool SystemMenuApply(ApiCall& c) { return Answer(c, "apply", ApplySystemMenu(), "SystemMenu"); }

bool SystemMenuRegister(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("SystemMenu.register requires 2 arguments (actionId, code)");
  const std::string id = TrimWhitespace(c.Text(0));
  if (id.empty()) return c.Fail("SystemMenu.register requires non-empty actionId");
  SystemScriptEngine& engine = EngineOf(c);
  if (!engine.RegisterHandler(&engine.systemMenuHandlers, id, TrimWhitespace(c.Text(1)))) {
    return c.FailStoreFull(SystemScriptEngine::kHandlerCap);
  }
  return c.Ok("SystemMenu.register: " + id);
}

constexpr ApiMethod kSystemMenuMethods[] = {
    // args: on: bool; answer: "SystemMenu.enableMenuBar -> true" or "... -> false"; does: shows or leaves out the
    //   menu-bar entry of the window menu
    {"enableMenuBar", &EnableMenuBar},
    // args: on: bool; answer: "SystemMenu.enablePellick -> true" or "... -> false"; does: shows or leaves out the
    //   system-information entry of the window menu
    {"enablePellick", &EnablePellick},
    // args: none; answer: "SystemMenu cleared"; does: removes the game's entries of the window menu
    {"clear", &SystemMenuClear},
    // args: title: text, actionId: text; answer: "SystemMenu.addItem ok" or "SystemMenu.addItem failed"; does: adds an
    //   entry to the window menu; choosing it runs the code registered for the action id
    {"addItem", &SystemMenuAddItem},
    // args: none; answer: "SystemMenu.addSeparator ok"; does: adds a dividing line to the window menu
    {"addSeparator", &SystemMenuAddSeparator},
    // args: actionId: text; answer: "SystemMenu.remove ok" or "SystemMenu.remove not found"; does: removes the entries
    //   with the action id
    {"remove", &SystemMenuRemove},
    // args: none; answer: "SystemMenu.apply ok" or "SystemMenu.apply failed"; does: puts the entries into the window
    //   menu
    {"apply", &SystemMenuApply},
    // args: actionId: text, code: text; answer: "SystemMenu.register: <actionId>"; does: the script code the entry runs
    {"register", &SystemMenuRegister},
};

}  // namespace

bool WindowApiObject(ApiCall& c) { return RunMethodTable(kWindowMethods, c); }
bool DisplayApiObject(ApiCall& c) { return RunMethodTable(kDisplayMethods, c); }
bool SystemMenuApiObject(ApiCall& c) { return RunMethodTable(kSystemMenuMethods, c); }

}  // namespace torvex
