/*
 * Turns layer pictures, masks, movies and filter ranges into one ordered list of sprites for the
 * render core. A rebuild starts with BeginCompositionFrame, which works out the camera and the
 * content clip once for the client size; pictures then go through EmitComposedSprite, which
 * applies both and binds the current mask. Filter begin and end commands are pushed straight into
 * the same list, so the order of calls decides what a filter encloses and what covers what. The
 * frame's mask number is shared state that the drawing helpers set for their own sprites and put
 * back afterwards.
 */
#include "runtime/render/frame_composition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/clock.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/fx_movie_draw.h"
#include "runtime/render/mask_layers.h"

namespace torvex {
namespace {

// Holds no state: each call fetches the render core anew and forwards to it.
class RenderCoreTarget final : public ComposedFrameTarget {
 public:
  std::uint32_t GetDeviceGeneration() const override { return GetRenderCore().GetDeviceGeneration(); }
  std::uint32_t GetTextureGeneration() const override { return GetRenderCore().GetTextureGeneration(); }
  int GetScaleMode() const override { return GetRenderCore().GetScaleMode(); }
  void SetSystemUiSprites(const SystemUiSprite* records, std::size_t count) override {
    GetRenderCore().SetSystemUiSprites(records, count);
  }
  void ClearSystemUiSprites() override { GetRenderCore().ClearSystemUiSprites(); }
  void SetSystemUiVisible(bool visible) override { GetRenderCore().SetSystemUiVisible(visible); }
  void ClearTransitionLayer() override { GetRenderCore().ClearTransitionLayer(); }
  void SetTransitionMask(int texture, bool invert) override { GetRenderCore().SetTransitionMask(texture, invert); }
  void SetTransitionLayer(int texture, int rule, float progress, float vague) override {
    GetRenderCore().SetTransitionLayer(texture, rule, progress, vague);
  }
  int SnapshotFrameToTexture() override { return GetRenderCore().SnapshotFrameToTexture(); }
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    return GetRenderCore().CreateSystemUiTextureFromBgra32(pixels, width, height, stride);
  }
  void ReleaseTexture(int id) override { GetRenderCore().ReleaseTexture(id); }
  bool UpdateTexturePixels(int id, const std::uint8_t* pixels, int width, int height, int stride) override {
    return GetRenderCore().UpdateTexturePixels(id, pixels, width, height, stride);
  }
  int UpdateTexturePixelsInSlot(int slot, int id, const std::uint8_t* pixels, int width, int height,
                                int stride) override {
    return GetRenderCore().UpdateTexturePixelsBgra32(slot, id, pixels, width, height, stride);
  }
  bool SetOverlayPixelsBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    return GetRenderCore().SetOverlayPixelsBgra32(pixels, width, height, stride);
  }
  void SetOverlayWithSystemUi(bool on) override { GetRenderCore().SetOverlayWithSystemUi(on); }
  void SetOverlayTiming(int delay_ms, int fade_in_ms, int hold_ms, int fade_out_ms) override {
    GetRenderCore().SetOverlayTiming(delay_ms, fade_in_ms, hold_ms, fade_out_ms);
  }
  void BeginCover() override { GetRenderCore().BeginCover(); }
  void BeginCoverMatching(int x, int y, int width, int height) override {
    GetRenderCore().BeginCoverMatching(x, y, width, height);
  }
  void StartCoverFade() override { GetRenderCore().StartCoverFade(); }
  bool IsFrameSettled() override { return GetRenderCore().IsFrameSettled(); }
};

// Not owned: whoever installs a target keeps it alive until it is replaced or reset to null.
ComposedFrameTarget* g_test_target = nullptr;

// The entries have separate thresholds, and 22 counts only together with 21. Entries 6 to 8, which
// a clearing fade holds at their shown values, are not looked at, so they cannot keep a slot
// effective by themselves.
bool AwayFromNeutral(const FilterParams& p) {
  for (int i : {0, 1, 3, 5}) {
    if (p[static_cast<std::size_t>(i)] > 0.001f) return true;
  }
  for (int i : {9, 10, 11, 12, 13, 17}) {
    if (p[static_cast<std::size_t>(i)] > 0.0001f) return true;
  }
  return p[22] > 0.0001f && p[21] > 0.01f;
}

}  // namespace

ComposedFrameTarget& GetComposedFrameTarget() {
  static RenderCoreTarget core;
  return g_test_target != nullptr ? *g_test_target : core;
}

