// The Screen object: script-defined screens (background, buttons, labels,
// gauges, a scroll area with its minimap, popup and close rules) and their
// modal show. Converts the arguments and calls the screens' operations.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/screens/screen_items.h"
#include "runtime/script/api_args.h"

namespace torvex {
namespace {

constexpr double kMaxPosition = 100000.0;

double Position(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kMaxPosition, kMaxPosition); }
double Size(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, kMaxPosition); }

bool ParseHex(std::string_view digits, std::uint32_t* out) {
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  *out = value;
  return true;
}

// Hexadecimal digits after "#" or "0x" as written (no alpha added);
// otherwise the decimal value, where 0 gives the default.
std::uint32_t ColorAt(const ApiCall& c, std::size_t i, std::uint32_t def) {
  if (!c.Has(i)) return def;
  const std::string text = c.AsWritten(i);
  std::uint32_t value = 0;
  if (!text.empty() && text[0] == '#') return ParseHex(std::string_view(text).substr(1), &value) ? value : def;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(std::string_view(text).substr(2), &value) ? value : def;
  }
  const int number = c.Int(i, 0);
  return number == 0 ? def : static_cast<std::uint32_t>(number);
}

// Exactly "#RRGGBB" is opaque; anything else as ColorAt.
std::uint32_t MinimapColorAt(const ApiCall& c, std::size_t i, std::uint32_t def) {
  const std::string text = c.AsWritten(i);
  std::uint32_t value = 0;
  if (text.size() == 7 && text[0] == '#' && ParseHex(std::string_view(text).substr(1), &value)) {
    return 0xFF000000u | value;
  }
  return ColorAt(c, i, def);
}

// "#" or "0x" with six (alpha FF) or eight digits; else the int value.
std::uint32_t OutlineColorAt(const ApiCall& c, std::size_t i) {
  std::uint32_t value = 0;
  return ParsePrefixedColor(c.AsWritten(i), &value) ? value : static_cast<std::uint32_t>(c.Int(i, 0));
}

ScreenObjectHost& Host() { return GetScreenObjectHost(); }
std::string Name(const ApiCall& c) { return c.AsWritten(0); }

// The configuring calls create the screen first.
std::string NameCreated(const ApiCall& c) {
  std::string name = Name(c);
  if (!name.empty()) Host().Create(name);
  return name;
}

bool ScreenOkOrFailed(ApiCall& c, const char* method, bool ok) {
  return c.Ok(std::string("Screen.") + method + (ok ? " ok" : " failed"));
}

ScreenButtonArgs ButtonArgs(const ApiCall& c) {
  ScreenButtonArgs b;
  b.action = c.AsWritten(1);
  b.x = c.Int(2, 0);
  b.y = c.Int(3, 0);
  b.normal = c.AsWritten(4);
  b.hover = c.AsWritten(5);
  b.pressed = c.AsWritten(6);
  b.disabled = c.AsWritten(7);
  return b;
}

bool Create(ApiCall& c) {
  if (!Name(c).empty()) Host().Create(Name(c));
  return c.Ok("Screen.create ok");
}

bool Destroy(ApiCall& c) {
  Host().Destroy(Name(c));
  return c.Ok("Screen.destroy ok");
}

bool ScreenClear(ApiCall& c) {
  Host().Clear(Name(c));
  return c.Ok("Screen.clear ok");
}

bool ClearButtons(ApiCall& c) {
  Host().ClearButtons(Name(c));
  return c.Ok("Screen.clearButtons ok");
}

bool SetBackground(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Screen.setBackground requires name, path");
  return ScreenOkOrFailed(c, "setBackground", Host().SetBackground(NameCreated(c), c.AsWritten(1)));
}

bool AddButton(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.addButton requires name, actionId, x, y, normal");
  const std::string name = NameCreated(c);
  const ScreenButtonArgs b = ButtonArgs(c);
  return ScreenOkOrFailed(c, "addButton", !b.normal.empty() && Host().AddButton(name, b));
}

bool SetButtonEnabled(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Screen.setButtonEnabled requires name, actionId, enabled");
  Host().SetButtonEnabled(Name(c), c.AsWritten(1), c.Int(2, 1) != 0);
  return c.Ok("Screen.setButtonEnabled ok");
}

