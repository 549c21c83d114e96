/*
 * Keeps the list of named FX pictures and works out where and how strongly each is drawn at a
 * given time. Timed items follow a fade and transform timeline counted from startTick, while
 * manual ones show the values their caller sets. Textures are made through one replaceable
 * factory, and an item holds its texture ids until FxItemDestroy or FxRemoveAllItems releases
 * them. An item is created first and the setters then find it by name; a setter for an unknown
 * name does nothing. FxTimedItemSprite and DrawFxManualItem turn an item into a sprite without
 * changing it.
 */
#include "runtime/effects/fx_items.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/clock.h"
#include "runtime/core/debug_log.h"
#include "runtime/effects/fx/fx_shape_commands.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/texture_registry.h"
#include "runtime/render/screen_effect_math.h"

namespace torvex {
namespace {

// Items stay in creation order. Adding or erasing one can move the others, so a pointer or
// reference to an FxItem must not be kept across FxItemCreate or FxItemDestroy.
std::vector<FxItem>& Items() {
  static std::vector<FxItem> items;
  return items;
}

void Release(std::int32_t id) {
  if (id != 0 && GetFxTextureFactory().release) GetFxTextureFactory().release(id);
}

constexpr std::size_t kMaxExtraFrames = 15;

bool g_batch_open = false;

}  // namespace

// An item of that name is reused with its timeline and settings, and its old texture_id is
// overwritten without being released. That is why the installers below call FxItemDestroy first.
// The returned reference lasts until the list next changes.
FxItem& FxItemCreate(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) {
    Items().push_back({});
    item = &Items().back();
    item->name = name;
    item->inOpenBatch = g_batch_open;
    item->startTick = FxTickNow();
  }
  item->texture_id = texture_id;
  item->width = width;
  item->height = height;
  return *item;
}

FxItem* FxItemFind(const std::string& name) {
  auto& items = Items();
  const auto it = std::find_if(items.begin(), items.end(), [&](const FxItem& i) { return i.name == name; });
  return it == items.end() ? nullptr : &*it;
}

// Hands the main texture to the caller to release, and returns 0 for an unknown name. The ids of
// extra frames are dropped with the item, so FxItemDestroy releases those beforehand.
std::int32_t FxItemRemove(const std::string& name) {
  auto& items = Items();
  const auto it = std::find_if(items.begin(), items.end(), [&](const FxItem& i) { return i.name == name; });
  if (it == items.end()) return 0;
  const std::int32_t id = it->texture_id;
  items.erase(it);
  return id;
}

const std::vector<FxItem>& FxItems() { return Items(); }

FxTextureFactory& GetFxTextureFactory() {
  static FxTextureFactory factory;
  return factory;
}

void SetFxTextureFactory(FxTextureFactory factory) { GetFxTextureFactory() = std::move(factory); }

void FxBeginBatch() { g_batch_open = true; }

// Gives the batch one common start: items created at ticks 100 and 180 both begin at 200 when the
// batch ends then. Until that moment FxTimedItemSprite and FxItemsExpire skip them. A call without
// an open batch changes nothing.
void FxEndBatch() {
  if (!g_batch_open) return;
  g_batch_open = false;
  const std::uint32_t now = FxTickNow();
  for (FxItem& item : Items()) {
    if (!item.inOpenBatch) continue;
    item.inOpenBatch = false;
    item.startTick = now;
  }
}

namespace {

// Installs a manual picture in place of any item of the name (never held
// back by an open batch: the players time it themselves).
void InstallManualItem(const std::string& name, std::int32_t texture, std::int32_t width, std::int32_t height,
                       std::int32_t design_width, std::int32_t design_height) {
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, texture, width, height);
  item.inOpenBatch = false;
  item.manual = true;
  item.designWidth = design_width < 1 ? 1280 : design_width;
  item.designHeight = design_height < 1 ? 720 : design_height;
  item.manualWidth = width;
  item.manualHeight = height;
}