void SetComposedFrameTargetForTest(ComposedFrameTarget* target) { g_test_target = target; }

int CreateColourTexture(ComposedFrameTarget& target, std::uint32_t argb) {
  // The lowest byte goes first: 0xFF112233 is stored as 33 22 11 FF, the blue, green, red, alpha
  // order the texture call takes.
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                              static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)};
  return target.CreateSystemUiTextureFromBgra32(px, 1, 1, 4);
}

int GetLetterboxOffsetY(int client_height, int content_height, int scale_mode) {
  const int offset = (client_height - content_height) / 2;
  // Content taller than the client gives a negative offset, which becomes 0, so the content then
  // starts at the top edge and is cut only at the bottom.
  return (offset > 0 && scale_mode == 0) ? offset : 0;
}

// Both w and h must be positive, as each is divided by. In a 1280x720 frame a 2560x720 picture is
// wide and keeps its size, running past the right edge; 1280x1440 is just tall enough to count as
// tall and runs past the bottom. A 1280x720 picture with layer scale 1.5 gives 1920x1080,
// `unscaledH` 720 and `excess` 180.
PictureFit FitPicture(int w, int h, int width, int height, float layer_scale) {
  PictureFit f;
  f.wide = static_cast<double>(w) * 720.0 > static_cast<double>(h) * 1280.0;
  f.tall = !f.wide && static_cast<double>(h) * 1280.0 >= 2.0 * w * 720.0;
  const double jw = static_cast<double>(width) / w, jh = static_cast<double>(height) / h;
  const double j = f.wide ? jh : (f.tall ? jw : std::min(jw, jh));
  const double l = layer_scale > 0.01f ? layer_scale : 1.0;
  f.drawnW = RoundHalfUp(w * j * l);
  f.drawnH = RoundHalfUp(h * j * l);
  f.unscaledH = RoundHalfUp(h * j);
  f.excess = (f.drawnH - f.unscaledH) / 2;
  return f;
}

// The letterbox offset is taken from the unscaled height and `excess` is then subtracted, so a
// layer scale grows the picture evenly around its centre. The 1920x1080 case in a 1280x720 frame
// lands at -320, -180.
void PlaceFittedPicture(const PictureFit& f, int width, int height, int scale_mode, int* x, int* y) {
  *x = *y = 0;
  if (f.wide || f.tall) return;
  *x = (width - f.drawnW) / 2;
  *y = GetLetterboxOffsetY(height, f.unscaledH, scale_mode) - f.excess;
}

// A 1600x1200 client gives scale 1.25 and an area of 1600x900; in scale mode 0 its top is 150, in
// other modes 0.
DesignArea ComputeDesignArea(int width, int height, int scale_mode, bool truncated) {
  DesignArea a;
  a.scale = std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
  const double cw = static_cast<double>(a.scale) * 1280.0, ch = static_cast<double>(a.scale) * 720.0;
  const int w = truncated ? static_cast<int>(cw) : RoundHalfUp(cw);
  const int h = truncated ? static_cast<int>(ch) : RoundHalfUp(ch);
  a.left = (width - w) / 2;
  a.top = GetLetterboxOffsetY(height, h, scale_mode);
  a.right = a.left + w;
  a.bottom = a.top + h;
  return a;
}

CameraTransform BuildCameraTransform(float x, float y, float zoom, float angle, int width, int height,
                                     int scale_mode) {
  CameraTransform t;
  t.x = x;
  t.y = y;
  t.zoom = zoom;
  t.angle = angle;
  // Position and angle must be exactly zero, but zoom has a small tolerance, so that rounding left
  // over from a zoom move does not keep the transform running on every sprite.
  const bool identity = x == 0.0f && y == 0.0f && angle == 0.0f && zoom > 0.9995f && zoom < 1.0005f;
  t.active = width > 0 && height > 0 && !identity;
  const DesignArea area = ComputeDesignArea(width, height, scale_mode, false);
  t.scale = area.scale;
  t.centreX = static_cast<float>(area.left) + static_cast<float>(area.Width()) * 0.5f;
  t.centreY = static_cast<float>(area.Height()) * 0.5f + static_cast<float>(area.top);
  t.sine = std::sin(angle);
  t.cosine = std::cos(angle);
  return t;
}

