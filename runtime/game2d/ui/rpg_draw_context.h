// The host's draw context: draws are recorded as fixed-size commands during
// a frame and turned into sprites of the 2D batch once the game's world has
// been drawn; canvases are pixel buffers kept here that become batch
// textures when they are new or were written. Two adapters wrap a context
// for one draw pass: one stamps its own layer on every draw, one shifts
// every draw by an offset and reports a size of its own. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/game2d_draw_context.h"

namespace vk2d {
class ISpriteBatch2D;
struct SpriteInstance2D;
}  // namespace vk2d

namespace torvex {

/// What a draw context needs of the 2D host.
class IRpgDrawServices {
 public:
  virtual ~IRpgDrawServices() = default;
  /// Changes at every end of a game and every loss of the batch.
  virtual std::int32_t TextureGeneration() = 0;
  /// The platform's text rasteriser (outputs emptied first); false without
  /// a platform.
  virtual bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                             std::int32_t* width, std::int32_t* height) = 0;
  /// The sprite batch; null while there is none.
  virtual vk2d::ISpriteBatch2D* SpriteBatch() = 0;
  /// A frame id of the loaded sheets ("sheet:frame" or a bare name); 0 when
  /// unknown.
  virtual std::int32_t FindSheetFrame(std::string_view name) = 0;
  /// The frame of `id` at the animation time as a sprite at (x, y) and its
  /// texture; false when it does not resolve.
  virtual bool ResolveSprite(std::int32_t id, float time, float x, float y, float rotation, float scale,
                             vk2d::SpriteInstance2D* instance, std::uint32_t* texture) = 0;
  /// The plain texture and its solid centre square; 0 while there is none.
  virtual std::uint32_t WhiteTexture(float rect[4]) = 0;
  /// A sound effect at the game time, volume 1, pan 0.
  virtual void PlaySe(std::string_view name) = 0;
};

inline constexpr std::int32_t kRpgCanvasMaxSide = 4096;

struct RpgCanvas {
  std::int32_t id = 0;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  ///< width x height x 4, RGBA
  std::uint32_t texture = 0;         ///< batch texture, 0 while none
  bool dirty = true;
};

/// One recorded draw.
struct RpgDrawCommand {
  static constexpr std::uint32_t kImage = 0, kCanvas = 1, kFill = 2;
  std::uint32_t kind = kFill;
  std::uint32_t imageId = 0;
  std::uint32_t canvasId = 0;
  float srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
  float x = 0, y = 0, width = 0, height = 0;
  std::uint32_t colour = 0xFFFFFFFFu;
  std::int32_t layer = 0;  ///< as given; clamped when submitted
};

class Game2DRpgDrawContext final : public IRpgDrawContext {
 public:
  /// `services` is the place the host keeps its services in; it is read at
  /// every call, and an empty place (or a null one) means no host.
  explicit Game2DRpgDrawContext(IRpgDrawServices* const* services);

  std::int32_t Width() override { return m_width; }
  std::int32_t Height() override { return m_height; }
  std::int32_t Generation() override;
  bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                     std::int32_t* width, std::int32_t* height) override;
  std::int32_t CreateCanvas(std::int32_t width, std::int32_t height) override;
  bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels) override;
  void ReleaseCanvas(std::int32_t id) override;
  std::int32_t ResolveImage(std::string_view name) override;
  void DrawImage(std::int32_t image, float x, float y, float width, float height, std::uint32_t colour,
                 std::int32_t layer) override;
  void DrawImageRect(std::int32_t canvas, float source_x, float source_y, float source_width, float source_height,
                     float x, float y, float width, float height, std::uint32_t colour, std::int32_t layer) override;
  void FillRect(float x, float y, float width, float height, std::uint32_t colour, std::int32_t layer) override;
  void PlaySound(std::string_view name) override;

  /// The size the host gives the screens (each at least 16).
  void SetSize(std::int32_t width, std::int32_t height);
  /// The game time at which recorded images pick their animation frame.
  void SetClock(float seconds) { m_clock = seconds; }
  /// Start of a frame's recording.
  void ClearCommands() { m_commands.clear(); }
  /// The batch was dropped or rebuilt: canvases and commands are forgotten
  /// (their textures belong to that batch) and the generation moves on.
  /// Canvas ids keep counting.
  void ForgetTextures();
  /// Dirty and new canvases become batch textures (nothing without a ready
  /// batch).
  void UploadCanvases();
  /// Each recorded command as one sprite of `batch`; commands whose image
  /// does not resolve or whose canvas has no texture yet are skipped.
  void Submit(vk2d::ISpriteBatch2D* batch);

  const std::vector<RpgDrawCommand>& Commands() const { return m_commands; }
  const RpgCanvas* FindCanvas(std::int32_t id) const;

 private:
  IRpgDrawServices* Services() const { return m_services != nullptr ? *m_services : nullptr; }

  IRpgDrawServices* const* m_services;
  std::int32_t m_width = 1280, m_height = 720;
  float m_clock = 0;
  std::int32_t m_generation = 0;
  std::int32_t m_nextCanvasId = 1;
  std::unordered_map<std::int32_t, RpgCanvas> m_canvases;
  std::vector<RpgDrawCommand> m_commands;
};