// The area limit is tighter than the side limit: 4096 x 2048 is exactly 8388608 and fits, while
// 4096 x 4096 does not.
bool ManualPictureSizeFits(std::int32_t width, std::int32_t height) {
  return width >= 1 && width <= 4096 && height >= 1 && height <= 4096 &&
         static_cast<std::int64_t>(width) * height <= 8388608;
}

// The texture of `pixels` (texture_width x texture_height) installed as a
// manual picture shown width x height.
bool InstallManualPixels(const std::string& name, const std::uint8_t* pixels, std::int32_t texture_width,
                         std::int32_t texture_height, std::int32_t width, std::int32_t height,
                         std::int32_t design_width, std::int32_t design_height) {
  if (name.empty() || pixels == nullptr || !ManualPictureSizeFits(width, height)) return false;
  EnsureFxTextureFactory();
  const FxTextureFactory& f = GetFxTextureFactory();
  const std::int32_t id = f.from_pixels ? f.from_pixels(pixels, texture_width, texture_height) : 0;
  // The old item is still in place here, so a failed upload leaves the previous picture on show.
  if (id == 0) return false;
  InstallManualItem(name, id, width, height, design_width, design_height);
  return true;
}

FxItem* FindManual(const std::string& name) {
  FxItem* item = FxItemFind(name);
  return item != nullptr && item->manual ? item : nullptr;
}

}  // namespace

// Loads before it destroys, so a failed load keeps the earlier item. A width or height not above 0
// takes the picture's own, and then the design scale applies: a 200 x 100 picture with width 0,
// height 50 and a scale of 1.5 both ways is shown 300 x 75. Nothing happens in preload mode.
void FxImage(const std::string& name, const std::string& path, float x, float y, float width, float height) {
  if (IsFxPreloadMode()) return;
  EnsureFxTextureFactory();
  const FxTextureFactory& f = GetFxTextureFactory();
  std::int32_t pw = 0, ph = 0;
  const std::int32_t texture = path.empty() || !f.from_file ? 0 : f.from_file(path, "FX image", &pw, &ph);
  if (texture == 0) return;  // the loader has said why
  const FxDesignScale s = GetFxShapeScale();
  const float shown_w = (width > 0 ? width : static_cast<float>(pw)) * s.sx;
  const float shown_h = (height > 0 ? height : static_cast<float>(ph)) * s.sy;
  const auto w = static_cast<std::int32_t>(shown_w + 0.5f), h = static_cast<std::int32_t>(shown_h + 0.5f);
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, texture, w, h);
  item.x = x * s.sx;
  item.y = y * s.sy;
  DebugLog("[FX] image id=" + name + " tex=" + std::to_string(texture) + " " + std::to_string(pw) + "x" +
           std::to_string(ph) + " disp=" + std::to_string(static_cast<std::int32_t>(shown_w)) + "x" +
           std::to_string(static_cast<std::int32_t>(shown_h)) + " at=" +
           std::to_string(static_cast<std::int32_t>(item.x)) + "," + std::to_string(static_cast<std::int32_t>(item.y)) +
           "\n");
}

bool FxManualImage(const std::string& name, const std::string& path, std::int32_t design_width,
                   std::int32_t design_height) {
  if (name.empty() || path.empty()) return false;
  EnsureFxTextureFactory();
  const FxTextureFactory& f = GetFxTextureFactory();
  if (f.exists && !f.exists(path)) {
    DebugLog("[FX] manual image: 見つからない: " + path + "\n");
    return false;
  }
  std::int32_t w = 0, h = 0;
  const std::int32_t id = f.from_file ? f.from_file(path, "FX manual", &w, &h) : 0;
  if (id == 0) return false;
  InstallManualItem(name, id, w, h, design_width, design_height);
  DebugLog("[FX] manual image id=" + name + " tex=" + std::to_string(id) + " " + std::to_string(w) + "x" +
           std::to_string(h) + " " + path + "\n");
  return true;
}

