/*
 * Turns the active cut-in slots and split lines of one pass into sprites appended to the frame's
 * list. For each pass the ids are sorted by order, textures of an old device or texture generation
 * are forgotten, and each id is then drawn as a line or as a slot. A slot goes through two pure
 * steps, its animated look at the given time and its rectangles in design pixels, before it is
 * scaled to the target. Loaded pictures and colour textures are kept between frames in the shared
 * draw state, while the cut-in records themselves are only read here.
 */
#include "runtime/render/cutin_composition.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "runtime/render/texture_registry.h"

namespace torvex {
namespace {

// NaN is turned into 0 first, because std::clamp would pass it through.
float CutinClamp01(float t) { return std::clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f); }

// Answers the opaque 1x1 texture of a colour, or 0 when it cannot be created, in which case the
// callers skip the sprite. The alpha byte is masked off, so colours differing only there share one
// entry.
int CutinColourTexture(CutinDrawState& state, std::uint32_t rgb) {
  rgb &= 0xFFFFFFu;
  for (const auto& [colour, id] : state.colours) {
    if (colour == rgb) return id;
  }
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const int id = CreateColourTexture(target, 0xFF000000u | rgb);
  if (id <= 0) return 0;
  // The new texture exists before the oldest is released, so a failed creation leaves the cache as
  // it was. Entries leave in order of creation; a hit does not renew them.
  if (state.colours.size() >= 16) {
    target.ReleaseTexture(state.colours.front().second);
    state.colours.erase(state.colours.begin());
  }
  state.colours.emplace_back(rgb, id);
  return id;
}

SystemUiSprite Bar(int texture, int x, int y, int w, int h, float opacity, int pass) {
  SystemUiSprite s = MakeSystemUiSprite(texture, x, y, w, h, opacity, 0);
  s.colorAdjust = pass == 0 ? 1 : 0;
  s.aboveOverlay = static_cast<std::uint8_t>(pass);
  return s;
}

// Draws split line k (1..8) as a bar that grows from its first point while in state 0 and fades in
// place while in state 2. In any other state it stands at full length and opacity.
void ComposeSplitLine(const CompositionFrame& frame, CutinDrawState& state, int k, int pass, const DesignArea& area,
                      float d, double now) {
  const CutInSplitEntry& line = GetCutInState().splits[static_cast<std::size_t>(k - 1)];
  if (!line.active) return;
  float e = 1.0f, opacity = 1.0f;
  const double elapsed = now - line.start_time;
  if (line.state == 0) {
    // A start time still ahead means the line is waiting, so nothing is drawn yet.
    if (elapsed < 0) return;
    const float t = line.line_ms < 1 ? 1.0f : CutinClamp01(static_cast<float>(elapsed / line.line_ms));
    // Fast at first, then slowing: at half the time the line has 1 - 0.5 * 0.5 = 0.75 of its
    // length.
    e = 1.0f - (1.0f - t) * (1.0f - t);
  } else if (line.state == 2) {
    opacity = line.out_ms < 1 ? 0.0f : 1.0f - std::min(1.0f, static_cast<float>(elapsed / line.out_ms));
  }
  if (opacity <= 0.001f || e <= 0.001f || line.width <= 0.0f) return;
  const float x0 = line.x0 * d + static_cast<float>(area.left), y0 = line.y0 * d + static_cast<float>(area.top);
  const float x1 = (line.x0 + e * (line.x1 - line.x0)) * d + static_cast<float>(area.left);
  const float y1 = (line.y0 + e * (line.y1 - line.y0)) * d + static_cast<float>(area.top);
  const float len = std::hypot(x1 - x0, y1 - y0);
  if (len < 0.5f) return;
  const int texture = CutinColourTexture(state, line.color);
  if (texture == 0) return;
  const int w = RoundHalfUp(len);
  const int h = static_cast<int>(std::max(1.0f, d * line.width) + 0.5f);
  // The bar is placed unrotated around the midpoint of the visible part, then turned by the line's
  // angle in radians.
  const float left = (x0 + x1) / 2.0f - static_cast<float>(w) / 2.0f;
  const float top = (y0 + y1) / 2.0f - static_cast<float>(h) / 2.0f;
  SystemUiSprite s = Bar(texture, static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)), w, h,
                         opacity, pass);
  // The fraction lost to whole-pixel positions is carried in the offset, which keeps the growth
  // smooth. Floor keeps it in 0..1 for negative positions too: -2.25 becomes -3 and 0.75.
  s.offsetX = left - std::floor(left);
  s.offsetY = top - std::floor(top);
  s.rotation = std::atan2(y1 - y0, x1 - x0);
  s.samplerMode = 1;
  frame.list->push_back(s);
}

