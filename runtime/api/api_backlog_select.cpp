// Backlog.* and Select.* script methods.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "runtime/api/api_message_text.h"
#include "runtime/api/api_message_text_args.h"
#include "runtime/text/backlog.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

using Args = std::vector<std::string>;
using Method = std::function<void(const Args&, ApiAnswer*)>;

constexpr auto Ok = ApiOk;
constexpr auto Error = ApiError;

std::string Flag(bool on) { return on ? "1" : "0"; }

// "1"/anything else on, "0"/"false" off.
bool OnArg(const Args& a, std::size_t i) {
  const std::string t = ArgText(a, i, "1");
  return !(t == "0" || t == "false");
}

const std::unordered_map<std::string_view, Method>& BacklogMethods() {
  static const std::unordered_map<std::string_view, Method> methods = {
      {"push",
       [](const Args& a, ApiAnswer* r) {
         Backlog::Push(ArgText(a, 0), ArgText(a, 1), "", "", {}, 0);
         Ok(r, "Backlog.push ok");
       }},
      {"clear", [](const Args&, ApiAnswer* r) { Backlog::Clear(), Ok(r, "Backlog.clear ok"); }},
      {"getCount", [](const Args&, ApiAnswer* r) { Ok(r, std::to_string(GetBacklogCount())); }},
      {"getSpeaker", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogSpeaker(ArgInt(a, 0, 0))); }},
      {"getText", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogText(ArgInt(a, 0, 0))); }},
      {"getLabel", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogLabel(ArgInt(a, 0, 0))); }},
      {"getScriptPath", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogScriptPath(ArgInt(a, 0, 0))); }},
      {"isJumpable", [](const Args& a, ApiAnswer* r) { Ok(r, Flag(IsBacklogEntryJumpable(ArgInt(a, 0, 0)))); }},
      {"setMaxEntries",
       [](const Args& a, ApiAnswer* r) {
         Backlog::SetMaxEntries(ArgInt(a, 0, 100));
         Ok(r, "Backlog.setMaxEntries ok");
       }},
  };
  return methods;
}

const char* AnchorName(std::int32_t kind) {
  switch (kind) {
    case 1: return "bottom";
    case 2: return "msgcenter";
    case 3: return "top";
    default: return "center";
  }
}

// Per-entry setters: the entry with the id, or nothing.
template <typename Fn>
void WithEntry(const Args& a, Fn fn) {
  if (SelectEntry* e = FindSelectEntry(ArgText(a, 0))) fn(e);
}

