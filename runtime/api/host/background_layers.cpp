/*
 * Puts pictures on the background layers, takes them off and sets up their transitions. The show
 * functions obtain the new texture before they alter the layer, so a failed load leaves the old
 * picture up. They then stop a movie playing on that layer, release the old texture or hand it to
 * the outgoing side, fill in the ImageLayer and rebuild the system UI sprites. A texture marked as
 * borrowed belongs to someone else: the code here forgets its id instead of releasing it. The
 * transition value is 0 for a settled layer, 1 for a fade and 3 for a rule image.
 */
#include "runtime/api/host/background_layers.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/debug_output.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/render_core.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/media/audio_channels.h"
#include "runtime/core/debug_log.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/text/bg_movie.h"

namespace torvex {
namespace {

// LayersLayer indexes without a check of its own, so functions that receive a layer number from a
// caller test it here first.
bool LayersInRange(int layer) { return layer >= 0 && layer < kBgLayerCount; }

ImageLayer& LayersLayer(int layer) { return GetHostScreen().layers[static_cast<std::size_t>(layer)]; }

// Overwrites the texture id without releasing the old one, so the caller must release it or move
// it away first. Opacity and transition are also left to the caller.
void TakePicture(ImageLayer& l, const std::string& name, const HostTexture& t, int x, int y) {
  l.shown = true;
  l.name = name;
  l.texture = t.id;
  l.textureBorrowed = false;
  l.width = t.width;
  l.height = t.height;
  l.x = x;
  l.y = y;
  l.elapsedMs = 0;
  // A new picture starts still: the previous one's scroll and move end
  // (the scroll speeds stay, as when the layer is hidden).
  l.scrolling = l.tiled = false;
  l.scrollX = l.scrollY = 0;
  l.moving = false;
  l.subX = l.subY = 0;
}

// The layer takes the new picture as the incoming side of a transition.
void StartTransition(ImageLayer& l, const std::string& name, const HostTexture& t, int x, int y, int transition,
                     int frames, float opacity) {
  TakePicture(l, name, t, x, y);
  l.opacity = opacity;
  l.transition = transition;
  l.durationMs = LayerFramesToMs(frames);
}

// A picture put on the layer that the background movie plays on ends it.
void StopMovieUnder(int layer) {
  const BgMovieLayerState& movie = BgMovieLayer::State();
  // A movie on another layer plays on.
  if (!movie.playing || movie.layer != layer) return;
  DiagLog::Write("[背景の動画] 層が別の絵に置き換えられたので止める\n");
  BgMovie::Stop();
}

// The callers choose the time given to the tick: 16 ms after a plain show or a fade, 0 after a
// rule transition or a finished move.
void AfterShow(double advance_ms) {
  RebuildSystemUiSprites();
  TickAnimations(advance_ms);
  KeepAliveIfStalled();
}

// The layer's own, settled picture becomes the outgoing one.
void MoveCurrentToOutgoing(ImageLayer& l) {
  l.ReleaseIncoming();
  l.outgoingTexture = l.texture;
  l.outgoingWidth = l.width;
  l.outgoingHeight = l.height;
  l.outgoingX = l.x;
  l.outgoingY = l.y;
  l.outgoingBorrowed = false;
  // The outgoing side now owns the texture. Clearing the id here leaves it one owner and lets
  // TakePicture store the new one.
  l.texture = 0;
}

// The picture a layer already shows, settled, is not read again: a scene
// change to the background just put up (a `bg` line, then a transition
// naming the same picture) keeps the layer's texture. The layer gives it up
// into `t`.
bool TakeBackShownPicture(ImageLayer& l, const std::string& name, HostTexture* t) {
  if (!l.shown || l.name != name || l.texture == 0 || l.textureBorrowed || l.transition != 0 ||
      l.outgoingTexture != 0) {
    return false;
  }
  // Clearing the layer's id keeps the later ReleaseTextures in ShowBgLayer from reaching the
  // texture that t now holds.
  t->id = std::exchange(l.texture, 0);
  t->width = l.width;
  t->height = l.height;
  return true;
}

}  // namespace

bool SetScenarioBackground(const std::string& name) {
  if (name.empty()) return false;
  std::string resolved;
  if (!FindImageFile(name, &resolved)) {
    DebugOut("[Scenario] Common.SetScenarioBackground: not found: " + name + "\n");
    return false;
  }
  DebugOut("[Scenario] SetScenarioBackground resolved: " + resolved + "\n");
  HostImage image;
  if (!LoadResolvedImage(resolved, &image)) {
    DebugOut("[Scenario] Common.SetScenarioBackground: load failed: " + resolved + "\n");
    return false;
  }
  HostTexture t;
  t.id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (t.id == 0) {
    DebugOut("[Scenario] Common.SetScenarioBackground: CreateSystemUiTextureFromBgra32 failed\n");
    return false;
  }
  t.width = image.width;
  t.height = image.height;
  // The lookup, the decoding and the texture creation can each fail above; up to this point the
  // layer is unchanged.
  StopMovieUnder(0);
  ImageLayer& l = LayersLayer(0);
  if (!l.textureBorrowed) ReleaseHostTexture(&l.texture);
  // Needed for a borrowed texture, whose id skips the release and would otherwise stay on the
  // layer.
  l.texture = 0;
  l.ReleaseIncoming();
  TakePicture(l, name, t, 0, 0);
  l.opacity = 1.0f;
  l.transition = 0;
  l.durationMs = 0;
  RebuildSystemUiSprites();
  return true;
}

bool ShowBgLayer(int layer, const std::string& name, int x, int y) {
  if (!LayersInRange(layer)) return false;
  HostTexture t;
  // The file is read only when the layer cannot give its own picture back. A refused take-back
  // changes nothing, so a failed load after it still leaves the layer as it was.
  if (!TakeBackShownPicture(LayersLayer(layer), name, &t) && !LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = LayersLayer(layer);
  l.ReleaseTextures();
  TakePicture(l, name, t, x, y);
  l.opacity = 1.0f;
  l.transition = 0;
  l.durationMs = 0;
  AfterShow(16.0);
  return true;
}

bool ShowBgLayerFadeIn(int layer, const std::string& name, int x, int y, int frames) {
  // A negative curve selects the fade-in curve from GetBgEasing.
  return ShowBgLayerFadeInOnCurve(layer, name, x, y, frames, -1);
}

bool ShowBgLayerFadeInOnCurve(int layer, const std::string& name, int x, int y, int frames, int curve) {
  if (!LayersInRange(layer)) return false;
  // With game animations off every layer fade takes no time.
  if (frames < 1 || !UserConfig::Instance().gameAnim) return ShowBgLayer(layer, name, x, y);
  HostTexture t;
  if (!LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = LayersLayer(layer);
  // Only a settled, opaque picture that the layer owns becomes the outgoing side; otherwise the
  // old textures are released and the new picture fades in alone. The limit of 0.999 allows for
  // float rounding in the opacity.
  if (l.texture != 0 && !l.textureBorrowed && l.transition == 0 && l.opacity >= 0.999f) {
    MoveCurrentToOutgoing(l);
  } else {
    l.ReleaseTextures();
  }
  StartTransition(l, name, t, x, y, 1, frames, 0.0f);
  l.fadeCurve = curve >= 0 ? curve : GetBgEasing().fadeIn;
  AfterShow(16.0);
  return true;
}

bool ShowBgLayerRule(int layer, const std::string& name, int x, int y, const std::string& rule, int frames,
                     int vague) {
  if (!LayersInRange(layer)) return false;
  if (!UserConfig::Instance().gameAnim || frames < 1) return ShowBgLayer(layer, name, x, y);
  // The rule image is fetched before the picture is loaded, so falling back to the fade does not
  // load the picture twice.
  const std::int32_t rule_texture = RuleImageCache::Instance().GetTexture(rule);
  if (rule_texture == 0) {
    DebugLog("[背景] ルール画像が使えないのでフェードインで代替: " + rule + "\n");
    return ShowBgLayerFadeIn(layer, name, x, y, frames);
  }
  HostTexture t;
  if (!LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = LayersLayer(layer);
  l.ReleaseIncoming();
  // Unlike the fade, this does not look at opacity or a running transition: whatever picture of
  // its own the layer holds becomes the outgoing side.
  if (l.texture != 0 && !l.textureBorrowed) {
    MoveCurrentToOutgoing(l);
  } else {
    l.ReleaseTextures();
  }
  // The opacity is full from the start, since ruleProgress, not opacity, begins at 0 here.
  StartTransition(l, name, t, x, y, 3, frames, 1.0f);
  l.ruleTexture = rule_texture;
  l.ruleProgress = 0;
  // Scaled to 0 to 1: 51 gives 0.2, and 300 is first clamped to 255 and gives 1.
  l.ruleVagueness = static_cast<float>(std::clamp(vague, 0, 255)) / 255.0f;
  AfterShow(0.0);
  return true;
}

bool HideBackground() {
  ImageLayer& l = LayersLayer(0);
  if (!l.textureBorrowed) ReleaseHostTexture(&l.texture);
  l.texture = 0;
  l.shown = false;
  l.name.clear();
  l.width = l.height = 0;
  RebuildSystemUiSprites();
  return true;
}

bool HideBackgroundLayer(int layer) {
  if (!LayersInRange(layer)) return false;
  ImageLayer& l = LayersLayer(layer);
  l.ReleaseTextures();
  l.shown = false;
  l.name.clear();
  l.width = l.height = l.x = l.y = 0;
  l.opacity = 1.0f;
  l.transition = 0;
  l.scrolling = l.tiled = false;
  l.scrollX = l.scrollY = 0;
  l.moving = false;
  l.subX = l.subY = 0;
  RebuildSystemUiSprites();
  return true;
}

void HideAllBackgroundLayers() {
  for (ImageLayer& l : GetHostScreen().layers) {
    // The release must come before the assignment, which wipes the texture ids. The fresh
    // ImageLayer also resets the scroll speeds, which HideBackgroundLayer keeps.
    l.ReleaseTextures();
    l = ImageLayer{};
  }
  RebuildSystemUiSprites();
}

bool FinishBackgroundMove(int layer, int frames, const std::string& rule, int vague) {
  if (!LayersInRange(layer)) return false;
  ImageLayer& l = LayersLayer(layer);
  // There is something to finish only while a shown picture of the layer's own is moving.
  if (!l.shown || !l.moving || l.texture == 0 || l.textureBorrowed) return false;
  // The start of the jump is saved before x and y are overwritten, because the outgoing side is
  // drawn from it.
  const std::int32_t old_x = l.x, old_y = l.y;
  l.moving = false;
  l.x = l.moveToX;
  l.y = l.moveToY;
  l.subX = l.subY = 0;
  // The picture is already at its target here, so the call succeeds even without a transition.
  // That is the case with animations off, no frames, another transition running or a picture that
  // is not opaque.
  if (!UserConfig::Instance().gameAnim || frames <= 0 || l.transition != 0 || l.opacity < 0.999f) {
    RebuildSystemUiSprites();
    return true;
  }
  std::int32_t rule_texture = 0;
  // An empty rule asks for a fade; a rule image that cannot be used ends in the same fade.
  if (!rule.empty()) {
    rule_texture = RuleImageCache::Instance().GetTexture(rule);
    if (rule_texture == 0) DebugLog("[背景] move_finish: ルール画像が使えないのでフェードで替える: " + rule + "\n");
  }
  // The same picture at the old place is the outgoing side; the layer keeps
  // owning it, so the end of the transition only forgets it.
  l.ReleaseIncoming();
  l.outgoingTexture = l.texture;
  l.outgoingBorrowed = true;
  l.outgoingWidth = l.width;
  l.outgoingHeight = l.height;
  l.outgoingX = old_x;
  l.outgoingY = old_y;
  l.elapsedMs = 0;
  l.durationMs = LayerFramesToMs(frames);
  if (rule_texture != 0) {
    l.opacity = 1.0f;
    l.transition = 3;
    l.ruleTexture = rule_texture;
    l.ruleProgress = 0;
    l.ruleVagueness = static_cast<float>(std::clamp(vague, 0, 255)) / 255.0f;
  } else {
    // The picture at its new place fades in from nothing.
    l.opacity = 0.0f;
    l.transition = 1;
    l.fadeCurve = GetBgEasing().fadeIn;
  }
  AfterShow(0.0);
  return true;
}

BackgroundMoveTarget BackgroundMoveTarget::FromServiceAnswer(const std::string& text) {
  // Reads "x,y" or "x,y,image": "120,-40,sky.png" gives x 120, y -40 and the image "sky.png". Text
  // without a comma returns the default target, and commas after the second stay in the image
  // name. A number that cannot be parsed leaves its field at the default.
  BackgroundMoveTarget target;
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return target;
  const std::size_t second = text.find(',', comma + 1);
  target.moving = true;
  const char* end = text.data() + (second == std::string::npos ? text.size() : second);
  std::from_chars(text.data(), text.data() + comma, target.x);
  std::from_chars(text.data() + comma + 1, end, target.y);
  if (second != std::string::npos) target.image = text.substr(second + 1);
  return target;
}

bool ShowGame2DPictureOnLayer(int layer, std::int32_t texture, std::int32_t width, std::int32_t height) {
  if (!LayersInRange(layer) || texture == 0) return false;
  ImageLayer& l = LayersLayer(layer);
  // The old textures are released while their ids are still known; the next line resets the whole
  // layer.
  l.ReleaseTextures();
  l = ImageLayer{};
  l.shown = true;
  // This name is how the other Game2D functions recognise such a layer.
  l.name = kGame2DLayerName;
  l.texture = texture;
  l.textureBorrowed = true;
  l.width = width;
  l.height = height;
  RebuildSystemUiSprites();
  return true;
}

void HideGame2DPictureOnLayer(int layer) {
  if (!LayersInRange(layer)) return;
  ImageLayer& l = LayersLayer(layer);
  // A layer that has since taken another picture is left alone.
  if (l.name != kGame2DLayerName) return;
  // The texture is borrowed, so its id is dropped without a release.
  l.texture = 0;
  l.textureBorrowed = false;
  l.shown = false;
  l.name.clear();
  RebuildSystemUiSprites();
}

std::vector<std::pair<int, std::int32_t>> Game2DPictureLayers() {
  // Each pair is a layer number and its texture id, in rising layer order, the form
  // HoldNewGame2DPictures takes.
  std::vector<std::pair<int, std::int32_t>> pictures;
  for (int i = 0; i < kBgLayerCount; ++i) {
    const ImageLayer& l = LayersLayer(i);
    if (l.name == kGame2DLayerName && l.shown && l.texture != 0) pictures.emplace_back(i, l.texture);
  }
  return pictures;
}

void HoldNewGame2DPictures(const std::vector<std::pair<int, std::int32_t>>* kept) {
  HostScreen& screen = GetHostScreen();
  // Null ends the hold and empties the list, while an empty list still holds and keeps no picture.
  // The list is copied, so the caller's vector need not outlive the call.
  screen.holdNew2DPictures = kept != nullptr;
  screen.kept2DPictures = kept != nullptr ? *kept : std::vector<std::pair<int, std::int32_t>>{};
  RebuildSystemUiSprites();
}

void RefreshGame2DPictureOnLayer(int layer) {
  if (!LayersInRange(layer)) return;
  const ImageLayer& l = LayersLayer(layer);
  if (l.name != kGame2DLayerName || !l.shown || l.texture == 0) return;
  // No rebuild is made for a Game2D picture while the system UI or the title is showing.
  if (GetRenderCore().IsSystemUiVisible() || GetTitleState().showing) return;
  RebuildSystemUiSprites();
}

}  // namespace torvex
