/*
 * Keeps the screen definitions in one map by name and does the arithmetic on them: scroll ranges
 * and animation, the minimap mapping, the bands around the view, hit testing and focus moves. The
 * scroll methods build on each other: the content extent gives the lowest and highest offsets,
 * these bound every requested target, and Advance then carries the offsets there. Hit testing and
 * focus moves share IsScreenButtonUsable, which asks the scroll state whether a scroll button has
 * anywhere left to go. No clock is read here, so callers pass the time in milliseconds and must
 * use the same clock for AnimateTo and Advance.
 */
#include "runtime/screens/screen_definitions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// Map nodes do not move when the map grows, so a ScreenDef pointer survives the adding of other
// screens; erasing its name or clearing the map ends it.
std::unordered_map<std::string, ScreenDef>& Registry() {
  static std::unordered_map<std::string, ScreenDef> registry;
  return registry;
}

// NaN would pass through std::clamp unchanged and then stick in the offsets, so it becomes 0
// first.
double ClampCoord(double v) { return std::isnan(v) ? 0 : std::clamp(v, -100000.0, 100000.0); }

// Content start and end along one axis: explicit, else automatic (16 px
// padding below), else the view itself.
void ExtentX(const ScreenScroll& s, double* start, double* end) {
  if (s.hasExplicitContent) {
    *start = s.contentLeft;
    *end = s.contentRight;
  } else if (s.hasAutoContent) {
    *start = s.autoLeft;
    *end = s.autoRight;
  } else {
    *start = s.viewX;
    *end = s.viewX + s.viewWidth;
  }
}

void ExtentY(const ScreenScroll& s, double* start, double* end) {
  if (s.hasExplicitContent) {
    *start = s.contentTop;
    *end = s.contentBottom;
  } else if (s.hasAutoContent) {
    *start = s.autoTop;
    *end = s.autoBottom + 16;
  } else {
    *start = s.viewY;
    *end = s.viewY + s.viewHeight;
  }
}

}  // namespace

double ScreenScroll::MinOffsetX() const {
  double start = 0, end = 0;
  ExtentX(*this, &start, &end);
  // Never above 0: content starting 50 px left of the view gives -50, content starting 50 px right
  // of it gives 0.
  return std::min(start - viewX, 0.0);
}

double ScreenScroll::MinOffsetY() const {
  double start = 0, end = 0;
  ExtentY(*this, &start, &end);
  return std::min(start - viewY, 0.0);
}

double ScreenScroll::MaxOffsetX() const {
  double start = 0, end = 0;
  ExtentX(*this, &start, &end);
  // Content shorter than the view would give an end below the start, so the range collapses to one
  // point. With a view of 0..1000, content 0..1500 gives 500, while content 0..600 gives -400,
  // raised to 0.
  return std::max(end - (viewX + viewWidth), MinOffsetX());
}

double ScreenScroll::MaxOffsetY() const {
  double start = 0, end = 0;
  ExtentY(*this, &start, &end);
  return std::max(end - (viewY + viewHeight), MinOffsetY());
}

bool ScreenScroll::CanScroll() const {
  if (!HasView()) return false;
  // The half pixel keeps rounding remainders in the extents from counting as something to scroll.
  return MaxOffsetX() > MinOffsetX() + 0.5 || MaxOffsetY() > MinOffsetY() + 0.5;
}

void ScreenScroll::ClampOffsets() {
  const auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : std::min(v, hi); };
  offsetX = clamp(offsetX, MinOffsetX(), MaxOffsetX());
  toX = clamp(toX, MinOffsetX(), MaxOffsetX());
  offsetY = clamp(offsetY, MinOffsetY(), MaxOffsetY());
  toY = clamp(toY, MinOffsetY(), MaxOffsetY());
}

void ScreenScroll::SetOffset(double x, double y) {
  // Offset and target change together, because ScrollBy and ScrollActionAtLimit read one or the
  // other depending on `animating`.
  offsetX = toX = ClampCoord(x);
  offsetY = toY = ClampCoord(y);
  animating = false;
  ClampOffsets();
}

