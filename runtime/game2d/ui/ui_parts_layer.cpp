/*
 * Shows gauges, queued messages and choices, a passing notice and a screen fade. Message and
 * Choose share one queue: StartNext opens a window for the front entry, Update takes the answer
 * and closes the window, and FinishEntry reports it once the closing has settled. Notice and Fade
 * run beside the queue on their own time. StepGame2DUiParts runs one update and writes the answers
 * to game variables, while Draw is called separately and lays the window out again. Apart from the
 * gauges and the message delay source, the state lives in Game2DUiPartsState.
 */
#include "runtime/game2d/ui/ui_parts_layer.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

// Draw issues the four groups in this same order, from the gauges up to the fade cover.
constexpr std::int32_t kPartsGaugeLayer = 40, kPartsWindowLayer = 41, kPartsNoticeLayer = 42, kPartsCoverLayer = 43;
// Longer choice lists scroll inside eight rows; a message shows its first eight lines.
constexpr std::int32_t kPartsVisibleChoices = 8, kPartsMaxMessageRows = 8;
constexpr std::int32_t kPartsEntryMessage = 0, kPartsEntryChoices = 1;

// Messages and choices share one entry type so that a single queue keeps them in the order they
// were asked for. A message fills text; a choice fills choices and tag.
struct UiDialogEntry {
  std::int32_t kind = kPartsEntryMessage;
  std::string text;
  std::vector<std::string> choices;
  std::string tag;
};

std::uint32_t PartsColour(std::int32_t rgb, std::uint32_t alpha8) {
  return PackRgbAlpha(static_cast<std::uint32_t>(rgb) & 0xFFFFFFu, static_cast<float>(alpha8) / 255.0f);
}

}  // namespace

struct Game2DUiPartsState {
  std::deque<UiDialogEntry> queue;
  UiDialogEntry current;
  // An entry is active from StartNext to FinishEntry. Closing is set once it is answered, while
  // the window still animates, and no input is read from then on.
  bool active = false;
  bool closing = false;
  // 0 for a cancelled choice, otherwise the chosen position counted from 1.
  std::int32_t result = 0;
  UiWindow window;
  UiMenuList menu;
  std::vector<std::string> lines;
  float labelWidth = 0;
  bool measured = false;
  // Whether the latest press on an open dialog was a touch; the corner back button is shown and
  // hit only then.
  bool backArmed = false;
  bool oneTapChoose = true;
  std::vector<UiChoiceResult> results;
  UiPopupMessage notice;
  UiTextCache textCache;
  /// The text size in pixels; nothing changes it.
  static constexpr std::int32_t kTextSize = 24;
  std::string skinName;
  std::int32_t skinBorder = 8;
  bool fadeRunning = false;
  bool fadeToCover = false;
  UiFadeKind fadeKind = 0;
  std::int32_t fadeRgb = 0;
  float fadeStart = 0, fadeDuration = 0, fadeElapsed = 0;
  // Covered share of the screen, 0 to 1. It outlasts the fade itself, so the screen stays covered
  // after a fade out until another fade or Reset.
  float coverage = 0;

  static std::int32_t Size() { return kTextSize; }
};

Game2DUiPartsLayer::Game2DUiPartsLayer() : m_state(std::make_unique<Game2DUiPartsState>()) {}
// Defined here because destroying the unique_ptr needs the complete Game2DUiPartsState.
Game2DUiPartsLayer::~Game2DUiPartsLayer() = default;

// A known name is replaced in place, so it keeps its place in the drawing order and works even
// when the limit is reached. The error pointer may be null.
bool Game2DUiPartsLayer::AddGauge(const UiGauge& gauge, std::string* error) {
  if (gauge.name.empty()) {
    if (error != nullptr) *error = "ゲージの名前が要ります";
    return false;
  }
  if (UiGauge* existing = FindGauge(gauge.name)) {
    *existing = gauge;
    return true;
  }
  if (m_gauges.size() >= kUiMaxGauges) {
    if (error != nullptr) *error = "ゲージが多すぎます";
    return false;
  }
  m_gauges.push_back(gauge);
  return true;
}

