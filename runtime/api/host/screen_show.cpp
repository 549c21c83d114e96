#include "runtime/api/host/screen_show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/key_state.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/game2d/screen_pick.h"
#include "runtime/input/cursor_service.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/menu_bar_mouse.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"
#include "runtime/render/ui_helpers.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {


// Crops of full-screen pictures by "name|x,y,w,h" (a failed crop is kept as
// 0), owned here and forgotten with the device they were made on.
struct CropCache {
  std::uint32_t generation = 0;
  std::unordered_map<std::string, std::int32_t> crops;
};

struct ShowRecord {
  bool showing = false;
  std::vector<SystemUiSprite> sprites;
  // What the sprites show, so that they can be laid out again for another
  // frame size: the screen's name and the last composition's state.
  std::string name;
  int hover = -1, pressed = -1;
  double opacity = 1, darkening = 0;
  // A screen that a keep-open pick left up.
  bool leftOpen = false;
  bool messageWindowWasVisible = false;
  // The screen shown stands over the scene: no black backdrop under it.
  bool overScene = false;
  // Label and sprite textures that a destroy or clear took from a screen on
  // display: its last composition may still draw them.
  std::vector<std::int32_t> deferredTextures;
  CropCache crops;
  // What the program does at a pick (SetScreenPickHandler).
  std::function<void(const std::string&)> onPick;
};

ShowRecord& Record() {
  static ShowRecord record;
  return record;
}

// The design space fitted into the client area.
struct Mapping {
  double scale = 1;
  int originX = 0, originY = 0;
  int clientW = 1280, clientH = 720;
};

Mapping MakeMapping() {
  Mapping m;
  if (const ModalWaitSurroundings& around = GetHostScreen().surroundings.screenShow; around.HasClientSize()) {
    m.clientW = around.clientWidth;
    m.clientH = around.clientHeight;
  } else if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
    window->platform()->GetClientSize(&m.clientW, &m.clientH);
  }
  if (m.clientW < 1 || m.clientH < 1) {
    m.clientW = 1280;
    m.clientH = 720;
  }
  m.scale = std::min(m.clientW / 1280.0, m.clientH / 720.0);
  const auto r = [](double v) { return static_cast<int>(v + 0.5); };
  m.originX = (m.clientW - r(1280 * m.scale)) / 2;
  m.originY = GetLetterboxOffsetY(m.clientH, r(720 * m.scale), GetComposedFrameTarget().GetScaleMode());
  return m;
}

std::int32_t BlackTexture() { return GetSolidColourTexture(0xFF000000); }

// The popup's panel animation is the composition's own, fed from the
// definition's popup state.
PopupLook ScreenPopupLook(const ScreenDef& s, double now) {
  PopupPanelAnimation panel;
  panel.enabled = s.popup.on;
  panel.x = static_cast<float>(s.popup.x);
  panel.y = static_cast<float>(s.popup.y);
  panel.width = static_cast<float>(s.popup.width);
  panel.height = static_cast<float>(s.popup.height);
  panel.state = s.popup.phase;
  panel.startMs = s.popup.phaseStart;
  panel.effect = s.popup.animation;
  return ComputePopupAnimation(panel, now);
}

struct Composer {
  const ScreenDef& s;
  const Mapping& m;
  std::vector<SystemUiSprite>* list;
  float opacity;
  int sampler;
  PopupLook popup;

  void AddButton(std::size_t index, int hover, int pressed) {
    const ScreenButton& b = s.buttons[index];
    if (b.normalTexture == 0) return;
    const int action = ScreenScrollAction(b.id);
    const bool usable = b.enabled && !b.isImage && !(action != 0 && ScrollActionAtLimit(s.scroll, action));
    std::int32_t texture = b.normalTexture;
    if (!usable && b.inactiveTexture != 0) {
      texture = b.inactiveTexture;
    } else if (static_cast<int>(index) == pressed && b.pressedTexture != 0) {
      texture = b.pressedTexture;
    } else if (static_cast<int>(index) == hover && b.rolloverTexture != 0) {
      texture = b.rolloverTexture;
    }
    double x = b.x - (b.inScroll ? s.scroll.offsetX : 0), y = b.y - (b.inScroll ? s.scroll.offsetY : 0);
    double w = b.width, h = b.height;
    float alpha = opacity;
    if (!PanelTransform(s.popup.on && index >= s.popup.buttonStart, &x, &y, &w, &h, &alpha)) return;
    list->push_back(MakeSystemUiSprite(texture, static_cast<int>(std::floor(m.originX + m.scale * x + 0.5)),
                                       static_cast<int>(std::floor(m.originY + m.scale * y + 0.5)),
                                       static_cast<int>(m.scale * w + 0.5), static_cast<int>(m.scale * h + 0.5),
                                       alpha, sampler));
  }

  // Panel items fade, move and scale with the popup; an item covering the
  // whole design space only fades. False when it is not drawn.
  bool PanelTransform(bool in_panel, double* x, double* y, double* w, double* h, float* alpha) const {
    if (!popup.active || !in_panel) return true;
    *alpha *= static_cast<float>(popup.alpha);
    if (*alpha <= 0.001f) return false;
    if (!(*x <= 0 && *y <= 0 && *x + *w >= 1280 && *y + *h >= 720)) {
      *x = (*x - popup.centreX) * popup.scale + popup.centreX;
      *y = (*y - popup.centreY) * popup.scale + popup.centreY + popup.offset;
      *w *= popup.scale;
      *h *= popup.scale;
    }
    return true;
  }

  void AddGauge(std::size_t index) {
    const ScreenGauge& g = s.gauges[index];
    if (g.width < 1 || g.height < 1) return;
    double x = g.x, y = g.y, w = g.width, h = g.height;
    float alpha = opacity;
    if (!PanelTransform(s.popup.on && index >= s.popup.gaugeStart, &x, &y, &w, &h, &alpha)) return;
    const int px = static_cast<int>(x * m.scale + m.originX + 0.5), py = static_cast<int>(y * m.scale + m.originY + 0.5);
    const int pw = static_cast<int>(w * m.scale + 0.5), ph = static_cast<int>(h * m.scale + 0.5);
    if (const int back = GetSolidColourTexture(g.backColor)) {
      list->push_back(MakeSystemUiSprite(back, px, py, pw, ph, alpha, 1));
    }
    const double v = std::clamp(static_cast<double>(g.value), 0.0, 1.0);
    const int fw = static_cast<int>(v * pw + 0.5);
    const int fill = GetSolidColourTexture(g.fillColor);
    if (fw >= 1 && fill != 0) list->push_back(MakeSystemUiSprite(fill, px, py, fw, ph, alpha, 1));
  }

