#include "runtime/effects/fx_items.h"

#include <algorithm>

namespace torvex {
namespace {

std::vector<FxItem>& Items() {
  static std::vector<FxItem> items;
  return items;
}

}  // namespace

FxItem& FxItemCreate(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height) {
  FxItem* item = FxItemFind(name);
  if (item == nullptr) {
    Items().push_back({});
    item = &Items().back();
    item->name = name;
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

}  // namespace torvex