/// Forwards everything to another context (which must outlive it); the
/// adapters below change what they must.
class RpgDrawContextForwarder : public IRpgDrawContext {
 public:
  explicit RpgDrawContextForwarder(IRpgDrawContext* inner) : m_inner(inner) {}
  std::int32_t Width() override { return m_inner->Width(); }
  std::int32_t Height() override { return m_inner->Height(); }
  std::int32_t Generation() override { return m_inner->Generation(); }
  bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                     std::int32_t* width, std::int32_t* height) override {
    return m_inner->RasterizeText(text, size, pixels, width, height);
  }
  std::int32_t CreateCanvas(std::int32_t width, std::int32_t height) override {
    return m_inner->CreateCanvas(width, height);
  }
  bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels) override {
    return m_inner->WriteCanvas(id, x, y, width, height, pixels);
  }
  void ReleaseCanvas(std::int32_t id) override { m_inner->ReleaseCanvas(id); }
  std::int32_t ResolveImage(std::string_view name) override { return m_inner->ResolveImage(name); }
  void PlaySound(std::string_view name) override { m_inner->PlaySound(name); }

 protected:
  IRpgDrawContext* m_inner;
};

/// Draws on its own layer whatever layer the caller names.
class Game2DUiPartsLayerDc final : public RpgDrawContextForwarder {
 public:
  Game2DUiPartsLayerDc(IRpgDrawContext* inner, std::int32_t layer) : RpgDrawContextForwarder(inner), m_layer(layer) {}
  void DrawImage(std::int32_t image, float x, float y, float width, float height, std::uint32_t colour,
                 std::int32_t /*layer*/) override {
    m_inner->DrawImage(image, x, y, width, height, colour, m_layer);
  }
  void DrawImageRect(std::int32_t canvas, float source_x, float source_y, float source_width, float source_height,
                     float x, float y, float width, float height, std::uint32_t colour,
                     std::int32_t /*layer*/) override {
    m_inner->DrawImageRect(canvas, source_x, source_y, source_width, source_height, x, y, width, height, colour,
                           m_layer);
  }
  void FillRect(float x, float y, float width, float height, std::uint32_t colour, std::int32_t /*layer*/) override {
    m_inner->FillRect(x, y, width, height, colour, m_layer);
  }

 private:
  std::int32_t m_layer;
};

/// The tactics board's view: draws shifted by an offset, a size of its own.
class Game2DTacWorldDc final : public RpgDrawContextForwarder {
 public:
  Game2DTacWorldDc(IRpgDrawContext* inner, float offset_x, float offset_y, std::int32_t width, std::int32_t height)
      : RpgDrawContextForwarder(inner), m_offsetX(offset_x), m_offsetY(offset_y), m_width(width), m_height(height) {}
  std::int32_t Width() override { return m_width; }
  std::int32_t Height() override { return m_height; }
  void DrawImage(std::int32_t image, float x, float y, float width, float height, std::uint32_t colour,
                 std::int32_t layer) override {
    m_inner->DrawImage(image, x + m_offsetX, y + m_offsetY, width, height, colour, layer);
  }
  void DrawImageRect(std::int32_t canvas, float source_x, float source_y, float source_width, float source_height,
                     float x, float y, float width, float height, std::uint32_t colour,
                     std::int32_t layer) override {
    m_inner->DrawImageRect(canvas, source_x, source_y, source_width, source_height, x + m_offsetX, y + m_offsetY,
                           width, height, colour, layer);
  }
  void FillRect(float x, float y, float width, float height, std::uint32_t colour, std::int32_t layer) override {
    m_inner->FillRect(x + m_offsetX, y + m_offsetY, width, height, colour, layer);
  }

 private:
  float m_offsetX, m_offsetY;
  std::int32_t m_width, m_height;
};

}  // namespace torvex