  void AddLabel(std::size_t index) {
    const ScreenLabel& l = s.labels[index];
    if (l.texture == 0) return;
    double x = l.x, y = l.y, w = l.width, h = l.height;
    float alpha = opacity;
    if (!PanelTransform(s.popup.on && index >= s.popup.labelStart, &x, &y, &w, &h, &alpha)) return;
    AddTexture(l.texture, x, y, w, h, alpha);
  }

  // A render target's handle shows the target's canvas as it is now.
  void AddSprite(const ScreenSprite& x) {
    if (const int texture = ResolveTextureHandle(x.texture); texture > 0) {
      AddTexture(texture, x.x, x.y, x.width, x.height, opacity);
    }
  }

  // A texture over a rectangle in design units.
  void AddTexture(std::int32_t texture, double x, double y, double w, double h, float alpha) {
    list->push_back(MakeSystemUiSprite(texture, static_cast<int>(x * m.scale + m.originX + 0.5),
                                       static_cast<int>(y * m.scale + m.originY + 0.5),
                                       static_cast<int>(w * m.scale + 0.5), static_cast<int>(h * m.scale + 0.5),
                                       alpha, sampler));
  }

  // A solid rectangle in design units (no panel transform).
  void AddColorRect(double x, double y, double w, double h, std::uint32_t colour) {
    if (w <= 0 || h <= 0 || colour < 0x1000000u) return;
    const int texture = GetSolidColourTexture(colour);
    if (texture == 0) return;
    const auto at = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    const int x0 = at(m.scale * x + m.originX), y0 = at(m.scale * y + m.originY);
    const int x1 = at(m.scale * (x + w) + m.originX), y1 = at(m.scale * (y + h) + m.originY);
    list->push_back(MakeSystemUiSprite(texture, x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0), opacity, 1));
  }

  void AddMinimap() {
    const ScreenScroll& v = s.scroll;
    if (!v.HasScrollBar()) return;
    AddColorRect(v.minimapX, v.minimapY, v.minimapWidth, v.minimapHeight, v.minimapBackColor);
    double sx = 0, sy = 0, ox = 0, oy = 0;
    v.MinimapTransform(&sx, &sy, &ox, &oy);
    const auto mark = [&](double x, double y, double w, double h, std::uint32_t colour) {
      AddColorRect(x * sx + ox, y * sy + oy, std::max(2.0, w * sx), std::max(2.0, h * sy), colour);
    };
    if (s.mapItems.empty()) {
      for (const ScreenButton& b : s.buttons) {
        if (b.inScroll && !b.isImage && b.enabled && b.normalTexture != 0) mark(b.x, b.y, b.width, b.height, 0xFF586070);
      }
    } else {
      for (const ScreenMapItem& i : s.mapItems) mark(i.x, i.y, i.width, i.height, i.color);
    }
    // The view indicator, clipped to the minimap.
    double left = sx * (v.offsetX + v.viewX) + ox, w = std::max(2.0, sx * v.viewWidth);
    if (left < v.minimapX) {
      w -= v.minimapX - left;
      left = v.minimapX;
    }
    double top = sy * (v.offsetY + v.viewY) + oy, h = std::max(2.0, sy * v.viewHeight);
    if (top < v.minimapY) {
      h -= v.minimapY - top;
      top = v.minimapY;
    }
    if (left + w > v.minimapX + v.minimapWidth) w = v.minimapX + v.minimapWidth - left;
    if (top + h > v.minimapY + v.minimapHeight) h = v.minimapY + v.minimapHeight - top;
    if (w >= 4 && h >= 4) {
      AddColorRect(left, top, w, 2, v.minimapViewColor);
      AddColorRect(left, top + h - 2, w, 2, v.minimapViewColor);
      AddColorRect(left, top + 2, 2, h - 4, v.minimapViewColor);
      AddColorRect(left + w - 2, top + 2, 2, h - 4, v.minimapViewColor);
    }
    const double x = v.minimapX, y = v.minimapY, mw = v.minimapWidth, mh = v.minimapHeight;
    AddColorRect(x, y, mw, 1, v.minimapFrameColor);
    AddColorRect(x, y + mh - 1, mw, 1, v.minimapFrameColor);
    AddColorRect(x, y + 1, 1, mh - 2, v.minimapFrameColor);
    AddColorRect(x + mw - 1, y + 1, 1, mh - 2, v.minimapFrameColor);
  }
};

