/*
 * Records draws as commands and replays them into the sprite batch, so screens can draw before any
 * texture exists. Canvas writes change pixels in memory and mark the canvas; UploadCanvases turns
 * marked canvases into textures, and has to run before Submit for new ones to appear that frame.
 * Commands hold image and canvas ids, not textures, and Submit looks these up late, skipping what
 * it cannot find. Submit leaves the command list as it was, so ClearCommands must start each frame
 * or old draws repeat.
 */
#include "runtime/game2d/ui/rpg_draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

std::uint32_t PackRgbAlpha(std::uint32_t rgb, float alpha) {
  const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  const auto a8 = static_cast<std::uint32_t>(a * 255.0f + 0.5f);
  const std::uint32_t red = (rgb >> 16) & 0xFFu, green = (rgb >> 8) & 0xFFu, blue = rgb & 0xFFu;
  return a8 << 24 | blue << 16 | green << 8 | red;
}

// Rounds to the nearest step and leaves the colour bytes alone: alpha 0x80 at factor 0.5 becomes
// 0x40. Factors above 1 count as 1, so a colour never gets more opaque.
std::uint32_t ScaleAlpha(std::uint32_t colour, float factor) {
  const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
  const auto alpha = static_cast<std::uint32_t>(static_cast<float>(colour >> 24) * f + 0.5f);
  return (std::min(alpha, 255u) << 24) | (colour & 0xFFFFFFu);
}

Game2DRpgDrawContext::Game2DRpgDrawContext(IRpgDrawServices* const* services) : m_services(services) {}

// Mixes the host's counter with the one ForgetTextures raises, so a step in either changes the
// result: host 2 and own 3 give 15841. Without a host the own counter stands alone.
std::int32_t Game2DRpgDrawContext::Generation() {
  IRpgDrawServices* services = Services();
  if (services == nullptr) return m_generation;
  // Wraps like the 32-bit counter it is.
  const auto mixed = static_cast<std::uint32_t>(services->TextureGeneration()) * 7919u +
                     static_cast<std::uint32_t>(m_generation);
  return static_cast<std::int32_t>(mixed);
}

bool Game2DRpgDrawContext::RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                                         std::int32_t* width, std::int32_t* height) {
  // Emptied before any check, so a caller that ignores a false result finds no stale size or
  // pixels.
  if (pixels != nullptr) pixels->clear();
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  IRpgDrawServices* services = Services();
  if (services == nullptr || pixels == nullptr || width == nullptr || height == nullptr) return false;
  return services->RasterizeText(text, size, pixels, width, height);
}

std::int32_t Game2DRpgDrawContext::CreateCanvas(std::int32_t width, std::int32_t height) {
  // Returns 0 on a bad size, an id no canvas gets since counting starts at 1. The side limit also
  // caps a canvas at 4096 x 4096 x 4 = 67108864 bytes.
  if (width < 1 || height < 1 || width > kRpgCanvasMaxSide || height > kRpgCanvasMaxSide) return 0;
  RpgCanvas canvas;
  canvas.id = m_nextCanvasId++;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const std::int32_t id = canvas.id;
  m_canvases.emplace(id, std::move(canvas));
  return id;
}

// A rectangle that sticks out is refused whole, not clipped, and the canvas stays unchanged.
// `pixels` must hold width x height x 4 bytes.
bool Game2DRpgDrawContext::WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, const std::uint8_t* pixels) {
  auto found = m_canvases.find(id);
  if (found == m_canvases.end() || pixels == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0) return false;
  RpgCanvas& canvas = found->second;
  // In 64 bits: x + width must not wrap round into range.
  if (std::int64_t{x} + width > canvas.width || std::int64_t{y} + height > canvas.height) return false;
  // The source rows are packed tightly while the canvas has its own row length, hence one copy per
  // row. In a canvas 10 wide, (2, 3) starts at byte (3 * 10 + 2) * 4 = 128.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (std::int32_t i = 0; i < height; ++i) {
    const std::size_t to = (static_cast<std::size_t>(y + i) * static_cast<std::size_t>(canvas.width) +
                            static_cast<std::size_t>(x)) * 4;
    std::memcpy(canvas.pixels.data() + to, pixels + static_cast<std::size_t>(i) * row_bytes, row_bytes);
  }
  canvas.dirty = true;
  return true;
}

// Draws already recorded for this canvas are skipped by Submit, and as ids are not handed out
// again they cannot land on a newer canvas.
void Game2DRpgDrawContext::ReleaseCanvas(std::int32_t id) {
  auto found = m_canvases.find(id);
  if (found == m_canvases.end()) return;
  if (found->second.texture != 0) {
    IRpgDrawServices* services = Services();
    vk2d::ISpriteBatch2D* batch = services != nullptr ? services->SpriteBatch() : nullptr;
    if (batch != nullptr && batch->IsReady()) batch->DestroyTexture(static_cast<int>(found->second.texture));
  }
  m_canvases.erase(found);
}

std::int32_t Game2DRpgDrawContext::ResolveImage(std::string_view name) {
  IRpgDrawServices* services = Services();
  return services != nullptr ? services->FindSheetFrame(name) : 0;
}

// Only records; the id 0 that ResolveImage gives for an unknown name is dropped here. The
// animation frame is chosen in Submit, from the clock set by then.
void Game2DRpgDrawContext::DrawImage(std::int32_t image, float x, float y, float width, float height,
                                     std::uint32_t colour, std::int32_t layer) {
  if (image == 0) return;
  RpgDrawCommand command;
  command.kind = RpgDrawCommand::kImage;
  command.imageId = static_cast<std::uint32_t>(image);
  command.x = x, command.y = y, command.width = width, command.height = height;
  command.colour = colour;
  command.layer = layer;
  m_commands.push_back(command);
}

