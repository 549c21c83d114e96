// System.messageWindow.*, System.font.* and System.showText, and the window's
// visibility and showText paths.
#include "runtime/api/api_message_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "platform/message_edit_dialog.h"
#include "platform/text.h"
#include "runtime/api/api_message_text_args.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/script/system_script_debug_log.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

struct ShowTextBinding {
  bool bound = false;
  bool rangeSet = false;
  std::int32_t from = 0, to = 0;
};

ShowTextBinding& Binding() {
  static ShowTextBinding binding;
  return binding;
}

struct EditState {
  bool imageStyle = false;
  int textInputDepth = 0;
  TextInputPopup popup;
  std::function<bool(MessageEditFields*)> dialog;
};

EditState& Edit() {
  static EditState state;
  return state;
}

constexpr const char* kEditPanel = "data1/extra/chara/dialog_panel";

using Args = std::vector<std::string>;
using Method = std::function<void(const Args&, ApiAnswer*)>;

constexpr auto Ok = ApiOk;
constexpr auto Error = ApiError;

// System.messageWindow.<name>
const std::unordered_map<std::string_view, Method>& MessageWindowMethods() {
  static const std::unordered_map<std::string_view, Method> methods = {
      {"setText", [](const Args& a, ApiAnswer* r) { Ok(r, SetMessageText(ArgText(a, 0)) ? "true" : "false"); }},
      {"clear", [](const Args&, ApiAnswer* r) { ClearMessageWindow(), Ok(r, "System.messageWindow.clear ok"); }},
      {"completeText", [](const Args&, ApiAnswer* r) { CompleteMessageText(), Ok(r, "true"); }},
      {"isTextComplete", [](const Args&, ApiAnswer* r) { Ok(r, IsTextComplete() ? "1" : "0"); }},
      {"getTextSpeed", [](const Args&, ApiAnswer* r) { Ok(r, std::to_string(GetTextSpeed())); }},
      {"setTextSpeed",
       [](const Args& a, ApiAnswer* r) {
         SetTextSpeed(ArgInt(a, 0, 30));
         Ok(r, "System.messageWindow.setTextSpeed " + std::to_string(GetTextSpeed()));
       }},
      {"setRubyColor",
       [](const Args& a, ApiAnswer* r) {
         if (SetRubyColourText(ArgText(a, 0))) {
           Ok(r, "System.messageWindow.setRubyColor ok");
         } else {
           Error(r, "System.messageWindow.setRubyColor: " + ArgText(a, 0));
         }
       }},
      {"setPreview",
       [](const Args& a, ApiAnswer* r) {
         SetMessagePreview(ArgInt(a, 0, 0), ArgInt(a, 1, 0), ArgInt(a, 2, 0), ArgInt(a, 3, 0), ArgText(a, 4),
                           ArgText(a, 5));
         Ok(r, "System.messageWindow.setPreview ok");
       }},
      {"clearPreview", [](const Args&, ApiAnswer* r) { ClearMessagePreview(), Ok(r, "System.messageWindow.clearPreview ok"); }},
      {"setPreviewLineSpacing",
       [](const Args& a, ApiAnswer* r) {
         SetPreviewLineSpacing(ArgInt(a, 0, 100));
         Ok(r, "System.messageWindow.setPreviewLineSpacing ok");
       }},
      {"setAssets",
       [](const Args& a, ApiAnswer* r) {
         Ok(r, SetMessageWindowAssets(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2)) ? "true" : "false");
       }},
      {"setAdvanceIcon",
       [](const Args& a, ApiAnswer* r) {
         SetAdvanceIcon(ArgText(a, 0), ArgInt(a, 1, 1), ArgInt(a, 2, 0), ArgInt(a, 3, 0), ArgInt(a, 4, 100));
         Ok(r, "System.messageWindow.setAdvanceIcon ok");
       }},
      {"setAdvanceIconEnabled",
       [](const Args& a, ApiAnswer* r) {
         SetAdvanceIconEnabled(ArgBool(a, 0, true));
         Ok(r, "System.messageWindow.setAdvanceIconEnabled ok");
       }},
      {"setAdvanceIconPos",
       [](const Args& a, ApiAnswer* r) {
         SetAdvanceIconPos(ArgInt(a, 0, -1), ArgInt(a, 1, -1));
         Ok(r, "System.messageWindow.setAdvanceIconPos ok");
       }},
      {"setAdvanceIconSize",
       [](const Args& a, ApiAnswer* r) {
         SetAdvanceIconSize(ArgInt(a, 0, 0), ArgInt(a, 1, 0));
         Ok(r, "System.messageWindow.setAdvanceIconSize ok");
       }},
      {"setPosition",
       [](const Args& a, ApiAnswer* r) {
         Ok(r, SetMessageWindowPosition(ArgInt(a, 0, 0), ArgInt(a, 1, 0)) ? "true" : "false");
       }},
      {"setTextArea",
       [](const Args& a, ApiAnswer* r) {
         Ok(r, SetMessageTextArea(ArgInt(a, 0, 0), ArgInt(a, 1, 0), ArgInt(a, 2, 0), ArgInt(a, 3, 0)) ? "true"
                                                                                                       : "false");
       }},
      {"setBackgroundColor",
       [](const Args& a, ApiAnswer* r) { Ok(r, SetMessageBackgroundColour(ArgText(a, 0)) ? "true" : "false"); }},
      {"setHideWhenEmpty",
       [](const Args& a, ApiAnswer* r) {
         SetHideWhenEmpty(ArgBool(a, 0, false));
         Ok(r, "System.messageWindow.setHideWhenEmpty ok");
       }},
      {"setWordWrap",
       [](const Args& a, ApiAnswer* r) {
         SetWordWrap(ArgBool(a, 0, false));
         Ok(r, "System.messageWindow.setWordWrap ok");
       }},
      {"getWordWrap", [](const Args&, ApiAnswer* r) { Ok(r, GetWordWrap() ? "1" : "0"); }},
      {"setBackgroundOpacity",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() != 1) return Error(r, "System.messageWindow.setBackgroundOpacity requires 1 argument");
         SetBackgroundOpacity(static_cast<float>(ArgDouble(a, 0, 1.0)));
         Ok(r, "System.messageWindow.setBackgroundOpacity ok");
       }},
      {"fadeOpacity",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 2 || a.size() > 3) {
           return Error(r, "System.messageWindow.fadeOpacity requires targetOpacity, durationMs[, steps]");
         }
         *r = FadeMessageWindowOpacity(ArgDouble(a, 0, 1.0), ArgInt(a, 1, 0), ArgInt(a, 2, 30));
       }},
      {"setFont",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() < 2 || a.size() > 8) return Error(r, "System.messageWindow.setFont requires 2-8 arguments");
         SetMessageWindowFont(ArgText(a, 0), static_cast<float>(ArgDouble(a, 1, 24.0)), ArgBool(a, 2, false),
                              ArgText(a, 3), ArgBool(a, 4, true), ArgText(a, 5), ArgInt(a, 6, 2), ArgInt(a, 7, 2));
         Ok(r, "System.messageWindow.setFont ok");
       }},
      {"setVisible",
       [](const Args& a, ApiAnswer* r) {
         SetMessageWindowVisible(ArgBool(a, 0, true));
         InvalidateMessageWindow();
         Ok(r, "System.messageWindow.setVisible ok");
       }},
      {"bindShowText",
       [](const Args& a, ApiAnswer* r) {
         SetShowTextBound(ArgBool(a, 0, true));
         Ok(r, "System.messageWindow.bindShowText ok");
       }},
      {"setCaptureRange",
       [](const Args& a, ApiAnswer* r) {
         SetShowTextCaptureRange(ArgInt(a, 0, 0), ArgInt(a, 1, 0));
         Ok(r, "System.messageWindow.setCaptureRange ok");
       }},
  };
  return methods;
}

