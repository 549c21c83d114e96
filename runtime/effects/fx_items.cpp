#include "runtime/effects/fx_items.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/clock.h"
#include "runtime/core/debug_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/screen_effect_math.h"

namespace torvex {
namespace {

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

std::int32_t FxItemRemove(const std::string& name) {
  auto& items = Items();
  const auto it = std::find_if(items.begin(), items.end(), [&](const FxItem& i) { return i.name == name; });
  if (it == items.end()) return 0;
  const std::int32_t id = it->texture_id;
  items.erase(it);
  return id;
}

void FxItemSetTransform(const std::string& name, float alpha, float x, float y, float scale) {
  if (FxItem* item = FxItemFind(name)) {
    item->alpha = alpha;
    item->x = x;
    item->y = y;
    item->scale = scale;
  }
}

void FxItemSetRule(const std::string& name, const std::string& rule, float progress, std::int32_t vague,
                   bool reversed) {
  if (FxItem* item = FxItemFind(name)) {
    item->rule = rule;
    item->progress = progress;
    item->vague = vague;
    item->reversed = reversed;
  }
}

const std::vector<FxItem>& FxItems() { return Items(); }

FxTextureFactory& GetFxTextureFactory() {
  static FxTextureFactory factory;
  return factory;
}

void SetFxTextureFactory(FxTextureFactory factory) { GetFxTextureFactory() = std::move(factory); }

void FxBeginBatch() { g_batch_open = true; }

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

bool FxImageFromPixels(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                       std::int32_t design_width, std::int32_t design_height) {
  const FxTextureFactory& f = GetFxTextureFactory();
  if (bgra == nullptr || width <= 0 || height <= 0 || !f.from_pixels) return false;
  const std::int32_t id = f.from_pixels(bgra, width, height);
  if (id == 0) return false;
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, id, width, height);
  item.design_width = design_width;
  item.design_height = design_height;
  return true;
}

bool FxManualImage(const std::string& name, const std::string& path, std::int32_t design_width,
                   std::int32_t design_height) {
  const FxTextureFactory& f = GetFxTextureFactory();
  std::int32_t w = 0, h = 0;
  const std::int32_t id = path.empty() || !f.from_file ? 0 : f.from_file(path, &w, &h);
  if (id == 0) return false;
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, id, w, h);
  item.design_width = design_width;
  item.design_height = design_height;
  item.manual = true;
  return true;
}

bool FxImageAddFrame(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr || !item->image || bgra == nullptr || width != item->width || height != item->height ||
      item->frame_textures.size() >= kMaxExtraFrames || !GetFxTextureFactory().from_pixels) {
    return false;
  }
  const std::int32_t id = GetFxTextureFactory().from_pixels(bgra, width, height);
  if (id == 0) return false;
  item = FxItemFind(name);
  if (item == nullptr) {
    Release(id);
    return false;
  }
  item->frame_textures.push_back(id);
  return true;
}

void FxImageSetFrameInterval(const std::string& name, std::int32_t ms) {
  if (FxItem* item = FxItemFind(name)) item->frame_interval_ms = ms;
}

void FxItemDestroy(const std::string& name) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) return;
  for (std::int32_t id : item->frame_textures) Release(id);
  Release(FxItemRemove(name));
}

std::uint32_t FxTickNow() { return static_cast<std::uint32_t>(NowMs()); }

int FxItemsExpire(std::uint32_t now) {
  std::vector<std::string> over;
  for (const FxItem& i : Items()) {
    if (!i.animated || i.looping || i.inOpenBatch) continue;
    // The age as a signed 32-bit difference: right across the clock's wrap.
    const auto age = static_cast<std::int64_t>(static_cast<std::int32_t>(now - i.startTick));
    const std::int64_t end = static_cast<std::int64_t>(i.delay) + i.fadeIn + i.hold + i.fadeOut;
    if (age >= end) over.push_back(i.name);
  }
  for (const std::string& name : over) FxItemDestroy(name);
  return static_cast<int>(over.size());
}

void DelayFxItemStarts(std::uint32_t ms) {
  for (FxItem& item : Items()) {
    if (!item.manual && item.frame_textures.empty()) item.startTick += ms;
  }
}

void FxInstallShapeItem(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height,
                        float x, float y) {
  FxItemDestroy(name);
  FxItem& item = FxItemCreate(name, texture_id, width, height);
  item.shape = true;
  item.image = false;
  item.x = x;
  item.y = y;
}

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

void FxRemoveAllItems() {
  g_batch_open = false;
  std::vector<FxItem> items;
  items.swap(Items());
  for (const FxItem& item : items) {
    for (std::int32_t id : item.frame_textures) Release(id);
    Release(item.texture_id);
  }
}

bool FxShapeItemSprite(const FxItem& item, std::uint32_t now, SystemUiSprite* sprite) {
  if (item.texture_id == 0 || item.width <= 0 || item.height <= 0 || item.inOpenBatch) return false;
  const std::uint32_t elapsed = now - item.startTick;
  if (elapsed < static_cast<std::uint32_t>(std::max(item.delay, 0))) return false;
  const float t = static_cast<float>(elapsed - static_cast<std::uint32_t>(std::max(item.delay, 0)));
  float alpha = 1.0f;
  if (item.animated) {
    const auto fade_in = static_cast<float>(item.fadeIn), hold = static_cast<float>(item.hold);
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
  const float left = item.x + dx + w / 2 - w * scale / 2;
  const float top = item.y + dy + h / 2 - h * scale / 2;
  *sprite = SystemUiSprite{};
  sprite->textureId = item.texture_id;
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
  if (f.from_pixels) return;
  f.from_pixels = [](const std::uint8_t* bgra, std::int32_t w, std::int32_t h) {
    RenderCore& core = GetRenderCore();
    return core.IsInitialized() ? core.CreateSystemUiTextureFromBgra32(bgra, w, h, w * 4) : 0;
  };
  f.from_file = [](const std::string& path, std::int32_t* w, std::int32_t* h) {
    std::unique_ptr<ImageBgra> image;
    std::string opened;
    unsigned iw = 0, ih = 0;
    RenderCore& core = GetRenderCore();
    if (!core.IsInitialized() || !LoadImage(path, &opened, &image, &iw, &ih) || !image) return 0;
    *w = static_cast<std::int32_t>(iw);
    *h = static_cast<std::int32_t>(ih);
    return core.CreateSystemUiTextureFromBgra32(image->pixels.data(), *w, *h, image->stride);
  };
  f.release = [](std::int32_t id) { GetRenderCore().ReleaseTexture(id); };
}

}  // namespace torvex