bool AddLabel(ApiCall& c) {
  if (c.Count() < 7) return c.Fail("Screen.addLabel requires name, id, x, y, w, h, text");
  const std::string name = Name(c);
  ScreenLabelArgs l;
  l.id = c.AsWritten(1);
  l.x = c.Int(2, 0);
  l.y = c.Int(3, 0);
  l.width = c.Int(4, 200);
  l.height = c.Int(5, 32);
  l.text = c.AsWritten(6);
  l.size = static_cast<float>(c.Real(7, 20.0));
  l.color = ColorAt(c, 8, 0xFFFFFFFF);
  l.bold = c.Int(9, 0) != 0;
  const bool has_outline_color = c.Has(10);
  l.outline_color = has_outline_color ? OutlineColorAt(c, 10) : 0xFF000000;
  l.outline_width = c.Has(11) ? c.Int(11, 0) : (has_outline_color ? 1 : 0);
  return ScreenOkOrFailed(c, "addLabel", Host().AddLabel(name, l));
}

bool SetLabelOutline(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Screen.setLabelOutline requires name, id, color[, width]");
  std::uint32_t color = OutlineColorAt(c, 2);
  std::int32_t width = c.Int(3, 1);
  NormaliseScreenLabelOutline(&color, &width);
  Host().SetLabelOutline(Name(c), c.AsWritten(1), color, width);
  return c.Ok("Screen.setLabelOutline ok");
}

bool SetLabelText(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Screen.setLabelText requires name, id, text");
  Host().SetLabelText(Name(c), c.AsWritten(1), c.AsWritten(2));
  return c.Ok("Screen.setLabelText ok");
}

bool AddGauge(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Screen.addGauge requires name, id, x, y, w, h");
  const std::string name = Name(c);
  ScreenGaugeArgs g;
  g.id = c.AsWritten(1);
  g.x = c.Int(2, 0);
  g.y = c.Int(3, 0);
  g.width = c.Int(4, 200);
  g.height = c.Int(5, 16);
  g.value = static_cast<float>(c.Real(6, 0.0));
  g.background = ColorAt(c, 7, 0xFF303030);
  g.fill = ColorAt(c, 8, 0xFF40C0FF);
  return ScreenOkOrFailed(c, "addGauge", Host().AddGauge(name, g));
}

bool AddSprite(ApiCall& c) {
  if (c.Count() < 7) return c.Fail("Screen.addSprite requires (name, id, texId, x, y, w, h)");
  const ScreenSpriteArgs s{c.AsWritten(1), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0), c.Int(5, 0), c.Int(6, 0)};
  return c.Ok(Host().AddSprite(Name(c), s) ? "Screen.addSprite ok" : "Screen.addSprite skipped");
}

bool SetGaugeValue(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Screen.setGaugeValue requires name, id, value");
  Host().SetGaugeValue(Name(c), c.AsWritten(1), static_cast<float>(c.Real(2, 0.0)));
  return c.Ok("Screen.setGaugeValue ok");
}

ScreenRect RectAt(const ApiCall& c, std::size_t first) {
  return {Position(c.Int(first, 0)), Position(c.Int(first + 1, 0)), Size(c.Int(first + 2, 0)),
          Size(c.Int(first + 3, 0))};
}

bool SetScrollArea(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.setScrollArea requires name, x, y, w, h");
  Host().SetScrollArea(NameCreated(c), RectAt(c, 1));
  return c.Ok("Screen.setScrollArea ok");
}

bool AddScrollItem(ApiCall& c, const char* method, bool image_only) {
  const std::string name = NameCreated(c);
  ScreenButtonArgs b = ButtonArgs(c);
  if (image_only) b.hover = b.pressed = b.disabled = std::string();
  return ScreenOkOrFailed(c, method, !b.normal.empty() && Host().AddScrollItem(name, b, image_only));
}

bool AddScrollButton(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.addScrollButton requires name, actionId, x, y, normal");
  return AddScrollItem(c, "addScrollButton", false);
}

bool AddScrollImage(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.addScrollImage requires name, id, x, y, image");
  return AddScrollItem(c, "addScrollImage", true);
}

bool SetScrollContent(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.setScrollContent requires name, left, top, right, bottom");
  const double left = Position(c.Int(1, 0)), top = Position(c.Int(2, 0));
  const double right = std::max(left, Position(c.Int(3, 0))), bottom = std::max(top, Position(c.Int(4, 0)));
  Host().SetScrollContent(NameCreated(c), left, top, right, bottom);
  return c.Ok("Screen.setScrollContent ok");
}

bool SetScroll(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Screen.setScroll requires name, x, y");
  Host().SetScroll(Name(c), Position(c.Int(1, 0)), Position(c.Int(2, 0)));
  return c.Ok("Screen.setScroll ok");
}

bool GetScrollX(ApiCall& c) { return c.Ok(std::to_string(Host().GetScrollX(Name(c)))); }
bool GetScrollY(ApiCall& c) { return c.Ok(std::to_string(Host().GetScrollY(Name(c)))); }

bool SetScrollStep(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Screen.setScrollStep requires name, px");
  Host().SetScrollStep(NameCreated(c), std::clamp(c.Int(1, 240), 1, 100000));
  return c.Ok("Screen.setScrollStep ok");
}