bool FxManualImageFromPixels(const std::string& name, const std::uint8_t* bgra, std::int32_t width,
                             std::int32_t height, std::int32_t design_width, std::int32_t design_height) {
  return InstallManualPixels(name, bgra, width, height, width, height, design_width, design_height);
}

bool FxManualImageWithFrames(const std::string& name, const std::vector<BgraPixelsView>& frames,
                             std::int32_t design_width, std::int32_t design_height) {
  if (name.empty() || frames.empty()) return false;
  // Frames must match the first one's size and be tightly packed, since from_pixels is given no
  // stride.
  const auto usable = [&](const BgraPixelsView& f) {
    return f.pixels != nullptr && f.width == frames.front().width && f.height == frames.front().height &&
           f.strideBytes == f.width * 4;
  };
  const BgraPixelsView& first = frames.front();
  if (!usable(first) || !ManualPictureSizeFits(first.width, first.height)) return false;
  // Frames that do not match are left out and later ones move up. The first has just passed the
  // test, so made[0] is that frame and ids[0] below exists.
  std::vector<BgraPixelsView> made;
  for (const BgraPixelsView& f : frames) {
    if (made.size() > kMaxExtraFrames) break;
    if (usable(f)) made.push_back(f);
  }
  EnsureFxTextureFactory();
  const FxTextureFactory& factory = GetFxTextureFactory();
  std::vector<std::int32_t> ids(made.size(), 0);
  if (factory.from_pixels_many) {
    factory.from_pixels_many(made.data(), made.size(), ids.data());
  } else if (factory.from_pixels) {
    for (std::size_t i = 0; i < made.size(); ++i) {
      ids[i] = factory.from_pixels(made[i].pixels, made[i].width, made[i].height);
    }
  }
  // Without the first texture no item is installed, so the uploads that did succeed are released
  // here.
  if (ids[0] == 0) {
    for (std::int32_t id : ids) {
      if (id != 0) Release(id);
    }
    return false;
  }
  InstallManualItem(name, ids[0], first.width, first.height, design_width, design_height);
  FxItem* item = FindManual(name);
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] != 0) item->extraFrames.push_back(ids[i]);
  }
  return true;
}

bool FxManualImageOfColour(const std::string& name, const std::uint8_t bgra[4], std::int32_t width,
                           std::int32_t height, std::int32_t design_width, std::int32_t design_height) {
  return InstallManualPixels(name, bgra, 1, 1, width, height, design_width, design_height);
}

void FxManualSetParams(const std::string& name, float alpha, float x, float y, float scale) {
  FxItem* item = FindManual(name);
  if (item == nullptr) return;
  item->manualAlpha = std::clamp(alpha, 0.0f, 1.0f);
  item->manualX = x;
  item->manualY = y;
  // Keeps the scale positive. At 0.0001 a picture 1280 wide comes to 0.128 pixels when k is 1,
  // under the one-pixel limit of DrawFxManualItem, so it is not drawn.
  item->manualScale = scale > 0 ? scale : 0.0001f;
}

// Restarts the cycle at the first picture; an interval of 0 holds that picture.
void FxManualSetFrameInterval(const std::string& name, std::int32_t ms) {
  FxItem* item = FindManual(name);
  if (item == nullptr) return;
  item->frameInterval = std::max(ms, 0);
  item->frameStartTick = FxTickNow();
}

void FxManualSetRule(const std::string& name, const std::string& rule, float progress, std::int32_t softness,
                     bool invert) {
  FxItem* item = FindManual(name);
  if (item == nullptr) return;
  item->ruleName = rule;
  item->ruleProgress = std::clamp(progress, 0.0f, 1.0f);
  item->ruleSoftness = softness;
  item->ruleInvert = invert;
}