// Draws cut-in k (1..8) in the order border, background, picture. If the slot has a filter, these
// sit between an opening and a closing command.
void ComposeSlot(const CompositionFrame& frame, CutinDrawState& state, int k, int pass, const DesignArea& area,
                 float d, double now, CutinImageLoader loader) {
  const CutInSlot& slot = GetCutInState().slots[static_cast<std::size_t>(k - 1)];
  const CutinLook look = ComputeCutinState(k, now);
  if (look.opacity <= 0.001f) return;
  CutInImageCacheEntry& entry = state.cache[static_cast<std::size_t>(k - 1)];
  // The cache is keyed by the picture name. The name is stored before loading, so a failed load is
  // not repeated each frame but waits until the name changes or the draw state is forgotten.
  if (entry.image != slot.image) {
    if (entry.texture > 0) {
      GetComposedFrameTarget().ReleaseTexture(entry.texture);
      UntrackTextureResource(entry.texture);
    }
    entry = CutInImageCacheEntry{};
    entry.image = slot.image;
    if (loader != nullptr) entry.texture = loader(slot.image, &entry.width, &entry.height);
  }
  if (entry.texture <= 0) return;
  CutinRects r;
  if (!ComputeCutinImageRect(slot, look, entry.width, entry.height, &r)) return;
  // The slide moves frame and picture together; the pan is already in the picture rectangle and
  // moves it inside the frame.
  r.frameX += look.offsetX;
  r.frameY += look.offsetY;
  r.pictureX += look.offsetX;
  r.pictureY += look.offsetY;
  const int filter = FindFilterSlot(6, k);
  // From here to the closing command there must be no early return, or the filter would stay open
  // for the sprites that follow.
  if (filter != 0) PushFilterCommand(frame.list, 1, filter, pass == 1);
  // Rounded outwards, so that partly covered pixels belong to the frame.
  const int fl = area.left + static_cast<int>(std::floor(d * r.frameX));
  const int ft = area.top + static_cast<int>(std::floor(d * r.frameY));
  const int fr = area.left + static_cast<int>(std::ceil(d * (r.frameX + r.frameW)));
  const int fb = area.top + static_cast<int>(std::ceil(d * (r.frameY + r.frameH)));
  // The border is made of upright bars, which could not follow slanted edges, so a slot with clip
  // lines gets none.
  if (slot.border_w > 0 && slot.clip_count == 0) {
    const int t = std::max(1, RoundHalfUp(slot.border_w * d));
    const int colour = CutinColourTexture(state, slot.border_color);
    if (colour != 0) {
      // The bars lie outside the frame, and only the top and bottom ones cover the corners, so a
      // translucent border does not blend twice there. With fl 100, fr 300 and t 4 the top bar
      // starts at 96 and is 208 wide.
      const SystemUiSprite bars[] = {Bar(colour, fl - t, ft - t, fr - fl + 2 * t, t, look.opacity, pass),
                                     Bar(colour, fl - t, fb, fr - fl + 2 * t, t, look.opacity, pass),
                                     Bar(colour, fl - t, ft, t, fb - ft, look.opacity, pass),
                                     Bar(colour, fr, ft, t, fb - ft, look.opacity, pass)};
      for (const SystemUiSprite& b : bars) {
        if (b.width > 0 && b.height > 0) frame.list->push_back(b);
      }
    }
  }
  const float px = static_cast<float>(area.left) + d * r.pictureX;
  const float py = static_cast<float>(area.top) + d * r.pictureY;
  SystemUiSprite pic;
  pic.textureId = entry.texture;
  pic.x = static_cast<int>(std::floor(px));
  pic.y = static_cast<int>(std::floor(py));
  pic.offsetX = px - static_cast<float>(pic.x);
  pic.offsetY = py - static_cast<float>(pic.y);
  pic.width = RoundHalfUp(r.pictureW * d);
  pic.height = RoundHalfUp(r.pictureH * d);
  pic.opacity = look.opacity;
  pic.samplerMode = frame.samplerHint;
  pic.colorAdjust = pass == 0 ? 1 : 0;
  pic.aboveOverlay = static_cast<std::uint8_t>(pass);
  pic.clipLeft = std::max(0, fl);
  pic.clipTop = std::max(0, ft);
  pic.clipRight = std::min(frame.width, fr);
  pic.clipBottom = std::min(frame.height, fb);
  const int lines = std::min(slot.clip_count >= 2 ? 2 : slot.clip_count, 2);
  for (int i = 0; i < lines; ++i) {
    const CutInClipLine& c = slot.clips[static_cast<std::size_t>(i)];
    const float x0 = (c.x0 + look.offsetX) * d + static_cast<float>(area.left);
    const float y0 = (c.y0 + look.offsetY) * d + static_cast<float>(area.top);
    const float x1 = (c.x1 + look.offsetX) * d + static_cast<float>(area.left);
    const float y1 = (c.y1 + look.offsetY) * d + static_cast<float>(area.top);
    const float len = std::hypot(x1 - x0, y1 - y0);
    // A line without length has no direction and would divide by zero below.
    if (len <= 0.0001f) continue;
    // Each edge is stored as a unit normal and a distance, so nx * x + ny * y + e[2] is the signed
    // distance of a target pixel from the line. For a line from (0,0) to (100,0) the normal is
    // (0,1), positive below it; swapping the ends flips the sign.
    const float nx = -(y1 - y0) / len, ny = (x1 - x0) / len;
    float* e = pic.edges + pic.edgeCount * 3;
    e[0] = nx;
    e[1] = ny;
    e[2] = -(nx * x0 + ny * y0);
    ++pic.edgeCount;
  }
  const bool clip_ok = pic.clipLeft < pic.clipRight && pic.clipTop < pic.clipBottom;
  if (slot.background && clip_ok) {
    const int colour = CutinColourTexture(state, slot.background_color);
    if (colour != 0) {
      // Copied from the picture to keep its clip rectangle, slanted edges and opacity; only
      // texture and placement change, so that it fills the visible frame.
      SystemUiSprite bg = pic;
      bg.textureId = colour;
      bg.x = pic.clipLeft;
      bg.y = pic.clipTop;
      bg.width = pic.clipRight - pic.clipLeft;
      bg.height = pic.clipBottom - pic.clipTop;
      bg.offsetX = bg.offsetY = 0;
      frame.list->push_back(bg);
    }
  }
  if (pic.width > 0 && pic.height > 0 && clip_ok) frame.list->push_back(pic);
  if (filter != 0) PushFilterCommand(frame.list, 2, filter, pass == 1);
}

}  // namespace