const std::unordered_map<std::string_view, Method>& SelectMethods() {
  static const std::unordered_map<std::string_view, Method> methods = {
      {"clear", [](const Args&, ApiAnswer* r) { ClearSelect(), Ok(r, "Select.clear ok"); }},
      {"add",
       [](const Args& a, ApiAnswer* r) {
         const std::string text = ArgText(a, 0);
         AddSelectEntry(text, ArgPresent(a, 1) ? ArgText(a, 1) : text, ArgInt(a, 2, 1) != 0);
         Ok(r, "Select.add ok");
       }},
      {"addImage",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 7) return Error(r, "Select.addImage requires 7+ args");
         SelectEntry e;
         e.id = ArgText(a, 0);
         e.x = ArgInt(a, 1, -1);
         e.y = ArgInt(a, 2, -1);
         e.normalImage = ArgText(a, 3);
         e.hoverImage = ArgText(a, 4);
         e.pressedImage = ArgText(a, 5);
         e.disabledImage = ArgText(a, 6);
         e.enabled = ArgInt(a, 7, 1) != 0;
         GetSelectModel().entries.push_back(std::move(e));
         Ok(r, "Select.addImage ok");
       }},
      {"getSelected", [](const Args&, ApiAnswer* r) { Ok(r, GetSelectModel().selectedId); }},
      {"getSelectedIndex", [](const Args&, ApiAnswer* r) { Ok(r, std::to_string(GetSelectedIndex())); }},
      {"setTextPosition",
       [](const Args& a, ApiAnswer* r) {
         SelectModel& m = GetSelectModel();
         m.textX = ArgInt(a, 0, 100);
         m.textY = ArgInt(a, 1, 200);
         m.textW = ArgInt(a, 2, 600);
         m.textRowH = ArgInt(a, 3, 50);
         Ok(r, "Select.setTextPosition ok");
       }},
      {"setTimeLimit",
       [](const Args& a, ApiAnswer* r) {
         if (!ArgPresent(a, 0)) return Error(r, "Select.setTimeLimit requires ms");
         const std::int32_t index = ArgInt(a, 1, 0);
         const std::int32_t effective = ArmSelectTimeLimit(ArgDouble(a, 0, 0.0), index);
         Ok(r, "Select.setTimeLimit " + std::to_string(effective) + "ms default=" + std::to_string(index));
       }},
      {"setTimeLimitScale",
       [](const Args& a, ApiAnswer* r) {
         if (!ArgPresent(a, 0)) return Error(r, "Select.setTimeLimitScale requires a scale (e.g. 1.5)");
         const std::string text = ArgText(a, 0);
         const std::optional<double> v = ParseDouble(text);
         if (!v || !(*v > 0.0) || !std::isfinite(*v)) {
           return Error(r, "Select.setTimeLimitScale: 0 より大きい数を書いてください: " + text);
         }
         GetSelectModel().timeLimitScale = std::clamp(*v, 0.25, 10.0);
         Ok(r, "Select.setTimeLimitScale " + FormatDouble(GetSelectModel().timeLimitScale));
       }},
      {"setTimeLimitEnabled",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().timeLimitEnabled = OnArg(a, 0);
         Ok(r, "Select.setTimeLimitEnabled " + Flag(GetSelectModel().timeLimitEnabled));
       }},
      {"setStandShift",
       [](const Args& a, ApiAnswer* r) {
         if (!ArgPresent(a, 0)) return Error(r, "Select.setStandShift requires (dy [, ms])");
         SelectModel& m = GetSelectModel();
         m.standShiftDy = std::clamp(ArgInt(a, 0, 0), -720, 720);
         m.standShiftMs = std::clamp(ArgInt(a, 1, m.standShiftMs), 0, 2000);
         Ok(r, "Select.setStandShift " + std::to_string(m.standShiftDy) + " " + std::to_string(m.standShiftMs) + "ms");
       }},
      {"setHideWithMessage",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().hide.hideWithMessage = OnArg(a, 0);
         Ok(r, "Select.setHideWithMessage " + Flag(GetSelectModel().hide.hideWithMessage));
       }},
      {"getHideWithMessage", [](const Args&, ApiAnswer* r) { Ok(r, Flag(GetSelectModel().hide.hideWithMessage)); }},
      {"isHiddenByPlayer",
       [](const Args&, ApiAnswer* r) {
         const SelectHideState& h = GetSelectModel().hide;
         Ok(r, Flag(h.active && h.hiddenByPlayer));
       }},
      {"setReevaluateOnLoad",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().reevaluateOnLoad = OnArg(a, 0);
         Ok(r, "Select.setReevaluateOnLoad " + Flag(GetSelectModel().reevaluateOnLoad));
       }},
      {"wasTimedOut", [](const Args&, ApiAnswer* r) { Ok(r, "Select.wasTimedOut -> " + Flag(SelectWasTimedOut())); }},
      {"setDefaultImages",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 4) return Error(r, "Select.setDefaultImages requires 4 args (normal, hover, pressed, disabled)");
         SelectModel& m = GetSelectModel();
         m.defaultNormal = ArgText(a, 0);
         m.defaultHover = ArgText(a, 1);
         m.defaultPressed = ArgText(a, 2);
         m.defaultDisabled = ArgText(a, 3);
         Ok(r, "Select.setDefaultImages ok");
       }},
      {"setDefaultTextArea",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().defaultTextArea = {ArgInt(a, 0, 30), ArgInt(a, 1, 10), ArgInt(a, 2, 700), ArgInt(a, 3, 34)};
         Ok(r, "Select.setDefaultTextArea ok");
       }},
      {"setLayout",
       [](const Args& a, ApiAnswer* r) {
         SelectModel& m = GetSelectModel();
         m.columnX = ArgInt(a, 0, -1);
         m.columnY = ArgInt(a, 1, -1);
         m.columnSpacing = ArgInt(a, 2, 10);
         Ok(r, "Select.setLayout ok");
       }},
      {"setScrollWhenOverflow",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().scrollWhenOverflow = ArgInt(a, 0, 1) != 0;
         Ok(r, "Select.setScrollWhenOverflow " + Flag(GetSelectModel().scrollWhenOverflow));
       }},
      {"setLayoutMargin",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().anchor.margin = std::clamp(ArgInt(a, 0, 16), 0, 400);
         Ok(r, "Select.setLayoutMargin " + std::to_string(GetSelectModel().anchor.margin));
       }},
      {"setArrange",
       [](const Args& a, ApiAnswer* r) {
         SelectLayout& l = GetSelectModel().baseLayout;
         const std::int32_t cols = ArgInt(a, 0, 1);
         l.columns = cols < 0 ? 1 : std::min(cols, 8);
         l.columnGap = std::clamp(ArgInt(a, 1, 16), 0, 400);
         l.rowGap = std::clamp(ArgInt(a, 2, -1), -1, 400);
         Ok(r, "Select.setArrange " + std::to_string(l.columns) + " " + std::to_string(l.columnGap) + " " +
                   std::to_string(l.rowGap));
       }},
      {"setItemWidth",
       [](const Args& a, ApiAnswer* r) {
         SelectLayout& l = GetSelectModel().baseLayout;
         std::int32_t w = std::clamp(ArgInt(a, 0, -1), -1, 1280);
         l.itemWidth = w == 0 ? -1 : w;
         l.fitWidthToText = ArgInt(a, 1, 0) == 1;
         l.minimumWidth = std::clamp(ArgInt(a, 2, 160), 40, 1280);
         Ok(r, "Select.setItemWidth " + std::to_string(l.itemWidth) + " fit=" + Flag(l.fitWidthToText));
       }},
      {"setLastRowAlign",
       [](const Args& a, ApiAnswer* r) {
         const std::string text = ArgText(a, 0, "center");
         GetSelectModel().baseLayout.centreRows = !(text == "left" || text == "0");
         Ok(r, "Select.setLastRowAlign " + text);
       }},
      {"setHideDisabled",
       [](const Args& a, ApiAnswer* r) {
         GetSelectModel().baseLayout.hideDisabled = ArgInt(a, 0, 0) != 0;
         Ok(r, "Select.setHideDisabled");
       }},
      {"setItemPos",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 3) return Error(r, "Select.setItemPos(番号, x, y) の引数が足りません");
         if (!SetSelectItemPos(ArgInt(a, 0, -1), ArgInt(a, 1, -1), ArgInt(a, 2, -1))) {
           return Ok(r, "Select.setItemPos: その番号の札がありません");
         }
         Ok(r, "Select.setItemPos ok");
       }},
      {"setLayoutAnchor",
       [](const Args& a, ApiAnswer* r) {
         const std::string name = ArgText(a, 0);
         std::int32_t kind = -1;
         if (name.empty() || name == "center" || name == "default") kind = 0;
         if (name == "bottom") kind = 1;
         if (name == "msgcenter") kind = 2;
         if (name == "top") kind = 3;
         if (kind < 0) {
           return Error(r, "Select.setLayoutAnchor: \"center\"・\"bottom\"・\"msgcenter\" のどれかを書いてください: " +
                               name);
         }
         SelectAnchor& anchor = GetSelectModel().anchor;
         anchor.kind = kind;
         anchor.margin = std::clamp(ArgInt(a, 1, 16), 0, 400);
         const std::int32_t spacing = ArgInt(a, 2, -1);
         anchor.spacing = spacing < 0 ? -1 : std::min(spacing, 200);
         Ok(r, std::string("Select.setLayoutAnchor ") + AnchorName(kind) + " " + std::to_string(anchor.margin) + " " +
                   std::to_string(anchor.spacing));
       }},
      {"setFont",
       [](const Args& a, ApiAnswer* r) {
         SelectFontStyle& s = GetSelectFontStyle();
         s.family = ArgText(a, 0, "Meiryo");
         if (s.family.empty()) s.family = "Meiryo";
         s.size = ArgInt(a, 1, 24);
         s.bold = ArgInt(a, 2, 0) != 0;
         s.textColour = ArgColour(a, 3, 0xFFFFFFFF);
         Ok(r, "Select.setFont ok");
       }},
      {"setFontColorHover",
       [](const Args& a, ApiAnswer* r) {
         GetSelectFontStyle().hoverColour = ArgColour(a, 0, 0xFFFFFF64);
         Ok(r, "Select.setFontColorHover ok");
       }},
      {"setFontColorDisabled",
       [](const Args& a, ApiAnswer* r) {
         GetSelectFontStyle().disabledColour = ArgColour(a, 0, 0xFF808080);
         Ok(r, "Select.setFontColorDisabled ok");
       }},
      {"setFontColorRead",
       [](const Args& a, ApiAnswer* r) {
         GetSelectFontStyle().readColour = ArgColour(a, 0, 0xFF9FB6DC);
         Ok(r, "Select.setFontColorRead ok");
       }},
      {"setTextAlign",
       [](const Args& a, ApiAnswer* r) {
         std::string name;
         for (char c : ArgText(a, 0)) {
           if (c != ' ' && c != '\t') name.push_back(c);
         }
         name = AsciiToLower(name);
         std::int32_t align = -1;
         if (name == "left" || name == "0") align = 0;
         if (name == "center" || name == "centre" || name == "middle" || name == "1") align = 1;
         if (name == "right" || name == "2") align = 2;
         GetSelectFontStyle().textAlign = align;
         Ok(r, "Select.setTextAlign ok");
       }},
      {"setSounds",
       [](const Args& a, ApiAnswer* r) {
         SelectModel& m = GetSelectModel();
         m.hoverSound = ArgText(a, 0);
         m.decideSound = ArgText(a, 1);
         m.thirdSound = ArgText(a, 2);
         Ok(r, "Select.setSounds ok");
       }},
      {"setEnabled",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 2) return Error(r, "Select.setEnabled requires id, enabled");
         WithEntry(a, [&](SelectEntry* e) { e->enabled = ArgInt(a, 1, 1) != 0; });
         Ok(r, "Select.setEnabled ok");
       }},
      {"setPosition",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 3) return Error(r, "Select.setPosition requires id, x, y");
         WithEntry(a, [&](SelectEntry* e) {
           e->x = ArgInt(a, 1, -1);
           e->y = ArgInt(a, 2, -1);
         });
         Ok(r, "Select.setPosition ok");
       }},
      {"setImages",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 5) return Error(r, "Select.setImages requires id, normal, hover, pressed, disabled");
         WithEntry(a, [&](SelectEntry* e) {
           e->normalImage = ArgText(a, 1);
           e->hoverImage = ArgText(a, 2);
           e->pressedImage = ArgText(a, 3);
           e->disabledImage = ArgText(a, 4);
         });
         Ok(r, "Select.setImages ok");
       }},
      {"setTextArea",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 5) return Error(r, "Select.setTextArea requires id, offX, offY, w, h");
         WithEntry(a, [&](SelectEntry* e) {
           e->textArea = {ArgInt(a, 1, 30), ArgInt(a, 2, 10), ArgInt(a, 3, 700), ArgInt(a, 4, 34)};
         });
         Ok(r, "Select.setTextArea ok");
       }},
      {"setShowAnimation",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 2) return Error(r, "Select.setShowAnimation requires id, type [, duration, delay]");
         WithEntry(a, [&](SelectEntry* e) { e->showAnimation = {ArgText(a, 1), ArgInt(a, 2, 300), ArgInt(a, 3, 0)}; });
         Ok(r, "Select.setShowAnimation ok");
       }},
      {"setHideAnimation",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 2) return Error(r, "Select.setHideAnimation requires id, type [, duration, delay]");
         WithEntry(a, [&](SelectEntry* e) { e->hideAnimation = {ArgText(a, 1), ArgInt(a, 2, 300), ArgInt(a, 3, 0)}; });
         Ok(r, "Select.setHideAnimation ok");
       }},
  };
  return methods;
}

}  // namespace

bool CallBacklogMethod(std::string_view method, const std::vector<std::string>& args, ApiAnswer* answer) {
  auto it = BacklogMethods().find(method);
  if (it == BacklogMethods().end()) return false;
  *answer = ApiAnswer{};
  it->second(args, answer);
  return true;
}

bool CallSelectMethod(std::string_view method, const std::vector<std::string>& args, ApiAnswer* answer) {
  auto it = SelectMethods().find(method);
  if (it == SelectMethods().end()) {
    // "show" needs the choice wait, which is not built here.
    if (method == "show") return false;
    *answer = ApiAnswer{"Unknown Select method: " + std::string(method), true};
    return true;
  }
  *answer = ApiAnswer{};
  it->second(args, answer);
  return true;
}

}  // namespace torvex