void ScreenScroll::AnimateTo(double x, double y, double now_ms) {
  const double lx = MinOffsetX(), hx = MaxOffsetX(), ly = MinOffsetY(), hy = MaxOffsetY();
  const double tx = std::clamp(ClampCoord(x), lx, std::max(lx, hx));
  const double ty = std::clamp(ClampCoord(y), ly, std::max(ly, hy));
  // The target is already clamped here, so a push against the end of the range lands in this
  // branch instead of starting an animation that goes nowhere.
  if (std::fabs(tx - offsetX) <= 0.01 && std::fabs(ty - offsetY) <= 0.01) {
    SetOffset(tx, ty);
    return;
  }
  // Starting from the current offset, even in the middle of an animation, lets a new target take
  // over without a jump; the full 180 ms begin again.
  fromX = offsetX;
  fromY = offsetY;
  toX = tx;
  toY = ty;
  animStart = now_ms;
  animating = true;
}

bool ScreenScroll::ScrollBy(double dx, double dy, double now_ms) {
  if (!CanScroll()) return false;
  // Quick steps add up: a second step of 240 during the first one from 0 aims at 480, however far
  // the offset has come.
  const double bx = animating ? toX : offsetX, by = animating ? toY : offsetY;
  AnimateTo(bx + ClampCoord(dx), by + ClampCoord(dy), now_ms);
  return true;
}

bool ScreenScroll::Advance(double now_ms) {
  if (!animating) return false;
  const double p = (now_ms - animStart) / 180.0;
  // The last step copies the target exactly and still returns true, so the caller learns of the
  // final position; the next call returns false.
  if (p >= 1) {
    offsetX = toX;
    offsetY = toY;
    animating = false;
    return true;
  }
  // A time before animStart counts as no progress. Halfway, p = 0.5 gives e = 1 - 0.125 = 0.875,
  // so most of the way is covered early.
  const double e = 1 - std::pow(1 - std::max(p, 0.0), 3);
  offsetX = fromX + (toX - fromX) * e;
  offsetY = fromY + (toY - fromY) * e;
  return true;
}

void ScreenScroll::ContentExtent(double* left, double* top, double* right, double* bottom) const {
  ExtentX(*this, left, right);
  ExtentY(*this, top, bottom);
}

void ScreenScroll::MinimapTransform(double* sx, double* sy, double* ox, double* oy) const {
  double l = 0, t = 0, r = 0, b = 0;
  ContentExtent(&l, &t, &r, &b);
  // The floors of 1 keep the scales finite and above 0 for empty content or a minimap of 12 px or
  // less.
  const double cw = std::max(r - l, 1.0), ch = std::max(b - t, 1.0);
  const double iw = std::max(minimapWidth - 12, 1.0), ih = std::max(minimapHeight - 12, 1.0);
  *sx = iw / cw;
  *sy = ih / ch;
  // Keep the two scales within a factor 3 of each other.
  if (*sx > 3 * *sy) *sx = 3 * *sy;
  // At most one of the two caps takes effect. Content of 1000x100 in an inner area of 200x100
  // gives scales 0.2 and 1; the second drops to 0.6, and the 60 px high result is centred with 20
  // px above and below.
  if (*sy > 3 * *sx) *sy = 3 * *sx;
  *ox = minimapX + 6 + (iw - cw * *sx) / 2 - l * *sx;
  *oy = minimapY + 6 + (ih - ch * *sy) / 2 - t * *sy;
}

bool ScreenScroll::HasScrollBar() const {
  return HasView() && minimapWidth > 0 && minimapHeight > 0 && (minimapAlways || CanScroll());
}

bool ScreenScroll::OnScrollBar(double x, double y) const {
  return HasScrollBar() && x >= minimapX && y >= minimapY && x < minimapX + minimapWidth &&
         y < minimapY + minimapHeight;
}