bool SetMinimap(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.setMinimap requires name, x, y, w, h");
  ScreenMinimapArgs m;
  m.rect = RectAt(c, 1);
  m.background = MinimapColorAt(c, 5, 0xE0141418);
  m.border = MinimapColorAt(c, 6, 0xFF5A6070);
  m.view_frame = MinimapColorAt(c, 7, 0xFFFFD678);
  m.always = c.Int(8, 0) != 0;
  Host().SetMinimap(NameCreated(c), m);
  return c.Ok("Screen.setMinimap ok");
}

bool AddMapItem(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.addMapItem requires name, x, y, w, h[, color]");
  const int w = c.Int(3, 0), h = c.Int(4, 0);
  const std::string name = NameCreated(c);
  if (w > 0 && h > 0) Host().AddMapItem(name, c.Int(1, 0), c.Int(2, 0), w, h, MinimapColorAt(c, 5, 0xFF586070));
  return c.Ok("Screen.addMapItem ok");
}

bool SetKeepOpen(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Screen.setKeepOpen requires name, prefix");
  Host().SetKeepOpen(NameCreated(c), c.AsWritten(1));
  return c.Ok("Screen.setKeepOpen ok");
}

// At most 256 bytes and no control characters, else empty.
std::string CheckedAction(const std::string& text) {
  if (text.size() > 256) return {};
  for (unsigned char ch : text) {
    if (ch < 32 || ch == 127) return {};
  }
  return text;
}

bool SetCancelAction(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Screen.setCancelAction requires name, id");
  Host().SetCancelAction(NameCreated(c), CheckedAction(c.AsWritten(1)));
  return c.Ok("Screen.setCancelAction ok");
}

bool SetModeAction(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Screen.setModeAction requires name, actionId");
  Host().SetModeAction(NameCreated(c), CheckedAction(c.AsWritten(1)));
  return c.Ok("Screen.setModeAction ok");
}

bool SetPopup(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Screen.setPopup requires name, x, y, w, h");
  Host().SetPopup(NameCreated(c), RectAt(c, 1), ParsePopupTransitionKind(c.AsWritten(5)));
  return c.Ok("Screen.setPopup ok");
}

bool IsVisible(ApiCall& c) { return c.Ok(OneZero(Host().IsVisible())); }

bool ScreenShow(ApiCall& c) { return c.Ok(Host().Show(Name(c))); }