void SetFontFlag(const Args& a, ApiAnswer* r, const char* name, bool FontSettings::*field) {
  if (a.size() != 1) return Error(r, std::string("System.font.") + name + " requires 1 argument");
  const bool on = a[0] == "true" || a[0] == "1";
  GetFontSettings().*field = on;
  Ok(r, std::string("System.font.") + name + ": " + (on ? "true" : "false"));
}

// System.font.<name>
const std::unordered_map<std::string_view, Method>& FontMethods() {
  static const std::unordered_map<std::string_view, Method> methods = {
      {"setFamily",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() != 1) return Error(r, "System.font.setFamily requires 1 argument");
         GetFontSettings().FontFamily = a[0];
         Ok(r, "System.font.setFamily: " + a[0]);
       }},
      {"setBold", [](const Args& a, ApiAnswer* r) { SetFontFlag(a, r, "setBold", &FontSettings::Bold); }},
      {"setDropShadow",
       [](const Args& a, ApiAnswer* r) { SetFontFlag(a, r, "setDropShadow", &FontSettings::DropShadow); }},
      {"setOutline", [](const Args& a, ApiAnswer* r) { SetFontFlag(a, r, "setOutline", &FontSettings::Outline); }},
      {"setOutlineEmphasis",
       [](const Args& a, ApiAnswer* r) { SetFontFlag(a, r, "setOutlineEmphasis", &FontSettings::OutlineEmphasis); }},
      {"setStyleColor",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() != 1) return Error(r, "System.font.setStyleColor requires 1 argument");
         GetFontSettings().StyleColor = a[0];
         Ok(r, "System.font.setStyleColor: " + a[0]);
       }},
      {"setQuality",
       [](const Args& a, ApiAnswer* r) {
         if (a.size() != 1) return Error(r, "System.font.setQuality requires 1 argument");
         GetFontSettings().Quality = static_cast<std::int32_t>(ArgDouble(a, 0, 5.0));
         Ok(r, "System.font.setQuality");
       }},
      {"apply", [](const Args&, ApiAnswer* r) { FontSettings::Apply(), Ok(r, "System.font.apply"); }},
      {"save", [](const Args&, ApiAnswer* r) { SaveFontSettings(GetFontSettings()), Ok(r, "System.font.save"); }},
      {"load", [](const Args&, ApiAnswer* r) { FontSettings::Load(), Ok(r, "System.font.load"); }},
      {"getFamily", [](const Args&, ApiAnswer* r) { Ok(r, GetFontSettings().FontFamily); }},
  };
  return methods;
}