// Works on the sprite's centre: it is shifted against the camera, scaled about the centre of the
// design area, then rotated about that point. Camera x and y are in design units, hence the factor
// `t.scale`. With scale 1, centre 640, camera x 100 and zoom 2, a sprite centred at 790 moves to
// (790 - 100 - 640) * 2 + 640 = 740.
void ApplyCameraTransform(const CameraTransform& t, SystemUiSprite* s) {
  const float z = t.zoom;
  const float px = static_cast<float>(s->x) + s->offsetX + static_cast<float>(s->width) / 2.0f;
  const float py = static_cast<float>(s->y) + s->offsetY + static_cast<float>(s->height) / 2.0f;
  float x2 = (px - t.scale * t.x - t.centreX) * z + t.centreX;
  float y2 = (py - t.scale * t.y - t.centreY) * z + t.centreY;
  if (t.angle != 0.0f) {
    // The sprite turns by the camera angle as its centre travels round the area's centre; both are
    // needed for the scene to turn as one piece.
    s->rotation += t.angle;
    const float dx = x2 - t.centreX, dy = y2 - t.centreY;
    x2 = t.centreX + t.cosine * dx - t.sine * dy;
    y2 = t.centreY + t.sine * dx + t.cosine * dy;
  }
  // The old size is kept because the corner below is derived from the exact zoomed size, not from
  // the rounded one.
  const int old_w = s->width, old_h = s->height;
  s->width = std::max(1, RoundHalfUp(static_cast<double>(z) * old_w));
  s->height = std::max(1, RoundHalfUp(static_cast<double>(z) * old_h));
  const float left = x2 - z * static_cast<float>(old_w) / 2.0f;
  const float top = y2 - z * static_cast<float>(old_h) / 2.0f;
  // Floor keeps the fraction between 0 and 1 for negative positions too: -2.25 becomes x -3 with
  // offset 0.75. The fraction lets slow camera moves advance by less than a pixel.
  s->x = static_cast<int>(std::floor(left));
  s->y = static_cast<int>(std::floor(top));
  s->offsetX = left - static_cast<float>(s->x);
  s->offsetY = top - static_cast<float>(s->y);
}

ContentClip ComputeContentClip(int width, int height, int scale_mode) {
  const DesignArea a = ComputeDesignArea(width, height, scale_mode, false);
  ContentClip c;
  c.left = std::max(0, a.left);
  c.right = std::min(width, a.right);
  c.top = std::max(0, a.top);
  // Outside scale mode 0 the area starts at the top, and content may run below it down to the
  // client's edge.
  c.bottom = scale_mode == 0 ? std::min(height, a.bottom) : height;
  // Active only when the clip is not empty and really cuts something off, so a client that exactly
  // matches the design shape skips the clip step.
  c.active = c.left < c.right && c.top < c.bottom &&
             (c.left > 0 || c.top > 0 || c.right < width || c.bottom < height);
  return c;
}

CompositionFrame BeginCompositionFrame(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode,
                                       float camera_x, float camera_y, float camera_zoom, float camera_angle) {
  CompositionFrame f;
  f.list = list;
  f.width = width;
  f.height = height;
  f.scaleMode = scale_mode;
  f.samplerHint = (width > 1280 || height > 720) ? 2 : -1;
  f.camera = BuildCameraTransform(camera_x, camera_y, camera_zoom, camera_angle, width, height, scale_mode);
  f.clip = ComputeContentClip(width, height, scale_mode);
  return f;
}

// Takes the sprite by value, so the caller's copy stays as it was. The camera has to come first:
// clip and mask are in window pixels and stay put while the camera moves the picture beneath them.
void EmitComposedSprite(const CompositionFrame& frame, SystemUiSprite s) {
  if (frame.camera.active) ApplyCameraTransform(frame.camera, &s);
  if (frame.clip.active) {
    // A left edge not smaller than the right one means the sprite brought no clip of its own, so
    // it takes the frame's; otherwise the two are intersected.
    if (s.clipLeft >= s.clipRight) {
      s.clipLeft = frame.clip.left;
      s.clipTop = frame.clip.top;
      s.clipRight = frame.clip.right;
      s.clipBottom = frame.clip.bottom;
    } else {
      s.clipLeft = std::max(s.clipLeft, frame.clip.left);
      s.clipTop = std::max(s.clipTop, frame.clip.top);
      s.clipRight = std::min(s.clipRight, frame.clip.right);
      s.clipBottom = std::min(s.clipBottom, frame.clip.bottom);
    }
    // An empty intersection cannot be left to the clip fields, since an empty range is read above
    // as no clip; zero opacity hides the sprite, which is still appended.
    if (s.clipLeft >= s.clipRight || s.clipTop >= s.clipBottom) s.opacity = 0.0f;
  }
  if (frame.maskNumber >= 1 && frame.maskNumber <= 8) {
    const MaskSlot* mask = GetMaskLayers().GetSlot(frame.maskNumber);
    if (mask != nullptr) {
      if (BindSpriteToMask(frame.maskNumber, &s, frame.width, frame.height, frame.scaleMode)) {
        s.opacity *= mask->geometry.opacity;
        if (s.ruleTextureId != 0) {
          // On a masked sprite the rule wipe is replaced by an even fade: progress 0.25 multiplies
          // the opacity by 0.25, or by 0.75 when inverted.
          s.opacity *= s.ruleInvert ? (1.0f - s.ruleProgress) : s.ruleProgress;
          s.ruleTextureId = 0;
        }
      } else {
        // A mask that exists but cannot be bound hides the sprite instead of letting it show
        // unmasked.
        s.opacity = 0.0f;
      }
    }
  }
  s.colorAdjust = 1;
  frame.list->push_back(s);
}