// The result points into m_gauges, so look it up again after gauges are added or removed.
UiGauge* Game2DUiPartsLayer::FindGauge(const std::string& name) {
  auto found = std::find_if(m_gauges.begin(), m_gauges.end(), [&](const UiGauge& g) { return g.name == name; });
  return found == m_gauges.end() ? nullptr : &*found;
}

bool Game2DUiPartsLayer::RemoveGauge(const std::string& name) {
  auto found = std::find_if(m_gauges.begin(), m_gauges.end(), [&](const UiGauge& g) { return g.name == name; });
  if (found == m_gauges.end()) return false;
  m_gauges.erase(found);
  return true;
}

// Refuses empty text and a full queue; the entry on screen does not count towards the limit. With
// nothing showing, the message becomes current before this returns.
bool Game2DUiPartsLayer::Message(const std::string& text) {
  Game2DUiPartsState& s = *m_state;
  if (text.empty() || s.queue.size() >= kUiMaxQueued) return false;
  s.queue.push_back(UiDialogEntry{kPartsEntryMessage, text, {}, {}});
  StartNext();
  return true;
}

// The tag comes back in the event and the result, and StepGame2DUiParts uses it as the variable
// name. An empty tag is allowed, but then no variable is set.
bool Game2DUiPartsLayer::Choose(const std::vector<std::string>& choices, const std::string& tag) {
  Game2DUiPartsState& s = *m_state;
  if (choices.empty() || choices.size() > kUiMaxChoices || s.queue.size() >= kUiMaxQueued) return false;
  s.queue.push_back(UiDialogEntry{kPartsEntryChoices, {}, choices, tag});
  StartNext();
  return true;
}

// Does nothing while an entry is active, so it can be called after every push. Window and menu are
// built anew, which drops the old cursor and drag and is why the skin is set again. backArmed is
// kept, so a player who last used touch sees the back button at once.
void Game2DUiPartsLayer::StartNext() {
  Game2DUiPartsState& s = *m_state;
  if (s.active || s.queue.empty()) return;
  s.current = std::move(s.queue.front());
  s.queue.pop_front();
  s.active = true;
  s.closing = false;
  s.result = 0;
  s.measured = false;
  s.labelWidth = 0;
  s.window = UiWindow{};
  s.window.SetSkin(s.skinName, s.skinBorder);
  s.window.Open();
  s.lines.clear();
  s.menu = UiMenuList{};
  if (s.current.kind == kPartsEntryChoices) {
    std::vector<UiMenuItem> items;
    items.reserve(s.current.choices.size());
    for (const std::string& choice : s.current.choices) items.push_back(UiMenuItem{choice, {}, {}, true, {}});
    s.menu.SetItems(std::move(items));
    s.menu.SetCursor(0);
    s.menu.SetTapDecides(s.oneTapChoose);
  } else {
    s.lines = SplitUiLines(s.current.text);
    // Keeps at least one line in a message.
    if (s.lines.empty()) s.lines.emplace_back();
  }
}

// A choice's answer is stored even when nobody collects events. The entry is cleared but the next
// one is not started; Update does that right after.
void Game2DUiPartsLayer::FinishEntry(std::vector<std::string>* events) {
  Game2DUiPartsState& s = *m_state;
  if (s.current.kind == kPartsEntryChoices) {
    s.results.push_back(UiChoiceResult{s.current.tag, s.result});
    if (events != nullptr) events->push_back(s.current.tag.empty() ? "choose" : "choose:" + s.current.tag);
  } else if (events != nullptr) {
    events->emplace_back("message:done");
  }
  s.active = false;
  s.closing = false;
  s.current = UiDialogEntry{};
  s.lines.clear();
}