void ScreenScroll::CenterOnBarPoint(double x, double y) {
  double sx = 0, sy = 0, ox = 0, oy = 0;
  MinimapTransform(&sx, &sy, &ox, &oy);
  // Written as a negated comparison so that NaN scales leave as well.
  if (!(sx > 0) || !(sy > 0)) return;
  // Inverts the minimap mapping, then subtracts the middle of the view. With sx 0.1, ox 6 and a
  // view of 0..1280, bar point 106 is content 1000 and gives offset 360; SetOffset clamps it near
  // the ends.
  SetOffset((x - ox) / sx - viewX - viewWidth / 2, (y - oy) / sy - viewY - viewHeight / 2);
}

int MakeScreenBands(double view_x, double view_y, double view_w, double view_h, ScreenBand out[4]) {
  // Edges outside the design space are pulled onto its border, so a view reaching past a side gets
  // no band there.
  const auto clamp = [](double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi); };
  const float l = static_cast<float>(clamp(view_x, 1280)), r = static_cast<float>(clamp(view_x + view_w, 1280));
  const float t = static_cast<float>(clamp(view_y, 720)), b = static_cast<float>(clamp(view_y + view_h, 720));
  int n = 0;
  if (t > 0) out[n++] = ScreenBand{0, 0, 1280, t};
  if (720 - b > 0) out[n++] = ScreenBand{0, b, 1280, 720 - b};
  // The side bands span only the height between top and bottom, so no two bands overlap. A view
  // {100, 200, 800, 400} gives left {0, 200, 100, 400} and right {900, 200, 380, 400}.
  if (l > 0 && b - t > 0) out[n++] = ScreenBand{0, t, l, b - t};
  if (1280 - r > 0 && b - t > 0) out[n++] = ScreenBand{r, t, 1280 - r, b - t};
  return n;
}

bool ScreenCropPixels(int picture_w, int picture_h, const ScreenBand& rect, int* x0, int* y0, int* x1, int* y1) {
  if (picture_w <= 0 || picture_h <= 0 || !(rect.width > 0) || !(rect.height > 0)) return false;
  // The result is half open: x1 and y1 lie one past the last pixel. For a 1920 px wide picture, x
  // 101 and width 100 give 151 (from 151.5) and 302 (from 301.5 plus 0.5). The outputs are
  // untouched when the check above fails.
  const double sx = picture_w / 1280.0, sy = picture_h / 720.0;
  *x0 = std::max(0, static_cast<int>(rect.x * sx));
  *x1 = std::min(picture_w, static_cast<int>((rect.x + rect.width) * sx + 0.5));
  *y0 = std::max(0, static_cast<int>(rect.y * sy));
  *y1 = std::min(picture_h, static_cast<int>((rect.y + rect.height) * sy + 0.5));
  return *x0 < *x1 && *y0 < *y1;
}

ScreenDef* FindScreen(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : &it->second;
}

ScreenDef* FindOrCreateScreen(const std::string& name) {
  // An empty name is only looked up and never added, so the result is null.
  if (name.empty()) return FindScreen(name);
  auto [it, added] = Registry().try_emplace(name);
  // A new definition's ids (none yet) belong to the device of now.
  if (added) it->second.textureGeneration = GetRenderCore().GetDeviceGeneration();
  return &it->second;
}

void DestroyScreen(const std::string& name) { Registry().erase(name); }
void ClearScreenRegistry() { Registry().clear(); }

void ForgetScreenUiTextures() {
  for (auto& [name, screen] : Registry()) {
    // Ids are only zeroed, not released. Until they are loaded again IsScreenButtonUsable rejects
    // every button, since normalTexture is 0.
    screen.backgroundTexture = 0;
    for (ScreenButton& b : screen.buttons) {
      b.normalTexture = b.rolloverTexture = b.pressedTexture = b.inactiveTexture = 0;
    }
  }
}

int ScreenScrollAction(const std::string& id) {
  if (id == "__scroll:up") return 1;
  if (id == "__scroll:down") return 2;
  if (id == "__scroll:left") return 3;
  if (id == "__scroll:right") return 4;
  return 0;
}

