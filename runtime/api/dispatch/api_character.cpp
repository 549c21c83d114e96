// The Chara (also Character), Sprite and EventCG objects: the show bodies
// and the per-layer setters built so far.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/render/script_sprites.h"

namespace torvex {
namespace {

bool Answer(ApiCall& c, bool ok, const std::string& name) {
  return ok ? c.Ok(name + " ok") : c.Fail(name + " failed");
}

bool CharaShow(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Chara.show requires 4 arguments (layer, charaSpec, position, frames)");
  return Answer(c, ShowCharacter(c.Int(0, 0), c.Text(1), c.Text(2), c.Int(3, 0)), "Chara.show");
}

bool CharaSetVisiblePercent(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Character.setVisiblePercent requires (layer, percent)");
  return Answer(c, SetCharacterVisiblePercent(c.Int(0, 0), c.Int(1, 100)), "Character.setVisiblePercent");
}

bool CharaSetTextureFilter(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Chara.setTextureFilter requires 2 arguments (layer, filter)");
  return Answer(c, SetCharacterTextureFilter(c.Int(0, 0), c.Int(1, -1)), "Chara.setTextureFilter");
}

bool CharaSetFitOffset(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Character.setFitOffset requires (folder, dy)");
  SetFitOffset(c.Text(0), c.Int(1, 0));
  RebuildSystemUiSprites();
  return c.Ok("Character.setFitOffset ok");
}

constexpr ApiMethod kCharaMethods[] = {
    {"show", &CharaShow},
    {"setVisiblePercent", &CharaSetVisiblePercent},
    {"setTextureFilter", &CharaSetTextureFilter},
    {"setFitOffset", &CharaSetFitOffset},
};

bool SpriteShowAs(ApiCall& c, const std::string& name) {
  if (c.Count() < 2) return c.Fail(name + " requires at least 2 arguments (layer, path)");
  return Answer(c, ShowSprite(c.Int(0, 0), c.Text(1), c.Int(2, -1), c.Int(3, 0)), name);
}
bool SpriteShow(ApiCall& c) { return SpriteShowAs(c, "Sprite.show"); }
bool SpriteChange(ApiCall& c) { return SpriteShowAs(c, "Sprite.change"); }

bool SpriteSetTextureFilter(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Sprite.setTextureFilter requires 2 arguments (layer, filter)");
  return Answer(c, SetSpriteTextureFilter(c.Int(0, 0), c.Int(1, -1)), "Sprite.setTextureFilter");
}

bool SpriteHide(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sprite.hide requires 1 argument (layer)");
  return Answer(c, Sprite::Hide(c.Int(0, 0)), "Sprite.hide");
}

bool SpriteClearAll(ApiCall& c) {
  Sprite::ClearAll();
  return c.Ok("Sprite.clearAll ok");
}

bool SpriteMove(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Sprite.move requires 3 arguments (layer, x, y)");
  return Answer(c, Sprite::MoveTo(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), 0), "Sprite.move");
}

bool SpriteMoveTo(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Sprite.moveTo requires 4 arguments (layer, x, y, durationMs)");
  return Answer(c, Sprite::MoveTo(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 500)), "Sprite.moveTo");
}

bool SpriteSetAlpha(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sprite.setAlpha requires 2 arguments (layer, alpha 0-100)");
  return Answer(c, Sprite::SetAlpha(c.Int(0, 0), static_cast<float>(c.Int(1, 100)) / 100.0f), "Sprite.setAlpha");
}

constexpr ApiMethod kSpriteMethods[] = {
    {"show", &SpriteShow},
    {"change", &SpriteChange},
    {"setTextureFilter", &SpriteSetTextureFilter},
    {"hide", &SpriteHide},
    {"clearAll", &SpriteClearAll},
    {"clear", &SpriteClearAll},
    {"move", &SpriteMove},
    {"moveTo", &SpriteMoveTo},
    {"setAlpha", &SpriteSetAlpha},
};

bool EventCgShow(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("EventCG.show requires at least 1 argument (path)");
  return Answer(c, ShowEventCg(c.Text(0), c.Int(1, 0)), "EventCG.show");
}

constexpr ApiMethod kEventCgMethods[] = {
    {"show", &EventCgShow},
};

}  // namespace

bool CharaApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kCharaMethods, c); }
bool SpriteApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSpriteMethods, c); }
bool EventCgApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kEventCgMethods, c); }

}  // namespace torvex