bool FxManualAddFrame(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height) {
  const FxItem* item = FindManual(name);
  if (item == nullptr || bgra == nullptr || width != item->manualWidth || height != item->manualHeight ||
      item->extraFrames.size() >= kMaxExtraFrames) {
    return false;
  }
  EnsureFxTextureFactory();
  const FxTextureFactory& f = GetFxTextureFactory();
  const std::int32_t id = f.from_pixels ? f.from_pixels(bgra, width, height) : 0;
  if (id == 0) return false;
  FindManual(name)->extraFrames.push_back(id);
  return true;
}

// Fits the design frame into the client area at one scale k and places the picture in it. For a
// 1280 x 720 frame in a 1920 x 1200 client, k is 1.5, ox is 0 and the 120 spare rows give an oy of
// 60, unless content_aspect is not 0, which puts the frame at the top. Returns false, with sprite
// untouched, when the picture is all but transparent, has no size or shrinks below one pixel.
bool DrawFxManualItem(const FxItem& item, std::int32_t client_width, std::int32_t client_height,
                      std::int32_t content_aspect, std::uint32_t now,
                      const std::function<std::int32_t(const std::string&)>& rule_texture, SystemUiSprite* sprite) {
  if (!(item.manualAlpha > 0.001f) || item.manualWidth <= 0 || item.manualHeight <= 0) return false;
  if (client_width <= 0 || client_height <= 0) return false;
  const auto cw = static_cast<float>(client_width), ch = static_cast<float>(client_height);
  const auto dw = static_cast<float>(item.designWidth), dh = static_cast<float>(item.designHeight);
  const float k = std::min(cw / dw, ch / dh);
  const float ox = (cw - dw * k) / 2;
  const auto vh = static_cast<std::int32_t>(dh * k + 0.5f);
  const std::int32_t gap = (client_height - vh) / 2;
  const float oy = gap <= 0 || content_aspect != 0 ? 0.0f : static_cast<float>(gap);
  const float shown_w = static_cast<float>(item.manualWidth) * item.manualScale * k;
  const float shown_h = static_cast<float>(item.manualHeight) * item.manualScale * k;
  if (shown_w < 1 || shown_h < 1) return false;
  // Zoomed about the centre of the design frame.
  const float left = ((0 - dw / 2) * item.manualScale + dw / 2 + item.manualX) * k + ox;
  const float top = ((0 - dh / 2) * item.manualScale + dh / 2 + item.manualY) * k + oy;
  std::int32_t texture = item.texture_id;
  if (!item.extraFrames.empty() && item.frameInterval > 0) {
    // Unsigned subtraction stays right across the clock's wrap. With two extra frames and an
    // interval of 100, 250 ms gives 2 % 3 = 2, the second extra frame; index 0 is texture_id
    // itself.
    const std::size_t i = (now - item.frameStartTick) / static_cast<std::uint32_t>(item.frameInterval) %
                          (item.extraFrames.size() + 1);
    if (i > 0 && item.extraFrames[i - 1] != 0) texture = item.extraFrames[i - 1];
  }
  *sprite = SystemUiSprite{};
  sprite->textureId = texture;
  // Taking the floor keeps the fraction from 0 up to 1 for negative positions too: -3.25 becomes
  // -4 and 0.75.
  sprite->x = static_cast<std::int32_t>(std::floor(left));
  sprite->y = static_cast<std::int32_t>(std::floor(top));
  sprite->offsetX = left - std::floor(left);
  sprite->offsetY = top - std::floor(top);
  sprite->width = static_cast<std::int32_t>(shown_w + 0.5f);
  sprite->height = static_cast<std::int32_t>(shown_h + 0.5f);
  sprite->opacity = item.manualAlpha;
  // The rule is stored by name and resolved at each draw. If that fails, a progress of 0.25 gives
  // a quarter of the alpha, or three quarters when inverted.
  if (!item.ruleName.empty()) {
    const std::int32_t rule = rule_texture ? rule_texture(item.ruleName) : 0;
    if (rule > 0) {
      sprite->ruleTextureId = rule;
      sprite->ruleProgress = item.ruleProgress;
      sprite->ruleVague = static_cast<float>(std::clamp(item.ruleSoftness, 0, 255)) / 255.0f;
      sprite->ruleInvert = item.ruleInvert ? 1 : 0;
    } else {
      // Without its rule picture the wipe becomes a plain cross-fade.
      sprite->opacity = item.manualAlpha * (item.ruleInvert ? 1 - item.ruleProgress : item.ruleProgress);
    }
  }
  return true;
}