bool ScrollActionAtLimit(const ScreenScroll& s, int action) {
  if (!s.HasView()) return true;
  // Judged by the target during an animation: with a maximum of 500 and toY at 500, scrolling down
  // counts as finished while offsetY is still 300.
  const double x = s.animating ? s.toX : s.offsetX, y = s.animating ? s.toY : s.offsetY;
  switch (action) {
    case 1: return y <= s.MinOffsetY() + 0.5;
    case 2: return y >= s.MaxOffsetY() - 0.5;
    case 3: return x <= s.MinOffsetX() + 0.5;
    case 4: return x >= s.MaxOffsetX() - 0.5;
    default: return false;
  }
}

bool IsScreenButtonUsable(const ScreenDef& screen, const ScreenButton& b) {
  if (!b.enabled || b.isImage || b.normalTexture == 0 || b.width <= 0 || b.height <= 0) return false;
  const int action = ScreenScrollAction(b.id);
  return action == 0 || !ScrollActionAtLimit(screen.scroll, action);
}

int HitTestScreen(const ScreenDef& screen, int client_x, int client_y, double scale, int origin_x, int origin_y) {
  if (scale <= 0) return -1;
  const double x = (client_x - origin_x) / scale, y = (client_y - origin_y) / scale;
  const ScreenScroll& s = screen.scroll;
  // The scroll bar lies over whatever is below it.
  if (s.OnScrollBar(x, y)) return -1;
  // Later buttons are drawn above earlier ones.
  for (int i = static_cast<int>(screen.buttons.size()) - 1; i >= 0; --i) {
    const ScreenButton& b = screen.buttons[static_cast<std::size_t>(i)];
    if (!IsScreenButtonUsable(screen, b)) continue;
    double bx = b.x, by = b.y;
    if (b.inScroll && s.HasView()) {
      // Scrolled buttons are hit only inside the view; otherwise one moved out under the
      // surrounding background would still react there.
      if (x < s.viewX || y < s.viewY || x >= s.viewX + s.viewWidth || y >= s.viewY + s.viewHeight) continue;
      bx -= s.offsetX;
      by -= s.offsetY;
    }
    if (x >= bx && y >= by && x < bx + b.width && y < by + b.height) return i;
  }
  return -1;
}

int MoveScreenFocus(const ScreenDef& screen, int current, int dx, int dy) {
  const auto& buttons = screen.buttons;
  const int count = static_cast<int>(buttons.size());
  const auto usable = [&](int i) { return IsScreenButtonUsable(screen, buttons[static_cast<std::size_t>(i)]); };
  const auto centre = [&](int i, double* cx, double* cy) {
    const ScreenButton& b = buttons[static_cast<std::size_t>(i)];
    *cx = b.x + b.width / 2.0 - (b.inScroll ? screen.scroll.offsetX : 0);
    *cy = b.y + b.height / 2.0 - (b.inScroll ? screen.scroll.offsetY : 0);
  };
  // A focus that can no longer be chosen (disabled, or a scroll button at
  // its end) starts over from the first usable button.
  if (current < 0 || current >= count || !usable(current)) {
    for (int i = 0; i < count; ++i) {
      if (usable(i)) return i;
    }
    return -1;
  }
  double cx = 0, cy = 0;
  centre(current, &cx, &cy);
  int best = current;
  double best_cost = std::numeric_limits<double>::max();
  for (int i = 0; i < count; ++i) {
    if (i == current || !usable(i)) continue;
    double x = 0, y = 0;
    centre(i, &x, &y);
    const double ddx = x - cx, ddy = y - cy;
    // Distance ahead along (dx, dy), in pixels when that direction has length 1. A direction of
    // (0, 0) makes it 0 for every button, so `current` is returned.
    const double along = ddx * dx + ddy * dy;
    if (along < 1) continue;  // less than a pixel ahead is not in that direction
    // The cross product is the sideways distance. Moving down, a button 100 aside and 50 below
    // costs 250, one straight below by 200 costs 200 and wins.
    const double cost = std::fabs(ddx * dy - ddy * dx) * 2 + along;
    if (cost < best_cost) {
      best_cost = cost;
      best = i;
    }
  }
  return best;
}

}  // namespace torvex
