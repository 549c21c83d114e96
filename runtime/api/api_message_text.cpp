// The message window's host bodies: visibility, the showText paths, the
// opacity fade and message editing.
#include "runtime/api/api_message_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/message_edit_dialog.h"
#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/script/read_skip_buttons.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

ShowTextBinding& Binding() { return HostState().showTextBinding; }

struct EditState {
  bool imageStyle = false;
  int textInputDepth = 0;
  TextInputPopup popup;
};

EditState& Edit() {
  static EditState state;
  return state;
}

constexpr const char* kEditPanel = "data1/extra/chara/dialog_panel";

}  // namespace

std::string FadeMessageWindowOpacity(double target, std::int32_t durationMs, std::int32_t steps) {
  // The window's fill has 256 alpha levels: more steps than 255 show
  // nothing more, and each one renders the window.
  constexpr std::int32_t kMostFadeSteps = 255;
  steps = std::clamp(steps, 1, kMostFadeSteps);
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
  return text;
}

void SetMessageEditStyle(const std::string& style) { Edit().imageStyle = style == "image"; }
int GetTextInputDepth() { return Edit().textInputDepth; }
TextInputDepthScope::TextInputDepthScope() { ++Edit().textInputDepth; }
TextInputDepthScope::~TextInputDepthScope() { Edit().textInputDepth = std::max(0, Edit().textInputDepth - 1); }
void SetTextInputPopup(TextInputPopup popup) { Edit().popup = std::move(popup); }

bool EditMessage(bool* on, std::string* name, std::string* body) {
  EditState& e = Edit();
  TextInputDepthScope depth;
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
  const auto& dialog = GetHostScreen().surroundings.messageEditDialog;
  const bool confirmed = dialog ? dialog(&fields) : ShowMessageEditDialog(&fields);
  if (!confirmed) return false;
  *on = fields.on;
  *name = fields.name;
  *body = fields.body;
  return true;
}

void SetMessageWindowVisible(bool on) {
  StopMessageWindowFadeOnVisibility(on);
  MessageWindowState& s = GetMessageWindowState();
  s.visible = on ? 1 : 0;
  s.drawn = on ? 1 : 0;
  if (!on) ResetMessageButtonPointerState();
  MarkMessageWindowDirty();
  SyncReadSkipButtons();
}

void SetShowTextBound(bool on) { Binding().bound = on; }

void SetShowTextCaptureRange(std::int32_t from, std::int32_t to) {
  Binding().rangeSet = true;
  Binding().from = from;
  Binding().to = to;
}

bool MessageWindowTakesShowText(std::int32_t x, std::int32_t y) {
  const ShowTextBinding& b = Binding();
  if (!b.bound) return false;
  if (x == 0 && y == 0) return true;
  return GetMessageWindowState().visible && (!b.rangeSet || (b.from <= y && y <= b.to));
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
      ClearMessageOrNewPage();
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
      ClearMessageOrNewPage();
    }
    InvalidateMessageWindow();
    DebugLog("[テキスト表示] 手動更新パス → 成功\n");
    return true;
  }
  DebugLog(std::string("[テキスト表示] フォールバック → ") + (text.empty() ? "失敗" : "成功") + "\n");
  if (!text.empty()) {
    // The call answers success, yet nothing draws the text at x, y.
    const std::string why = !b.bound    ? "System.messageWindow.bindShowText が切れています"
                            : !s.visible ? "メッセージウィンドウが隠れています"
                                         : "y が System.messageWindow.setCaptureRange の " + std::to_string(b.from) +
                                               "〜" + std::to_string(b.to) + " の外です";
    DebugLog("[テキスト表示] x=" + std::to_string(x) + " y=" + std::to_string(y) + " には何も描きません（" + why +
             "）: \"" + LogExcerpt(text, 60) + "\"\n");
  }
  return !text.empty();
}

}  // namespace torvex