// Rebuilds the shown screen's sprite list, laid out for the client area as
// it is now.
void Compose(const ScreenDef& s, int hover, int pressed, double opacity, double darkening) {
  ShowRecord& rec = Record();
  rec.hover = hover;
  rec.pressed = pressed;
  rec.opacity = opacity;
  rec.darkening = darkening;
  const Mapping m = MakeMapping();
  std::vector<SystemUiSprite>& list = rec.sprites;
  list.clear();
  Composer c{s, m, &list, static_cast<float>(std::clamp(opacity, 0.0, 1.0)), m.scale > 1.01 ? 2 : 1,
             ScreenPopupLook(s, static_cast<double>(NowMs()))};
  const std::int32_t black = BlackTexture();
  if (black > 0 && !rec.overScene) list.push_back(MakeSystemUiSprite(black, 0, 0, m.clientW, m.clientH, c.opacity, 1));
  if (s.backgroundTexture != 0) {
    list.push_back(MakeSystemUiSprite(s.backgroundTexture, m.originX, m.originY,
                                      static_cast<int>(m.scale * 1280 + 0.5), static_cast<int>(m.scale * 720 + 0.5),
                                      c.opacity, c.sampler));
  }
  const ScreenScroll& v = s.scroll;
  if (v.HasView()) {
    for (std::size_t i = 0; i < s.buttons.size(); ++i) {
      const ScreenButton& b = s.buttons[i];
      if (!b.inScroll) continue;
      const double x = b.x - v.offsetX, y = b.y - v.offsetY;
      const double r = x + b.width, bottom = y + b.height;
      const double vr = v.viewX + v.viewWidth, vb = v.viewY + v.viewHeight;
      // Without clip bands an item shows only while it lies wholly in the
      // view; with them it need only overlap it, the bands cover the rest.
      const bool shown = s.bandCount == 0 ? (x >= v.viewX && y >= v.viewY && r <= vr && bottom <= vb)
                                          : (x < vr && r > v.viewX && y < vb && bottom > v.viewY);
      if (shown) c.AddButton(i, hover, pressed);
    }
    const auto at = [](double p) { return static_cast<int>(std::floor(p + 0.5)); };
    for (int i = 0; i < s.bandCount && i < 4; ++i) {
      const ScreenBand& band = s.bands[i];
      if (s.bandTextures[i] == 0) continue;
      const int x0 = at(band.x * m.scale + m.originX), y0 = at(band.y * m.scale + m.originY);
      const int x1 = at((band.x + band.width) * m.scale + m.originX);
      const int y1 = at((band.y + band.height) * m.scale + m.originY);
      list.push_back(MakeSystemUiSprite(s.bandTextures[i], x0, y0, x1 - x0, y1 - y0, c.opacity, c.sampler));
    }
  }
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    if (!s.buttons[i].inScroll || !v.HasView()) c.AddButton(i, hover, pressed);
  }
  for (std::size_t i = 0; i < s.gauges.size(); ++i) c.AddGauge(i);
  for (const ScreenSprite& x : s.sprites) c.AddSprite(x);
  for (std::size_t i = 0; i < s.labels.size(); ++i) c.AddLabel(i);
  c.AddMinimap();
  const double dark = std::clamp(darkening, 0.0, 1.0);
  if (dark > 0 && black > 0) {
    list.push_back(MakeSystemUiSprite(black, 0, 0, m.clientW, m.clientH, static_cast<float>(dark), 1));
  }
}

// Draws the frame, then waits for input or messages until the next frame is
// due, so that a screen's loops run at the frame rate instead of spinning.
void Present() {
  const std::uint64_t start = NowMs();
  KeepAliveIfStalled();
  if (!IsPumpReady()) return;
  const std::uint64_t spent = NowMs() - start;
  const std::uint64_t interval = static_cast<std::uint64_t>(std::max(1, GetTargetFrameIntervalMs()));
  WaitEventOrMessage(nullptr, static_cast<std::uint32_t>(spent < interval ? interval - spent : 1));
}

// Delivers pending window messages; false once a quit is pending.
bool PumpMessages() {
  if (IsPumpReady()) {
    NestedPump nested;
    PumpPendingMessages();
  }
  return !IsQuitPending();
}

bool QuitNow() { return IsQuitRequested(); }

// Steps the whole screen's opacity from `from` to `to` over `ms`; false
// when script code that ran meanwhile destroyed the screen.
bool AnimateOpacity(const std::string& name, double from, double to, double ms) {
  if (QuitNow()) return FindScreen(name) != nullptr;
  const std::uint64_t start = NowMs();
  for (;;) {
    if (!PumpMessages()) return FindScreen(name) != nullptr;
    const ScreenDef* s = FindScreen(name);
    if (s == nullptr) return false;
    const double u = std::min(1.0, static_cast<double>(NowMs() - start) / ms);
    Compose(*s, -1, -1, from + (to - from) * (1 - (1 - u) * (1 - u)), 0);
    RebuildSystemUiSprites();
    Present();
    if (u >= 1 || QuitNow()) return FindScreen(name) != nullptr;
  }
}

// After the opening fade: frames of the whole screen until one is presented
// as composed (the black curtain a picked screen closed with, or a fade of
// the system UI, may still cover it), so that "開き終わり" comes with the
// screen in full view. False when the screen was destroyed meanwhile.
bool PresentUntilSettled(const std::string& name) {
  constexpr int kMostSettleFrames = 240;  // a curtain held for good does not hold the screen
  // The fade's step comes before the drawing in a frame: settled now, the
  // frame last presented showed the screen whole.
  ComposedFrameTarget& target = GetComposedFrameTarget();
  for (int frame = 0; frame < kMostSettleFrames && !target.IsFrameSettled() && !QuitNow(); ++frame) {
    if (!PumpMessages()) break;
    const ScreenDef* s = FindScreen(name);
    if (s == nullptr) return false;
    Compose(*s, -1, -1, 1, 0);
    RebuildSystemUiSprites();
    Present();
  }
  return FindScreen(name) != nullptr;
}

struct Loop {
  Loop(ScreenDef* screen, const Mapping& mapping) : s(screen), m(mapping) {}
  // Looked up again by name after every pass: script code that runs
  // meanwhile may destroy the screen.
  ScreenDef* s;
  Mapping m;
  std::string result;
  bool decided = false, picked = false, cancelled = false;
  int hover = -1, pressed = -1, focus = -1;
  bool keyboardMode = false;
  bool fullScreen = false;  ///< the window's mode as the last pass saw it

  // The window switched between a window and full screen (F11, Alt+Enter,
  // a menu) since the last pass: the screen's mode action runs, which may
  // make its buttons again to mark what the window is now. False when that
  // took the screen away.
  bool FollowWindowMode(const std::string& name) {
    const bool full = IsVirtualFullscreen();
    if (full == fullScreen) return true;
    fullScreen = full;
    if (s->modeAction.empty()) return true;
    const std::string action = s->modeAction;
    DebugOut("[Screen] 窓と全画面が切り替わった: " + name + " -> " + action + "\n");
    DeliverMenuAction(action);
    s = FindScreen(name);
    if (s == nullptr) return false;
    // Buttons made again may be fewer.
    const int count = static_cast<int>(s->buttons.size());
    for (int* index : {&hover, &pressed, &focus}) {
      if (*index >= count) *index = -1;
    }
    return true;
  }