bool IsFilterSlotEffective(int slot) {
  // Lets the finders below pass their 0 for "nothing found" straight through.
  if (slot <= 0) return false;
  const FilterState& f = FilterSlotAt(slot);
  if (!f.enabled) return false;
  // A running clear counts even though its target is neutral; without this the filter would vanish
  // at the start of its fade.
  if (f.fading && f.fadeDurationMs > 0 &&
      static_cast<double>(NowMs()) - f.fadeStartMs < static_cast<double>(f.fadeDurationMs)) {
    return true;
  }
  return AwayFromNeutral(f.to);
}

int FindFilterSlot(int kind, int index) {
  int any = 0;
  const auto& slots = GetFilterState().slots;
  for (int i = 1; i <= 4; ++i) {
    const FilterState& f = slots[static_cast<std::size_t>(i - 1)];
    if (!f.enabled || f.targetKind != kind) continue;
    // An exact match decides the search: if that slot has no effect the result is 0, not the
    // general slot. With slot 1 at index -1 and slot 3 at index 5, item 5 gets slot 3 and item 6
    // gets slot 1.
    if (f.targetIndex >= 0 && f.targetIndex == index) return IsFilterSlotEffective(i) ? i : 0;
    if (f.targetIndex < 0 && any == 0) any = i;
  }
  return IsFilterSlotEffective(any) ? any : 0;
}

int FindSceneFilterSlot() {
  const auto& slots = GetFilterState().slots;
  for (int i = 1; i <= 4; ++i) {
    const FilterState& f = slots[static_cast<std::size_t>(i - 1)];
    // Only the first enabled scene slot is considered; a later one is not tried when this one has
    // no effect.
    if (f.enabled && f.targetKind == 0) return IsFilterSlotEffective(i) ? i : 0;
  }
  return 0;
}

// The command travels as a sprite without a texture and skips EmitComposedSprite, so camera, clip
// and mask leave it alone. Its place in the list is what marks where the filter starts or ends.
void PushFilterCommand(std::vector<SystemUiSprite>* list, int command, int slot, bool above_overlay) {
  SystemUiSprite s;
  s.textureId = 0;
  s.opacity = 1.0f;
  s.samplerMode = -1;
  s.colorScale = 1.0f;
  s.command = command;
  s.commandArg = slot;
  s.aboveOverlay = above_overlay ? 1 : 0;
  list->push_back(s);
}

// Command 1 begins a range and 2 ends it, and the end is pushed first so that ranges never nest.
// Use(2), Use(2), Use(3), Use(0) pushes begin 2, end 2, begin 3, end 3.
void FilterRun::Use(int slot) {
  if (slot == m_open) return;
  if (m_open != 0) PushFilterCommand(m_list, 2, m_open, m_above);
  m_open = slot;
  if (m_open != 0) PushFilterCommand(m_list, 1, m_open, m_above);
}

namespace {

// Window pixels of the design area: the scale and the letterbox offsets
// that both the mask clip and the mask group pictures use, so that a
// picture and its clip agree to the pixel.
struct MaskWindowMap {
  float scale = 0, left = 0, top = 0;
};

// Sizes are truncated here, where the camera and the content clip round them. A client without a
// positive size leaves the scale at 0 or below, which callers must test before they divide by it
// or draw.
MaskWindowMap MapMaskWindow(int width, int height, int scale_mode) {
  MaskWindowMap m;
  m.scale = std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
  if (!(m.scale > 0.0f)) return m;
  m.left = static_cast<float>((width - static_cast<int>(m.scale * 1280.0f)) / 2);
  m.top = static_cast<float>(GetLetterboxOffsetY(height, static_cast<int>(m.scale * 720.0f), scale_mode));
  return m;
}

}  // namespace