// Needs the current screen size, so it runs in both Update and Draw. Three choices at size 24 give
// a height of 3 * 36 + 32 = 140. On a 640 pixel screen with labels 100 wide, the width is the
// larger of 192 and 164, capped at 608.
void Game2DUiPartsLayer::LayOut(IRpgDrawContext* dc) {
  Game2DUiPartsState& s = *m_state;
  const auto w = static_cast<float>(dc->Width()), h = static_cast<float>(dc->Height());
  const std::int32_t size = s.Size();
  const float row = 1.5f * static_cast<float>(size);
  if (s.current.kind == kPartsEntryChoices) {
    const std::int32_t n = std::clamp(static_cast<std::int32_t>(s.current.choices.size()), 1, kPartsVisibleChoices);
    const float height = static_cast<float>(n) * row + 32;
    const float width = std::floor(std::min(w - 32, std::max(0.3f * w, s.labelWidth + 64)));
    s.window.SetUiRect(std::floor((w - width) / 2), std::floor((h - height) / 2), width, height);
    // The row count is set here and Layout is told not to fit its own. The window rectangle must
    // be set before, since Layout reads it.
    s.menu.SetVisibleRows(n);
    s.menu.Layout(s.window.x, s.window.y, s.window.width, s.window.height, size, false);
  } else {
    const auto count = static_cast<std::int32_t>(s.lines.size());
    // Short messages still get three rows, so one line and three lines give the same window; five
    // lines give five rows.
    const std::int32_t rows = count > 2 ? std::min(count, kPartsMaxMessageRows) : 3;
    const float height = static_cast<float>(rows) * row + 32;
    s.window.SetUiRect(16, h - 16 - height, w - 32, height);
  }
}

void Game2DUiPartsLayer::Update(float dt, const UiInputState& input, IRpgDrawContext* dc,
                                std::vector<std::string>* events) {
  Game2DUiPartsState& s = *m_state;
  // A negative, NaN or infinite step counts as no time, but input is still handled. The negated
  // test is what catches NaN.
  if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
  StartNext();
  if (s.active) {
    LayOut(dc);
    s.window.Animate(dt);
    if (s.closing) {
      if (s.window.IsSettled()) {
        FinishEntry(events);
        // The next entry starts in the same update, so IsDialogBusy does not drop to false between
        // two queued entries. It is laid out at once to give it a valid rectangle.
        StartNext();
        if (s.active) LayOut(dc);
      }
    } else if (s.window.IsFullyOpen()) {
      if (input.pointerPressed != 0) s.backArmed = input.touch != 0;
      bool close = false;
      if (s.current.kind == kPartsEntryMessage) {
        // Any press closes a message, wherever it lands.
        close = (input.triggers & (kUiNavConfirm | kUiNavCancel)) != 0 || input.pointerPressed != 0;
        if (close) s.result = 0;
      } else if (s.backArmed && UiHitsCornerButton(input, dc, s.Size())) {
        // The corner button answers like cancel. It is tested before the menu so that the same
        // press does not also reach an item.
        dc->PlaySound("cancel");
        s.result = 0;
        close = true;
      } else {
        const UiMenuResult answer = s.menu.Update(input, dc);
        if (answer == kUiMenuDecided) {
          // Shifted by one because 0 stands for cancel: the third choice gives 3.
          s.result = s.menu.Cursor() + 1;
          close = true;
        } else if (answer == kUiMenuCancelled) {
          s.result = 0;
          close = true;
        }
      }
      if (close) {
        // The answer is fixed here but reported only when the window has finished closing.
        s.closing = true;
        s.window.Close();
      }
    }
  }
  // Blank input means that presses meant for the dialog do not reach the notice; it gets only the
  // time.
  s.notice.Update(UiInputState{}, dt);
  if (s.fadeRunning) {
    s.fadeElapsed += dt;
    const float t = s.fadeDuration <= 0 ? 1.0f : s.fadeElapsed / s.fadeDuration;
    const float c = std::min(1.0f, t);
    // Runs from the coverage at the start of the fade to 1 or 0. From 0.4, halfway through,
    // covering gives 0.4 + 0.6 * 0.5 = 0.7 and uncovering gives 0.2.
    s.coverage = s.fadeToCover ? s.fadeStart + (1 - s.fadeStart) * c : s.fadeStart * (1 - c);
    if (c >= 1) {
      s.fadeRunning = false;
      // Sets the exact end value, so no rounding remainder leaves a thin cover behind.
      s.coverage = s.fadeToCover ? 1.0f : 0.0f;
      if (events != nullptr) events->emplace_back(s.fadeToCover ? "fade:out" : "fade:in");
    }
  }
}

// A duration that is zero, negative, NaN or infinite becomes 2 seconds.
bool Game2DUiPartsLayer::Notice(const std::string& text, float seconds) {
  Game2DUiPartsState& s = *m_state;
  if (text.empty()) return false;
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 2;
  s.notice.window.SetSkin(s.skinName, s.skinBorder);
  s.notice.Show(text, seconds);
  return true;
}

