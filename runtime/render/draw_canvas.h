// The drawing canvas of the Draw object and the off-screen render targets:
// a queue of vector shapes over an optional flattened bitmap, rasterised on
// the processor with anti-aliased edges and uploaded as a texture when
// composed. The screen canvas (1280x720) is shown over the scene; targets
// are used by other layers through their handle (0x40000000 + id).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

constexpr int kRenderTargetHandleBase = 0x40000000;

struct CanvasShape {
  std::uint32_t kind = 0;  ///< 0 clear, 1 fillRect, 2 rect, 3 line, 4 fillCircle, 5 circle
  float v[4] = {};
  float thickness = 1.0f;
  std::int32_t r = 0, g = 0, b = 0, a = 0;
};

struct DrawCanvas {
  int width = 1280, height = 720;
  std::vector<CanvasShape> shapes;
  std::uint64_t revision = 0, clearRevision = 0;
  std::vector<std::uint8_t> flattened;  ///< BGRA, empty until the first flattening
  int flattenedWidth = 0, flattenedHeight = 0;
  std::uint64_t flattenedTotal = 0;
  double cost = 0;
  // Screen canvas only.
  std::map<int, std::unique_ptr<DrawCanvas>> targets;
  int nextTargetId = 1;
  int activeTarget = 0;

  /// Drops non-finite shapes and clamps the rest; flattens above 65,536 queued shapes.
  void AddShape(std::uint32_t kind, float a, float b, float c, float d, float thickness, int red, int green,
                int blue, int alpha);
  void Flatten();
  /// Empties the queue and the flattened bitmap; queues a clear shape when alpha > 0.
  void Clear(int red, int green, int blue, int alpha);
  /// Each side clamped to 1..4096; empties everything.
  void Resize(int width, int height);
  /// Refused (0) above 8,388,608 pixels, 64 targets or 16,777,216 pixels in all.
  int CreateTarget(int width, int height);
  void DestroyTarget(int id);
  void SetActiveTarget(int id);
  /// The canvas the Draw methods write to.
  DrawCanvas& Active();
};
DrawCanvas& GetDrawCanvas();

/// Blends a colour (coverage already times alpha/255) over a BGRA pixel.
void BlendPixelOver(std::uint8_t* pixel, int red, int green, int blue, float coverage);
/// Rasterises the canvas's shapes from `first` on into a BGRA buffer of bw x bh.
void RasteriseCanvasShapes(const DrawCanvas& canvas, std::uint8_t* pixels, int bw, int bh, std::size_t first);
/// Clips a segment to the box; false when it lies entirely outside.
bool ClipSegmentToBox(float* x0, float* y0, float* x1, float* y1, float left, float top, float right, float bottom);

/// What a pixel buffer shows of its canvas: the size it was rendered at,
/// the canvas's clear counter then, and how many of the canvas's commands
/// since that clear it holds (baked ones included).
struct CanvasReplayState {
  bool valid = false;
  int width = 0, height = 0;
  std::uint64_t clearCounter = 0;
  std::uint64_t drawn = 0;
};
/// Brings `pixels` (BGRA, stride width x 4) to the canvas's content at
/// max(1, width) x max(1, height). A buffer that still shows an earlier
/// state of the canvas at that size only gets the newer commands drawn on
/// top; any other starts blank from the baked image. Afterwards a list of
/// more than 4096 commands, or one that cost more than 8 times the canvas
/// area, is baked. Answers how many commands were drawn.
std::size_t RenderCanvasPixels(DrawCanvas& canvas, int width, int height, std::vector<std::uint8_t>* pixels,
                               CanvasReplayState* state);
/// The canvas's baked image scaled into `pixels` at width x height
/// (bilinear, colours weighted by alpha); nothing without a baked image.
void DrawCanvasBakedImage(const DrawCanvas& canvas, std::vector<std::uint8_t>* pixels, int width, int height);

/// A canvas's texture: valid while its id is not 0 and both generations
/// are the render core's current ones.
struct CanvasTextureEntry {
  int texture = 0, width = 0, height = 0;
  std::uint64_t revision = 0;
  std::uint32_t textureGeneration = 0, deviceGeneration = 0;
  std::vector<std::uint8_t> pixels;
  CanvasReplayState replay;
};
struct CanvasTextureCache {
  CanvasTextureEntry screen;
  std::map<int, CanvasTextureEntry> targets;
  std::uint64_t composedRevision = 0;
  bool dirty = false;  ///< a target went: the next frame tick composes again
};
CanvasTextureCache& GetCanvasTextureCache();

/// The entry's texture brought to the canvas's revision at width x height:
/// rewritten in place when the size is kept, else made anew. 0 for an empty
/// size or a failed creation. `changed_id` (when given) becomes true unless
/// the answer is the id the entry had; `busy` when the in-place upload slot
/// was still busy (the next call uploads again).
int SyncCanvasTexture(CanvasTextureEntry* entry, DrawCanvas& canvas, int width, int height,
                      bool* changed_id = nullptr, bool* busy = nullptr);
/// The target's texture synced; the handle (id + 0x40000000), 0 when there is no target.
int GetRenderTargetTexture(int id);
/// The texture id a handle stands for: below 0x40000000 the id itself, else
/// the synced texture of render target (handle - 0x40000000), 0 when none.
int ResolveTextureHandle(int handle);

/// The screen canvas over the design area, appended directly.
void ComposeDrawCanvas(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode);
/// The same over a given client rectangle (the title's background): the
/// texture is made at that size, halved while it is over the caps.
void ComposeDrawCanvasAt(std::vector<SystemUiSprite>* list, int x, int y, int width, int height);
/// Whether the canvas changed since it was last composed.
bool DrawCanvasChangedSinceComposed();

}  // namespace torvex
