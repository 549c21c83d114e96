// The Chara (also Character), Sprite and EventCG objects: pictures above the
// background on the character layers, the sprite slots and the event CG.
#include <algorithm>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/render/script_sprites.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/gallery_services.h"

namespace torvex {
namespace {

bool CharaAnswer(ApiCall& c, bool ok, const std::string& name) {
  return ok ? c.Ok(name + " ok") : c.Fail(name + " failed");
}

bool CharaShow(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Chara.show requires 4 arguments (layer, charaSpec, position, frames)");
  return CharaAnswer(c, ShowCharacter(c.Int(0, 0), c.Text(1), c.Text(2), c.Int(3, 0)), "Chara.show");
}

bool CharaSetVisiblePercent(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Character.setVisiblePercent requires (layer, percent)");
  return CharaAnswer(c, SetCharacterVisiblePercent(c.Int(0, 0), c.Int(1, 100)), "Character.setVisiblePercent");
}

bool CharaSetTextureFilter(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Chara.setTextureFilter requires 2 arguments (layer, filter)");
  return CharaAnswer(c, SetCharacterTextureFilter(c.Int(0, 0), c.Int(1, -1)), "Chara.setTextureFilter");
}

bool CharaSetFitOffset(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Character.setFitOffset requires (folder, dy)");
  SetFitOffset(c.Text(0), c.Int(1, 0));
  RebuildSystemUiSprites();
  return c.Ok("Character.setFitOffset ok");
}

bool CharaSetFitPercent(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Character.setFitPercent requires (charaId, percent)");
  SetCharacterFitPercent(c.Text(0), c.Int(1, 100));
  return c.Ok("Character.setFitPercent ok");
}

// Omitted arguments keep the stored values; unreadable fade and narration
// take 200 and 0.
bool CharaSetSpeakerFocus(ApiCall& c) {
  SpeakerFocusState& focus = GetSpeakerFocus();
  const int enabled = c.Int(0, 0);
  const int dim = c.Int(1, focus.dim_percent);
  const int fade = c.Has(2) ? c.Int(2, 200) : focus.fade_ms;
  const int narration = c.Has(3) ? c.Int(3, 0) : (focus.narration ? 1 : 0);
  focus.on = enabled != 0;
  focus.dim_percent = std::clamp(dim, 0, 100);
  focus.fade_ms = std::clamp(fade, 0, 2000);
  focus.narration = narration == 1;
  focus.dirty = true;
  RebuildSystemUiSprites();
  return c.Ok(std::string("Character.setSpeakerFocus ") + (focus.on ? "1 " : "0 ") +
              std::to_string(focus.dim_percent) + "% fade=" + std::to_string(focus.fade_ms) +
              " narration=" + (focus.narration ? "1" : "0"));
}

bool CharaSetStandOffsetY(ApiCall& c) {
  SetCharacterStandOffsetY(c.Int(0, 0));
  RebuildSystemUiSprites();
  return c.Ok("Character.setStandOffsetY ok");
}

bool CharaSetBody(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Character.setBody requires (charaId, partName)");
  SetCharacterBody(c.Text(0), c.Text(1));
  return c.Ok("Character.setBody ok");
}

bool CharaHide(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Chara.hide requires at least 1 argument (layer)");
  return CharaAnswer(c, HideCharacterLayer(c.Int(0, 0), c.Int(1, 0)), "Chara.hide");
}

bool CharaChange(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Chara.change requires at least 2 arguments (layer, charaSpec)");
  return CharaAnswer(c, ChangeCharacterLayer(c.Int(0, 0), c.Text(1), c.Int(2, 0)), "Chara.change");
}

bool CharaIsAnimating(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Chara.isAnimating requires 1 argument (layer)");
  return c.Ok(std::string("Chara.isAnimating: ") + TrueFalse(IsCharacterLayerAnimating(c.Int(0, 0))));
}

bool CharaClearAll(ApiCall& c) {
  ClearAllVisuals();
  return c.Ok("Chara.clearAll ok");
}

bool CharaAddVoiceSync(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Chara.addVoiceSync requires 3 arguments (layer, positionMs, charaSpec)");
  return CharaAnswer(c, AddVoiceSync(c.Int(0, 0), c.Int(1, 0), c.Text(2), false), "Chara.addVoiceSync");
}

bool CharaAddFrameSync(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Chara.addFrameSync requires 3 arguments (layer, frames, charaSpec)");
  return CharaAnswer(c, AddVoiceSync(c.Int(0, 0), c.Int(1, 0), c.Text(2), true), "Chara.addFrameSync");
}

bool CharaClearVoiceSync(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Chara.clearVoiceSync requires 1 argument (layer)");
  ClearCharacterSyncList(c.Int(0, 0));
  return c.Ok("Chara.clearVoiceSync ok");
}

constexpr ApiMethod kCharaMethods[] = {
    // args: charaId: text, percent: int = 100; answer: "Character.setFitPercent ok"; does: scales the character's
    //   pictures by the percent
    {"setFitPercent", &CharaSetFitPercent},
    // args: enabled: int = 0, dimPercent: int = none, fadeMs: int = none, narration: int = none; answer:
    //   "Character.setSpeakerFocus <1|0> <dim>% fade=<ms> narration=<n>"; does: whether the characters who are not
    //   speaking are dimmed, by how much and how fast (and during narration)
    {"setSpeakerFocus", &CharaSetSpeakerFocus},
    // args: dy: int = 0; answer: "Character.setStandOffsetY ok"; does: moves every character's picture up or down by dy
    {"setStandOffsetY", &CharaSetStandOffsetY},
    // args: folder: text, dy: int = 0; answer: "Character.setFitOffset ok"; does: moves the pictures of the folder up
    //   or down by dy
    {"setFitOffset", &CharaSetFitOffset},
    // args: charaId: text, partName: text = none; answer: "Character.setBody ok"; does: the body part the character's
    //   pictures are put together with
    {"setBody", &CharaSetBody},
    // args: layer: int = 0, percent: int = 100; answer: "Character.setVisiblePercent ok", else "... failed"; does: the
    //   character's opacity in percent
    {"setVisiblePercent", &CharaSetVisiblePercent},
    // args: layer: int, chara: text, position: text, frames: int; answer: "Chara.show ok", else "Chara.show failed";
    //   does: as the chara_show command: shows the character on the layer at the position, fading in over the frames
    {"show", &CharaShow},
    // args: layer: int, frames: int = 0; answer: "Chara.hide ok", else "Chara.hide failed"; does: hides the character
    //   on the layer, fading out over the frames
    {"hide", &CharaHide},
    // args: layer: int, chara: text, frames: int = 0; answer: "Chara.change ok", else "Chara.change failed"; does:
    //   changes the character's picture, crossfading over the frames
    {"change", &CharaChange},
    // args: layer: int; answer: "Chara.isAnimating: <true|false>"; does: whether the character on the layer is fading
    //   or moving
    {"isAnimating", &CharaIsAnimating},
    // args: none; answer: "Chara.clearAll ok"; does: removes every character
    {"clearAll", &CharaClearAll},
    // args: none; answer: "Chara.clearAll ok"; does: as clearAll
    {"clear", &CharaClearAll},
    // args: layer: int = 0, filter: int = -1; answer: "Chara.setTextureFilter ok", else "... failed"; does: the texture
    //   filter (smoothing, 0 to 2) the character is drawn with; -1 the default
    {"setTextureFilter", &CharaSetTextureFilter},
    // args: layer: int, positionMs: int, chara: text; answer: "Chara.addVoiceSync ok", else "... failed"; does: changes
    //   the character's picture when the voice reaches the position
    {"addVoiceSync", &CharaAddVoiceSync},
    // args: layer: int, frames: int, chara: text; answer: "Chara.addFrameSync ok", else "... failed"; does: changes the
    //   character's picture when the frames have passed
    {"addFrameSync", &CharaAddFrameSync},
    // args: layer: int; answer: "Chara.clearVoiceSync ok"; does: drops the picture changes waiting on the layer
    {"clearVoiceSync", &CharaClearVoiceSync},
};

bool SpriteShowAs(ApiCall& c, const std::string& name) {
  if (c.Count() < 2) return c.Fail(name + " requires at least 2 arguments (layer, path)");
  return CharaAnswer(c, ShowSprite(c.Int(0, 0), c.Text(1), c.Int(2, -1), c.Int(3, 0)), name);
}
bool SpriteShow(ApiCall& c) { return SpriteShowAs(c, "Sprite.show"); }
bool SpriteChange(ApiCall& c) { return SpriteShowAs(c, "Sprite.change"); }

bool SpriteSetTextureFilter(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Sprite.setTextureFilter requires 2 arguments (layer, filter)");
  return CharaAnswer(c, SetSpriteTextureFilter(c.Int(0, 0), c.Int(1, -1)), "Sprite.setTextureFilter");
}

bool SpriteHide(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sprite.hide requires 1 argument (layer)");
  return CharaAnswer(c, Sprite::Hide(c.Int(0, 0)), "Sprite.hide");
}

bool SpriteClearAll(ApiCall& c) {
  Sprite::ClearAll();
  return c.Ok("Sprite.clearAll ok");
}

bool SpriteMove(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Sprite.move requires 3 arguments (layer, x, y)");
  return CharaAnswer(c, Sprite::MoveTo(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), 0), "Sprite.move");
}

bool SpriteMoveTo(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Sprite.moveTo requires 4 arguments (layer, x, y, durationMs)");
  return CharaAnswer(c, Sprite::MoveTo(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 500)), "Sprite.moveTo");
}

