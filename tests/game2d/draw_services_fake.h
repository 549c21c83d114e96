// Host services for draw-context tests: a batch that keeps what it is given
// (each sprite with the view it was drawn through), sounds kept by name, one
// known image ("ui:frame", id 7, texture 55), a plain texture 9, and texts
// that rasterise as a 10 x 2 block a character when `rasterize` is set.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::testing_fakes {

struct DrawnSprite {
  int layer = 0, texture = 0;
  vk2d::SpriteInstance2D instance;
  vk2d::SpriteView2D view;  ///< the view set when it was drawn
};

class KeepingBatch final : public vk2d::ISpriteBatch2D {
 public:
  bool ready = true, make_textures = true;
  int next_texture = 100;
  std::vector<int> destroyed;
  std::vector<DrawnSprite> drawn;
  bool IsReady() const override { return ready; }
  bool SetTargetSize(int, int) override { return true; }
  int GetWidth() const override { return 0; }
  int GetHeight() const override { return 0; }
  void SetMaxSprites(int) override {}
  bool SetScale(int) override { return true; }
  int GetScale() const override { return 1; }
  int GetOutputWidth() const override { return 0; }
  int GetOutputHeight() const override { return 0; }
  int CreateTexture(const std::uint8_t*, int, int, bool) override { return make_textures ? next_texture++ : 0; }
  void DestroyTexture(int id) override { destroyed.push_back(id); }
  void DestroyAllTextures() override {}
  void Begin(std::uint32_t) override {}
  vk2d::SpriteView2D view;
  void SetView(const vk2d::SpriteView2D& set) override { view = set; }
  bool Draw(int layer, int texture, std::uint8_t, const vk2d::SpriteInstance2D& instance) override {
    drawn.push_back({layer, texture, instance, view});
    return true;
  }
  // One entry a call: its layer, texture and first instance.
  std::vector<std::pair<DrawnSprite, int>> many;
  void DrawMany(int layer, int texture, std::uint8_t, const vk2d::SpriteInstance2D* instances, int count) override {
    many.push_back({{layer, texture, count > 0 ? instances[0] : vk2d::SpriteInstance2D{}, view}, count});
    many_instances.insert(many_instances.end(), instances, instances + count);
  }
  // Every instance of those calls, in order.
  std::vector<vk2d::SpriteInstance2D> many_instances;
  void End() override {}
  int GetOutputTextureId() override { return 0; }
  std::uint32_t GetDeviceGeneration() const override { return 1; }
  vk2d::SpriteBatchStats2D GetStats() const override { return {}; }
};

class FakeDrawServices final : public IRpgDrawServices {
 public:
  std::int32_t generation = 0;
  bool rasterize = false;
  KeepingBatch batch;
  std::vector<std::string> sounds;
  std::int32_t TextureGeneration() override { return generation; }
  bool RasterizeText(std::string_view text, std::int32_t, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override {
    if (!rasterize) return false;
    *width = 10 * static_cast<std::int32_t>(text.size());
    *height = 2;
    pixels->assign(static_cast<std::size_t>(*width) * 2 * 4, 0xFF);
    return true;
  }
  vk2d::ISpriteBatch2D* SpriteBatch() override { return &batch; }
  std::int32_t FindSheetFrame(std::string_view name) override { return name == "ui:frame" ? 7 : 0; }
  bool ResolveSprite(std::int32_t id, float, float x, float y, float, float, vk2d::SpriteInstance2D* instance,
                     std::uint32_t* texture) override {
    if (id != 7) return false;
    instance->x = x, instance->y = y, instance->w = 64, instance->h = 64;
    *texture = 55;
    return true;
  }
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return 9;
  }
  void PlaySe(std::string_view name) override { sounds.emplace_back(name); }
};

}  // namespace torvex::testing_fakes
