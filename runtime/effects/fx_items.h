// FX items: named pictures drawn over the scene with a transform and an
// optional rule-image wipe. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct FxItem {
  std::string name;
  std::int32_t texture_id = 0;  ///< render-core texture; 0 while none
  std::int32_t width = 0, height = 0;
  float alpha = 1.0f, x = 0.0f, y = 0.0f, scale = 1.0f;
  std::string rule;
  float progress = 0.0f;
  std::int32_t vague = 0;
  bool reversed = false;
};

/// Adds an item (or replaces the picture of one of that name).
FxItem& FxItemCreate(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height);
FxItem* FxItemFind(const std::string& name);
/// Removes the item; answers its texture id (0 when none) for the caller to release.
std::int32_t FxItemRemove(const std::string& name);
void FxItemSetTransform(const std::string& name, float alpha, float x, float y, float scale);
void FxItemSetRule(const std::string& name, const std::string& rule, float progress, std::int32_t vague,
                   bool reversed);
/// The items in the order they were created (drawing order).
const std::vector<FxItem>& FxItems();

}  // namespace torvex
