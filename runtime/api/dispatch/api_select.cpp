// The Select object: the choice entries and the choice settings.
#include <algorithm>
#include <charconv>
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/scenario/select_text_entry.h"
#include "runtime/script/api_args.h"
#include "runtime/script/script_value.h"
#include "runtime/text/choice_model.h"

namespace torvex {
namespace {

ChoiceSettings& S() { return GetChoiceSettings(); }

// A switch is off for "0" and "false", on otherwise and when absent.
bool Switch(const ApiCall& c, std::size_t i) {
  if (!c.Has(i)) return true;
  const std::string& text = c.call.args[i].text;
  return text != "0" && text != "false";
}

ChoiceEntry* FindEntry(const std::string& value) {
  for (ChoiceEntry& entry : GetChoiceEntries()) {
    if (entry.value == value) return &entry;
  }
  return nullptr;
}

// Stores 1/0 into the variable named by the optional argument.
void StoreOptional(ApiCall& c, std::size_t i, bool on) {
  const std::string name = c.Text(i);
  if (!name.empty()) c.StoreInt(name, on ? 1 : 0);
}

std::string Fixed6(double value) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

bool SelectClear(ApiCall& c) {
  ClearSelect();
  return c.Ok("Select.clear ok");
}

bool Add(ApiCall& c) {
  const std::string label = c.AsWritten(0);
  Select::AddText(label, c.Has(1) ? c.AsWritten(1) : label, c.Int(2, 1) != 0);
  return c.Ok("Select.add ok");
}

bool AddImage(ApiCall& c) {
  if (c.Count() < 7) return c.Fail("Select.addImage requires 7+ args");
  ChoiceEntry entry;
  entry.value = c.AsWritten(0);
  entry.x = c.Int(1, 0);
  entry.y = c.Int(2, 0);
  for (int i = 0; i < 4; ++i) entry.images[i] = c.AsWritten(3 + i);
  entry.enabled = c.Int(7, 1) != 0;
  GetChoiceEntries().push_back(std::move(entry));
  return c.Ok("Select.addImage ok");
}

bool SetTextPosition(ApiCall& c) {
  S().textX = c.Int(0, 100);
  S().textY = c.Int(1, 200);
  S().textWidth = c.Int(2, 600);
  S().textRowHeight = c.Int(3, 50);
  return c.Ok("Select.setTextPosition ok");
}

bool SelectShow(ApiCall& c) { return c.Ok(ShowSelect()); }

bool SetTimeLimit(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Select.setTimeLimit requires ms");
  ChoiceTimeLimit& limit = GetChoiceTimeLimit();
  const int ms = limit.Apply(c.Int(0, 0));
  const int index = c.Int(1, 0);
  if (ms >= 1) limit.Arm(ms, index);
  return c.Ok("Select.setTimeLimit " + std::to_string(ms) + "ms default=" + std::to_string(index));
}

bool SetTimeLimitScale(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Select.setTimeLimitScale requires a scale (e.g. 1.5)");
  const std::string& text = c.call.args[0].text;
  double value = 0;
  bool out_of_range = false;
  std::size_t consumed = 0;
  const bool whole = !text.empty() && ParseNumberPrefix(text, &value, &out_of_range, &consumed) &&
                     consumed == text.size() && !out_of_range;
  if (!whole || !GetChoiceTimeLimit().SetScale(value)) {
    return c.Fail("Select.setTimeLimitScale: 0 より大きい数を書いてください: " + text);
  }
  return c.Ok("Select.setTimeLimitScale " + Fixed6(GetChoiceTimeLimit().scale));
}

bool SetStandShift(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Select.setStandShift requires (dy [, ms])");
  S().standShiftDy = std::clamp(c.Int(0, 0), -720, 720);
  S().standShiftMs = std::clamp(c.Int(1, S().standShiftMs), 0, 2000);
  return c.Ok("Select.setStandShift " + std::to_string(S().standShiftDy) + " " + std::to_string(S().standShiftMs) +
              "ms");
}

bool SetTimeLimitEnabled(ApiCall& c) {
  GetChoiceTimeLimit().enabled = Switch(c, 0);
  return c.Ok(std::string("Select.setTimeLimitEnabled ") + OneZero(GetChoiceTimeLimit().enabled));
}

bool SetHideWithMessage(ApiCall& c) {
  S().hideWithMessage = Switch(c, 0);
  return c.Ok(std::string("Select.setHideWithMessage ") + OneZero(S().hideWithMessage));
}

bool GetHideWithMessage(ApiCall& c) {
  StoreOptional(c, 0, S().hideWithMessage);
  return c.Ok(OneZero(S().hideWithMessage));
}

bool IsHiddenByPlayer(ApiCall& c) {
  const bool hidden = S().choiceShown && S().hiddenByPlayer;
  StoreOptional(c, 0, hidden);
  return c.Ok(OneZero(hidden));
}

bool SetReevaluateOnLoad(ApiCall& c) {
  S().reevaluateOnLoad = Switch(c, 0);
  return c.Ok(std::string("Select.setReevaluateOnLoad ") + OneZero(S().reevaluateOnLoad));
}

bool WasTimedOut(ApiCall& c) {
  const bool timed_out = SelectWasTimedOut();
  StoreOptional(c, 0, timed_out);
  return c.Ok(std::string("Select.wasTimedOut -> ") + OneZero(timed_out));
}

bool SetDefaultImages(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Select.setDefaultImages requires 4 args (normal, hover, pressed, disabled)");
  for (int i = 0; i < 4; ++i) S().defaultImages[i] = c.AsWritten(i);
  return c.Ok("Select.setDefaultImages ok");
}

bool SetDefaultTextArea(ApiCall& c) {
  S().defaultTextOffsetX = c.Int(0, 30);
  S().defaultTextOffsetY = c.Int(1, 10);
  S().defaultTextWidth = c.Int(2, 700);
  S().defaultTextHeight = c.Int(3, 34);
  return c.Ok("Select.setDefaultTextArea ok");
}

bool SetLayout(ApiCall& c) {
  S().layoutX = c.Int(0, -1);
  S().layoutY = c.Int(1, -1);
  S().layoutSpacing = c.Int(2, 10);
  return c.Ok("Select.setLayout ok");
}

bool SetScrollWhenOverflow(ApiCall& c) {
  S().scrollWhenOverflow = c.Int(0, 1) != 0;
  return c.Ok(std::string("Select.setScrollWhenOverflow ") + OneZero(S().scrollWhenOverflow));
}

bool SetLayoutMargin(ApiCall& c) {
  S().anchor.margin = std::clamp(c.Int(0, 16), 0, 400);
  return c.Ok("Select.setLayoutMargin " + std::to_string(S().EffectiveAnchor().margin));
}

bool SetArrange(ApiCall& c) {
  ChoiceArrangement& a = S().arrangement;
  a.columns = c.Int(0, 1);
  if (c.Has(1)) a.columnGap = c.Int(1, 16);
  if (c.Has(2)) a.rowGap = c.Int(2, -1);
  a.Normalise();
  return c.Ok("Select.setArrange " + std::to_string(a.columns) + " " + std::to_string(a.columnGap) + " " +
              std::to_string(a.rowGap));
}

bool SetItemWidth(ApiCall& c) {
  ChoiceArrangement& a = S().arrangement;
  a.itemWidth = c.Int(0, -1);
  a.fit = c.Int(1, 0) != 0 ? 1 : 0;
  if (c.Has(2)) a.minFitWidth = c.Int(2, 160);
  a.Normalise();
  return c.Ok("Select.setItemWidth " + std::to_string(a.itemWidth) + " fit=" + std::to_string(a.fit));
}

bool SetLastRowAlign(ApiCall& c) {
  const std::string text = c.Text(0, "center");
  S().arrangement.lastRowAlign = text == "left" || text == "0" ? 0 : 1;
  return c.Ok("Select.setLastRowAlign " + text);
}

bool SetHideDisabled(ApiCall& c) {
  S().arrangement.hideDisabled = c.Int(0, 0) != 0;
  return c.Ok("Select.setHideDisabled");
}

bool SetItemPos(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Select.setItemPos(番号, x, y) の引数が足りません");
  std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  long long index = c.Int(0, -1);
  if (index == -1) index = static_cast<long long>(entries.size()) - 1;
  if (index < 0 || index >= static_cast<long long>(entries.size())) {
    return c.Ok("Select.setItemPos: その番号の札がありません");
  }
  entries[static_cast<std::size_t>(index)].x = c.Int(1, -1);
  entries[static_cast<std::size_t>(index)].y = c.Int(2, -1);
  return c.Ok("Select.setItemPos ok");
}

bool SetLayoutAnchor(ApiCall& c) {
  const std::string name = c.AsWritten(0, "center");
  int anchor = 0;
  if (name == "bottom") anchor = 1;
  else if (name == "msgcenter") anchor = 2;
  else if (name == "top") anchor = 3;
  else if (name != "center" && name != "default" && !name.empty()) {
    return c.Fail("Select.setLayoutAnchor: \"center\"・\"bottom\"・\"msgcenter\" のどれかを書いてください: " + name);
  }
  static constexpr const char* kNames[] = {"center", "bottom", "msgcenter", "top"};
  S().anchor.anchor = anchor;
  S().anchor.margin = std::clamp(c.Int(1, 16), 0, 400);
  const int spacing = c.Int(2, -1);
  S().anchor.spacing = spacing < 0 ? -1 : std::min(spacing, 200);
  return c.Ok(std::string("Select.setLayoutAnchor ") + kNames[anchor] + " " +
              std::to_string(S().EffectiveAnchor().margin) + " " + std::to_string(S().anchor.spacing));
}

// The font colours: "#RRGGBB" (opaque) or "#AARRGGBB", read up to the first
// byte that is no hex digit.
std::uint32_t FontColorAt(const ApiCall& c, std::size_t i, std::uint32_t d) {
  return static_cast<std::uint32_t>(ParseColorString(c.AsWritten(i), static_cast<std::int32_t>(d)));
}

bool SetFont(ApiCall& c) {
  S().fontFace = c.AsWritten(0, "Meiryo");
  S().fontSize = c.Int(1, 24);
  S().fontBold = c.Int(2, 0) != 0;
  S().colorNormal = FontColorAt(c, 3, 0xFFFFFFFF);
  return c.Ok("Select.setFont ok");
}

bool SetFontColorHover(ApiCall& c) {
  S().colorHover = FontColorAt(c, 0, 0xFFFFFF64);
  return c.Ok("Select.setFontColorHover ok");
}

bool SetFontColorDisabled(ApiCall& c) {
  S().colorDisabled = FontColorAt(c, 0, 0xFF808080);
  return c.Ok("Select.setFontColorDisabled ok");
}

bool SetFontColorRead(ApiCall& c) {
  constexpr std::uint32_t kDefault = 0xFF9FB6DC;
  const std::string text = c.AsWritten(0, "default");
  S().colorRead = text.empty() || text == "default" ? kDefault : FontColorAt(c, 0, kDefault);
  return c.Ok("Select.setFontColorRead ok");
}

bool SetTextAlign(ApiCall& c) {
  S().textAlign = ParseTextAlign(c.AsWritten(0));
  return c.Ok("Select.setTextAlign ok");
}

bool SetSounds(ApiCall& c) {
  S().hoverSound = c.AsWritten(0);
  S().decideSound = c.AsWritten(1);
  S().thirdSound = c.AsWritten(2);
  return c.Ok("Select.setSounds ok");
}

bool SetEnabled(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("requires id, enabled");
  if (ChoiceEntry* entry = FindEntry(c.AsWritten(0))) entry->enabled = c.Int(1, 1) != 0;
  return c.Ok("Select.setEnabled ok");
}

bool SetPosition(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("requires id, x, y");
  if (ChoiceEntry* entry = FindEntry(c.AsWritten(0))) {
    entry->x = c.Int(1, 0);
    entry->y = c.Int(2, 0);
  }
  return c.Ok("Select.setPosition ok");
}

bool SetImages(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("requires id, normal, hover, pressed, disabled");
  if (ChoiceEntry* entry = FindEntry(c.AsWritten(0))) {
    for (int i = 0; i < 4; ++i) entry->images[i] = c.AsWritten(1 + i);
  }
  return c.Ok("Select.setImages ok");
}

bool SetTextArea(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("requires id, offX, offY, w, h");
  if (ChoiceEntry* entry = FindEntry(c.AsWritten(0))) {
    entry->textOffsetX = c.Int(1, 30);
    entry->textOffsetY = c.Int(2, 10);
    entry->textWidth = c.Int(3, 700);
    entry->textHeight = c.Int(4, 34);
  }
  return c.Ok("Select.setTextArea ok");
}

bool SetAnimation(ApiCall& c, ChoiceAnimation ChoiceEntry::*which, const char* text) {
  if (c.Count() < 2) return c.Fail("requires id, type [, duration, delay]");
  if (ChoiceEntry* entry = FindEntry(c.AsWritten(0))) {
    ChoiceAnimation& animation = entry->*which;
    animation.type = c.AsWritten(1);
    animation.durationMs = c.Int(2, 300);
    animation.delayMs = c.Int(3, 0);
  }
  return c.Ok(text);
}
bool SetShowAnimation(ApiCall& c) { return SetAnimation(c, &ChoiceEntry::show, "Select.setShowAnimation ok"); }
bool SetHideAnimation(ApiCall& c) { return SetAnimation(c, &ChoiceEntry::hide, "Select.setHideAnimation ok"); }

bool GetSelected(ApiCall& c) { return c.Ok(S().lastValue); }
bool GetSelectedIndex(ApiCall& c) { return c.Ok(std::to_string(S().lastIndex)); }

constexpr ApiMethod kSelect[] = {
    // args: none; answer: "Select.clear ok"; does: empties the list of choices
    {"clear", &SelectClear},
    // args: text: text, value: text = text, enabled: int = 1; answer: "Select.add ok"; does: adds a text choice;
    //   picking it answers the value
    {"add", &Add},
    // args: value: text, x: int = 0, y: int = 0, normal: text, hover: text, pressed: text, disabled: text, enabled: int
    //   = 1; answer: "Select.addImage ok"; does: adds a choice drawn with its four pictures at x, y
    {"addImage", &AddImage},
    // args: x: int = 100, y: int = 200, width: int = 600, rowHeight: int = 50; answer: "Select.setTextPosition ok";
    //   does: where text choices are written, and their width and row height
    {"setTextPosition", &SetTextPosition},
    // args: none; answer: "<value>"; does: shows the choices, waits for the player to pick one, and answers its value
    {"show", &SelectShow},
    // args: ms: int, index: int = 0; answer: "Select.setTimeLimit <ms>ms default=<index>"; does: gives the next choice
    //   a time limit; when it runs out the choice of the index is taken
    {"setTimeLimit", &SetTimeLimit},
    // args: scale: real; answer: "Select.setTimeLimitScale <scale>"; does: multiplies every choice's time limit by the
    //   scale (above 0)
    {"setTimeLimitScale", &SetTimeLimitScale},
    // args: dy: int = 0, ms: int = none; answer: "Select.setStandShift <dy> <ms>ms"; does: lowers the characters by dy
    //   (-720 to 720; below 0 raises them) over ms (0 to 2000) while a scenario choice is shown, and back after it
    {"setStandShift", &SetStandShift},
    // args: on: text = "1"; answer: "Select.setTimeLimitEnabled <1|0>"; does: whether choices' time limits count ("0"
    //   or "false" turns them off)
    {"setTimeLimitEnabled", &SetTimeLimitEnabled},
    // args: on: text = "1"; answer: "Select.setHideWithMessage <1|0>"; does: whether the choices hide when the player
    //   hides the message window
    {"setHideWithMessage", &SetHideWithMessage},
    // args: variable: text = none; answer: "1" or "0"; does: whether the choices hide with the message window; a
    //   variable given gets it too
    {"getHideWithMessage", &GetHideWithMessage},
    // args: variable: text = none; answer: "1" or "0"; does: whether the player has hidden the choices shown; a
    //   variable given gets it too
    {"isHiddenByPlayer", &IsHiddenByPlayer},
    // args: on: text = "1"; answer: "Select.setReevaluateOnLoad <1|0>"; does: whether a save loaded at a choice whose
    //   entries hang on conditions works them out again from the values at the load (off: the entries as saved)
    {"setReevaluateOnLoad", &SetReevaluateOnLoad},
    // args: variable: text = none; answer: "Select.wasTimedOut -> <1|0>"; does: whether the last choice was taken by
    //   its time limit; a variable given gets it too
    {"wasTimedOut", &WasTimedOut},
    // args: normal: text, hover: text, pressed: text, disabled: text; answer: "Select.setDefaultImages ok"; does: the
    //   pictures text choices are drawn on
    {"setDefaultImages", &SetDefaultImages},
    // args: offsetX: int = 30, offsetY: int = 10, width: int = 700, height: int = 34; answer:
    //   "Select.setDefaultTextArea ok"; does: where on those pictures the text is written
    {"setDefaultTextArea", &SetDefaultTextArea},
    // args: x: int = -1, y: int = -1, spacing: int = 10; answer: "Select.setLayout ok"; does: where the choices start
    //   (-1 centred) and the space between them
    {"setLayout", &SetLayout},
    // args: on: int = 1; answer: "Select.setScrollWhenOverflow <1|0>"; does: whether choices that do not fit scroll
    {"setScrollWhenOverflow", &SetScrollWhenOverflow},
    // args: margin: int = 16; answer: "Select.setLayoutMargin <margin>"; does: the margin (0 to 400) kept from the
    //   anchor
    {"setLayoutMargin", &SetLayoutMargin},
    // args: columns: int = 1, columnGap: int = 16, rowGap: int = -1; answer: "Select.setArrange <columns> <gap>
    //   <rowGap>"; does: lays the choices out in columns
    {"setArrange", &SetArrange},
    // args: width: int = -1, fit: int = 0, minFitWidth: int = 160; answer: "Select.setItemWidth <width> fit=<fit>";
    //   does: the width of each choice; fit not 0 fits it to its text (at least minFitWidth)
    {"setItemWidth", &SetItemWidth},
    // args: align: text = "center"; answer: "Select.setLastRowAlign <align>"; does: how a last row that is not full is
    //   aligned: "left" (or 0), else centred
    {"setLastRowAlign", &SetLastRowAlign},
    // args: on: int = 0; answer: "Select.setHideDisabled"; does: whether disabled choices are left out in place of
    //   greyed
    {"setHideDisabled", &SetHideDisabled},
    // args: index: int, x: int, y: int; answer: "Select.setItemPos ok"; does: places the choice of the index (-1 the
    //   last) at x, y
    {"setItemPos", &SetItemPos},
    // args: anchor: text = "center", margin: int = 16, spacing: int = -1; answer: "Select.setLayoutAnchor <anchor>
    //   <margin> <spacing>"; does: what the choices are placed against: "center", "bottom", "msgcenter" or "top"
    {"setLayoutAnchor", &SetLayoutAnchor},
    // args: face: text = "Meiryo", size: int = 24, bold: int = 0, color: text = "#FFFFFFFF"; answer: "Select.setFont
    //   ok"; does: the choices' font and text colour
    {"setFont", &SetFont},
    // args: color: text; answer: "Select.setFontColorHover ok"; does: the text colour of the choice pointed at
    {"setFontColorHover", &SetFontColorHover},
    // args: color: text; answer: "Select.setFontColorDisabled ok"; does: the text colour of disabled choices
    {"setFontColorDisabled", &SetFontColorDisabled},
    // args: color: text = "default"; answer: "Select.setFontColorRead ok"; does: the text colour of choices already
    //   picked in an earlier play
    {"setFontColorRead", &SetFontColorRead},
    // args: align: text; answer: "Select.setTextAlign ok"; does: how the text sits on its choice (left, centre or
    //   right)
    {"setTextAlign", &SetTextAlign},
    // args: hover: text, decide: text, third: text; answer: "Select.setSounds ok"; does: the sounds of pointing at and
    //   picking a choice, and the third sound
    {"setSounds", &SetSounds},
    // args: value: text, enabled: int = 1; answer: "Select.setEnabled ok"; does: enables or disables the choice of that
    //   value
    {"setEnabled", &SetEnabled},
    // args: value: text, x: int = 0, y: int = 0; answer: "Select.setPosition ok"; does: places the choice of that value
    //   at x, y
    {"setPosition", &SetPosition},
    // args: value: text, normal: text, hover: text, pressed: text, disabled: text; answer: "Select.setImages ok"; does:
    //   the pictures of the choice of that value
    {"setImages", &SetImages},
    // args: value: text, offsetX: int = 30, offsetY: int = 10, width: int = 700, height: int = 34; answer:
    //   "Select.setTextArea ok"; does: where on its picture the choice's text is written
    {"setTextArea", &SetTextArea},
    // args: value: text, type: text, durationMs: int = 300, delayMs: int = 0; answer: "Select.setShowAnimation ok";
    //   does: how the choice comes in
    {"setShowAnimation", &SetShowAnimation},
    // args: value: text, type: text, durationMs: int = 300, delayMs: int = 0; answer: "Select.setHideAnimation ok";
    //   does: how the choice goes away
    {"setHideAnimation", &SetHideAnimation},
    // args: none; answer: "<value>"; does: the value of the choice picked last
    {"getSelected", &GetSelected},
    // args: none; answer: "<index>"; does: the number of the choice picked last
    {"getSelectedIndex", &GetSelectedIndex},
};

}  // namespace

bool SelectApiObject(ApiCall& c) { return RunMethodTable(kSelect, c); }

}  // namespace torvex