bool RunTable(const std::unordered_map<std::string_view, Method>& table, std::string_view name, const Args& args,
              ApiAnswer* answer) {
  auto it = table.find(name);
  if (it == table.end()) return false;
  *answer = ApiAnswer{};
  it->second(args, answer);
  return true;
}

}  // namespace

ApiAnswer FadeMessageWindowOpacity(double target, std::int32_t durationMs, std::int32_t steps) {
  steps = std::max(1, steps);
  durationMs = std::max(0, durationMs);
  const double start = std::clamp(static_cast<double>(GetBackgroundOpacity()), 0.0, 1.0);
  target = std::clamp(target, 0.0, 1.0);
  const double delta = (target - start) / steps;
  const int pause = durationMs < 1 ? 0 : durationMs / steps;
  for (int i = 1; i <= steps; ++i) {
    SetBackgroundOpacity(static_cast<float>(std::clamp(start + i * delta, 0.0, 1.0)));
    InvalidateMessageWindow();
    if (pause >= 1) PumpWaitMs(pause);
  }
  char text[160];
  std::snprintf(text, sizeof(text), "System.messageWindow.fadeOpacity from %.6f to %.6f in %dms", start, target,
                durationMs);
  return ApiAnswer{text, false};
}

void SetMessageEditStyle(const std::string& style) { Edit().imageStyle = style == "image"; }
int GetTextInputDepth() { return Edit().textInputDepth; }
void SetTextInputPopup(TextInputPopup popup) { Edit().popup = std::move(popup); }
void SetMessageEditDialogForTest(std::function<bool(MessageEditFields*)> dialog) { Edit().dialog = std::move(dialog); }