float EvaluateEasing(int kind, float t) {
  // Written as a negation so that NaN also gives 0.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (kind) {
    case 0: return t;
    case 1: return t * t;
    case 2: return 1.0f - (1.0f - t) * (1.0f - t);
    default: return (3.0f - 2.0f * t) * t * t;
  }
}

// A number outside 1..8 gives the default look, which has opacity 1, unlike a free slot.
CutinLook ComputeCutinState(int k, double now) {
  if (k < 1 || k > 8) return CutinLook{};
  return ComputeCutinLook(GetCutInState().slots[static_cast<std::size_t>(k - 1)], now);
}

// Entering and leaving share one path: t is the share shown, rising from 0 to 1 on entry and
// falling back on exit. With 150 of 300 ms gone, ease 2 and style 2, t is 0.5, g is 0.75, the
// slide is -30 design pixels and the opacity is three quarters of the slot's.
CutinLook ComputeCutinLook(const CutInSlot& slot, double now) {
  CutinLook look;
  if (!slot.active) {
    look.opacity = 0.0f;
    return look;
  }
  float t = 1.0f;
  int style = 0;
  const double elapsed = now - slot.start_time;
  if (slot.state == 0) {
    if (elapsed < 0) {
      look.opacity = 0.0f;
      return look;
    }
    t = slot.in_ms > 0 ? static_cast<float>(elapsed / slot.in_ms) : 1.0f;
    style = slot.in_kind;
  } else if (slot.state == 2) {
    t = slot.out_ms > 0 ? 1.0f - static_cast<float>(elapsed / slot.out_ms) : 0.0f;
    style = slot.out_kind;
  }
  const float g = EvaluateEasing(slot.ease, CutinClamp01(t));
  // Style 0 neither fades nor slides; other styles fade, and 2 to 6 also move.
  look.opacity = static_cast<float>(slot.opacity) / 100.0f * (style != 0 ? g : 1.0f);
  const float slide = (1.0f - g) * 120.0f;
  switch (style) {
    case 2: look.offsetX = -slide; break;
    case 3: look.offsetX = slide; break;
    case 4: look.offsetY = -slide; break;
    case 5: look.offsetY = slide; break;
    case 6:
      look.offsetX = slot.extra_a * (1.0f - g);
      look.offsetY = slot.extra_b * (1.0f - g);
      break;
    default: break;
  }
  float u = 0.0f;
  // The drift runs on its own clock from appear_time, whatever the state, and holds its end values
  // once its time is over.
  if (slot.drift_ms > 0 && now > slot.appear_time) {
    const float p = CutinClamp01(static_cast<float>((now - slot.appear_time) / slot.drift_ms));
    u = p * p * (3.0f - 2.0f * p);
  }
  // The drift factor goes from 1 to drift_zoom on top of the base zoom: 1.2 halfway with a base of
  // 2 gives 1.1 * 2 = 2.2.
  look.zoom = ((slot.drift_zoom - 1.0f) * u + 1.0f) * slot.zoom;
  look.panX = slot.drift_x * u + slot.pan_x;
  look.panY = slot.drift_y * u + slot.pan_y;
  return look;
}

