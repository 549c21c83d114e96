// The shoot-'em-up mode's picture: triggers, enemies, items and the ship
// over the backgrounds, the ship's hitbox and graze ring while the slow key
// is held, both sides' bullets, spark bursts and the bosses' bars; and the
// HUD of the shoot-'em-up and platform modes with its label, digit and
// text pictures.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/game2d/host/game2d_host_impl.h"

namespace torvex {
using namespace game2d_host;
namespace {

// An actor's group (the player 0, enemies 2, items 4, triggers 5, talking
// characters 6, props 7) chooses its layer: triggers under the enemies,
// the enemies under the items and the rest, the ship over them all.
constexpr std::int32_t kShmupGroupPlayer = 0, kShmupGroupEnemy = 2, kShmupGroupTrigger = 5;
constexpr int kShmupLayerTriggers = 2, kShmupLayerEnemies = 3, kShmupLayerOthers = 4, kShmupLayerPlayer = 6,
              kShmupLayerMarks = 7;
constexpr float kShmupDegreesToRadians = 0.017453292f;
// A blinking actor is drawn at this opacity in every other tenth of a second.
constexpr float kShmupBlinkAlpha = 0.35f;
// The graze ring turns this many radians a second, drawn at this colour.
constexpr double kGrazeRingTurn = 1.5;
constexpr std::uint32_t kGrazeRingColour = 0xB3FFFFFFu;
constexpr int kShmupSlowAction = 6;

int ShmupActorLayer(std::int32_t group) {
  switch (group) {
    case kShmupGroupPlayer: return kShmupLayerPlayer;
    case kShmupGroupEnemy: return kShmupLayerEnemies;
    case kShmupGroupTrigger: return kShmupLayerTriggers;
    default: return kShmupLayerOthers;
  }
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

// White, or see-through in the odd tenths of a second of a blink.
std::uint32_t ShmupBlinkColour(std::uint32_t colour, float blink) {
  if (!(blink > 0) || static_cast<std::int64_t>(blink * 10.0f) % 2 == 0) return colour;
  const auto alpha = static_cast<std::uint32_t>(std::lround(kShmupBlinkAlpha * 255.0f));
  return (colour & 0xFFFFFFu) | (alpha << 24);
}

}  // namespace

void Game2DHost::Impl::DrawShmupActors(const DrawTools2D& tools) {
  for (const ActionWorld2D::Actor& actor : shmupWorld.actors) {
    if (!actor.alive || !actor.active) continue;
    // Everything but the ship turns to its heading.
    const float rotation =
        actor.layer != kShmupGroupPlayer && actor.heading != 0 ? actor.heading * kShmupDegreesToRadians : 0.0f;
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (actor.sprite == 0 ||
        !ResolveSprite2D(sheets, actor.sprite, actor.age, actor.x, actor.y, rotation, 1, &instance, &texture)) {
      if (tools.discTexture == 0) continue;
      instance = vk2d::SpriteInstance2D{};
      instance.x = actor.x;
      instance.y = actor.y;
      instance.w = instance.h = std::max(actor.radius * 2, 4.0f);
      instance.colour = ShmupDiscColour(actor.kind);
      texture = tools.discTexture;
    }
    instance.colour = ShmupBlinkColour(instance.colour, actor.invincible);
    tools.batch->Draw(ShmupActorLayer(actor.layer), static_cast<int>(texture), 0, instance);
  }
}

void Game2DHost::Impl::DrawShipMarks(const DrawTools2D& tools) {
  if (!actionState.IsHeld(kShmupSlowAction)) return;
  const ActionWorld2D::Actor* ship = shmupWorld.playerId > 0 ? shmupWorld.ActorById(shmupWorld.playerId) : nullptr;
  if (ship == nullptr || !ship->alive || !ship->active) return;
  vk2d::SpriteInstance2D instance;
  std::uint32_t texture = 0;
  const auto turned = static_cast<float>(std::fmod(gameTime * kGrazeRingTurn, 2 * std::numbers::pi));
  if (wellKnown.grazeRing != 0 &&
      ResolveSprite2D(sheets, wellKnown.grazeRing, gameTime, ship->x, ship->y, turned, 1, &instance, &texture)) {
    instance.colour = kGrazeRingColour;
    tools.batch->Draw(kShmupLayerMarks, static_cast<int>(texture), 0, instance);
  }
  if (wellKnown.hitbox != 0 &&
      ResolveSprite2D(sheets, wellKnown.hitbox, gameTime, ship->x, ship->y, 0, 1, &instance, &texture)) {
    tools.batch->Draw(kShmupLayerMarks, static_cast<int>(texture), 0, instance);
  }
}

void Game2DHost::Impl::DrawShmupWorld(const DrawTools2D& tools) {
  DrawShmupActors(tools);
  DrawShipMarks(tools);
  DrawBullets2D(tools, shmupWorld.bullets);
  DrawEffectPool2D(tools, shmupWorld.sparks, kLayerEffects);
  std::vector<BossBarSource2D> bosses;
  for (const ActionWorld2D::Actor& actor : shmupWorld.actors) {
    if (!actor.alive || !actor.active) continue;
    const ActionWorld2D::ActorType* type = shmupWorld.ActorTypeAt(actor.typeIndex);
    if (type != nullptr && type->boss) bosses.push_back({static_cast<float>(actor.hp), static_cast<float>(actor.maxHp)});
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