bool SpriteSetAlpha(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Sprite.setAlpha requires 2 arguments (layer, alpha 0-100)");
  return CharaAnswer(c, Sprite::SetAlpha(c.Int(0, 0), static_cast<float>(c.Int(1, 100)) / 100.0f), "Sprite.setAlpha");
}

constexpr ApiMethod kSpriteMethods[] = {
    // args: slot: int = 0, path: text, x: int = -1, y: int = 0; answer: "Sprite.show ok", else "Sprite.show failed";
    //   does: shows the picture as the sprite in the slot at x, y
    {"show", &SpriteShow},
    // args: slot: int = 0, path: text, x: int = -1, y: int = 0; answer: "Sprite.change ok", else "Sprite.change
    //   failed"; does: changes the sprite's picture (and position)
    {"change", &SpriteChange},
    // args: slot: int = 0, filter: int = -1; answer: "Sprite.setTextureFilter ok", else "... failed"; does: the texture
    //   filter (smoothing, 0 to 2) the sprite is drawn with; -1 the default
    {"setTextureFilter", &SpriteSetTextureFilter},
    // args: slot: int = 0; answer: "Sprite.hide ok", else "Sprite.hide failed"; does: hides the sprite
    {"hide", &SpriteHide},
    // args: none; answer: "Sprite.clearAll ok"; does: removes every sprite
    {"clearAll", &SpriteClearAll},
    // args: none; answer: "Sprite.clearAll ok"; does: as clearAll
    {"clear", &SpriteClearAll},
    // args: slot: int = 0, x: int = 0, y: int = 0; answer: "Sprite.move ok", else "Sprite.move failed"; does: moves the
    //   sprite to x, y at once
    {"move", &SpriteMove},
    // args: slot: int = 0, x: int = 0, y: int = 0, durationMs: int = 500; answer: "Sprite.moveTo ok", else
    //   "Sprite.moveTo failed"; does: moves the sprite to x, y over the time, easing in and out, and waits for it
    {"moveTo", &SpriteMoveTo},
    // args: slot: int = 0, alpha: int = 100; answer: "Sprite.setAlpha ok", else "Sprite.setAlpha failed"; does: the
    //   sprite's opacity in percent
    {"setAlpha", &SpriteSetAlpha},
};

