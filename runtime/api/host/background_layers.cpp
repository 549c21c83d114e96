#include "runtime/api/host/background_layers.h"

#include <algorithm>

#include "platform/debug_output.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/app/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/media/audio_channels.h"
#include "runtime/script/system_script_debug_log.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/text/bg_movie.h"

namespace torvex {
namespace {

bool InRange(int layer) { return layer >= 0 && layer < kBgLayerCount; }

ImageLayer& Layer(int layer) { return GetHostScreen().layers[static_cast<std::size_t>(layer)]; }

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
}

// The layer takes the new picture as the incoming side of a transition.
void StartTransition(ImageLayer& l, const std::string& name, const HostTexture& t, int x, int y, int transition,
                     int frames, float opacity) {
  TakePicture(l, name, t, x, y);
  l.opacity = opacity;
  l.transition = transition;
  l.durationMs = static_cast<float>(frames * kMsPerFrame);
}

// A picture put on the layer that the background movie plays on ends it.
void StopMovieUnder(int layer) {
  const BgMovieLayerState& movie = BgMovieLayer::State();
  if (!movie.playing || movie.layer != layer) return;
  DiagLog::Write("[背景の動画] 層が別の絵に置き換えられたので止める\n");
  BgMovie::Stop();
}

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
  l.texture = 0;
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
  StopMovieUnder(0);
  ImageLayer& l = Layer(0);
  if (!l.textureBorrowed) ReleaseHostTexture(&l.texture);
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
  if (!InRange(layer)) return false;
  HostTexture t;
  if (!LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = Layer(layer);
  l.ReleaseTextures();
  TakePicture(l, name, t, x, y);
  l.opacity = 1.0f;
  l.transition = 0;
  l.durationMs = 0;
  AfterShow(16.0);
  return true;
}

bool ShowBgLayerFadeIn(int layer, const std::string& name, int x, int y, int frames) {
  if (!InRange(layer)) return false;
  if (frames < 1) return ShowBgLayer(layer, name, x, y);
  HostTexture t;
  if (!LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = Layer(layer);
  if (l.texture != 0 && !l.textureBorrowed && l.transition == 0 && l.opacity >= 0.999f) {
    MoveCurrentToOutgoing(l);
  } else {
    l.ReleaseTextures();
  }
  StartTransition(l, name, t, x, y, 1, frames, 0.0f);
  l.fadeCurve = GetBgEasing().fadeIn;
  AfterShow(16.0);
  return true;
}

bool ShowBgLayerRule(int layer, const std::string& name, int x, int y, const std::string& rule, int frames,
                     int vague) {
  if (!InRange(layer)) return false;
  if (!UserConfig::Instance().gameAnim || frames < 1) return ShowBgLayer(layer, name, x, y);
  const std::int32_t rule_texture = GetRuleTexture(rule);
  if (rule_texture == 0) {
    DebugLog("[背景] ルール画像が使えないのでフェードインで代替: " + rule + "\n");
    return ShowBgLayerFadeIn(layer, name, x, y, frames);
  }
  HostTexture t;
  if (!LoadImageTexture(name, &t)) return false;
  MarkAssetSeen("bg", name.c_str());
  StopMovieUnder(layer);
  ImageLayer& l = Layer(layer);
  l.ReleaseIncoming();
  if (l.texture != 0 && !l.textureBorrowed) {
    MoveCurrentToOutgoing(l);
  } else {
    l.ReleaseTextures();
  }
  StartTransition(l, name, t, x, y, 3, frames, 1.0f);
  l.ruleTexture = rule_texture;
  l.ruleProgress = 0;
  l.ruleVagueness = static_cast<float>(std::clamp(vague, 0, 255)) / 255.0f;
  AfterShow(0.0);
  return true;
}

bool HideBgLayer(int layer) {
  if (!InRange(layer)) return false;
  Layer(layer).ReleaseTextures();
  Layer(layer) = ImageLayer{};
  RebuildSystemUiSprites();
  return true;
}

}  // namespace torvex