bool EditMessage(bool* on, std::string* name, std::string* body) {
  EditState& e = Edit();
  ++e.textInputDepth;
  struct Lower {
    ~Lower() { Edit().textInputDepth = std::max(0, Edit().textInputDepth - 1); }
  } lower;
  if (e.imageStyle) {
    auto ask = [&](int x, int y, int w, int h, const std::string& initial, int max) {
      return e.popup ? e.popup(kEditPanel, x, y, w, h, initial, max) : std::string();
    };
    const std::string new_name = ask(340, 250, 600, 120, *name, 64);
    const std::string new_body = ask(240, 250, 800, 160, *body, 1000);
    if (new_name.empty() && new_body.empty()) return false;
    *name = new_name;
    if (!new_body.empty()) {
      *body = new_body;
      *on = true;
    }
    return true;
  }
  MessageEditFields fields{*on, *name, *body};
  const bool confirmed = e.dialog ? e.dialog(&fields) : ShowMessageEditDialog(&fields);
  if (!confirmed) return false;
  *on = fields.on;
  *name = fields.name;
  *body = fields.body;
  return true;
}

void SetMessageWindowVisible(bool on) {
  MessageWindowState& s = GetMessageWindowState();
  s.visible = on ? 1 : 0;
  s.drawn = on ? 1 : 0;
  MarkMessageWindowDirty();
}

void SetShowTextBound(bool on) { Binding().bound = on; }

void SetShowTextCaptureRange(std::int32_t from, std::int32_t to) {
  Binding().rangeSet = true;
  Binding().from = from;
  Binding().to = to;
}

bool ShowTextInMessageWindow(const std::string& text, std::int32_t x, std::int32_t y) {
  const MessageWindowState& s = GetMessageWindowState();
  const ShowTextBinding& b = Binding();
  DebugLog("[テキスト表示] 開始 bindShowText=" + std::string(b.bound ? "1" : "0") + " x=" + std::to_string(x) +
           " y=" + std::to_string(y) + " 文字数=" + std::to_string(text.size()) +
           " frameW=" + std::to_string(s.frameWidth) + " frameH=" + std::to_string(s.frameHeight) + "\n");
  if (b.bound && x == 0 && y == 0) {
    const bool show = !text.empty();
    if (show) {
      SetMessageText(text);
    } else {
      ClearMessageWindow();
    }
    SetMessageWindowVisible(show);
    InvalidateMessageWindow();
    DebugLog("[テキスト表示] 自動表示パス → 成功\n");
    return true;
  }
  if (b.bound && s.visible && (!b.rangeSet || (b.from <= y && y <= b.to))) {
    if (!text.empty()) {
      SetMessageText(text);
    } else {
      ClearMessageWindow();
    }
    InvalidateMessageWindow();
    DebugLog("[テキスト表示] 手動更新パス → 成功\n");
    return true;
  }
  DebugLog(std::string("[テキスト表示] フォールバック → ") + (text.empty() ? "失敗" : "成功") + "\n");
  return !text.empty();
}

bool CallMessageTextMethod(std::string_view object, std::string_view method, const std::vector<std::string>& args,
                           ApiAnswer* answer) {
  if (!answer) return false;
  if (object == "Backlog") return CallBacklogMethod(method, args, answer);
  if (object != "System") return false;
  if (method.starts_with("messageWindow.")) {
    return RunTable(MessageWindowMethods(), method.substr(14), args, answer);
  }
  if (method.starts_with("font.")) return RunTable(FontMethods(), method.substr(5), args, answer);
  if (method == "showText") {
    *answer = ApiAnswer{};
    const std::string text = args.empty() ? std::string() : args[0];  // kept as written
    ShowTextInMessageWindow(text, ArgInt(args, 1, 0), ArgInt(args, 2, 0));
    answer->text = "ShowText: " + text;
    return true;
  }
  if (method == "setMessageEditStyle") {
    SetMessageEditStyle(ArgText(args, 0));
    *answer = ApiAnswer{"System.setMessageEditStyle ok", false};
    return true;
  }
  if (method == "warmMessageWindowImages") {
    StartMessageWindowPrewarm();
    *answer = ApiAnswer{"System.warmMessageWindowImages ok", false};
    return true;
  }
  if (method == "beginAssetBatch" || method == "endAssetBatch") {
    *answer = ApiAnswer{};
    if (method == "beginAssetBatch") {
      BeginAssetBatch();
    } else {
      EndAssetBatch();
    }
    answer->text = "System." + std::string(method) + " ok";
    return true;
  }
  return false;
}

}  // namespace torvex