// Releases the extra frames while the item still holds them, then removes it and releases the main
// texture. An unknown name is ignored, so the installers can call it without checking.
void FxItemDestroy(const std::string& name) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) return;
  for (std::int32_t id : item->extraFrames) Release(id);
  Release(FxItemRemove(name));
}

// Keeps the low 32 bits of the millisecond clock. The tick wraps after about 49.7 days, so ticks
// must be compared by their difference.
std::uint32_t FxTickNow() { return static_cast<std::uint32_t>(NowMs()); }

int FxItemsExpire(std::uint32_t now) {
  // Names are collected first because FxItemDestroy erases from the list being walked.
  std::vector<std::string> over;
  for (const FxItem& i : Items()) {
    if (!i.animated || i.inOpenBatch) continue;
    // The age as a signed 32-bit difference: right across the clock's wrap.
    const auto age = static_cast<std::int64_t>(static_cast<std::int32_t>(now - i.startTick));
    // Summed in 64 bits so that four large durations cannot overflow. A start still ahead of now
    // gives a negative age and keeps the item.
    const std::int64_t end = static_cast<std::int64_t>(i.delay) + i.fadeIn + i.hold + i.fadeOut;
    if (age >= end) over.push_back(i.name);
  }
  for (const std::string& name : over) FxItemDestroy(name);
  return static_cast<int>(over.size());
}

namespace {

// The timelines of the items that run on their start tick (not the manual
// pictures nor the ones with frames), moved by `delta` modulo 2^32.
void ShiftFxItemStarts(std::uint32_t delta) {
  for (FxItem& item : Items()) {
    if (!item.manual && item.extraFrames.empty()) item.startTick += delta;
  }
}

}  // namespace

void DelayFxItemStarts(std::uint32_t ms) { ShiftFxItemStarts(ms); }

// Moves the starts back by unsigned wrap-around: for 5 ms, 0u - 5 is 4294967291, and adding that
// modulo 2^32 subtracts 5, so the items are further along.
void AdvanceFxItemStarts(std::uint32_t ms) { ShiftFxItemStarts(0u - ms); }

void FxInstallShapeItem(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height,
                        float x, float y) {
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, texture_id, width, height);
  item.x = x;
  item.y = y;
}

// Sets the timeline and restarts it now, or at FxEndBatch for an item in an open batch. If the
// three durations add up to 0 the item is not animated: it shows at full strength after its delay
// and does not expire. Negative values count as 0.
void FxSetAnim(const std::string& name, std::int32_t fade_in, std::int32_t hold, std::int32_t fade_out,
               std::int32_t easing, std::int32_t delay) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) return;
  item->fadeIn = std::max(fade_in, 0);
  item->hold = std::max(hold, 0);
  item->fadeOut = std::max(fade_out, 0);
  item->easing = easing;
  item->delay = std::max(delay, 0);
  item->animated = static_cast<std::int64_t>(item->fadeIn) + item->hold + item->fadeOut > 0;
  item->startTick = FxTickNow();
}

void FxSetBlend(const std::string& name, std::int32_t mode) {
  if (FxItem* item = FxItemFind(name)) item->blend = mode == 2 ? 2 : 0;
}

