/*
 * Runs the message window's buttons: pointer and key input, tooltips, and the fades that follow
 * the pointer. Pointer positions arrive in client pixels, are converted to design pixels and are
 * tested against buttons placed relative to the window; a completed press ends in RunAction. Most
 * state lives in the shared MessageWindowState, while the last pointer position and the key focus
 * flag are kept here. Input starts the fades, TickMessageWindowFades advances them and
 * DrawMessageButtons paints the opacity reached, so a fade stands still unless the tick is called.
 */
#include "runtime/text/message_buttons.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/text_canvas.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/scene_history.h"

namespace torvex {
namespace {

// Until known is set by a first move, the position means nothing, and the fade checks and the
// relighting skip it.
struct Pointer {
  bool known = false;
  int x = 0, y = 0;  // client pixels
  bool inside = true;  // in the client area
};

Pointer& LastPointer() {
  static Pointer p;
  return p;
}

MessageWindowState& Mw() { return GetMessageWindowState(); }

// The millisecond count is cut to 32 bits and wraps after about 49.7 days. Unsigned subtraction of
// two ticks still gives the right elapsed time across the wrap.
std::uint32_t Tick() { return static_cast<std::uint32_t>(NowMs()); }

// Guards the stored indexes, where -1 stands for no button.
bool ValidIndex(std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < Mw().buttons.size(); }

// Loads a secondary picture the first time it is needed, once.
void LoadOnce(const std::string& name, std::uint8_t* loaded, std::string* path, std::shared_ptr<ImageBgra>* picture) {
  // The flag is set before the load, so a picture that cannot be read is not tried again on every
  // draw.
  if (*loaded) return;
  *loaded = 1;
  LoadMessageWindowPicture(name, path, picture);
}

// Clearing the loaded flag too makes the next TooltipShowable call read the picture under the
// button's current name.
void DropTooltip(MessageWindowButton* b) {
  b->tooltipPicture.reset();
  b->tooltipPath.clear();
  b->tooltipWidth = b->tooltipHeight = 0;
  b->tooltipLoaded = 0;
}

// The tooltip picture, loaded on first use; whether it can be shown.
bool TooltipShowable(MessageWindowButton* b) {
  if (b->tooltipName.empty()) return false;
  if (!b->tooltipLoaded) {
    b->tooltipLoaded = 1;
    if (LoadMessageWindowPicture(b->tooltipName, &b->tooltipPath, &b->tooltipPicture)) {
      b->tooltipWidth = b->tooltipPicture->width;
      b->tooltipHeight = b->tooltipPicture->height;
    }
  }
  return b->tooltipPicture && b->tooltipWidth >= 1 && b->tooltipHeight >= 1;
}

// Dates the start back so that a linear fade goes on from the opacity given: from 0.25 with 200 ms
// sets the start 50 ms ago, and the next step computes 0.25 again.
void StartFadeIn(ButtonFade* f, std::uint32_t now, float from) {
  f->fadingIn = true;
  f->fadingOut = false;
  f->startTick = now - static_cast<std::uint32_t>(from * static_cast<float>(f->durationMs));
}

// Mirrors StartFadeIn: from 0.25 with 200 ms counts 150 ms as already gone, so a linear fade out
// resumes at 1 - 0.75 = 0.25.
void StartFadeOut(ButtonFade* f, std::uint32_t now, float from) {
  f->fadingOut = true;
  f->fadingIn = false;
  f->startTick = now - static_cast<std::uint32_t>((1.0f - from) * static_cast<float>(f->durationMs));
}

// Fades out with the pointer away, in with it near; whether a fade started.
// A fade that turns back starts from the opacity reached, also before its
// first step has moved it (a pointer out and straight back in).
bool FollowPointer(ButtonFade* f, bool away) {
  // The fadingOut test matters as much as the opacity: without it every pointer move outside would
  // set the start tick anew.
  if (away && (f->opacity > 0.0f || f->fadingIn) && !f->fadingOut) {
    StartFadeOut(f, Tick(), f->opacity);
    return true;
  }
  if (!away && (f->opacity < 1.0f || f->fadingOut) && !f->fadingIn) {
    StartFadeIn(f, Tick(), f->opacity);
    return true;
  }
  return false;
}

void StartTooltipFadeOut() {
  ButtonFade& t = Mw().tooltipFade;
  if (t.tooltipButton >= 0 && !t.fadingOut) StartFadeOut(&t, Tick(), t.opacity);
}

// One step of a fade; whether it ran.
bool StepFade(ButtonFade* f, std::uint32_t now, bool tooltip) {
  // Also answers true on the step that finishes the fade, so that the caller redraws the final
  // state.
  if (!f->fadingIn && !f->fadingOut) return false;
  const std::uint32_t elapsed = now - f->startTick;
  const double d = std::max(f->durationMs, 1);
  if (elapsed < static_cast<std::uint32_t>(f->durationMs)) {
    const double t = std::clamp(elapsed / d, 0.0, 1.0);
    // The eased curve is quick at first and slows towards the end: half the time gives 1 - 0.125 =
    // 0.875.
    const float p = static_cast<float>(f->eased ? 1.0 - std::pow(1.0 - t, 3.0) : t);
    f->opacity = f->fadingIn ? p : 1.0f - p;
    // A fade in slides from slideDistance to 0 and a fade out the other way. With a distance of 8
    // and p at 0.875, a fade in is 1 pixel from its place.
    f->offset = (f->fadingIn ? 1.0f - p : p) * f->slideDistance;
    return true;
  }
  f->opacity = f->fadingIn ? 1.0f : 0.0f;
  f->offset = 0.0f;
  // The tooltip's owner is forgotten only here, because drawing needs it for as long as the
  // tooltip is fading out.
  if (f->fadingOut && tooltip) f->tooltipButton = -1;
  f->fadingIn = f->fadingOut = false;
  return true;
}

// Client pixels to design pixels of the last render's letterbox.
void ClientToDesign(int px, int py, int* dx, int* dy) {
  const MessageWindowState& s = Mw();
  // With a scale of 1.5 and an offset of 100, client x 400 becomes design x 200. A scale near zero
  // cannot be divided by, so the point then passes through unchanged.
  if (s.letterboxScale > 0.001f) {
    *dx = static_cast<int>((px - s.letterboxOffsetX) / s.letterboxScale);
    *dy = static_cast<int>((py - s.letterboxOffsetY) / s.letterboxScale);
  } else {
    *dx = px;
    *dy = py;
  }
}

// The tooltip names what a click would do next, so a locked window offers the unlock picture. Only
// the first button called "lock" is changed.
void SetLockTooltip(bool locked) {
  for (MessageWindowButton& b : Mw().buttons) {
    if (b.name != "lock") continue;
    b.tooltipName = locked ? "meswnd/tooltip_unlock" : "meswnd/tooltip_lock";
    DropTooltip(&b);
    return;
  }
}

// "auto" is handled before the rest because every other action ends auto mode first. Turning auto
// on in turn ends skip mode, so a click here does not leave both running. Names without a case of
// their own go to DeliverMessageWindowAction.
void RunAction(const std::string& name) {
  if (name == "auto") {
    CycleAutoMode();
    if (GetAutoMode()) SetSkipMode(false);
    MarkMessageWindowDirty();
    return;
  }
  if (GetAutoMode()) SetAutoMode(false);
  if (name == "hide") {
    HideMessageWindowAction();
  } else if (name == "skip") {
    SetSkipMode(!GetSkipMode());
    MarkMessageWindowDirty();
  } else if (name == "lock") {
    ToggleMessageButtonsLock();
  } else if (name == "backlog") {
    if (GetBacklogCount() >= 1) BacklogUI::Open();
  } else if (name == "forward" || name == "forward_last") {
    SceneForwardAction();
  } else if (name == "back" || name == "back_first") {
    SceneBackAction(name == "back_first");
  } else {
    DeliverMessageWindowAction(name);
  }
}

// The modes a lit button shows, as bits: auto, skip, lock.
int ButtonLights() {
  // Auto and lock together, for example, give 1 | 4 = 5.
  return (GetAutoMode() ? 1 : 0) | (GetSkipMode() ? 2 : 0) | (Mw().buttonsLocked ? 4 : 0);
}

// The picture a button shows now, or null.
const ImageBgra* ButtonPicture(MessageWindowButton* b) {
  // Disabled outranks everything, then comes a lit mode or a press, then hover. If the chosen
  // picture could not be loaded, the normal one is shown instead.
  std::shared_ptr<ImageBgra>* chosen = &b->normalPicture;
  if (!b->enabled) {
    LoadOnce(b->disabledName, &b->disabledLoaded, &b->disabledPath, &b->disabledPicture);
    chosen = &b->disabledPicture;
  } else {
    const int lights = ButtonLights();
    const bool on = (b->name == "auto" && (lights & 1) != 0) || (b->name == "skip" && (lights & 2) != 0) ||
                    (b->name == "lock" && (lights & 4) != 0);
    if (on || b->state == 2) {
      LoadOnce(b->pressedName, &b->pressedLoaded, &b->pressedPath, &b->pressedPicture);
      chosen = &b->pressedPicture;
    } else if (b->state == 1) {
      LoadOnce(b->hoverName, &b->hoverLoaded, &b->hoverPath, &b->hoverPicture);
      chosen = &b->hoverPicture;
    }
  }
  if (*chosen) return chosen->get();
  return b->normalPicture.get();
}

}  // namespace

// Stores the new lights as it reports them, so a second call straight after answers false. A
// single caller should therefore act on the answer.
bool TakeButtonLightsChange() {
  MessageWindowState& s = Mw();
  const int lights = ButtonLights();
  if (lights == s.litModes) return false;
  s.litModes = static_cast<std::uint8_t>(lights);
  return true;
}

namespace {

void DrawWhole(TextCanvas* canvas, const ImageBgra& image, double x, double y, int w, int h, double opacity) {
  canvas->DrawImage(image.pixels.data(), image.width, image.height, image.stride, 0, 0, image.width, image.height, x,
                    y, w, h, opacity);
}

// Whether the lit button was chosen with the keys (Return then presses it).
bool g_key_focus = false;

// Lights the button at `index` (-1: none) with its hover look and tooltip.
void LightButton(std::int32_t index) {
  // Only a hover look (1) is cleared. A button held down (2) keeps its pressed look when the
  // pointer slides off, until the release or a leave resets it.
  MessageWindowState& s = Mw();
  if (ValidIndex(s.hoveredButton) && s.buttons[static_cast<std::size_t>(s.hoveredButton)].state == 1) {
    s.buttons[static_cast<std::size_t>(s.hoveredButton)].state = 0;
  }
  MessageWindowButton* b = ValidIndex(index) ? &s.buttons[static_cast<std::size_t>(index)] : nullptr;
  if (b != nullptr) {
    b->state = 1;
    LoadOnce(b->hoverName, &b->hoverLoaded, &b->hoverPath, &b->hoverPicture);
    LoadOnce(b->pressedName, &b->pressedLoaded, &b->pressedPath, &b->pressedPicture);
  }
  s.hoveredButton = index;
  MarkMessageWindowDirty();
  // A new tooltip takes the place of the old one at once and fades in from zero. A button without
  // one lets the old tooltip fade out.
  if (b != nullptr && TooltipShowable(b)) {
    s.tooltipFade.tooltipButton = index;
    s.tooltipFade.opacity = 0.0f;
    StartFadeIn(&s.tooltipFade, Tick(), 0.0f);
  } else {
    StartTooltipFadeOut();
  }
}

}  // namespace

// Only the normal picture is read here, and the button is not added when that fails. Its size
// becomes the button's size for hit tests and drawing, and the other pictures are scaled to it
// when they are drawn.
bool AddMessageButton(const std::string& actionId, std::int32_t x, std::int32_t y, const std::string& normal,
                      const std::string& hover, const std::string& pressed, const std::string& disabled) {
  MessageWindowButton b;
  b.name = actionId;
  b.x = x;
  b.y = y;
  b.normalName = normal;
  b.hoverName = hover;
  b.pressedName = pressed;
  b.disabledName = disabled;
  if (!LoadMessageWindowPicture(normal, &b.normalPath, &b.normalPicture)) {
    DebugLog("[メッセージウィンドウ] ボタン画像読込失敗: " + normal + "\n");
    return false;
  }
  b.width = b.normalPicture->width;
  b.height = b.normalPicture->height;
  DebugLog("[メッセージウィンドウ] ボタン追加: " + actionId + " (" + std::to_string(x) + "," + std::to_string(y) +
           ") " + std::to_string(b.width) + "x" + std::to_string(b.height) + "\n");
  Mw().buttons.push_back(std::move(b));
  MarkMessageWindowDirty();
  return true;
}

// The indexes and the key focus refer to places in the list, so they must go with it, or they
// would point at whichever buttons are added next.
void ClearMessageButtons() {
  MessageWindowState& s = Mw();
  s.buttons.clear();
  s.hoveredButton = s.pressedButton = -1;
  g_key_focus = false;
  s.tooltipFade.tooltipButton = -1;
  MarkMessageWindowDirty();
}

// Applies to every button of that name. Disabling also resets the state, so that a hover or press
// look does not return when the button is enabled again.
void SetMessageButtonEnabled(const std::string& name, bool enabled) {
  for (MessageWindowButton& b : Mw().buttons) {
    if (b.name != name) continue;
    if (enabled) {
      b.enabled = 1;
    } else {
      b.enabled = 0;
      b.state = 0;
      LoadOnce(b.disabledName, &b.disabledLoaded, &b.disabledPath, &b.disabledPicture);
    }
  }
  MarkMessageWindowDirty();
}

void SetMessageButtonVisible(const std::string& name, bool visible) {
  for (MessageWindowButton& b : Mw().buttons) {
    if (b.name != name) continue;
    b.visible = visible ? 1 : 0;
    if (!visible) b.state = 0;
  }
  MarkMessageWindowDirty();
}

// Changes only the first button of that name. An empty path removes the tooltip and answers false,
// the same as an unknown name.
bool SetMessageButtonTooltip(const std::string& name, const std::string& path) {
  for (MessageWindowButton& b : Mw().buttons) {
    if (b.name != name) continue;
    b.tooltipName = path;
    DropTooltip(&b);
    DebugLog("[メッセージウィンドウ] ツールチップ設定: " + name + " → " + path + "（かざしたときに読む）\n");
    return !path.empty();
  }
  return false;
}

void SetButtonsLocked(bool locked) {
  MessageWindowState& s = Mw();
  // Must be set before the fade updates below, which return early while the buttons are locked.
  s.buttonsLocked = locked ? 1 : 0;
  ButtonFade& f = s.buttonsFade;
  if (locked) {
    f.opacity = 1.0f;
    f.fadingIn = f.fadingOut = false;
    // A window faded out with the pointer away must not stay unseen once locked.
    s.hoverFade.opacity = 1.0f;
    s.hoverFade.fadingIn = s.hoverFade.fadingOut = false;
  } else {
    // With the window hidden the updates below do nothing, so the buttons are set to unseen here.
    // With it visible they keep their opacity and fade out only if the pointer is away.
    if (!s.visible) {
      f.opacity = 0.0f;
      f.fadingIn = f.fadingOut = false;
    }
    UpdateButtonProximityFade();
    UpdateMessageWindowHoverFade();
  }
  SetLockTooltip(locked);
  MarkMessageWindowDirty();
}

bool GetButtonsLocked() { return Mw().buttonsLocked != 0; }

// A negative value leaves that setting as it was.
void SetButtonsAnimation(std::int32_t durationMs, double slideDistance, std::int32_t proximityMargin) {
  ButtonFade& f = Mw().buttonsFade;
  if (durationMs >= 0) f.durationMs = durationMs;
  if (slideDistance >= 0) f.slideDistance = static_cast<float>(slideDistance);
  if (proximityMargin >= 0) f.proximityMargin = proximityMargin;
}

void SetTooltipAnimation(std::int32_t durationMs, double slideDistance, std::int32_t offsetY) {
  ButtonFade& f = Mw().tooltipFade;
  if (durationMs >= 0) f.durationMs = durationMs;
  if (slideDistance >= 0) f.slideDistance = static_cast<float>(slideDistance);
  // Taken whatever its sign, unlike the two above: a negative offset lifts the tooltip higher
  // above its button.
  f.offsetY = offsetY;
}

void InvokeMessageButtonAction(const std::string& actionId) { DeliverMessageWindowAction(actionId); }

// Takes design pixels relative to the window. Unlocked buttons below a tenth of full opacity
// cannot be hit, and disabled or invisible ones are passed over. The right and bottom edges are
// exclusive: x 100 with width 40 covers 100 to 139. Where buttons overlap, the first in the list
// wins.
std::int32_t HitTestMessageButton(std::int32_t x, std::int32_t y) {
  const MessageWindowState& s = Mw();
  if (!s.buttonsLocked && s.buttonsFade.opacity < 0.1f) return -1;
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    const MessageWindowButton& b = s.buttons[i];
    if (!b.enabled || !b.visible) continue;
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool MessageWindowMouseHandler(MessageMouse kind, int x, int y) {
  MessageWindowState& s = Mw();
  if (kind == MessageMouse::kMove) {
    // The member left out takes its default, so a move also records the pointer as inside.
    LastPointer() = {true, x, y};
    // Comes before the early return below, so that a window without buttons still fades with the
    // pointer.
    UpdateMessageWindowHoverFade();
  }
  if (!s.visible || s.buttons.empty()) return false;
  int dx = 0, dy = 0;
  ClientToDesign(x, y, &dx, &dy);
  const std::int32_t hit = HitTestMessageButton(dx - s.x, dy - s.y);
  switch (kind) {
    case MessageMouse::kMove: {
      UpdateButtonProximityFade();
      const std::int32_t index = HitTestMessageButton(dx - s.x, dy - s.y);
      // Staying on the same button changes nothing, so a held button keeps its pressed look and
      // the tooltip does not start over.
      if (index == s.hoveredButton) return index >= 0;
      // The pointer takes over from the keys: one button is lit at a time.
      g_key_focus = false;
      LightButton(index);
      return index >= 0;
    }
    case MessageMouse::kLeftDown:
      if (hit < 0) return false;
      // A press only marks the button; the action waits for the release, so sliding off before
      // letting go cancels it.
      s.buttons[static_cast<std::size_t>(hit)].state = 2;
      s.pressedButton = hit;
      MarkMessageWindowDirty();
      return true;
    case MessageMouse::kLeftUp: {
      const std::int32_t pressed = s.pressedButton;
      s.pressedButton = -1;
      if (!ValidIndex(pressed)) return false;
      MessageWindowButton& b = s.buttons[static_cast<std::size_t>(pressed)];
      if (hit != pressed) {
        b.state = 0;
        MarkMessageWindowDirty();
        return false;
      }
      // The state is set before the action runs, because b refers into the list and must not be
      // used once the action may have cleared it.
      b.state = 1;
      MarkMessageWindowDirty();
      RunAction(std::string(b.name));  // the action may clear the list
      return true;
    }
    case MessageMouse::kLeave:
      if (g_key_focus) return false;  // the keys' button stays lit while the pointer is outside
      if (ValidIndex(s.hoveredButton)) s.buttons[static_cast<std::size_t>(s.hoveredButton)].state = 0;
      // A press taken out of the window ends there: its button is let go
      // too, else it stays drawn pressed with nothing left to release it.
      if (ValidIndex(s.pressedButton)) s.buttons[static_cast<std::size_t>(s.pressedButton)].state = 0;
      s.hoveredButton = s.pressedButton = -1;
      StartTooltipFadeOut();
      MarkMessageWindowDirty();
      return false;
  }
  return false;
}

void MessageWindowPointerMoved(int x, int y, bool inside) {
  // Recorded even while the backlog is open, so that RelightMessageButtonsAtPointer knows whether
  // the pointer is still in the window.
  LastPointer().inside = inside;
  if (BacklogUI::IsOpen()) {
    // Where the pointer went lights the buttons again when the view closes.
    if (inside) LastPointer() = {true, x, y, true};
    BacklogUI::PointerMoved(x, y, inside);
    return;
  }
  MessageWindowMouseHandler(inside ? MessageMouse::kMove : MessageMouse::kLeave, x, y);
}

void RelightMessageButtonsAtPointer() {
  if (g_key_focus) return;  // the keys' pick stays lit
  MessageWindowState& s = Mw();
  std::int32_t index = -1;
  const Pointer& p = LastPointer();
  if (p.known && p.inside) {
    int dx = 0, dy = 0;
    ClientToDesign(p.x, p.y, &dx, &dy);
    index = HitTestMessageButton(dx - s.x, dy - s.y);
  }
  // The button that opened the view was left lit by its click.
  bool changed = false;
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    // Keeps the hover look only where the pointer is still on the button already recorded as
    // hovered; a newly reached one is lit by LightButton below. If button 2 opened the view and
    // the pointer is now on 4, the loop clears 2 and then 4 is lit.
    const std::int32_t state = static_cast<std::int32_t>(i) == index && index == s.hoveredButton ? 1 : 0;
    if (s.buttons[i].state == state) continue;
    s.buttons[i].state = state;
    changed = true;
  }
  s.pressedButton = -1;
  if (index != s.hoveredButton) {
    LightButton(index);
  } else if (changed) {
    MarkMessageWindowDirty();
  }
}

// Ends everything at once, without a fade, and does not mark the window dirty, so a caller that
// needs a redraw must ask for it.
void ResetMessageButtonPointerState() {
  MessageWindowState& s = Mw();
  for (MessageWindowButton& b : s.buttons) b.state = 0;
  s.hoveredButton = s.pressedButton = -1;
  g_key_focus = false;
  s.tooltipFade.tooltipButton = -1;
  s.tooltipFade.opacity = 0.0f;
  s.tooltipFade.fadingIn = s.tooltipFade.fadingOut = false;
}

bool MoveMessageButtonKeyFocus(int step) {
  MessageWindowState& s = Mw();
  const int count = static_cast<int>(s.buttons.size());
  if (!s.visible || count == 0 || step == 0) return false;
  // With nothing lit, the start lies just outside the list, so a step of 1 tries the first button
  // and a step of -1 the last.
  const int start = ValidIndex(s.hoveredButton) ? s.hoveredButton : (step > 0 ? -1 : count);
  for (int i = 1; i <= count; ++i) {
    // The second modulo is needed because % keeps the sign in C++: from 0 with step -1 and five
    // buttons, -1 becomes 4. The last round returns to the start, so a lone usable button keeps
    // the focus.
    const int candidate = ((start + step * i) % count + count) % count;
    const MessageWindowButton& b = s.buttons[static_cast<std::size_t>(candidate)];
    if (!b.visible || !b.enabled) continue;
    g_key_focus = true;
    if (candidate != s.hoveredButton) LightButton(candidate);
    // Buttons faded out while the pointer is away come back for the keys.
    if (!s.buttonsLocked && s.buttonsFade.opacity < 1.0f && !s.buttonsFade.fadingIn) {
      StartFadeIn(&s.buttonsFade, Tick(), s.buttonsFade.opacity);
    }
    return true;
  }
  return false;
}

bool IsMessageButtonUnderPointer() { return !g_key_focus && Mw().visible && ValidIndex(Mw().hoveredButton); }

bool HasMessageButtonKeyFocus() { return g_key_focus && Mw().visible && ValidIndex(Mw().hoveredButton); }

bool PressMessageButtonKeyFocus() {
  if (!HasMessageButtonKeyFocus()) return false;
  // Copied, since a reference into the list would dangle if the action cleared it.
  const std::string name = Mw().buttons[static_cast<std::size_t>(Mw().hoveredButton)].name;
  RunAction(name);  // the action may clear the list
  return true;
}

// Does nothing when the pointer lit the button, so a hover look is not taken away.
void DropMessageButtonKeyFocus() {
  if (!g_key_focus) return;
  g_key_focus = false;
  LightButton(-1);
}

bool IsMessageWindowButtonEnabled(const std::string& name) {
  for (const MessageWindowButton& b : Mw().buttons) {
    if (b.name == name) return b.enabled != 0;
  }
  return false;
}

// Measures from the frame picture, or from the text area when there is none, widened by the
// margin: with the window at 100, a width of 800 and a margin of 40, the pointer is away left of
// 60 or right of 940.
void UpdateButtonProximityFade() {
  MessageWindowState& s = Mw();
  if (s.buttonsLocked || !s.visible || !LastPointer().known) return;
  int dx = 0, dy = 0;
  ClientToDesign(LastPointer().x, LastPointer().y, &dx, &dy);
  const int w = s.frameImage ? s.frameWidth : s.textAreaW;
  const int h = s.frameImage ? s.frameHeight : s.textAreaH;
  ButtonFade& f = s.buttonsFade;
  const int m = f.proximityMargin;
  const bool away = dx < s.x - m || dx > s.x + w + m || dy < s.y - m || dy > s.y + h + m;
  if (FollowPointer(&f, away)) MarkMessageWindowDirty();
}

void UpdateMessageWindowHoverFade() {
  MessageWindowState& s = Mw();
  if (s.buttonsLocked || !s.visible || !LastPointer().known) return;
  int dx = 0, dy = 0;
  ClientToDesign(LastPointer().x, LastPointer().y, &dx, &dy);
  const MessageWindowRect r = PlaceMessageWindow(s, kMessageDesignWidth, kMessageDesignHeight);
  ButtonFade& f = s.hoverFade;
  const int m = f.proximityMargin;
  const bool outside = dx < r.x - m || dx >= r.x + r.width + m || dy < r.y - m || dy >= r.y + r.height + m;
  FollowPointer(&f, outside);
}

bool TickMessageWindowFades() {
  MessageWindowState& s = Mw();
  // Checked on every tick because the window can appear or move under a pointer that is standing
  // still.
  UpdateMessageWindowHoverFade();
  const std::uint32_t now = Tick();
  const bool tooltip = StepFade(&s.tooltipFade, now, true);
  const bool buttons = StepFade(&s.buttonsFade, now, false);
  // The hover fade changes the frame's opacity, not its pixels.
  StepFade(&s.hoverFade, now, false);
  if (tooltip || buttons) MarkMessageWindowDirty();
  // Tells the caller whether a fade is still running and needs another tick.
  return s.tooltipFade.fadingIn || s.tooltipFade.fadingOut || s.buttonsFade.fadingIn || s.buttonsFade.fadingOut ||
         s.hoverFade.fadingIn || s.hoverFade.fadingOut;
}

void DrawMessageButtons(TextCanvas* canvas, std::int32_t frameWidth) {
  MessageWindowState& s = Mw();
  const float b = s.buttonsLocked ? 1.0f : s.buttonsFade.opacity;
  const int a = s.buttonsLocked ? 0 : static_cast<int>(std::lround(s.buttonsFade.offset));
  // Returning here also leaves out the tooltip, whose opacity is multiplied by that of the buttons
  // further down.
  if (b <= 0.0f) return;
  for (MessageWindowButton& button : s.buttons) {
    if (!button.visible) continue;
    const ImageBgra* picture = ButtonPicture(&button);
    if (picture == nullptr) continue;
    DrawWhole(canvas, *picture, button.x, button.y + a, button.width, button.height, std::min(b, 1.0f));
  }
  const ButtonFade& t = s.tooltipFade;
  if (t.opacity <= 0.0f || !ValidIndex(t.tooltipButton)) return;
  MessageWindowButton& owner = s.buttons[static_cast<std::size_t>(t.tooltipButton)];
  if (!TooltipShowable(&owner)) return;
  const int right = frameWidth > 0 ? frameWidth : kMessageDesignWidth;
  // Centres the tooltip on its button, then keeps it within the frame. A button at 900 with width
  // 40 and a tooltip of 120 give 860; in a frame of 960 that would end at 980, so x becomes 840.
  int x = std::max(0, owner.x + (owner.width - owner.tooltipWidth) / 2);
  if (x + owner.tooltipWidth > right) x = right - owner.tooltipWidth;
  // Puts the tooltip's bottom edge offsetY from the button's top edge, plus whatever is left of
  // the slide.
  const int y = static_cast<int>(std::lround(t.offset)) + owner.y + t.offsetY - owner.tooltipHeight;
  const double alpha = static_cast<double>(t.opacity) * b;
  if (alpha <= 0.001) return;
  DrawWhole(canvas, *owner.tooltipPicture, x, y, owner.tooltipWidth, owner.tooltipHeight, alpha);
}

bool ConfirmByKind(const std::string& kind) { return ShowConfirmDialog(GetDialogType(kind), kind, ""); }

void HideMessageWindowAction() {
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  ++Mw().hideCounter;
}

void ToggleMessageButtonsLock() {
  const bool locked = !GetButtonsLocked();
  SetButtonsLocked(locked);
  for (MessageWindowButton& b : Mw().buttons) {
    if (b.name != "lock") continue;
    TooltipShowable(&b);  // the swapped tooltip is read at once
    break;
  }
  // Auto-hide is the opposite of locked, and it is written to both the script variable and the
  // user config so that the two agree. The script variable is skipped when there is no engine.
  const int auto_hide = locked ? 0 : 1;
  if (SystemScriptEngine* engine = SystemScriptEngine::Instance()) engine->SetVarInt("config.sysBtnAutoHide", auto_hide);
  UserConfig::Instance().sysBtnAutoHide = auto_hide != 0;
  DiagLog::Writef("[メッセージ窓] 固定表示=%d -> 自動消去=%d\n", locked ? 1 : 0, auto_hide);
  MarkMessageWindowDirty();
}

// The veil goes up before skipping starts. The window is marked dirty on a refusal as well.
void SceneForwardAction() {
  if (ConfirmByKind("sceneJump")) {
    ShowSceneVeil(GetSceneJumpVeilText(), GetSceneJumpVeilImage(), 250);
    SetSceneSkip(true);
  }
  MarkMessageWindowDirty();
}

void SceneBackAction(bool toFirst) {
  // The check for an earlier scene comes first, so the player is not asked to confirm a jump that
  // cannot happen.
  if (!CanGoBackScene() || !ConfirmByKind(toFirst ? "sceneBackFirst" : "sceneBack")) {
    MarkMessageWindowDirty();
    return;
  }
  ShowSceneVeil(GetSceneBackVeilText(), GetSceneBackVeilImage(), 250);
  if (toFirst) {
    RequestSceneBackFirst();
  } else {
    RequestSceneBack();
  }
  MarkMessageWindowDirty();
}

}  // namespace torvex