  bool InFirstPopupMoment() const {
    return s->popup.on && s->popup.phase == 1 && static_cast<double>(NowMs()) - s->popup.phaseStart < 300;
  }

  void ScrollStep(int action) {
    const double d = s->scroll.step;
    const double now = static_cast<double>(NowMs());
    if (action == 1) s->scroll.ScrollBy(0, -d, now);
    if (action == 2) s->scroll.ScrollBy(0, d, now);
    if (action == 3) s->scroll.ScrollBy(-d, 0, now);
    if (action == 4) s->scroll.ScrollBy(d, 0, now);
  }

  void Pick(int i) {
    if (i < 0 || i >= static_cast<int>(s->buttons.size()) || InFirstPopupMoment()) return;
    const ScreenButton& b = s->buttons[static_cast<std::size_t>(i)];
    if (const int action = ScreenScrollAction(b.id); action != 0) {
      ScrollStep(action);
      return;
    }
    result = b.id;
    SetScreenPickIndex(i + 1);
    picked = decided = true;
  }

  void Cancel() {
    result = s->cancelAction;
    cancelled = !result.empty();
    decided = true;
  }

  int Hit(int x, int y) const { return HitTestScreen(*s, x, y, m.scale, m.originX, m.originY); }

  // Scrolls so that the focused scroll item lies in the view with a margin.
  void RevealFocus() {
    if (focus < 0 || !s->scroll.HasView()) return;
    const ScreenButton& b = s->buttons[static_cast<std::size_t>(focus)];
    if (!b.inScroll) return;
    const ScreenScroll& v = s->scroll;
    double tx = v.animating ? v.toX : v.offsetX, ty = v.animating ? v.toY : v.offsetY;
    if (b.x - tx < v.viewX + 8) tx = b.x - v.viewX - 8;
    if (b.x + b.width - tx > v.viewX + v.viewWidth - 8) tx = b.x + b.width - (v.viewX + v.viewWidth) + 8;
    if (b.y - ty < v.viewY + 8) ty = b.y - v.viewY - 8;
    if (b.y + b.height - ty > v.viewY + v.viewHeight - 8) ty = b.y + b.height - (v.viewY + v.viewHeight) + 8;
    s->scroll.AnimateTo(tx, ty, static_cast<double>(NowMs()));
  }

  void Handle(const InputEvent& e) {
    const bool view = s->scroll.HasView();
    const double now = static_cast<double>(NowMs());
    // The in-game menu bar over the screen is offered the presses first (the
    // pointer's moves and leaving have reached it through the window).
    if ((e.kind == InputKind::kMouseDown || e.kind == InputKind::kMouseUp) && MenuBarHandleMainWindowInput(e)) return;
    switch (e.kind) {
      case InputKind::kMouseDown:
        if (e.button == MouseButton::kRight) {
          Cancel();
        } else if (e.button == MouseButton::kLeft && !view) {
          Pick(Hit(e.x, e.y));
        } else if (e.button == MouseButton::kLeft && OnBar(e.x, e.y)) {
          // A press on the scroll bar scrolls there and drags it.
          pressed = -1;
          s->scroll.thumbDragging = true;
          ScrollToBarPoint(e.x, e.y);
        } else if (e.button == MouseButton::kLeft) {
          pressed = InFirstPopupMoment() ? -1 : Hit(e.x, e.y);
          s->scroll.pointerDown = true;
          s->scroll.dragStartX = e.x;
          s->scroll.dragStartY = e.y;
          s->scroll.dragOffsetX = s->scroll.offsetX;
          s->scroll.dragOffsetY = s->scroll.offsetY;
          s->scroll.dragArmed = s->scroll.CanScroll() && InView(e.x, e.y);
        }
        keyboardMode = false;
        return;
      case InputKind::kMouseUp:
        if (e.button == MouseButton::kLeft && s->scroll.thumbDragging) {
          ScrollToBarPoint(e.x, e.y);
          s->scroll.thumbDragging = false;
          hover = Hit(e.x, e.y);
        } else if (e.button == MouseButton::kLeft && view) {
          if (s->scroll.pointerDown) DragTo(e.x, e.y);
          if (s->scroll.dragging) s->scroll.ClampOffsets();
          const int hit = Hit(e.x, e.y);
          if (s->scroll.pointerDown && !s->scroll.dragging && hit >= 0 && hit == pressed) Pick(hit);
          s->scroll.pointerDown = s->scroll.dragging = s->scroll.dragArmed = false;
          pressed = -1;
          hover = hit;
        }
        return;
      case InputKind::kMouseMove:
        // A press whose release went elsewhere (a window that opened over
        // the screen took it) ends here: no drag follows, no pick waits. A
        // release still queued behind this move is its own.
        if (view && (s->scroll.pointerDown || s->scroll.thumbDragging || pressed >= 0) &&
            !IsKeyHeldNow(kVkLeftButton) && !PeekInputEvent(nullptr, InputKindBit(InputKind::kMouseUp), false)) {
          s->scroll.pointerDown = s->scroll.dragging = s->scroll.dragArmed = s->scroll.thumbDragging = false;
          pressed = -1;
        }
        if (s->scroll.thumbDragging) ScrollToBarPoint(e.x, e.y);
        // The mouse is in use again: the light follows the pointer.
        keyboardMode = false;
        if (!s->scroll.dragging) hover = Hit(e.x, e.y);
        SetHoverFlags(kHoverFlagPopup, hover >= 0);
        return;
      case InputKind::kWheel: {
        if (view) keyboardMode = false;
        if (!view || !s->scroll.CanScroll()) return;
        const double n = e.wheel_delta / 120.0;
        const bool shift = (e.modifiers & kModShift) != 0;
        if (n != 0) s->scroll.ScrollBy(shift ? -100 * n : 0, shift ? 0 : -100 * n, now);
        // A tilt to the right shows what lies to the right.
        if (e.wheel_delta_x != 0) s->scroll.ScrollBy(100 * (e.wheel_delta_x / 120.0), 0, now);
        return;
      }
      case InputKind::kKeyDown:
        if (e.key == kVkEscape) {
          Cancel();
          return;
        }
        // The keys go on from the button the pointer lit: one button is lit at a time.
        if (!keyboardMode && hover >= 0) focus = hover;
        keyboardMode = true;
        if (e.key >= kVkLeft && e.key <= kVkDown) {
          const int dx = e.key == kVkLeft ? -1 : (e.key == kVkRight ? 1 : 0);
          const int dy = e.key == kVkUp ? -1 : (e.key == kVkDown ? 1 : 0);
          focus = MoveScreenFocus(*s, focus, dx, dy);
          hover = focus;
          RevealFocus();
        } else if (view && (e.key == kVkPageUp || e.key == kVkPageDown)) {
          s->scroll.ScrollBy(0, std::clamp((e.key == kVkPageUp ? -1 : 1) * s->scroll.viewHeight, -100000.0, 100000.0),
                            now);
        } else if (view && (e.key == kVkHome || e.key == kVkEnd)) {
          const double x = s->scroll.animating ? s->scroll.toX : s->scroll.offsetX;
          s->scroll.AnimateTo(x, e.key == kVkHome ? s->scroll.MinOffsetY() : s->scroll.MaxOffsetY(), now);
        } else if ((e.key == kVkReturn || e.key == kVkSpace) && !e.auto_repeat) {
          const bool usable = focus >= 0 && focus < static_cast<int>(s->buttons.size()) &&
                              IsScreenButtonUsable(*s, s->buttons[static_cast<std::size_t>(focus)]);
          const bool scroll_button = usable && ScreenScrollAction(s->buttons[static_cast<std::size_t>(focus)].id) != 0;
          if (usable) Pick(focus);
          if (!usable || scroll_button) {
            focus = MoveScreenFocus(*s, -1, 0, 0);
            hover = focus;
          }
        }
        return;
      default:
        return;
    }
  }