void FxSpin(const std::string& name, float deg_per_sec, float start_deg) {
  if (FxItem* item = FxItemFind(name)) {
    item->spinDegPerSec = deg_per_sec;
    item->spinStartDeg = start_deg;
  }
}

// The transform runs on the same startTick and delay as the fade and does not restart them. A
// positive delay here replaces the one from FxSetAnim, while a later FxSetAnim overwrites it even
// with 0, so the order of the two calls matters.
void FxTransform(const std::string& name, float scale_from, float scale_to, float move_x, float move_y,
                 std::int32_t duration_ms, std::int32_t easing, std::int32_t delay) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) return;
  item->transformOn = true;
  item->scaleFrom = scale_from > 0 ? scale_from : 0.0001f;
  item->scaleTo = scale_to > 0 ? scale_to : 0.0001f;
  item->moveX = move_x;
  item->moveY = move_y;
  item->transformDuration = std::max(duration_ms, 0);
  item->transformEasing = easing;
  if (delay > 0) item->delay = delay;
}

void FxSetSmooth(const std::string& name, bool on) {
  if (FxItem* item = FxItemFind(name)) item->smooth = on;
}

// Also closes an open batch. The swap empties the list before any texture is released, so a
// release function that looks at the items finds none naming a texture already gone.
void FxRemoveAllItems() {
  g_batch_open = false;
  std::vector<FxItem> items;
  items.swap(Items());
  for (const FxItem& item : items) {
    for (std::int32_t id : item.extraFrames) Release(id);
    Release(item.texture_id);
  }
}

// Works out the sprite for tick now, and returns false while the item is held by a batch, waits
// for its delay, is fully faded or is below one pixel. Time t counts from the end of the delay.
// With fades of 200 and 300 ms around a hold of 500, t 850 is halfway through the fade-out, so
// alpha is 1 minus the eased 0.5.
bool FxTimedItemSprite(const FxItem& item, std::uint32_t now, SystemUiSprite* sprite) {
  if (item.texture_id == 0 || item.width <= 0 || item.height <= 0 || item.inOpenBatch) return false;
  const std::uint32_t elapsed = now - item.startTick;
  if (elapsed < static_cast<std::uint32_t>(std::max(item.delay, 0))) return false;
  const float t = static_cast<float>(elapsed - static_cast<std::uint32_t>(std::max(item.delay, 0)));
  float alpha = 1.0f;
  if (item.animated) {
    const auto fade_in = static_cast<float>(item.fadeIn), hold = static_cast<float>(item.hold);
    // With no fade-out neither branch applies after the hold, and alpha stays 1 until
    // FxItemsExpire removes the item.
    if (item.fadeIn > 0 && t < fade_in) {
      alpha = ApplyEaseCurve(t / fade_in, item.easing);
    } else if (t >= fade_in + hold && item.fadeOut > 0) {
      alpha = 1.0f - ApplyEaseCurve(std::min(1.0f, (t - fade_in - hold) / static_cast<float>(item.fadeOut)),
                                    item.easing);
    }
  }
  if (!(alpha > 0)) return false;
  float scale = 1.0f, dx = 0.0f, dy = 0.0f;
  if (item.transformOn) {
    // A duration below 1 jumps straight to the end state, which also avoids dividing by zero; past
    // the end u stays 1.
    const float u = item.transformDuration < 1 || t / static_cast<float>(item.transformDuration) > 1
                        ? 1.0f
                        : t / static_cast<float>(item.transformDuration);
    const float q = ApplyEaseCurve(u, item.transformEasing);
    scale = item.scaleFrom + (item.scaleTo - item.scaleFrom) * q;
    dx = q * item.moveX;
    dy = q * item.moveY;
  }
  const auto w = static_cast<float>(item.width), h = static_cast<float>(item.height);
  if (w * scale < 1 || h * scale < 1) return false;
  // Scales about the item's centre: x 10, width 100 and scale 0.5 put the left edge at 10 + 50 -
  // 25 = 35.
  const float left = item.x + dx + w / 2 - w * scale / 2;
  const float top = item.y + dy + h / 2 - h * scale / 2;
  *sprite = SystemUiSprite{};
  sprite->textureId = item.texture_id;
  // A smooth item keeps its fraction of a pixel, while others snap to whole pixels, so their slow
  // moves advance in steps.
  if (item.smooth) {
    sprite->x = static_cast<std::int32_t>(std::floor(left));
    sprite->y = static_cast<std::int32_t>(std::floor(top));
    sprite->offsetX = left - std::floor(left);
    sprite->offsetY = top - std::floor(top);
  } else {
    sprite->x = static_cast<std::int32_t>(left + 0.5f);
    sprite->y = static_cast<std::int32_t>(top + 0.5f);
  }
  sprite->width = static_cast<std::int32_t>(w * scale + 0.5f);
  sprite->height = static_cast<std::int32_t>(h * scale + 0.5f);
  sprite->opacity = std::min(1.0f, alpha);
  sprite->blendMode = item.blend == 2 ? 4 : 0;  // the compositor's numbering: 4 is screen
  if (item.spinDegPerSec != 0 || item.spinStartDeg != 0) {
    sprite->rotation = (t / 1000.0f * item.spinDegPerSec + item.spinStartDeg) * std::numbers::pi_v<float> / 180.0f;
  }
  static int logged = 0;
  // The counter is shared by all items, so the log holds the first 12 draws of the process rather
  // than 12 per item.
  if (logged < 12) {
    ++logged;
    char number[32];
    const std::string opacity(number, std::to_chars(number, number + sizeof number,
                                                    static_cast<double>(sprite->opacity), std::chars_format::fixed, 6)
                                          .ptr);
    DebugLog("[FX] draw id=" + item.name + " tex=" + std::to_string(item.texture_id) + " rect=" +
             std::to_string(sprite->x) + "," + std::to_string(sprite->y) + " " + std::to_string(sprite->width) + "x" +
             std::to_string(sprite->height) + " alpha=" + opacity + " blend=" + std::to_string(item.blend) + "\n");
  }
  return true;
}

