// The MenuBar object: the bar of image buttons drawn along the top of the
// client area: its images and buttons, display mode, active mode, scope,
// slide, system filter and tag, sounds and the actions of its buttons.
#include <algorithm>
#include <string>

#include "platform/text.h"

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/menu_bar.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

bool SetScope(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("MenuBar.setScope requires 1 argument");
  const int scope = ParseMenuBarWord(c.Text(0), false);
  GetMenuBarState().scope = scope;
  static constexpr const char* kNames[] = {"scenario", "system", "both"};
  return c.Ok(std::string("MenuBar.setScope ") + (scope >= 0 && scope <= 2 ? kNames[scope] : "unknown"));
}

bool SetSlideDuration(ApiCall& c) {
  const int ms = c.Int(0, 250);
  GetMenuBarState().slideDurationMs = ms < 2 ? 1 : ms;
  return c.Ok("MenuBar.setSlideDuration ok");
}

bool SetSystemFilter(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("MenuBar.setSystemFilter requires 1 argument");
  GetMenuBarState().systemFilter = ParseMenuBarWord(c.Text(0), true);
  return c.Ok("MenuBar.setSystemFilter=" + std::to_string(GetMenuBarState().systemFilter));
}

bool SetSystemTag(ApiCall& c) {
  const int tag = c.Int(0, 0);
  SetMenuBarSystemTag(tag);
  return c.Ok("MenuBar.setSystemTag=" + std::to_string(tag));
}

bool Show(ApiCall& c) {
  ShowMenuBarSlide();
  return c.Ok("MenuBar.show ok");
}

bool SetSounds(ApiCall& c) {
  GetMenuBarState().hoverSound = c.Text(0);
  GetMenuBarState().clickSound = c.Text(1);
  return c.Ok("MenuBar.setSounds ok");
}

bool IsActive(ApiCall& c) { return c.Ok(OneZero(GetMenuBarLook().active)); }

bool GetMode(ApiCall& c) { return c.Ok(std::to_string(GetMenuBarState().mode)); }

bool SetActive(ApiCall& c) {
  MenuBarState& m = GetMenuBarState();
  return c.Ok(MenuBarSetActive(c.Int(0, 0), &m.mode, &m.scope));
}

bool Hide(ApiCall& c) {
  HideMenuBarSlide();
  return c.Ok("MenuBar.hide ok");
}

bool SetBackground(ApiCall& c) {
  GetMenuBarLook().backgroundPath = c.Text(0);
  return c.Ok("MenuBar.setBackground ok");
}

bool SetLogo(ApiCall& c) {
  MenuBarLook& m = GetMenuBarLook();
  m.logoPath = c.Text(0);
  m.logoX = c.Int(1, 0);
  m.logoY = c.Int(2, 0);
  return c.Ok("MenuBar.setLogo ok");
}

bool MenuBarSetButtonEnabledRow(ApiCall& c) {
  MenuBarSetButtonEnabled(c.Text(0), c.Bool(1, true));
  return c.Ok("MenuBar.setButtonEnabled ok");
}

bool MenuBarClearButtonsRow(ApiCall& c) {
  MenuBarClearButtons();
  return c.Ok("MenuBar.clearButtons ok");
}

bool MenuBarAddButtonRow(ApiCall& c) {
  if (c.Count() < 7) {
    return c.Fail("MenuBar.addButton requires 7 args (actionId, x, y, normal, rollover, active, inactive)");
  }
  const std::string images[4] = {c.Text(3), c.Text(4), c.Text(5), c.Text(6)};
  MenuBarAddButton(c.Text(0), c.Int(1, 0), c.Int(2, 0), images);
  return c.Ok("MenuBar.addButton ok");
}

bool SetHotZoneHeight(ApiCall& c) {
  GetMenuBarState().hotZoneHeight = c.Int(0, 10);
  return c.Ok("MenuBar.setHotZoneHeight ok");
}

bool SetDisplayMode(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("MenuBar.setDisplayMode requires 1 argument");
  const std::string word = AsciiToLower(c.Text(0));
  int mode = 0;
  if (word == "inplace" || word == "in_place" || word == "1") {
    mode = 1;
  } else if (word != "slide" && word != "0") {
    mode = c.Int(0, 0);
  }
  GetMenuBarLook().displayMode = mode;
  return c.Ok(std::string("MenuBar.setDisplayMode ") + (mode == 1 ? "inplace" : "slide"));
}

bool SetInplaceAlpha(ApiCall& c) {
  double low = 0.3, high = 1.0;
  if (!c.ReadFinite(0, 0.3, &low) || !c.ReadFinite(1, 1.0, &high)) return false;
  MenuBarLook& m = GetMenuBarLook();
  m.inplaceMin = static_cast<float>(low);
  m.inplaceMax = static_cast<float>(high);
  return c.Ok("MenuBar.setInplaceAlpha ok");
}

