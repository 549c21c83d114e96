// FX items: named pictures drawn over the scene with a transform and an
// optional rule-image wipe. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

struct FxItem {
  std::string name;
  std::int32_t texture_id = 0;  ///< render-core texture; 0 while none
  std::int32_t width = 0, height = 0;
  std::int32_t design_width = 1280, design_height = 720;
  bool image = true;
  bool manual = false;  ///< a picture file placed by FxManualImage
  std::vector<std::int32_t> frame_textures;  ///< frames after the first
  std::int32_t frame_interval_ms = 0;
  float alpha = 1.0f, x = 0.0f, y = 0.0f, scale = 1.0f;
  std::string rule;
  float progress = 0.0f;
  std::int32_t vague = 0;
  bool reversed = false;
  /// A timed item: after delay + fade-in + hold + fade-out from its start it
  /// is removed, unless it loops.
  bool animated = false, looping = false;
  double startMs = 0;
  float delayMs = 0, fadeInMs = 0, holdMs = 0, fadeOutMs = 0;
  /// Made while an FX batch is open; cleared when the batch closes. Saves
  /// leave such items out.
  bool inOpenBatch = false;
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

/// Where FX textures come from; the render core by default.
struct FxTextureFactory {
  std::function<std::int32_t(const std::uint8_t* bgra, std::int32_t width, std::int32_t height)> from_pixels;
  std::function<std::int32_t(const std::string& path, std::int32_t* width, std::int32_t* height)> from_file;
  std::function<void(std::int32_t id)> release;
};
void SetFxTextureFactory(FxTextureFactory factory);
FxTextureFactory& GetFxTextureFactory();

/// Opens and closes a batch of FX items that appear together.
void FxBeginBatch();
void FxEndBatch();
/// An image item from BGRA pixels; false when no texture could be made.
bool FxImageFromPixels(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                       std::int32_t design_width, std::int32_t design_height);
/// An image item from a picture file; false when it does not load.
bool FxManualImage(const std::string& name, const std::string& path, std::int32_t design_width,
                   std::int32_t design_height);
/// Adds an animation frame of the item's size (at most 15 extra frames).
bool FxImageAddFrame(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height);
void FxImageSetFrameInterval(const std::string& name, std::int32_t ms);
/// Removes an item with its textures.
void FxItemDestroy(const std::string& name);
/// Removes the timed, non-looping items whose time is over at `now_ms`, with
/// their textures; answers how many went.
int FxItemsExpire(double now_ms);
/// Moves the start of every item that is neither a manual picture nor has
/// animation frames `ms` later, so that its timeline loses that time.
void DelayFxItemStarts(double ms);

}  // namespace torvex
