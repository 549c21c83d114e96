// The 2D sprite batch of the 2D game modes: every sprite of a frame goes
// into an off-screen scene target at the game's own resolution, which is
// then enlarged by a whole factor (1..8) with nearest-pixel sampling into
// an output target registered with the render core as an ordinary texture.
// A batch is bound to one device: after a device recovery it drops all it
// owns, stays not ready and its owner makes a new one.
// Begin, SetView, Draw, DrawMany, End and the getters belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace torvex {
class RenderCore;
}

namespace vk2d {

/// One sprite; also the per-instance data (48 bytes).
struct SpriteInstance2D {
  float x = 0, y = 0, w = 0, h = 0;
  float rotation = 0;
  float pivotX = 0.5f, pivotY = 0.5f;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  std::uint32_t colour = 0xFFFFFFFFu;  ///< bytes red, green, blue, alpha from the lowest
};
static_assert(sizeof(SpriteInstance2D) == 48, "instance layout");

struct SpriteView2D {
  float scrollX = 0, scrollY = 0, zoom = 1, rotation = 0, offsetX = 0, offsetY = 0;
};

struct SpriteBatchStats2D {
  int sprites = 0, drawCalls = 0, dropped = 0;
};

struct SpriteDraw2D {
  SpriteInstance2D instance;
  std::int32_t textureId = 0;
  std::uint8_t blend = 0, layer = 0;
};

struct SpriteRun2D {
  std::int32_t textureId = 0;
  std::uint8_t blend = 0, world = 0;
  std::int32_t first = 0, count = 0;
  /// Every sprite of the run has the colour 0xFFFFFFFF (its texels as they are).
  std::uint8_t plain = 0;
};

/// Queued draws sorted by layer (stable) and cut into runs of one texture,
/// blend byte, space and plainness.
struct SpriteBatchBuilder2D {
  int capacity = 16384;
  std::vector<SpriteDraw2D> draws;
  std::vector<int> order;
  std::vector<SpriteInstance2D> sorted;
  std::vector<SpriteRun2D> runs;
  int dropped = 0;
  void Build();
};

/// Clip-space constants: a point p maps to (a x + c y + tx, b x + d y + ty).
struct SpriteRunConstants2D {
  float m[4] = {1, 0, 0, 1};
  float t[4] = {0, 0, 0, 0};
};
/// The world set (with the view) or the screen set of a scene of width x height.
SpriteRunConstants2D BuildSpriteTransform2D(int width, int height, const SpriteView2D* view);

class ISpriteBatch2D {
 public:
  virtual ~ISpriteBatch2D() = default;
  virtual bool IsReady() const = 0;
  virtual bool SetTargetSize(int width, int height) = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void SetMaxSprites(int count) = 0;
  virtual bool SetScale(int scale) = 0;
  virtual int GetScale() const = 0;
  virtual int GetOutputWidth() const = 0;
  virtual int GetOutputHeight() const = 0;
  /// RGBA rows of width x 4 bytes, straight alpha; 0 on failure.
  virtual int CreateTexture(const std::uint8_t* pixels, int width, int height, bool pointFilter) = 0;
  virtual void DestroyTexture(int textureId) = 0;
  virtual void DestroyAllTextures() = 0;
  /// Clear colour packed 0xAABBGGRR.
  virtual void Begin(std::uint32_t clearColour) = 0;
  virtual void SetView(const SpriteView2D& view) = 0;
  /// Layers 0..11 follow the view, 12..15 are screen layers; blend 1 adds.
  virtual bool Draw(int layer, int textureId, std::uint8_t blend, const SpriteInstance2D& instance) = 0;
  virtual void DrawMany(int layer, int textureId, std::uint8_t blend, const SpriteInstance2D* instances,
                        int count) = 0;
  virtual void End() = 0;
  virtual int GetOutputTextureId() = 0;
  virtual std::uint32_t GetDeviceGeneration() const = 0;
  virtual SpriteBatchStats2D GetStats() const = 0;
};

/// Null without a render core or when the batch cannot be set up.
std::unique_ptr<ISpriteBatch2D> CreateDx12SpriteBatch2D(torvex::RenderCore* core);

}  // namespace vk2d

namespace vk2d {
/// The output target as tight rows of 4 bytes a pixel (tests).
bool ReadSpriteBatchOutputForTest(ISpriteBatch2D* batch, std::vector<std::uint8_t>* pixels);
}  // namespace vk2d