// The rectangle given out as the picture is the whole image, scaled and shifted so that the crop
// falls on the frame; clipping to the frame has to hide the rest.
bool ComputeCutinImageRect(const CutInSlot& slot, const CutinLook& look, int a, int b, CutinRects* out) {
  const bool crop = slot.crop_w > 0 && slot.crop_h > 0;
  const float sx = crop ? static_cast<float>(slot.crop_x) : 0.0f, sy = crop ? static_cast<float>(slot.crop_y) : 0.0f;
  const float sw = crop ? static_cast<float>(slot.crop_w) : static_cast<float>(a);
  const float sh = crop ? static_cast<float>(slot.crop_h) : static_cast<float>(b);
  // Cuts the crop to the image: 400 wide from 600 in an 800 wide image leaves 200, and 300 wide
  // from -50 leaves 250.
  const float cw = sx + sw > static_cast<float>(a) ? static_cast<float>(a) - std::max(sx, 0.0f) : sw + std::min(sx, 0.0f);
  const float ch = sy + sh > static_cast<float>(b) ? static_cast<float>(b) - std::max(sy, 0.0f) : sh + std::min(sy, 0.0f);
  if (!(cw > 0.0f) || !(ch > 0.0f)) return false;
  float fw = slot.pos_w > 0 ? static_cast<float>(slot.pos_w) : cw;
  float fh = slot.pos_h > 0 ? static_cast<float>(slot.pos_h) : ch;
  if (slot.pos_w > 0 && slot.pos_h <= 0) fh = fw * ch / cw;
  if (slot.pos_h > 0 && slot.pos_w <= 0) fw = fh * cw / ch;
  const float fx = static_cast<float>(slot.pos_x), fy = static_cast<float>(slot.pos_y);
  float kx = fw / cw, ky = fh / ch;
  float ox = fx, oy = fy;
  if (slot.flag_a) {
    // The larger scale on both axes covers the frame, and the excess is centred: an 800x400 crop
    // in a 400x400 frame takes scale 1 and starts 200 left of it.
    kx = ky = std::max(kx, ky);
    ox = (fw - cw * kx) / 2.0f + fx;
    oy = (fh - ch * ky) / 2.0f + fy;
  }
  const float z = look.zoom;
  const float mx = fx + fw / 2.0f, my = fy + fh / 2.0f;
  out->frameX = fx;
  out->frameY = fy;
  out->frameW = fw;
  out->frameH = fh;
  out->pictureW = static_cast<float>(a) * z * kx;
  out->pictureH = static_cast<float>(b) * z * ky;
  // Zooms about the frame's centre and adds the pan afterwards, so the pan is not scaled by the
  // zoom. The last term moves the image back by the crop's start.
  out->pictureX = (ox - mx) * z + mx + look.panX - z * kx * std::max(sx, 0.0f);
  out->pictureY = (oy - my) * z + my + look.panY - z * ky * std::max(sy, 0.0f);
  return out->pictureW > 0 && out->pictureH > 0 && fw > 0 && fh > 0;
}