  bool OnBar(int x, int y) const {
    return s->scroll.OnScrollBar((x - m.originX) / m.scale, (y - m.originY) / m.scale);
  }

  void ScrollToBarPoint(int x, int y) {
    s->scroll.CenterOnBarPoint((x - m.originX) / m.scale, (y - m.originY) / m.scale);
  }

  bool InView(int x, int y) const {
    const ScreenScroll& v = s->scroll;
    const double dx = (x - m.originX) / m.scale, dy = (y - m.originY) / m.scale;
    return dx >= v.viewX && dy >= v.viewY && dx < v.viewX + v.viewWidth && dy < v.viewY + v.viewHeight;
  }

  // An armed content drag follows the pointer once it moved more than 8 px.
  void DragTo(int x, int y) {
    ScreenScroll& v = s->scroll;
    if (!v.dragArmed) return;
    const double dx = x - v.dragStartX, dy = y - v.dragStartY;
    if (!v.dragging && dx * dx + dy * dy <= 64) return;
    v.dragging = true;
    v.animating = false;
    v.SetOffset(v.dragOffsetX - dx / m.scale, v.dragOffsetY - dy / m.scale);
  }

  // While the button is down the content follows the pointer.
  void UpdateDrag() {
    if (!s->scroll.pointerDown) return;
    MainWindow* window = GetMainWindow();
    int x = 0, y = 0;
    if (window == nullptr || window->platform() == nullptr || !window->platform()->GetCursorPos(&x, &y)) return;
    DragTo(x, y);
  }

  void UpdateHover() {
    if (keyboardMode || s->scroll.dragging) return;
    MainWindow* window = GetMainWindow();
    int x = 0, y = 0;
    if (window == nullptr || window->platform() == nullptr || !window->platform()->GetCursorPos(&x, &y)) return;
    if (x < 0 || y < 0 || x >= m.clientW || y >= m.clientH) return;
    hover = Hit(x, y);
  }
};

void EndShowSprites() {
  Record().showing = false;
  Record().sprites.clear();
  RebuildSystemUiSprites();
  KeepAliveIfStalled(16);
}

void RestoreMessageWindow() {
  SetMessageWindowVisible(true);
  FitMessageWindowToMain();
  RedrawMessageWindowNow();
}

// A keep-open pick needs a script run to go on from it: the script engine's
// count of its text runs (the outermost end closes the screen left up).
bool ScriptRunning() {
  const SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine != nullptr && engine->IsExecutingText();
}

std::vector<std::int32_t>& DeferredTextures() { return Record().deferredTextures; }
CropCache& Crops() { return Record().crops; }

std::uint32_t DeviceGeneration() { return GetRenderCore().GetDeviceGeneration(); }

std::string RectKey(double x, double y, double w, double h) {
  char key[64];
  std::snprintf(key, sizeof key, "|%d,%d,%d,%d", static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                static_cast<int>(h));
  return key;
}

// A full-screen picture's pixels, decoded once for all the crops a build
// makes of it (the first crop that misses the cache decodes it).
struct CropSource {
  explicit CropSource(const std::string& picture) : name(picture) {}
  const HostImage* Pixels() {
    if (!tried) {
      tried = true;
      std::string path;
      ok = ResolveUiImagePath(name, &path) && LoadResolvedImage(path, &image) && image.stride >= 4 * image.width;
    }
    return ok ? &image : nullptr;
  }
  const std::string& name;
  bool tried = false;
  bool ok = false;
  HostImage image;
};

std::int32_t GetCrop(CropSource* source, const ScreenBand& rect) {
  if (source->name.empty() || !(rect.width > 0) || !(rect.height > 0)) return 0;
  CropCache& cache = Crops();
  if (cache.generation != DeviceGeneration()) {
    cache.generation = DeviceGeneration();
    cache.crops.clear();  // the old ids died with the device
  }
  const std::string key = source->name + RectKey(rect.x, rect.y, rect.width, rect.height);
  if (auto it = cache.crops.find(key); it != cache.crops.end()) return it->second;
  std::int32_t id = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const HostImage* image = source->Pixels();
  if (image != nullptr && ScreenCropPixels(image->width, image->height, rect, &x0, &y0, &x1, &y1)) {
    const std::uint8_t* first = image->pixels.data() + static_cast<std::size_t>(y0) * image->stride + 4u * x0;
    id = GetRenderCore().CreateSystemUiTextureFromBgra32(first, x1 - x0, y1 - y0, image->stride);
    if (id < 0) id = 0;
  }
  cache.crops[key] = id;
  return id;
}