constexpr ApiMethod kScreenMethods[] = {
    // args: name: text; answer: "Screen.create ok"; does: makes an empty screen of the name (the setting methods make
    //   it too)
    {"create", &Create},
    // args: name: text; answer: "Screen.destroy ok"; does: removes the screen
    {"destroy", &Destroy},
    // args: name: text; answer: "Screen.clear ok"; does: empties the screen of everything put on it
    {"clear", &ScreenClear},
    // args: name: text; answer: "Screen.clearButtons ok"; does: removes the screen's buttons
    {"clearButtons", &ClearButtons},
    // args: name: text, path: text; answer: "Screen.setBackground ok" or "Screen.setBackground failed"; does: the
    //   picture behind the screen
    {"setBackground", &SetBackground},
    // args: name: text, actionId: text, x: int, y: int, normal: text, hover: text = none, pressed: text = none,
    //   disabled: text = none; answer: "Screen.addButton ok" or "Screen.addButton failed"; does: adds a picture button;
    //   clicking it ends show with the action id
    {"addButton", &AddButton},
    // args: name: text, actionId: text, enabled: int = 1; answer: "Screen.setButtonEnabled ok"; does: lets the button
    //   be clicked (not 0), or turns it off: an off button takes no click, shows no light and the keys pass it by; it
    //   is drawn with its disabled picture (addButton's last), and without one with its normal picture, as if on
    {"setButtonEnabled", &SetButtonEnabled},
    // args: name: text, id: text, x: int, y: int, w: int = 200, h: int = 32, text: text, size: real = 20, color: colour
    //   = white, bold: int = 0, outlineColor: colour = none, outlineWidth: int = 1 with a colour; answer:
    //   "Screen.addLabel ok" or "Screen.addLabel failed"; does: adds a text; colours are #RRGGBB or 0xAARRGGBB or a
    //   number
    {"addLabel", &AddLabel},
    // args: name: text, id: text, color: colour, width: int = 1; answer: "Screen.setLabelOutline ok"; does: the outline
    //   of the label's text
    {"setLabelOutline", &SetLabelOutline},
    // args: name: text, id: text, text: text; answer: "Screen.setLabelText ok"; does: changes the label's text
    {"setLabelText", &SetLabelText},
    // args: name: text, id: text, x: int, y: int, w: int = 200, h: int = 16, value: real = 0, background: colour =
    //   0xFF303030, fill: colour = 0xFF40C0FF; answer: "Screen.addGauge ok" or "Screen.addGauge failed"; does: adds a
    //   bar filled to the value, 0 to 1, drawn over the screen's buttons (a panel under them goes in the background
    //   picture)
    {"addGauge", &AddGauge},
    // args: name: text, id: text, value: real = 0; answer: "Screen.setGaugeValue ok"; does: how full the bar is, 0 to 1
    {"setGaugeValue", &SetGaugeValue},
    // args: name: text, id: text, texture: int, x: int, y: int, w: int, h: int; answer: "Screen.addSprite ok" or
    //   "Screen.addSprite skipped"; does: shows a texture (a render target's, for one) on the screen
    {"addSprite", &AddSprite},
    // args: name: text, x: int, y: int, w: int, h: int; answer: "Screen.setScrollArea ok"; does: the part of the screen
    //   whose content scrolls
    {"setScrollArea", &SetScrollArea},
    // args: as addButton; answer: "Screen.addScrollButton ok" or "Screen.addScrollButton failed"; does: adds a button
    //   that scrolls with the content
    {"addScrollButton", &AddScrollButton},
    // args: name: text, id: text, x: int, y: int, image: text; answer: "Screen.addScrollImage ok" or
    //   "Screen.addScrollImage failed"; does: adds a picture that scrolls with the content
    {"addScrollImage", &AddScrollImage},
    // args: name: text, left: int, top: int, right: int, bottom: int; answer: "Screen.setScrollContent ok"; does: the
    //   extent of the scrolled content
    {"setScrollContent", &SetScrollContent},
    // args: name: text, x: int, y: int; answer: "Screen.setScroll ok"; does: scrolls the content to the place
    {"setScroll", &SetScroll},
    // args: name: text; answer: "<x>"; does: how far the content is scrolled across
    {"getScrollX", &GetScrollX},
    // args: name: text; answer: "<y>"; does: how far the content is scrolled down
    {"getScrollY", &GetScrollY},
    // args: name: text, px: int = 240; answer: "Screen.setScrollStep ok"; does: how far one wheel step or key scrolls
    //   (1 to 100000)
    {"setScrollStep", &SetScrollStep},
    // args: name: text, x: int, y: int, w: int, h: int, background: colour = 0xE0141418, border: colour = 0xFF5A6070,
    //   viewFrame: colour = 0xFFFFD678, always: int = 0; answer: "Screen.setMinimap ok"; does: a small map of the
    //   scrolled content with the part in view marked; "always" shows it also when all fits. It is the area's
    //   scroll bar: a press on it brings the content under the pointer to the middle of the view, and dragging on
    //   it follows the pointer until the release
    {"setMinimap", &SetMinimap},
    // args: name: text, x: int, y: int, w: int, h: int, color: colour = 0xFF586070; answer: "Screen.addMapItem ok";
    //   does: adds a mark to the small map (nothing when a size is not above 0)
    {"addMapItem", &AddMapItem},
    // args: name: text, prefix: text; answer: "Screen.setKeepOpen ok"; does: buttons whose action id starts with the
    //   prefix do not close the screen: show answers the id with the screen still up, and the next show goes on from
    //   it with no fade. Only in a run begun by a scenario's sysscript, by code registered for a message-window button
    //   or by a window menu's action: in a title button's code (Title.register) such a pick closes the screen as any
    //   other
    {"setKeepOpen", &SetKeepOpen},
    // args: name: text, actionId: text; answer: "Screen.setCancelAction ok"; does: the action id a right click or
    //   Escape gives
    {"setCancelAction", &SetCancelAction},
    // args: name: text, actionId: text; answer: "Screen.setModeAction ok"; does: the menu action (Menu.register) that
    //   runs while the screen is shown whenever the window switches between a window and full screen, so that the
    //   screen can mark what the window is now; empty for none
    {"setModeAction", &SetModeAction},
    // args: name: text, x: int, y: int, w: int, h: int, transition: text = none; answer: "Screen.setPopup ok"; does:
    //   shows the screen as a window of that rectangle over the scene, coming in by the transition
    {"setPopup", &SetPopup},
    // args: none; answer: "1" or "0"; does: whether a screen is shown
    {"isVisible", &IsVisible},
    // args: name: text; answer: the action id of the button chosen; does: shows the screen and waits until a button
    //   closes it
    {"show", &ScreenShow},
};

}  // namespace

bool ScreenApiObject(ApiCall& c) { return RunMethodTable(kScreenMethods, c); }

}  // namespace torvex