std::vector<int> ListCutinsForPass(int pass) {
  const CutInState& state = GetCutInState();
  struct Item {
    int id, order, key;
  };
  std::vector<Item> items;
  for (int k = 1; k <= 8; ++k) {
    const CutInSlot& s = state.slots[static_cast<std::size_t>(k - 1)];
    if (s.active && (s.above ? 1 : 0) == pass) items.push_back({k, s.z, 2 * k});
    const CutInSplitEntry& l = state.splits[static_cast<std::size_t>(k - 1)];
    if (l.active && (l.above ? 1 : 0) == pass) items.push_back({-k, l.z, 2 * k + 1});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.key < b.key;
  });
  std::vector<int> ids;
  for (const Item& i : items) ids.push_back(i.id);
  return ids;
}

// Has to run before the cache is read: the picture names would still match, and sprites would get
// texture ids of the old generation. Emptied entries load again at their next drawing.
void SyncCutinDrawState() {
  CutinDrawState& state = GetCutinDrawState();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const std::uint32_t device = target.GetDeviceGeneration(), texture = target.GetTextureGeneration();
  if (device == state.deviceGeneration && texture == state.textureGeneration) return;
  for (CutInImageCacheEntry& e : state.cache) {
    UntrackTextureResource(e.texture);
    e = CutInImageCacheEntry{};
  }
  state.colours.clear();
  state.deviceGeneration = device;
  state.textureGeneration = texture;
}

void ComposeCutinsAt(const CompositionFrame& frame, int pass, CutinImageLoader loader, double now_ms) {
  const std::vector<int> ids = ListCutinsForPass(pass);
  if (ids.empty()) return;
  SyncCutinDrawState();
  const DesignArea area = ComputeDesignArea(frame.width, frame.height, frame.scaleMode, false);
  // Target pixels per design pixel, used for both axes: an area 1920 wide gives 1.5.
  const float d = static_cast<float>(area.Width()) / 1280.0f;
  if (!(d > 0.0f)) return;
  CutinDrawState& state = GetCutinDrawState();
  for (int id : ids) {
    if (id < 0) {
      ComposeSplitLine(frame, state, -id, pass, area, d, now_ms);
    } else {
      ComposeSlot(frame, state, id, pass, area, d, now_ms, loader);
    }
  }
}

// Start and appear times are compared with this clock, so they have to be taken from it as well.
void ComposeCutins(const CompositionFrame& frame, int pass, CutinImageLoader loader) {
  ComposeCutinsAt(frame, pass, loader, static_cast<double>(NowMs()));
}

}  // namespace torvex