// The bands of the background outside the view, made again when the
// background or the view (as integers) changed.
void BuildBands(ScreenDef* s, CropSource* background) {
  const ScreenScroll& v = s->scroll;
  if (!v.HasView() || s->backgroundTexture == 0) {
    s->bandCount = 0;
    s->bandKey.clear();
    return;
  }
  const std::string key = s->backgroundPath + RectKey(v.viewX, v.viewY, v.viewWidth, v.viewHeight);
  if (key == s->bandKey) return;
  s->bandKey = key;
  s->bandCount = MakeScreenBands(v.viewX, v.viewY, v.viewWidth, v.viewHeight, s->bands);
  for (int i = 0; i < s->bandCount; ++i) s->bandTextures[i] = GetCrop(background, s->bands[i]);
}

void ReleaseScreenTexture(std::int32_t* id) {
  if (*id >= kRenderTargetHandleBase) *id = 0;  // the canvas cache keeps a render target's texture
  if (*id == 0) return;
  if (IsScreenShowing()) {
    DeferredTextures().push_back(*id);
    *id = 0;
  } else {
    ReleaseScreenLabelTexture(id);
  }
}

// Ends a show whose screen was destroyed while it ran: nothing is left to
// fade, the overlay goes and the message window comes back.
std::string EndDestroyedShow(const std::string& name, bool was_visible) {
  EndShowSprites();
  ReleaseDeferredScreenTextures();
  if (was_visible) RestoreMessageWindow();
  DebugOut("[Screen] Show 終了（画面が消された）: " + name + "\n");
  return {};
}

}  // namespace

void SetScreenPickHandler(std::function<void(const std::string& action_id)> handler) {
  Record().onPick = std::move(handler);
}

std::string ShowScreen(const std::string& name) {
  ShowRecord& rec = Record();
  SetScreenPickIndex(0);
  if (FindScreen(name) == nullptr) {
    DebugOut("[Screen] Show: 未定義の画面: " + name + "\n");
    return {};
  }
  // Without a window (or its message pump) no input can end the loop.
  if (!HostHasMainWindow() || !IsPumpReady()) return {};
  // The background decoded ahead: frames go on under what shows now until
  // its pixels are ready.
  if (const ScreenDef* s = FindScreen(name); s != nullptr && s->backgroundTexture == 0) {
    const std::string background = s->backgroundPath;
    WaitWithFrames([&background] { return IsUiPictureAheadPending(background); });
    if (FindScreen(name) == nullptr) return {};
  }
  BuildScreenSprites(name);
  Loop loop(FindScreen(name), MakeMapping());
  loop.fullScreen = IsVirtualFullscreen();

  const bool continuation = rec.leftOpen;
  bool was_visible = false;
  if (continuation) {
    rec.leftOpen = false;
    was_visible = rec.messageWindowWasVisible;
  } else {
    was_visible = GetMessageWindowState().visible != 0;
    if (was_visible) {
      SetMessageWindowVisible(false);
      FitMessageWindowToMain();
      InvalidateMessageWindow();
    }
  }
  rec.showing = true;
  rec.name = name;
  DebugOut("[Screen] Show: " + name + " buttons=" + std::to_string(loop.s->buttons.size()) +
           (continuation ? " (続き)" : "") + "\n");
  {
    // The screen takes the input from its first frame on: a click during the
    // opening fade waits for the screen instead of reaching what lies under it.
    InputHoldScope hold;
    PointerNotesScope notes;
    // The hover shape goes with the screen, however the show ends.
    struct PointerOverButtonFlag {
      ~PointerOverButtonFlag() { SetHoverFlags(kHoverFlagPopup, false); }
    } flag;
    if (continuation) {
      Compose(*loop.s, -1, -1, 1, 0);
      RebuildSystemUiSprites();
      Present();
    } else {
      if (!AnimateOpacity(name, 0, 1, 280)) return EndDestroyedShow(name, was_visible);
      if (!PresentUntilSettled(name)) return EndDestroyedShow(name, was_visible);
      DebugOut("[Screen] 開き終わり: " + name + "\n");
    }
    ReleaseDeferredScreenTextures();
    loop.s = FindScreen(name);
    if (loop.s->popup.on) {
      loop.s->popup.phase = 1;
      loop.s->popup.phaseStart = static_cast<double>(NowMs());
    }
    while (!loop.decided && !QuitNow()) {
      if (!loop.FollowWindowMode(name)) return EndDestroyedShow(name, was_visible);
      ScreenDef& s = *loop.s;
      // The pointer is read in the window as it is now (it may have been
      // resized since the last pass), as the picture is laid out.
      loop.m = MakeMapping();
      for (int n = 0; n < 200 && !loop.decided; ++n) {
        InputEvent e;
        if (!PeekInputEvent(&e, kAnyInput | kPointerNotes, true)) break;
        loop.Handle(e);
        // The press that picked (or cancelled) was the screen's: the
        // script that showed it starts with no press in hand.
        if (loop.decided) TakeInputEventPress(e);
      }
      if (loop.decided) break;
      if (s.scroll.HasView()) {
        loop.UpdateDrag();
        s.scroll.Advance(static_cast<double>(NowMs()));
      }
      loop.UpdateHover();
      if (s.popup.on && s.popup.phase == 1 && static_cast<double>(NowMs()) - s.popup.phaseStart >= 300) {
        s.popup.phase = 2;
      }
      Compose(s, loop.hover, loop.pressed, 1, 0);
      RebuildSystemUiSprites();
      if (const auto& idle = GetHostScreen().surroundings.screenShow.idle) idle();
      const bool go_on = FindScreen(name) != nullptr && (Present(), PumpMessages());
      loop.s = FindScreen(name);
      if (loop.s == nullptr) return EndDestroyedShow(name, was_visible);
      if (!go_on) break;
    }
  }
  // Outside the screen's input hold, so that a question the pick leads to
  // takes the window's input under what the handler begins.
  if (loop.picked) {
    if (const auto& picked = rec.onPick) picked(loop.result);
  }
  ScreenDef& s = *loop.s;
  s.scroll.pointerDown = s.scroll.dragging = s.scroll.dragArmed = s.scroll.thumbDragging = false;

  if (s.popup.on && s.popup.phase >= 1 && s.popup.phase <= 3 && !QuitNow()) {
    s.popup.phase = 3;
    s.popup.phaseStart = static_cast<double>(NowMs());
    while (!QuitNow() && static_cast<double>(NowMs()) - s.popup.phaseStart < 200) {
      if (!PumpMessages()) break;
      if (FindScreen(name) == nullptr) return EndDestroyedShow(name, was_visible);
      Compose(s, -1, -1, 1, 0);
      RebuildSystemUiSprites();
      Present();
    }
    s.popup.phase = 4;
  }

  const std::string result = loop.result;
  if ((loop.picked || loop.cancelled) && ScriptRunning() && !s.keepOpenPrefix.empty() && !result.empty() &&
      result != "__close__" && result.rfind("__scroll:", 0) != 0 && result.rfind(s.keepOpenPrefix, 0) == 0 &&
      !QuitNow()) {
    rec.leftOpen = true;
    rec.messageWindowWasVisible = was_visible;
    DebugOut("[Screen] Show 終了（開いたまま）: " + name + " -> \"" + result + "\"\n");
    return result;
  }

  if (loop.picked && !result.empty() && result != "__close__" && result.rfind("pick:", 0) != 0) {
    const std::uint64_t start = NowMs();
    for (;;) {
      if (!PumpMessages()) break;
      const ScreenDef* now = FindScreen(name);
      if (now == nullptr) break;
      const double t = std::min(1.0, static_cast<double>(NowMs() - start) / 280.0);
      Compose(*now, -1, -1, 1, 1 - (1 - t) * (1 - t));
      RebuildSystemUiSprites();
      Present();
      if (t >= 1) break;
    }
    FadeToBlack(0, 500, 550);
    EndShowSprites();
  } else {
    AnimateOpacity(name, 1, 0, 280);
    EndShowSprites();
    if (was_visible) RestoreMessageWindow();
  }
  ReleaseDeferredScreenTextures();
  DebugOut("[Screen] Show 終了: " + name + " -> \"" + result + "\"\n");
  return result;
}