bool EventCgSetFolder(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("EventCG.setFolder requires (folder)");
  SetEventCgFolder(c.Text(0));
  return c.Ok("EventCG.setFolder ok");
}

bool EventCgSetBase(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("EventCG.setBase requires (folder, partName)");
  SetEventCgBase(c.Text(0), c.Text(1));
  return c.Ok("EventCG.setBase ok");
}

bool EventCgShow(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("EventCG.show requires at least 1 argument (path)");
  // Event CG durations are milliseconds, like those of evcg_show and evcg_hide.
  return CharaAnswer(c, ShowEventCg(c.Text(0), c.Int(1, 0)), "EventCG.show");
}

bool EventCgChange(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("EventCG.change requires at least 2 arguments (diffName, durationMs)");
  return CharaAnswer(c, ChangeEventCg(c.Text(0), c.Int(1, 0), c.Text(2, "crossfade")), "EventCG.change");
}

bool EventCgMove(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("EventCG.move requires 4 arguments (x, y, zoomPercent, durationMs)");
  const bool ok = MoveEventCg(c.Int(0, 0), c.Int(1, 0), c.Int(2, 100), c.Int(3, 0));
  return CharaAnswer(c, ok, "EventCG.move");
}

bool EventCgLayer(ApiCall& c) {
  if (c.Count() < 5) {
    return c.Fail("EventCG.layer requires 5 arguments (basePath, diffName, layerIdx, alpha, durationMs)");
  }
  const bool ok = SetEventCgLayer(c.Text(0), c.Text(1), c.Int(2, 0), c.Int(3, 255), c.Int(4, 0));
  return CharaAnswer(c, ok, "EventCG.layer");
}

