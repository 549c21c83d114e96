// The shoot-'em-up mode's picture: items, enemies and the ship over the
// backgrounds, both sides' bullets, spark bursts and the bosses' bars; and
// the HUD of the shoot-'em-up and platform modes with its label, digit and
// text pictures.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/game2d/host/game2d_host_impl.h"

namespace torvex {
using namespace game2d_host;
namespace {

constexpr int kShmupLayerItems = 3, kShmupLayerEnemies = 4, kShmupLayerPlayer = 6;

int ShmupActorLayer(std::int32_t kind) {
  if (kind == kActionPlayer) return kShmupLayerPlayer;
  if (kind == kActionItem) return kShmupLayerItems;
  return kShmupLayerEnemies;
}

// The stand-in colour of an actor without a sprite: by kind.
std::uint32_t ShmupDiscColour(std::int32_t kind) {
  switch (kind) {
    case kActionPlayer: return 0xFFFFD040u;
    case kActionItem: return 0xFF40E0FFu;
    case kActionEnemy: return 0xFF4040FFu;
    default: return 0xFFC0C0C0u;
  }
}

}  // namespace

void Game2DHost::Impl::DrawShmupWorld(const DrawTools2D& tools) {
  const ActionWorld2D& world = shmupWorld;
  std::vector<BossBarSource2D> bosses;
  for (const ActionWorld2D::Actor& actor : world.actors) {
    if (!actor.alive || !actor.active) continue;
    // An invincible ship blinks: hidden in the second half of every
    // tenth of a second left.
    if (actor.id == world.playerId && actor.invincible > 0 && std::fmod(actor.invincible, 0.1f) < 0.05f) continue;
    const ActionWorld2D::ActorType* type = world.ActorTypeAt(actor.typeIndex);
    if (type != nullptr && type->boss) bosses.push_back({static_cast<float>(actor.hp), static_cast<float>(actor.maxHp)});
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (actor.sprite == 0 ||
        !ResolveSprite2D(sheets, actor.sprite, actor.age, actor.x, actor.y, 0, 1, &instance, &texture)) {
      if (tools.discTexture == 0) continue;
      instance = vk2d::SpriteInstance2D{};
      instance.x = actor.x;
      instance.y = actor.y;
      instance.w = instance.h = std::max(actor.radius * 2, 4.0f);
      instance.colour = ShmupDiscColour(actor.kind);
      texture = tools.discTexture;
    }
    tools.batch->Draw(ShmupActorLayer(actor.kind), static_cast<int>(texture), 0, instance);
  }
  DrawBullets2D(tools, world.bullets);
  for (std::uint32_t slot = 0; slot < world.sparks.Capacity(); ++slot) {
    const auto s = static_cast<std::int32_t>(slot);
    if (!world.sparks.IsAlive(s)) continue;
    const BulletPoint2D at = world.sparks.PositionOf(s);
    const float size = world.sparks.SizeOf(s);
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    const auto picture = static_cast<std::int32_t>(world.sparks.PictureOf(s));
    if (picture == 0 || !ResolveSprite2D(sheets, picture, 0, at.x, at.y, 0, 1, &instance, &texture)) {
      if (tools.discTexture == 0) continue;
      instance = vk2d::SpriteInstance2D{};
      instance.x = at.x;
      instance.y = at.y;
      texture = tools.discTexture;
    }
    instance.w = instance.h = size;
    const std::uint32_t colour = world.sparks.ColourOf(s);
    const float fade = std::clamp(world.sparks.LifeFraction(s), 0.0f, 1.0f);
    const auto alpha = static_cast<std::uint32_t>(static_cast<float>(colour >> 24) * fade + 0.5f);
    instance.colour = (colour & 0xFFFFFFu) | (std::min(alpha, 255u) << 24);
    tools.batch->Draw(kLayerEffects, static_cast<int>(texture), world.sparks.IsAdditive(s) ? 1 : 0, instance);
  }
  DrawBossBars2D(tools, wellKnown, bosses, static_cast<float>(width));
}

void Game2DHost::Impl::DrawModeHud(vk2d::ISpriteBatch2D& batch, IHudValueSource2D& source) {
  const std::int32_t scale = std::max(pixelScale, 1);
  const auto label_size = std::max<std::int32_t>(8, static_cast<std::int32_t>(std::lround(20.0 / scale)));
  // A HUD without rows needs no font, icons or labels. A game drawn at a
  // pixel scale rasterises its digits at the labels' size, so that they
  // are drawn whole beside them.
  if (!hudState.items.empty()) {
    digitFont.Ensure(&batch, &sheets, platform, &hud, scale > 1 ? label_size : kDigitRasterSize);
    UpdateHudIcons(sheets, &hud);
  }
  for (const std::string& key : hudState.items) {
    UpdateTextTexture(&batch, platform, &hud.LabelTexture(key), DefaultHudLabel(key), label_size);
  }
  for (HudTextEntry& text : hudState.texts) {
    const auto size = std::max<std::int32_t>(6, static_cast<std::int32_t>(std::lround(double(text.size) / scale)));
    UpdateTextTexture(&batch, platform, &text.picture, text.text, size);
  }
  DrawHudLayout(hudState, hud, HudDrawScale2D{1, scale, digitFont.Texture()}, source, batch);
}

}  // namespace torvex