std::string ShowScreenOverScene(const std::string& name) {
  ShowRecord& rec = Record();
  const bool was_over = rec.overScene;
  rec.overScene = true;
  std::string result = ShowScreen(name);
  rec.overScene = was_over;
  return result;
}

void CloseLeftOpenScreen() {
  ShowRecord& rec = Record();
  if (!rec.leftOpen) return;
  rec.leftOpen = false;
  const std::vector<SystemUiSprite> copy = rec.sprites;
  const std::uint64_t start = NowMs();
  while (!QuitNow()) {
    if (!PumpMessages()) break;
    const double p = std::min(1.0, static_cast<double>(NowMs() - start) / 280.0);
    rec.sprites = copy;
    for (SystemUiSprite& sprite : rec.sprites) sprite.opacity *= static_cast<float>((1 - p) * (1 - p));
    RebuildSystemUiSprites();
    Present();
    if (p >= 1) break;
  }
  EndShowSprites();
  ReleaseDeferredScreenTextures();
  // The run may outlast its story: once the story has ended (and the title
  // may be back), no message window returns over what shows now.
  if (rec.messageWindowWasVisible && GetScenarioRunState().scenarioRunDepth > 0) RestoreMessageWindow();
  DebugOut("[Screen] 開いたままの画面を閉じました（続く Screen.show が無かった）\n");
}

int GetLastScreenResultIndex() { return GetScreenPickIndex(); }
bool IsScreenShowing() { return Record().showing || Record().leftOpen; }

void RecomposeShownScreenForFrameSize() {
  ShowRecord& rec = Record();
  if (!IsScreenShowing() || rec.sprites.empty()) return;
  const ScreenDef* s = FindScreen(rec.name);
  if (s == nullptr) return;
  Compose(*s, rec.hover, rec.pressed, rec.opacity, rec.darkening);
}

void AppendScreenSprites(std::vector<SystemUiSprite>* list) {
  if (!IsScreenShowing()) return;
  list->insert(list->end(), Record().sprites.begin(), Record().sprites.end());
}

void ReleaseScreenOwnTextures(ScreenDef* s) {
  // Ids of an older device are void: nothing to release.
  const bool current = s->textureGeneration == DeviceGeneration();
  for (ScreenLabel& l : s->labels) {
    if (current) ReleaseScreenTexture(&l.texture);
    l.texture = 0;
  }
  // Sprites were handed over as textures of the current device.
  for (ScreenSprite& x : s->sprites) ReleaseScreenTexture(&x.texture);
}

void ReleaseScreenLabelTexture(std::int32_t* id) {
  // The title's text cache hands out the same texture for the same text:
  // one it holds is the cache's to free, and the title may still draw it.
  if (IsLabelTextureCached(*id)) {
    *id = 0;
    return;
  }
  ReleaseHostTexture(id);
}

void ReleaseDeferredScreenTextures() {
  std::vector<std::int32_t> ids;
  ids.swap(DeferredTextures());
  for (std::int32_t& id : ids) ReleaseScreenLabelTexture(&id);
}