void EnsureFxTextureFactory() {
  FxTextureFactory& f = GetFxTextureFactory();
  // A set from_pixels marks the factory as installed, and its other functions are then left as
  // they are, even if empty; the callers here test each one before use. Without from_pixels all
  // five are replaced.
  if (f.from_pixels) return;
  f.from_pixels = [](const std::uint8_t* bgra, std::int32_t w, std::int32_t h) {
    RenderCore& core = GetRenderCore();
    return core.IsInitialized() ? core.CreateSystemUiTextureFromBgra32(bgra, w, h, w * 4) : 0;
  };
  f.from_pixels_many = [](const BgraPixelsView* pictures, std::size_t count, std::int32_t* ids) {
    RenderCore& core = GetRenderCore();
    // Zeroed ids make the caller read each picture as failed.
    if (!core.IsInitialized()) {
      std::fill(ids, ids + count, 0);
      return;
    }
    core.CreateSystemUiTexturesFromBgra32(pictures, static_cast<int>(count), ids);
  };
  f.from_file = [](const std::string& path, const char* tag, std::int32_t* w, std::int32_t* h) {
    int id = 0, iw = 0, ih = 0;
    if (!GetRenderCore().IsInitialized() || !LoadTaggedTexture(path, tag, true, &id, &iw, &ih)) return 0;
    *w = iw;
    *h = ih;
    return id;
  };
  f.exists = [](const std::string& path) {
    std::string resolved;
    return ResolveScriptImageName(path, &resolved);
  };
  // Pictures loaded by name are in the texture registry; it must never
  // name a texture that is gone.
  f.release = [](std::int32_t id) {
    UntrackTextureResource(id);
    GetRenderCore().ReleaseTexture(id);
  };
}

}  // namespace torvex
