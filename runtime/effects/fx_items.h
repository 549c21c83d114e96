// FX items: named pictures drawn over the scene. Two kinds share the list:
// the pictures of scene transitions, laid out in a design space of their own
// with a transform and an optional rule-image wipe, and the shape items of
// the FX commands, placed in client pixels and timed by fades, a scale and
// move tween and a spin. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/render/render_core.h"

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
  /// Shape items: x and y are the top-left corner in client pixels; other
  /// items: the offset in design pixels.
  float alpha = 1.0f, x = 0.0f, y = 0.0f, scale = 1.0f;
  bool shape = false;  ///< a shape item (client pixels, timed, blended)
  std::string rule;
  float progress = 0.0f;
  std::int32_t vague = 0;
  bool reversed = false;
  /// A timed item: after delay + fade-in + hold + fade-out from its start it
  /// is removed, unless it loops.
  bool animated = false, looping = false;
  std::uint32_t startTick = 0;  ///< FxTickNow when its clock (re)started
  std::int32_t delay = 0, fadeIn = 0, hold = 0, fadeOut = 0;
  std::int32_t easing = 1;  ///< an ApplyEaseCurve curve
  /// Made while an FX batch is open; cleared when the batch closes, when the
  /// item starts. Saves leave such items out.
  bool inOpenBatch = false;
  std::int32_t blend = 0;  ///< 0 normal, 2 screen
  bool transformOn = false;
  float scaleFrom = 1.0f, scaleTo = 1.0f, moveX = 0.0f, moveY = 0.0f;
  std::int32_t transformDuration = 0, transformEasing = 1;
  float spinDegPerSec = 0.0f, spinStartDeg = 0.0f;
  bool smooth = false;  ///< placed with sub-pixel offsets
};

/// The FX items' clock: the low 32 bits of the engine's millisecond clock.
/// Ages are taken modulo 2^32, so they stay right across its wrap.
std::uint32_t FxTickNow();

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
/// Removes the timed, non-looping, started items whose time is over at
/// `now`, with their textures; answers how many went.
int FxItemsExpire(std::uint32_t now);
/// Moves the start of every item that is neither a manual picture nor has
/// animation frames `ms` later, so that its timeline loses that time.
void DelayFxItemStarts(std::uint32_t ms);

/// A shape item in place of any item of that name, starting now (or when an
/// open batch closes). It owns the texture.
void FxInstallShapeItem(const std::string& name, std::int32_t texture_id, std::int32_t width, std::int32_t height,
                        float x, float y);
/// The timing of the first item of the name (negative times count as 0);
/// restarts its clock. Nothing when there is none.
void FxSetAnim(const std::string& name, std::int32_t fade_in, std::int32_t hold, std::int32_t fade_out,
               std::int32_t easing, std::int32_t delay);
/// Mode 2 is screen blending, anything else normal.
void FxSetBlend(const std::string& name, std::int32_t mode);
void FxSpin(const std::string& name, float deg_per_sec, float start_deg);
/// A scale and move tween (the move in client pixels) from the item's start.
void FxTransform(const std::string& name, float scale_from, float scale_to, float move_x, float move_y,
                 std::int32_t duration_ms, std::int32_t easing, std::int32_t delay);
void FxSetSmooth(const std::string& name, bool on);
/// Removes every item with its textures and closes an open batch.
void FxRemoveAllItems();
/// The sprite of a shape item at `now`; false while it is not shown
/// (pending, delayed, faded out or too small).
bool FxShapeItemSprite(const FxItem& item, std::uint32_t now, SystemUiSprite* sprite);
/// The render core's textures, unless a test put its own factory in place.
void EnsureFxTextureFactory();

}  // namespace torvex