void BuildScreenSprites(const std::string& name) {
  ScreenDef* s = FindScreen(name);
  if (s == nullptr) return;
  RenderCore& core = GetRenderCore();
  core.BeginTextureUploadBatch();
  if (s->textureGeneration != DeviceGeneration()) {
    // A new device: every id of the definition is void (the image cache
    // forgot its own); the build below makes them again.
    s->textureGeneration = DeviceGeneration();
    s->backgroundTexture = 0;
    for (ScreenButton& b : s->buttons) b.normalTexture = b.rolloverTexture = b.pressedTexture = b.inactiveTexture = 0;
    for (ScreenLabel& l : s->labels) l.texture = 0;
    s->bandCount = 0;
    s->bandKey.clear();
  }
  // A background still being decoded ahead is left to the show's build,
  // which waits for it over frames: the set-up goes on meanwhile.
  CropSource background(s->backgroundPath);
  if (s->backgroundTexture == 0 && !s->backgroundPath.empty() &&
      (Record().showing || !IsUiPictureAheadPending(s->backgroundPath))) {
    HostTexture t;
    if (s->scroll.HasView() && PeekUiTexture(s->backgroundPath) == 0) {
      // The bands are cut from the same pixels: one decode (or the one made
      // ahead) gives both.
      if (const HostImage* image = background.Pixels()) {
        t = HostTexture{CreateHostTexture(image->pixels.data(), image->width, image->height, image->stride),
                        image->width, image->height};
        if (t.id != 0) StoreUiTexture(s->backgroundPath, t);
      }
    }
    if (t.id == 0) t = GetUiTexture(s->backgroundPath, true);
    s->backgroundTexture = t.id;
    if (t.id == 0) DebugOut("[Screen] 背景読込失敗: " + s->backgroundPath + "\n");
  }
  BuildBands(s, &background);
  for (ScreenButton& b : s->buttons) {
    if (b.normalTexture == 0) {
      const HostTexture t = GetUiTexture(b.normalImage, true);
      b.normalTexture = t.id;
      b.width = t.width;
      b.height = t.height;
      if (t.id == 0) DebugOut("[Screen] ボタン画像読込失敗: " + b.normalImage + "\n");
    }
    const auto load = [](const std::string& image, std::int32_t* texture) {
      if (*texture == 0 && !image.empty()) *texture = GetUiTexture(image, true).id;
    };
    load(b.rolloverImage, &b.rolloverTexture);
    load(b.pressedImage, &b.pressedTexture);
    load(b.inactiveImage, &b.inactiveTexture);
  }
  for (ScreenLabel& l : s->labels) {
    if (l.texture != 0 || l.text.empty() || l.width < 1 || l.height < 1) continue;
    TextTextureSpec spec;
    spec.text = Utf8ToWide(l.text);
    // ARGB to the 0x00BBGGRR form, alpha dropped.
    spec.colour = ((l.color >> 16) & 0xFF) | (l.color & 0xFF00) | ((l.color & 0xFF) << 16);
    spec.width = l.width;
    spec.height = l.height;
    spec.emSize = l.fontSize;
    spec.style = l.bold ? 1 : 0;
    spec.outlineColour = l.outlineWidth > 0 ? l.outlineColor : 0;
    spec.outlineWidth = l.outlineWidth;
    l.texture = RenderTextToTexture(&core, spec);
    if (l.texture == 0) DebugOut("[Screen] ラベル生成失敗: " + l.text + "\n");
  }
  core.EndTextureUploadBatch();
}

void SetScreenPopup(const std::string& name, int x, int y, int w, int h, const std::string& animation) {
  SetScreenPopup(name, x, y, w, h, ParsePopupTransitionKind(animation));
}

void SetScreenPopup(const std::string& name, int x, int y, int w, int h, int animation) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s == nullptr) return;
  if (w <= 0 || h <= 0) {
    s->popup.on = false;
    return;
  }
  s->popup.on = true;
  s->popup.x = x;
  s->popup.y = y;
  s->popup.width = w;
  s->popup.height = h;
  s->popup.animation = animation >= 0 && animation <= 3 ? animation : 3;
  s->popup.buttonStart = s->buttons.size();
  s->popup.labelStart = s->labels.size();
  s->popup.gaugeStart = s->gauges.size();
}

namespace {
double Coord(double v) { return std::isnan(v) ? 0 : std::clamp(v, -100000.0, 100000.0); }
double Extent(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 100000.0); }
int RoundAway(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }
}  // namespace

void SetScreenScrollArea(const std::string& name, double x, double y, double w, double h) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s == nullptr) return;
  s->scroll.viewX = Coord(x);
  s->scroll.viewY = Coord(y);
  s->scroll.viewWidth = Extent(w);
  s->scroll.viewHeight = Extent(h);
  s->scroll.ClampOffsets();
}

void SetScreenScrollContent(const std::string& name, double left, double top, double right, double bottom) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s == nullptr) return;
  s->scroll.contentLeft = Coord(left);
  s->scroll.contentTop = Coord(top);
  s->scroll.contentRight = std::max(Coord(right), s->scroll.contentLeft);
  s->scroll.contentBottom = std::max(Coord(bottom), s->scroll.contentTop);
  s->scroll.hasExplicitContent = true;
  s->scroll.ClampOffsets();
}

void SetScreenScroll(const std::string& name, double x, double y) {
  if (ScreenDef* s = FindScreen(name)) s->scroll.SetOffset(x, y);
}

void SetScreenScrollStep(const std::string& name, double px) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s != nullptr) s->scroll.step = std::isnan(px) ? 1 : std::clamp(px, 1.0, 100000.0);
}

int GetScreenScrollX(const std::string& name) {
  const ScreenDef* s = FindScreen(name);
  return s ? RoundAway(s->scroll.offsetX) : 0;
}

int GetScreenScrollY(const std::string& name) {
  const ScreenDef* s = FindScreen(name);
  return s ? RoundAway(s->scroll.offsetY) : 0;
}

void AddScreenMapItem(const std::string& name, int x, int y, int w, int h, std::uint32_t color) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s == nullptr || w <= 0 || h <= 0 || s->mapItems.size() >= kMaxScreenMapItems) return;
  s->mapItems.push_back(ScreenMapItem{x, y, w, h, color});
}

void SetScreenKeepOpen(const std::string& name, const std::string& prefix) {
  if (ScreenDef* s = FindOrCreateScreen(name)) s->keepOpenPrefix = prefix;
}

void SetScreenCancelAction(const std::string& name, const std::string& action) {
  ScreenDef* s = FindOrCreateScreen(name);
  if (s == nullptr) return;
  const bool plain = action.size() <= 256 && std::none_of(action.begin(), action.end(), [](char c) {
                       const auto u = static_cast<unsigned char>(c);
                       return u < 0x20 || u == 0x7F;
                     });
  s->cancelAction = plain ? action : std::string();
}

void SetScreenModeAction(const std::string& name, const std::string& action) {
  if (ScreenDef* s = FindOrCreateScreen(name)) s->modeAction = action;
}

}  // namespace torvex