// The sprite is written only after every check has passed, so a false result leaves it unchanged.
bool BindSpriteToMask(int mask, SystemUiSprite* sprite, int width, int height, int scale_mode) {
  if (mask < 1 || mask > 8) return false;
  const MaskLayers& masks = GetMaskLayers();
  const MaskTexture& texture = GetMaskTexture(mask);
  if (!masks.IsActive(mask) || texture.id <= 0) return false;
  float p[6];
  if (!masks.GetUvTransform(mask, texture.insetU, texture.insetV, p)) return false;
  const MaskWindowMap m = MapMaskWindow(width, height, scale_mode);
  const float s = m.scale;
  if (!(s > 0.0f)) return false;
  sprite->maskTextureId = texture.id;
  sprite->maskMode = masks.GetMaskMode(mask);
  // The mask's transform takes design coordinates, while the sprite needs one for window pixels.
  // Dividing by the scale and folding the letterbox offsets into the constant terms does both in
  // one matrix. With scale 2, top 60, p[3] and p[5] 0 and p[4] 0.002, the row becomes 0.001 and
  // -0.06, so window y 60 gives 0.
  sprite->mask[0] = p[0] / s;
  sprite->mask[1] = p[1] / s;
  sprite->mask[2] = p[2] - (m.top * p[1] + p[0] * m.left) / s;
  sprite->mask[3] = p[3] / s;
  sprite->mask[4] = p[4] / s;
  sprite->mask[5] = p[5] - (m.top * p[4] + p[3] * m.left) / s;
  return true;
}

void DrawMaskedPicture(CompositionFrame& frame, int texture, const MaskItem& item, int width, int height, int mask) {
  if (texture <= 0 || !(item.alpha > 0.0f)) return;
  const MaskWindowMap m = MapMaskWindow(frame.width, frame.height, frame.scaleMode);
  if (!(m.scale > 0.0f)) return;
  const MaskRect r = PlaceMaskItem(item, width, height);
  const float left = m.left + r.x * m.scale, top = m.top + r.y * m.scale;
  SystemUiSprite s = MakeSystemUiSprite(texture, static_cast<int>(std::floor(left)),
                                        static_cast<int>(std::floor(top)), std::max(1, RoundHalfUp(r.w * m.scale)),
                                        std::max(1, RoundHalfUp(r.h * m.scale)), std::min(item.alpha, 1.0f),
                                        frame.samplerHint);
  s.offsetX = left - std::floor(left);
  s.offsetY = top - std::floor(top);
  // The mask number is set just for this emit and then restored, so a mask the caller has chosen
  // for its own layers survives.
  const int outer = frame.maskNumber;
  frame.maskNumber = mask;
  EmitComposedSprite(frame, s);
  frame.maskNumber = outer;
}

