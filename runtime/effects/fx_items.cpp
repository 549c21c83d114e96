#include "runtime/effects/fx_items.h"

#include <algorithm>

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
  g_batch_open = false;
  for (FxItem& item : Items()) item.inOpenBatch = false;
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

int FxItemsExpire(double now_ms) {
  std::vector<std::string> over;
  for (const FxItem& i : Items()) {
    const double end = i.startMs + i.delayMs + i.fadeInMs + i.holdMs + i.fadeOutMs;
    if (i.animated && !i.looping && now_ms >= end) over.push_back(i.name);
  }
  for (const std::string& name : over) FxItemDestroy(name);
  return static_cast<int>(over.size());
}

void DelayFxItemStarts(double ms) {
  for (FxItem& item : Items()) {
    if (!item.manual && item.frame_textures.empty()) item.startMs += ms;
  }
}

}  // namespace torvex