bool EventCgHide(ApiCall& c) {
  HideEventCg(c.Int(0, 0));
  return c.Ok("EventCG.hide ok");
}

bool EventCgClear(ApiCall& c) {
  ClearEventCgLayer();
  return c.Ok("EventCG.clear ok");
}

bool EventCgIsAnimating(ApiCall& c) { return c.Ok(OneZero(IsEventCgLayerAnimating())); }

constexpr ApiMethod kEventCgMethods[] = {
    // args: folder: text; answer: "EventCG.setFolder ok"; does: adds a folder the event pictures are looked for in
    {"setFolder", &EventCgSetFolder},
    // args: folder: text, part: text = none; answer: "EventCG.setBase ok"; does: the base picture the folder's
    //   difference pictures go over
    {"setBase", &EventCgSetBase},
    // args: path: text, durationMs: int = 0; answer: "EventCG.show ok" or "EventCG.show failed"; does: fades the event
    //   picture in over the time
    {"show", &EventCgShow},
    // args: diff: text, durationMs: int = 0, how: text = "crossfade"; answer: "EventCG.change ok" or "EventCG.change
    //   failed"; does: changes the shown event picture to the difference picture
    {"change", &EventCgChange},
    // args: x: int, y: int, zoomPercent: int = 100, durationMs: int = 0; answer: "EventCG.move ok" or "EventCG.move
    //   failed"; does: pans and zooms the event picture over the time
    {"move", &EventCgMove},
    // args: base: text, diff: text, layer: int = 0, alpha: int = 255, durationMs: int = 0; answer: "EventCG.layer ok"
    //   or "EventCG.layer failed"; does: fades a picture over the event picture as one of its layers
    {"layer", &EventCgLayer},
    // args: durationMs: int = 0; answer: "EventCG.hide ok"; does: fades the event picture out
    {"hide", &EventCgHide},
    // args: none; answer: "EventCG.clear ok"; does: takes the event picture away at once
    {"clear", &EventCgClear},
    // args: none; answer: "1" or "0"; does: whether the event picture is fading or moving
    {"isAnimating", &EventCgIsAnimating},
};

}  // namespace

bool CharaApiObject(ApiCall& c) {
  for (const ApiMethod& row : kCharaMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.Fail("Unknown Chara method: " + c.call.method);
}
bool SpriteApiObject(ApiCall& c) { return RunMethodTable(kSpriteMethods, c); }
bool EventCgApiObject(ApiCall& c) { return RunMethodTable(kEventCgMethods, c); }

}  // namespace torvex