// Starts from the present coverage, so turning a fade round midway does not jump. A new fade
// replaces a running one, whose end event is then not sent. Zero, negative or infinite times are
// instant; NaN is refused.
bool Game2DUiPartsLayer::Fade(UiFadeKind kind, std::int32_t rgb, float ms, bool to_cover) {
  Game2DUiPartsState& s = *m_state;
  if (kind < 0 || kind > 4 || std::isnan(ms)) return false;
  s.fadeStart = s.coverage;
  s.fadeToCover = to_cover;
  s.fadeKind = kind;
  s.fadeRgb = rgb & 0xFFFFFF;
  s.fadeDuration = ms > 0 && std::isfinite(ms) ? ms / 1000.0f : 0.0f;
  s.fadeElapsed = 0;
  s.fadeRunning = true;
  // An instant fade shows in the next Draw even without an Update between. fadeRunning stays set,
  // so the following Update still sends the end event.
  if (s.fadeDuration <= 0) s.coverage = to_cover ? 1.0f : 0.0f;
  return true;
}

// Ignores ASCII case, spaces and tabs, so " Wipe_Left " gives 1, but the underscore is needed. An
// empty word means the plain fade; an unknown one leaves kind unchanged.
bool Game2DUiPartsLayer::ParseWipeKind(const std::string& word, UiFadeKind* kind) {
  std::string plain;
  for (char c : word) {
    if (c == ' ' || c == '\t') continue;
    plain += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // The position is the kind number that Fade accepts and the switch in Draw tests, so the order
  // must not change.
  static constexpr const char* kWords[] = {"fade", "wipe_left", "wipe_right", "wipe_up", "wipe_down"};
  if (plain.empty()) {
    *kind = 0;
    return true;
  }
  for (UiFadeKind k = 0; k < 5; ++k) {
    if (plain == kWords[k]) {
      *kind = k;
      return true;
    }
  }
  return false;
}

// Also reaches a choice already on screen; later ones get the setting in StartNext.
void Game2DUiPartsLayer::SetChooseTouch(bool on) {
  Game2DUiPartsState& s = *m_state;
  s.oneTapChoose = on;
  if (s.active && s.current.kind != kPartsEntryMessage) s.menu.SetTapDecides(on);
}

// Changes open windows at once and is remembered for later ones. A border below 1 becomes 8.
void Game2DUiPartsLayer::SetSkin(const std::string& name, std::int32_t border) {
  Game2DUiPartsState& s = *m_state;
  s.skinName = name;
  s.skinBorder = border > 0 ? border : 8;
  s.window.SetSkin(s.skinName, s.skinBorder);
  s.notice.window.SetSkin(s.skinName, s.skinBorder);
}

// Swapping empties the stored list, so each answer is handed out once.
std::vector<UiChoiceResult> Game2DUiPartsLayer::TakeChoiceResults() {
  std::vector<UiChoiceResult> taken;
  taken.swap(m_state->results);
  return taken;
}

void Game2DUiPartsLayer::Draw(IRpgDrawContext* dc, IGame2DUiValues* values) {
  Game2DUiPartsState& s = *m_state;
  const std::int32_t size = s.Size();

  Game2DUiPartsLayerDc gauges(dc, kPartsGaugeLayer);
  for (const UiGauge& gauge : m_gauges) {
    if (gauge.width <= 0 || gauge.height <= 0) continue;
    float value = 0;
    // Without a value source, or for a source it does not know, the gauge is drawn empty.
    if (values == nullptr || !values->Value(gauge.source, &value)) value = 0;
    const float share = gauge.max > 0 && std::isfinite(gauge.max) ? value / gauge.max : 0.0f;
    // Keeps the bar between empty and full whatever the value. With 30 of 120 and a width of 104,
    // the inset leaves 100 pixels and the bar takes 25.
    const float ratio = std::isfinite(value) && share > 0 ? std::min(1.0f, share) : 0.0f;
    gauges.FillRect(gauge.x, gauge.y, gauge.width, gauge.height, PartsColour(gauge.back, 0xD9), 0);
    const float inset = gauge.width > 4 && gauge.height > 4 ? 2.0f : 0.0f;
    const float bar = (gauge.width - 2 * inset) * ratio;
    if (bar > 0) {
      gauges.FillRect(gauge.x + inset, gauge.y + inset, bar, gauge.height - 2 * inset, PartsColour(gauge.rgb, 0xFF),
                      0);
    }
  }

  Game2DUiPartsLayerDc window(dc, kPartsWindowLayer);
  if (s.active) {
    const bool choices = s.current.kind == kPartsEntryChoices;
    // Labels are measured once per entry, here where text is drawn. Update's later LayOut calls
    // use the same width, so hit tests match the picture.
    if (choices && !s.measured) {
      s.labelWidth = 0;
      for (const std::string& label : s.current.choices) {
        s.labelWidth = std::max(s.labelWidth, s.textCache.TextWidth(&window, label, size));
      }
      s.measured = true;
    }
    LayOut(&window);
    s.window.Draw(&window, 0);
    if (s.window.IsFullyOpen()) {
      if (choices) {
        s.menu.Draw(&window, &s.textCache, s.window, size, 0);
        if (s.backArmed) DrawCornerButton(&window, &s.textCache, ResolveUiTerm(nullptr, "back"), size, 0);
      } else {
        const auto fs = static_cast<float>(size);
        const float row = 1.5f * fs;
        const std::size_t shown = std::min<std::size_t>(kPartsMaxMessageRows, s.lines.size());
        for (std::size_t i = 0; i < shown; ++i) {
          // An empty line draws nothing but keeps its row, so blank lines in the text stay visible
          // as gaps.
          if (s.lines[i].empty()) continue;
          s.textCache.DrawText(&window, s.lines[i], size, s.window.x + 32,
                               s.window.y + 16 + static_cast<float>(i) * row + (row - 1.3f * fs) / 2, 0xFFFFFFFFu, 0,
                               UiTextAlign::kLeft);
        }
        const std::int32_t mark = (2 * size) / 3;
        s.textCache.DrawText(&window, "▼", mark, s.window.x + s.window.width - 32,
                             s.window.y + s.window.height - 16 - 1.3f * static_cast<float>(mark), 0xFFFFFFFFu, 0,
                             UiTextAlign::kRight);
      }
    }
  }

  Game2DUiPartsLayerDc notice(dc, kPartsNoticeLayer);
  s.notice.Draw(&notice, &s.textCache, size, 0);

  Game2DUiPartsLayerDc cover(dc, kPartsCoverLayer);
  if (s.coverage > 0) {
    const float c = std::min(1.0f, s.coverage);
    const auto w = static_cast<float>(cover.Width()), h = static_cast<float>(cover.Height());
    // The plain fade covers the whole screen and varies the alpha: coverage 0.5 gives 128. The
    // wipes use full opacity and vary the rectangle.
    if (s.fadeKind == 0) {
      cover.FillRect(0, 0, w, h, PartsColour(s.fadeRgb, static_cast<std::uint32_t>(c * 255.0f + 0.5f)), 0);
    } else {
      const std::uint32_t colour = PartsColour(s.fadeRgb, 0xFF);
      float x = 0, y = 0, bw = w, bh = h;
      if (c < 1) {
        // The edge travels the same way for covering and uncovering. For kind 1 at width 800 and
        // coverage 0.25, covering fills 200 pixels from x 600, growing leftwards, and uncovering
        // leaves the 200 pixels at x 0, shrinking leftwards.
        switch (s.fadeKind) {
          case 1: x = s.fadeToCover ? w - c * w : 0, bw = c * w; break;
          case 2: x = s.fadeToCover ? 0 : w - c * w, bw = c * w; break;
          case 3: y = s.fadeToCover ? h - c * h : 0, bh = c * h; break;
          default: y = s.fadeToCover ? 0 : h - c * h, bh = c * h; break;
        }
      }
      cover.FillRect(x, y, bw, bh, colour, 0);
    }
  }
  s.textCache.TakeFrameStats();
}

// Drops queued entries, unread answers and a running fade without sending their events. The skin,
// the one-tap setting and the text cache remain; the fresh window gets its skin again in
// StartNext.
void Game2DUiPartsLayer::Reset() {
  Game2DUiPartsState& s = *m_state;
  m_gauges.clear();
  s.queue.clear();
  s.current = UiDialogEntry{};
  s.active = s.closing = s.measured = s.backArmed = false;
  s.result = 0;
  s.window = UiWindow{};
  s.menu = UiMenuList{};
  s.lines.clear();
  s.results.clear();
  s.labelWidth = 0;
  s.notice.Hide();
  s.fadeRunning = s.fadeToCover = false;
  s.fadeKind = 0;
  s.fadeStart = s.fadeDuration = s.fadeElapsed = s.coverage = 0;
}

void Game2DUiPartsLayer::ReleaseTextures(IRpgDrawContext* dc) { m_state->textCache.ReleaseAll(dc); }

// Stays true through the closing animation, as do the two checks below for their own kind.
bool Game2DUiPartsLayer::IsDialogBusy() const { return m_state->active || !m_state->queue.empty(); }
bool Game2DUiPartsLayer::IsMessageShowing() const {
  return m_state->active && m_state->current.kind == kPartsEntryMessage;
}
bool Game2DUiPartsLayer::IsChoiceShowing() const {
  return m_state->active && m_state->current.kind == kPartsEntryChoices;
}
const std::string& Game2DUiPartsLayer::CurrentMessage() const {
  // Returning a reference needs a lasting empty string for the case without a message.
  static const std::string kNone;
  return IsMessageShowing() ? m_state->current.text : kNone;
}
void Game2DUiPartsLayer::SetMessageDelaySource(MessageDelaySource source) { m_messageDelay = std::move(source); }
// How many delays fit into one step, rounded and at least 1: a 20 ms step gives 3 for a 6 ms delay
// and 1 for a 50 ms delay. 0 means no source, no positive delay or an unusable step. The upper
// bound keeps the cast in range.
std::int32_t Game2DUiPartsLayer::MessageSpeed(double step_seconds) const {
  const std::int32_t delay_ms = m_messageDelay ? m_messageDelay() : 0;
  if (delay_ms <= 0 || !(step_seconds > 0) || !std::isfinite(step_seconds)) return 0;
  const double per_step = std::round(step_seconds * 1000.0 / delay_ms);
  return static_cast<std::int32_t>(std::clamp(per_step, 1.0, 1000000.0));
}
std::size_t Game2DUiPartsLayer::QueuedCount() const { return m_state->queue.size(); }
bool Game2DUiPartsLayer::IsNoticeShowing() const { return m_state->notice.IsShown(); }
bool Game2DUiPartsLayer::IsFadeRunning() const { return m_state->fadeRunning; }
float Game2DUiPartsLayer::FadeCoverage() const { return m_state->coverage; }
std::int32_t Game2DUiPartsLayer::TextSize() const { return m_state->Size(); }
std::int32_t Game2DUiPartsLayer::SkinBorder() const { return m_state->skinBorder; }
const std::string& Game2DUiPartsLayer::SkinName() const { return m_state->skinName; }
bool Game2DUiPartsLayer::BackArmed() const { return m_state->backArmed; }
void Game2DUiPartsLayer::WindowRect(float rect[4]) const {
  const UiWindow& w = m_state->window;
  rect[0] = w.x, rect[1] = w.y, rect[2] = w.width, rect[3] = w.height;
}

// The size is set first because layout reads it from dc. Answers are stored before this returns,
// so a caller acting on a choice event finds the variable set. Untagged answers are taken and
// dropped, as are all of them without variables.
void StepGame2DUiParts(Game2DUiPartsLayer* layer, float dt, const UiInputState& input, Game2DRpgDrawContext* dc,
                       std::int32_t game_width, std::int32_t game_height, std::vector<std::string>* events,
                       GameState* variables) {
  dc->SetSize(game_width, game_height);
  layer->Update(dt, input, dc, events);
  for (const UiChoiceResult& answer : layer->TakeChoiceResults()) {
    if (!answer.tag.empty() && variables != nullptr) variables->SetInteger(answer.tag, answer.value);
  }
}

// Wider than IsDialogBusy: a gauge, a notice or a screen left covered by a finished fade also
// counts.
bool IsGame2DUiPartsBusy(const Game2DUiPartsLayer& layer) {
  return layer.GaugeCount() > 0 || layer.IsMessageShowing() || layer.IsChoiceShowing() || layer.QueuedCount() > 0 ||
         layer.IsNoticeShowing() || layer.IsFadeRunning() || layer.FadeCoverage() > 0;
}

}  // namespace torvex