bool MenuBarApply(ApiCall& c) {
  GetMenuBarLook().applied = true;
  RebuildMenuBar();
  RebuildSystemUiSprites();
  return c.Ok("MenuBar.apply ok");
}

bool MenuBarRegister(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("MenuBar.register requires 2 args (actionId, handlerCode)");
  const std::string id = c.Text(0);
  SystemScriptEngine& engine = EngineOf(c);
  if (!engine.RegisterHandler(&engine.menuBarHandlers, id, c.Text(1))) {
    return c.FailStoreFull(SystemScriptEngine::kHandlerCap);
  }
  return c.Ok("MenuBar.register ok (" + id + ")");
}

constexpr ApiMethod kMenuBarMethods[] = {
    // args: none; answer: "1" or "0"; does: whether the menu bar is shown
    {"isActive", &IsActive},
    // args: none; answer: "<mode>"; does: the menu bar's mode: 0 off, 1 in the scenario, 2 on the system screens, 3
    //   both
    {"getMode", &GetMode},
    // args: mode: int = 0; answer: "MenuBar.setActive mode=<off|scenario|system|both>"; does: where the menu bar may
    //   appear: 0 nowhere, 1 in the scenario, 2 on the system screens, 3 both
    {"setActive", &SetActive},
    // args: none; answer: "MenuBar.hide ok"; does: slides the menu bar away
    {"hide", &Hide},
    // args: path: text; answer: "MenuBar.setBackground ok"; does: the bar's background picture
    {"setBackground", &SetBackground},
    // args: path: text, x: int = 0, y: int = 0; answer: "MenuBar.setLogo ok"; does: a logo picture on the bar
    {"setLogo", &SetLogo},
    // args: actionId: text, enabled: bool = true; answer: "MenuBar.setButtonEnabled ok"; does: lets the button be
    //   clicked, or turns it off: an off button takes no click and shows no light; it is drawn with its inactive
    //   picture (addButton's last), and without one with its normal picture, as if on
    {"setButtonEnabled", &MenuBarSetButtonEnabledRow},
    // args: none; answer: "MenuBar.clearButtons ok"; does: removes the bar's buttons
    {"clearButtons", &MenuBarClearButtonsRow},
    // args: scope: "scenario", "system" or "both"; answer: "MenuBar.setScope <scope>"; does: stores a scope that
    //   changes nothing: where the bar may appear follows setActive's mode and the system filter
    {"setScope", &SetScope},
    // args: ms: int = 250; answer: "MenuBar.setSlideDuration ok"; does: how long the bar takes to slide in and out
    {"setSlideDuration", &SetSlideDuration},
    // args: filter: "scenario", "system", "both", "all", "logo", "title" or a number of bits; answer:
    //   "MenuBar.setSystemFilter=<n>"; does: the bits of the system screens the bar may appear on (0: all of them)
    {"setSystemFilter", &SetSystemFilter},
    // args: tag: int = 0; answer: "MenuBar.setSystemTag=<tag>"; does: the bits of the system screen open now; on system
    //   screens the bar may appear when the filter is 0 or shares a bit with them
    {"setSystemTag", &SetSystemTag},
    // args: none; answer: "MenuBar.show ok"; does: slides the menu bar in
    {"show", &Show},
    // args: hover: text = none, click: text = none; answer: "MenuBar.setSounds ok"; does: the sounds of pointing at and
    //   clicking a button
    {"setSounds", &SetSounds},
    // args: actionId: text, x: int, y: int, normal: text, rollover: text, active: text, inactive: text; answer:
    //   "MenuBar.addButton ok"; does: adds a picture button to the bar; clicking it runs the code registered for the
    //   action id
    {"addButton", &MenuBarAddButtonRow},
    // args: px: int = 10; answer: "MenuBar.setHotZoneHeight ok"; does: stores a height that changes nothing: the
    //   zone at the top that brings the bar in is as high as the bar's background picture scaled to the window's width
    {"setHotZoneHeight", &SetHotZoneHeight},
    // args: mode: "slide" or "inplace"; answer: "MenuBar.setDisplayMode slide" or "... inplace"; does: whether the bar
    //   slides in, or stays in place and turns opaque when pointed at
    {"setDisplayMode", &SetDisplayMode},
    // args: low: real = 0.3, high: real = 1; answer: "MenuBar.setInplaceAlpha ok"; does: the in-place bar's opacity
    //   when not pointed at and when pointed at
    {"setInplaceAlpha", &SetInplaceAlpha},
    // args: none; answer: "MenuBar.apply ok"; does: builds the bar from its pictures and buttons
    {"apply", &MenuBarApply},
    // args: actionId: text, code: text; answer: "MenuBar.register ok (<actionId>)"; does: the script code a button runs
    {"register", &MenuBarRegister},
};

}  // namespace

bool MenuBarApiObject(ApiCall& c) { return RunMethodTable(kMenuBarMethods, c); }

}  // namespace torvex
