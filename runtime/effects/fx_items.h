// FX items: named pictures drawn over the scene. Three kinds share the list:
// the shape items and script images of the FX commands, placed in client
// pixels and timed by fades, a scale and move tween and a spin, and the
// manual pictures of the scene-transition players, laid out in a design
// space of their own with a zoom, frames and an optional rule-image wipe.
// Main thread only.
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
  /// Displayed size in client pixels (a manual picture's own size).
  std::int32_t width = 0, height = 0;
  /// Shape and script-image items: the top-left corner in client pixels.
  float x = 0.0f, y = 0.0f;
  /// A picture of the scene-transition players, laid out in its own design
  /// space; invisible (manualAlpha 0) until they set its parameters.
  bool manual = false;
  std::int32_t designWidth = 1280, designHeight = 720;
  std::int32_t manualWidth = 0, manualHeight = 0;  ///< the picture in design pixels
  float manualAlpha = 0.0f, manualX = 0.0f, manualY = 0.0f;
  float manualScale = 1.0f;  ///< about the design centre
  /// A rule picture wipes the manual picture in by ruleProgress (0..1).
  std::string ruleName;
  float ruleProgress = 0.0f;
  std::int32_t ruleSoftness = 64;  ///< 0..255
  bool ruleInvert = false;
  std::vector<std::int32_t> extraFrames;  ///< frames after the main picture
  std::int32_t frameInterval = 0;         ///< ms per frame
  std::uint32_t frameStartTick = 0;
  /// A timed item: after delay + fade-in + hold + fade-out from its start it
  /// is removed.
  bool animated = false;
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
/// The items in the order they were created (drawing order).
const std::vector<FxItem>& FxItems();

/// Where FX textures come from; the render core by default. `from_file`
/// loads a script image name under a log tag; `exists` tells whether a name
/// resolves to a file (null: every name does).
struct FxTextureFactory {
  std::function<std::int32_t(const std::uint8_t* bgra, std::int32_t width, std::int32_t height)> from_pixels;
  std::function<std::int32_t(const std::string& path, const char* tag, std::int32_t* width, std::int32_t* height)>
      from_file;
  std::function<void(std::int32_t id)> release;
  std::function<bool(const std::string& path)> exists{};
  /// Several at once (ids[i] 0 where one cannot be made); without it each
  /// goes through from_pixels.
  std::function<void(const BgraPixelsView* pictures, std::size_t count, std::int32_t* ids)> from_pixels_many{};
};
void SetFxTextureFactory(FxTextureFactory factory);
FxTextureFactory& GetFxTextureFactory();

/// Opens and closes a batch of FX items that appear together.
void FxBeginBatch();
void FxEndBatch();

/// A script image: the picture at (x, y) in FX design pixels, `width` x
/// `height` of them (0: the picture's own size), scaled to the client area
/// like the shapes. Nothing while shapes are only preloaded; a picture that
/// does not load leaves an earlier item of the name as it was.
void FxImage(const std::string& name, const std::string& path, float x, float y, float width, float height);
/// A manual picture from a file or from BGRA pixels (1..4096 a side, at most
/// 8388608 pixels) in a design space of its own (1280 x 720 where a side is
/// below 1); false, and nothing changes, when it cannot be made.
bool FxManualImage(const std::string& name, const std::string& path, std::int32_t design_width,
                   std::int32_t design_height);
bool FxManualImageFromPixels(const std::string& name, const std::uint8_t* bgra, std::int32_t width,
                             std::int32_t height, std::int32_t design_width, std::int32_t design_height);
/// A manual picture that cycles through frames: the first picture, then the
/// others as FxManualAddFrame adds them (the same size as the first, rows
/// 4 x width bytes apart), their textures made together. False, and nothing changes, when the first
/// cannot be made; a frame that cannot be made is left out.
bool FxManualImageWithFrames(const std::string& name, const std::vector<BgraPixelsView>& frames,
                             std::int32_t design_width, std::int32_t design_height);
/// A manual picture of one colour (BGRA, the picture's bytes in order),
/// width x height design pixels: one texel stretched over it, which every
/// filter draws as that colour. Same limits and answer as above.
bool FxManualImageOfColour(const std::string& name, const std::uint8_t bgra[4], std::int32_t width,
                           std::int32_t height, std::int32_t design_width, std::int32_t design_height);
/// These change only a manual picture (the first item of the name).
/// Opacity (0..1), offset in design pixels and zoom (0.0001 where not above 0).
void FxManualSetParams(const std::string& name, float alpha, float x, float y, float scale);
/// Restarts the frame cycle now; negative counts as 0.
void FxManualSetFrameInterval(const std::string& name, std::int32_t ms);
void FxManualSetRule(const std::string& name, const std::string& rule, float progress, std::int32_t softness,
                     bool invert);
/// Adds a frame of exactly the picture's size; at most 15 extra frames.
bool FxManualAddFrame(const std::string& name, const std::uint8_t* bgra, std::int32_t width, std::int32_t height);
/// The sprite of a manual picture in a client area (the design frame fitted,
/// centred across and, while `content_aspect` is 0, down) at `now`; false
/// when it is not shown. `rule_texture` answers a rule picture's texture.
bool DrawFxManualItem(const FxItem& item, std::int32_t client_width, std::int32_t client_height,
                      std::int32_t content_aspect, std::uint32_t now,
                      const std::function<std::int32_t(const std::string&)>& rule_texture, SystemUiSprite* sprite);
/// Removes an item with its textures.
void FxItemDestroy(const std::string& name);
/// Removes the timed, started items whose time is over at
/// `now`, with their textures; answers how many went.
int FxItemsExpire(std::uint32_t now);
/// Moves the start of every item that is neither a manual picture nor has
/// animation frames `ms` later, so that its timeline loses that time.
void DelayFxItemStarts(std::uint32_t ms);
/// The same items' timelines `ms` further on, as if that time had passed.
void AdvanceFxItemStarts(std::uint32_t ms);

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
/// The sprite of a shape or script-image item at `now`; false while it is
/// not shown (pending, delayed, faded out or too small).
bool FxTimedItemSprite(const FxItem& item, std::uint32_t now, SystemUiSprite* sprite);
/// The render core's textures, unless a test put its own factory in place.
void EnsureFxTextureFactory();

}  // namespace torvex