// The source rectangle is in canvas pixels. The draw shows the canvas as last uploaded, so a write
// made after recording but before the upload is seen too.
void Game2DRpgDrawContext::DrawImageRect(std::int32_t canvas, float source_x, float source_y, float source_width,
                                         float source_height, float x, float y, float width, float height,
                                         std::uint32_t colour, std::int32_t layer) {
  if (canvas == 0) return;
  RpgDrawCommand command;
  command.kind = RpgDrawCommand::kCanvas;
  command.canvasId = static_cast<std::uint32_t>(canvas);
  command.srcX = source_x, command.srcY = source_y, command.srcWidth = source_width, command.srcHeight = source_height;
  command.x = x, command.y = y, command.width = width, command.height = height;
  command.colour = colour;
  command.layer = layer;
  m_commands.push_back(command);
}

void Game2DRpgDrawContext::FillRect(float x, float y, float width, float height, std::uint32_t colour,
                                    std::int32_t layer) {
  RpgDrawCommand command;
  command.kind = RpgDrawCommand::kFill;
  command.x = x, command.y = y, command.width = width, command.height = height;
  command.colour = colour;
  command.layer = layer;
  m_commands.push_back(command);
}

// Plays at once, unlike the draws, which wait for Submit.
void Game2DRpgDrawContext::PlaySound(std::string_view name) {
  IRpgDrawServices* services = Services();
  if (name.empty() || services == nullptr) return;
  services->PlaySe(name);
}

void Game2DRpgDrawContext::SetSize(std::int32_t width, std::int32_t height) {
  m_width = std::max(width, 16);
  m_height = std::max(height, 16);
}

void Game2DRpgDrawContext::ForgetTextures() {
  // No DestroyTexture here: the handles belong to a batch that is gone, and in a new batch the
  // same numbers could name other textures.
  m_canvases.clear();
  m_commands.clear();
  ++m_generation;
}

const RpgCanvas* Game2DRpgDrawContext::FindCanvas(std::int32_t id) const {
  auto found = m_canvases.find(id);
  return found == m_canvases.end() ? nullptr : &found->second;
}

void Game2DRpgDrawContext::UploadCanvases() {
  IRpgDrawServices* services = Services();
  vk2d::ISpriteBatch2D* batch = services != nullptr ? services->SpriteBatch() : nullptr;
  if (batch == nullptr || !batch->IsReady()) return;
  for (auto& [id, canvas] : m_canvases) {
    if (!canvas.dirty && canvas.texture != 0) continue;
    // The texture is replaced, not updated, so its handle may change with every write. Clearing it
    // before the creation matters: should that fail, Submit sees 0 and skips the canvas instead of
    // using a destroyed texture.
    if (canvas.texture != 0) {
      batch->DestroyTexture(static_cast<int>(canvas.texture));
      canvas.texture = 0;
    }
    const int texture = batch->CreateTexture(canvas.pixels.data(), canvas.width, canvas.height, false);
    if (texture <= 0) continue;  // tried again next frame
    canvas.texture = static_cast<std::uint32_t>(texture);
    canvas.dirty = false;
  }
}

void Game2DRpgDrawContext::Submit(vk2d::ISpriteBatch2D* batch) {
  IRpgDrawServices* services = Services();
  if (services == nullptr || batch == nullptr || m_commands.empty()) return;
  for (const RpgDrawCommand& command : m_commands) {
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (command.kind == RpgDrawCommand::kImage) {
      // The position, rotation 0 and scale 1 passed here do not decide the placement, as the
      // recorded rectangle and colour are written over the result below.
      if (!services->ResolveSprite(static_cast<std::int32_t>(command.imageId), m_clock, command.x, command.y, 0, 1,
                                   &instance, &texture)) {
        continue;
      }
    } else if (command.kind == RpgDrawCommand::kCanvas) {
      const RpgCanvas* canvas = FindCanvas(static_cast<std::int32_t>(command.canvasId));
      if (canvas == nullptr || canvas->texture == 0) continue;
      const auto cw = static_cast<float>(canvas->width), ch = static_cast<float>(canvas->height);
      texture = canvas->texture;
      // Pixels become fractions of the canvas: x 50 and width 100 on a canvas 200 wide give 0.25
      // to 0.75. CreateCanvas refuses sides below 1, so the divisor is never 0.
      instance.u0 = command.srcX / cw;
      instance.v0 = command.srcY / ch;
      instance.u1 = (command.srcX + command.srcWidth) / cw;
      instance.v1 = (command.srcY + command.srcHeight) / ch;
    } else {
      float rect[4] = {0, 0, 1, 1};
      texture = services->WhiteTexture(rect);
      if (texture == 0) continue;
      instance.u0 = rect[0], instance.v0 = rect[1], instance.u1 = rect[2], instance.v1 = rect[3];
    }
    instance.x = command.x;
    instance.y = command.y;
    instance.w = command.width;
    instance.h = command.height;
    instance.rotation = 0;
    instance.pivotX = instance.pivotY = 0;
    instance.colour = command.colour;
    // Layers outside 0 to 15 move to the nearest end: 20 draws on 15 and -3 on 0.
    batch->Draw(std::clamp(command.layer, 0, 15), static_cast<int>(texture), 0, instance);
  }
}

}  // namespace torvex