namespace {

// A movie layer's frame is placed like a group picture: in its rectangle
// when it has one, else fitted into the design area.
void DrawMovieLayerFrame(CompositionFrame& frame, const MovieLayerDraw& movie, int mask) {
  MaskItem item;
  // Both sides must be positive for the rectangle to be used; one missing side is enough to fall
  // back to the fit.
  item.mode = movie.w > 0 && movie.h > 0 ? kMaskItemRect : kMaskItemFit;
  item.x = movie.x;
  item.y = movie.y;
  item.w = movie.w;
  item.h = movie.h;
  DrawMaskedPicture(frame, movie.texture, item, movie.width, movie.height, mask);
}

void DrawMovieLayersOfKind(CompositionFrame& frame, std::uint8_t kind) {
  for (const MovieLayerDraw& movie : GetMovieLayerDrawCache()) {
    // Mask 0 emits the frame unmasked even if the composition frame carries a mask number at that
    // moment.
    if (movie.kind == kind) DrawMovieLayerFrame(frame, movie, 0);
  }
}

// The movies aimed at mask n that go before group picture `index`; the
// last index (the item count) takes every order at or beyond it.
void DrawMaskMoviesAt(CompositionFrame& frame, int n, std::size_t index, std::size_t count) {
  for (const MovieLayerDraw& movie : GetMovieLayerDrawCache()) {
    if (movie.kind != kMovieMask || movie.mask != n) continue;
    // Negative orders count as 0. With three pictures, order 1 goes before the second one, and
    // orders 3 and 7 both go after the last; the test below matches each movie at exactly one
    // index.
    const std::size_t order = static_cast<std::size_t>(std::max(movie.itemOrder, 0));
    if (order == index || (index == count && order > count)) DrawMovieLayerFrame(frame, movie, n);
  }
}

// Movie blend numbers and sprite blend numbers differ, so they are translated here; an unknown one
// becomes 0.
int FxMovieSpriteBlend(std::uint8_t blend) {
  switch (blend) {
    case 1:
      return 2;  // add
    case 2:
      return 4;  // screen
    case 3:
      return 3;  // multiply
    default:
      return 0;
  }
}

// The FX movies of one pass over what the pass drew, lowest z first and
// among equal z in the order they started.
void DrawFxMovieLayers(CompositionFrame& frame, int pass) {
  std::array<const FxMovieDraw*, kFxMovieDrawCount> order{};
  std::size_t count = 0;
  for (const FxMovieDraw& d : GetFxMovieDrawCache()) {
    if (d.shown && d.layer == pass && d.texture > 0 && d.alpha > 0.0f) order[count++] = &d;
  }
  if (count == 0) return;
  // std::sort does not keep equal elements in order, so the start order has to be part of the
  // comparison.
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
            [](const FxMovieDraw* a, const FxMovieDraw* b) {
              return a->z != b->z ? a->z < b->z : a->stackOrder < b->stackOrder;
            });
  const MaskWindowMap m = MapMaskWindow(frame.width, frame.height, frame.scaleMode);
  if (!(m.scale > 0.0f)) return;
  const int outer = frame.maskNumber;
  // FX movies lie over the whole pass, so they are emitted without a mask and the caller's number
  // is put back afterwards.
  frame.maskNumber = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FxMovieDraw& d = *order[i];
    const FxMovieRect r = PlaceFxMovieFrame(d);
    const float left = m.left + r.x * m.scale, top = m.top + r.y * m.scale;
    SystemUiSprite s = MakeSystemUiSprite(d.texture, static_cast<int>(std::floor(left)),
                                          static_cast<int>(std::floor(top)), std::max(1, RoundHalfUp(r.w * m.scale)),
                                          std::max(1, RoundHalfUp(r.h * m.scale)), std::min(d.alpha, 1.0f),
                                          frame.samplerHint);
    s.offsetX = left - std::floor(left);
    s.offsetY = top - std::floor(top);
    s.blendMode = FxMovieSpriteBlend(d.blend);
    EmitComposedSprite(frame, s);
  }
  frame.maskNumber = outer;
}

void DrawMaskGroupsOfLevel(CompositionFrame& frame, int pass) {
  // Passes 1 to 3 map to levels 0 to 2, so the order of the level enumeration must match the order
  // of the passes.
  const MaskLevel level = static_cast<MaskLevel>(pass - 1);
  const MaskLayers& masks = GetMaskLayers();
  if (!masks.anyActive) return;
  for (int n = 1; n <= kMaskCount; ++n) {
    const MaskSlot* slot = masks.GetSlot(n);
    if (slot == nullptr || slot->level != level) continue;
    const std::vector<MaskItemTexture>& textures = GetMaskTexture(n).items;
    const std::size_t count = slot->items.size();
    // Runs one step past the last picture, so that movies ordered after it are drawn, also in a
    // group that has no pictures at all.
    for (std::size_t i = 0; i <= count; ++i) {
      DrawMaskMoviesAt(frame, n, i, count);
      // The texture list may be shorter than the item list; such pictures are skipped, but the
      // movies placed before them have already been drawn.
      if (i == count || i >= textures.size()) continue;
      const MaskItemTexture& t = textures[i];
      DrawMaskedPicture(frame, t.id, slot->items[i], t.width, t.height, n);
    }
  }
}

}  // namespace

// The order of calls is the stacking order: background movies lie under the mask groups of pass 1,
// and FX movies come last to cover everything else the pass drew.
void DrawMovieAndMaskPass(CompositionFrame& frame, int pass) {
  if (pass == 0) DrawMovieLayersOfKind(frame, kMovieBehind);
  if (pass == 1) DrawMovieLayersOfKind(frame, kMovieBg);
  if (pass >= 1 && pass <= 3) DrawMaskGroupsOfLevel(frame, pass);
  DrawFxMovieLayers(frame, pass);
}

}  // namespace torvex
