// The Title object: background, buttons, show and hide, the button setters,
// segment bars, fade easing and sounds. Methods without a body here answer
// through the title's stand-in table.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/ui_image_preload.h"
#include "runtime/script/system_script_debug_log.h"

namespace torvex {
namespace {

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool AddButton(ApiCall& c) {
  if (c.Count() != 7 && c.Count() != 9) {
    return c.Fail("Title.addButton requires 7 or 9 arguments (actionId,x,y,normal,hover,pressed,disabled[,w,h])");
  }
  TitleButtonSpec spec;
  spec.actionId = Trimmed(c.Text(0));
  spec.x = c.Int(1, 0);
  spec.y = c.Int(2, 0);
  spec.normal = c.Text(3);
  spec.rollover = c.Text(4);
  spec.pressed = c.Text(5);
  spec.inactive = c.Text(6);
  spec.w = c.Int(7, 0);
  spec.h = c.Int(8, 0);
  return TitleAddButton(spec) ? c.Ok("Title.addButton ok") : c.Fail("Title.addButton failed");
}

bool SetBackground(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.setBackground requires 1 argument");
  return TitleSetBackground(c.Text(0)) ? c.Ok("Title.setBackground ok") : c.Fail("Title.setBackground failed");
}

bool Show(ApiCall& c) {
  const bool ok = ShowTitle();
  EndTitleHoldOff();
  return ok ? c.Ok("Title.show ok") : c.Fail("Title.show failed");
}

bool Hide(ApiCall& c) {
  TitleHide();
  DebugLog("[Title] Title.hide via SystemScriptEngine\n");
  return c.Ok("Title.hide");
}

bool SetButtonEnabled(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Title.setButtonEnabled requires 2 arguments (actionId, enabled)");
  const std::string id = Trimmed(c.Text(0));
  const bool enabled = c.Int(1, 0) != 0;
  SetTitleButtonEnabled(id, enabled);
  return c.Ok("Title.setButtonEnabled " + id + " " + TrueFalse(enabled));
}

bool SetButtonImages(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setButtonImages requires (id, normal[, hover, pressed, disabled])");
  const bool found = SetTitleButtonImages(c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4));
  return c.Ok(found ? "Title.setButtonImages ok" : "Title.setButtonImages: id not found");
}

bool SetSegBar(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Title.setSegBar requires (prefix, value, segBase[, count])");
  const bool changed = SetTitleSegmentBar(c.Text(0), c.Int(1, 0), c.Text(2), c.Int(3, 11));
  return c.Ok(changed ? "Title.setSegBar ok" : "Title.setSegBar: not found");
}

bool SetFadeEasing(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setFadeEasing requires (fadeInMode, fadeOutMode)");
  const int in = c.Int(0, 1);
  const int out = c.Int(1, 2);
  SetTitleFadeEasing(in, out);
  return c.Ok("Title.setFadeEasing(" + std::to_string(in) + ", " + std::to_string(out) + ") ok");
}

bool SetSounds(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("Title.setSounds requires 3 arguments (hoverSE, clickSE, cancelSE)");
  TitleState& t = GetTitleState();
  t.hoverSound = c.Text(0);
  t.clickSound = c.Text(1);
  t.cancelSound = c.Text(2);
  return c.Ok("Title.setSounds ok");
}

bool SetCharaVisiblePercent(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setCharaVisiblePercent requires (layer, percent)");
  return SetCharacterVisiblePercent(c.Int(0, 0), c.Int(1, 100)) ? c.Ok("setCharaVisiblePercent ok")
                                                                : c.Fail("setCharaVisiblePercent failed");
}

bool SetButtonAnimation(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Title.setButtonAnimation requires 3 arguments (durationMs, staggerMs, offsetX)");
  TitleState& t = GetTitleState();
  t.animDurationMs = std::max(c.Int(0, 0), 0);
  t.animStaggerMs = std::max(c.Int(1, 0), 0);
  t.animOffsetX = c.Int(2, 0);
  return c.Ok("Title.setButtonAnimation ok");
}

bool PreloadImagesInBackground(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.preloadImagesInBackground requires (folder)");
  return c.Ok("Title.preloadImagesInBackground " + std::to_string(UiImagePreload::EnqueueFolder(c.Text(0))));
}

constexpr ApiMethod kTitleMethods[] = {
    {"addButton", &AddButton},
    {"setBackground", &SetBackground},
    {"show", &Show},
    {"hide", &Hide},
    {"setButtonEnabled", &SetButtonEnabled},
    {"setButtonImages", &SetButtonImages},
    {"setSegBar", &SetSegBar},
    {"setFadeEasing", &SetFadeEasing},
    {"setSounds", &SetSounds},
    {"setCharaVisiblePercent", &SetCharaVisiblePercent},
    {"setButtonAnimation", &SetButtonAnimation},
    {"preloadImagesInBackground", &PreloadImagesInBackground},
    {"skipWait", &TitleSkipWait},
};

}  // namespace

bool TitleApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kTitleMethods, c); }

}  // namespace torvex
