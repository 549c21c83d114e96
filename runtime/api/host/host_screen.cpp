#include "runtime/api/host/host_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/bgm_ducking.h"
#include "runtime/api/host/device_recovery.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/frame_layers.h"
#include "runtime/api/host/layer_animators.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/title_preload.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/render/screen_effect_math.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/media/lip_interval.h"
#include "runtime/screens/character_services.h"
#include "runtime/render/mask_layers.h"
#include "runtime/scene3d/scene3d_hud.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/extras.h"
#include "platform/clock.h"
#include "runtime/render/cutin_composition.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/render_core.h"
#include "runtime/render/script_sprites.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/message_preview.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/plugins/live2d_bridge.h"

namespace torvex {
namespace {

double g_last_tick_ms = -1.0;

void ReleaseUnlessBorrowed(std::int32_t* id, bool borrowed) {
  if (!borrowed) ReleaseHostTexture(id);
  *id = 0;
}

// Advances one fade; answers the progress 0..1.
float Advance(float* elapsed, float duration, double ms) {
  *elapsed += static_cast<float>(ms);
  return duration > 0 ? std::min(1.0f, *elapsed / duration) : 1.0f;
}

bool TickTransition(ImageLayer& l, double ms) {
  if (l.transition == 0) return false;
  const float t = Advance(&l.elapsedMs, l.durationMs, ms);
  if (l.transition == 1) l.opacity = ApplyEaseCurve(t, l.fadeCurve);
  if (l.transition == 3) l.ruleProgress = t;
  if (l.transition == 2) l.opacity = 1.0f - ApplyEaseCurve(t, l.fadeCurve);
  if (t >= 1.0f) {
    ReleaseUnlessBorrowed(&l.outgoingTexture, l.outgoingBorrowed);
    if (l.transition == 2) {
      // Emptied, faded out: opacity stays 0 until the next show; zoom,
      // position and scroll speeds stay too.
      l.ReleaseTextures();
      l.shown = false;
      l.name.clear();
      l.transition = 0;
      l.ruleProgress = 0;
      return true;
    }
    l.transition = 0;
    l.opacity = 1.0f;
    l.ruleTexture = 0;
  }
  return true;
}

// Position = floor of the eased value, the remainder kept; the end snaps.
void StepMove(ImageLayer& l, double ms) {
  const float p = Advance(&l.moveElapsedMs, l.moveDurationMs, ms);
  if (p >= 1.0f) {
    l.x = l.moveToX;
    l.y = l.moveToY;
    l.subX = l.subY = 0;
    l.moving = false;
    return;
  }
  const float e = ApplyEaseCurve(p, l.moveCurve);
  const float vx = static_cast<float>(l.moveFromX) + static_cast<float>(l.moveToX - l.moveFromX) * e;
  const float vy = static_cast<float>(l.moveFromY) + static_cast<float>(l.moveToY - l.moveFromY) * e;
  l.x = static_cast<std::int32_t>(std::floor(vx));
  l.y = static_cast<std::int32_t>(std::floor(vy));
  l.subX = vx - static_cast<float>(l.x);
  l.subY = vy - static_cast<float>(l.y);
}

// A hidden layer zooms all the same, so the scale is ready when it shows.
void StepZoom(ImageLayer& l, double ms) {
  const float p = Advance(&l.zoomElapsedMs, l.zoomDurationMs, ms);
  if (p >= 1.0f) {
    l.scale = l.zoomTo;
    l.zooming = false;
    return;
  }
  l.scale = l.zoomFrom + (l.zoomTo - l.zoomFrom) * ApplyEaseCurve(p, l.zoomCurve);
}

bool TickLayers(double ms) {
  bool moved = false;
  for (ImageLayer& l : GetHostScreen().layers) {
    if (TickTransition(l, ms)) moved = true;
    if (l.zooming) {
      StepZoom(l, ms);
      moved = true;
    }
    if (!l.shown) continue;
    if (l.scrolling) {
      l.scrollX += l.scrollVelocityX * static_cast<float>(ms / kMsPerFrame);
      l.scrollY += l.scrollVelocityY * static_cast<float>(ms / kMsPerFrame);
      moved = true;
    }
    if (l.moving) {
      StepMove(l, ms);
      moved = true;
    }
  }
  // A rule dropped from the cache while a layer still revealed through it
  // goes once that reveal is over.
  RuleImageCache::Instance().ReleaseUnpinned();
  return moved;
}

VoiceState CurrentVoiceState() {
  const HostSurroundings& around = GetHostScreen().surroundings;
  if (around.voice) return around.voice();
  const bool playing = IsVoicePlaying();
  return VoiceState{playing, playing ? static_cast<double>(GetVoicePositionMs()) : -1.0};
}

// Mouth parts cycle every lip interval while the slot's voice character
// speaks with lip sync on; when the voice stops the face comes back and a
// lip sync started by hand has lasted its one voice.
bool TickLipSync(double ms, const VoiceState& voice) {
  bool changed = false;
  for (int layer = 0; layer < kCharacterLayerCount; ++layer) {
    CharacterSlot& c = GetHostScreen().characters[static_cast<std::size_t>(layer)];
    if (!c.shown || c.voiceId.empty()) continue;
    const std::vector<std::string>* parts = FindLipSyncParts(c.voiceId);
    const bool running = voice.playing && IsLipSyncActive(c.voiceId) && parts != nullptr && !parts->empty();
    if (running && c.lipFrame < 0) {
      c.lipBaseSpec = c.spec;
      c.lipFrame = 0;
      c.lipTimerMs = 0;
      ChangeCharacterLayer(layer, parts->front(), 0);
      changed = true;
    } else if (running) {
      c.lipTimerMs += static_cast<float>(ms);
      if (c.lipTimerMs < static_cast<float>(GetLipInterval())) continue;
      c.lipTimerMs = 0;
      c.lipFrame = (c.lipFrame + 1) % static_cast<std::int32_t>(parts->size());
      ChangeCharacterLayer(layer, (*parts)[static_cast<std::size_t>(c.lipFrame)], 0);
      changed = true;
    } else if (c.lipFrame >= 0) {
      const std::string base = c.lipBaseSpec;
      c.lipFrame = -1;
      c.lipTimerMs = 0;
      c.lipBaseSpec.clear();
      if (!base.empty()) ChangeCharacterLayer(layer, base, 0);
      if (!voice.playing) StopLipSync(c.voiceId);
      changed = true;
    }
  }
  return changed;
}

bool TickCharacters(double ms) {
  const VoiceState voice = CurrentVoiceState();
  bool moved = TickTimedFaces(ms, voice);
  std::array<CharacterSlot, kCharacterLayerCount>& slots = GetHostScreen().characters;
  for (int layer = 0; layer < kCharacterLayerCount; ++layer) {
    CharacterSlot& c = slots[static_cast<std::size_t>(layer)];
    if (c.fading == 0) continue;
    moved = true;
    const float p = Advance(&c.fadeElapsedMs, c.fadeDurationMs, ms);
    if (c.fading == 1) {
      // The new picture fades in over the old one held fully visible.
      c.alpha = p;
      if (c.prevTexture != 0) c.prevAlpha = 1.0f;
      if (p >= 1.0f) {
        c.fading = 0;
        c.alpha = 1.0f;
        ReleaseHostTexture(&c.prevTexture);
        c.prevWidth = c.prevHeight = 0;
        c.prevAlpha = 0.0f;
      }
    } else {
      c.alpha = 1.0f - p;
      if (p >= 1.0f) EmptyCharacterLayer(layer);
    }
  }
  return TickLipSync(ms, voice) || moved;
}

// One overlay's fade: towards its target (1) or out, cleared at the end (2).
bool TickEventCgOverlay(EventCgOverlay& o, double ms) {
  if (!o.shown || o.fading == 0) return false;
  const float p = Advance(&o.fadeElapsedMs, o.fadeDurationMs, ms);
  if (o.fading == 1) {
    o.alpha = o.startAlpha + (o.targetAlpha - o.startAlpha) * p;
    if (p >= 1.0f) {
      o.alpha = o.targetAlpha;
      o.fading = 0;
    }
  } else {
    o.alpha = 1.0f - p;
    if (p >= 1.0f) {
      ReleaseHostTexture(&o.texture);
      o = EventCgOverlay{};
    }
  }
  return true;
}

void StepEventCgMove(EventCgState& cg, double ms) {
  const float p = Advance(&cg.moveElapsedMs, cg.moveDurationMs, ms);
  if (p >= 1.0f) {
    cg.viewX = cg.toX;
    cg.viewY = cg.toY;
    cg.zoom = cg.toZoom;
    cg.moving = false;
    return;
  }
  const float e = p <= 0.0f ? 0.0f : p * p * (3.0f - 2.0f * p);
  cg.viewX = cg.fromX + (cg.toX - cg.fromX) * e;
  cg.viewY = cg.fromY + (cg.toY - cg.fromY) * e;
  cg.zoom = cg.fromZoom + (cg.toZoom - cg.fromZoom) * e;
}

// The client area composition maps the design space into.
bool ClientSize(int* w, int* h) {
  const HostSurroundings& around = GetHostScreen().surroundings;
  if (around.compositionWidth > 0 && around.compositionHeight > 0) {
    *w = around.compositionWidth;
    *h = around.compositionHeight;
    return true;
  }
  if (!HostHasMainWindow()) return false;
  RenderCore& core = GetRenderCore();
  if (!core.IsInitialized() || core.GetDevice() == nullptr || core.GetDevice()->BackBufferCount() == 0) return false;
  GpuTexture* back = core.GetDevice()->BackBuffer(0);
  if (back == nullptr) return false;
  *w = static_cast<int>(back->Width());
  *h = static_cast<int>(back->Height());
  return *w > 0 && *h > 0;
}

// The title screen puts up its own list: background, pictures behind, the
// two button and label passes, pictures in front.
// Types the title's preview on: its texture is rewritten in place; the
// frame is composed again only when the preview comes or goes.
void TickMessagePreview() {
  bool& s_shown = HostState().messagePreviewShown;
  const bool active = GetMessagePreview().previewActive != 0 && GetTitleState().showing;
  const bool shown = active && RenderMessagePreview() != 0;
  if (shown != s_shown) {
    s_shown = shown;
    RebuildSystemUiSprites();
  }
}

// The settings screens' message window preview at its box.
void AppendMessagePreview(const DesignViewport& v, std::vector<SystemUiSprite>* list) {
  const MessagePreview& p = GetMessagePreview();
  if (!p.previewActive) return;
  const std::int32_t texture = RenderMessagePreview();
  if (texture == 0) return;
  list->push_back(MakeSystemUiSprite(texture, RoundHalfUp(v.originX + p.previewX * v.scale),
                                     RoundHalfUp(v.originY + p.previewY * v.scale), RoundHalfUp(p.previewW * v.scale),
                                     RoundHalfUp(p.previewH * v.scale), 1.0f, 1));
}

// The Live2D bridge's canvases over the title's background rectangle while
// the script shows them on the title (Title.setPluginCanvases).
void AppendTitlePluginCanvases(const DesignViewport& v, std::vector<SystemUiSprite>* list) {
  if (!GetTitleState().pluginCanvases) return;
  const int count = Live2DLayerCount();
  for (int i = 0; i < count; ++i) {
    const int texture = Live2DLayerTexture(i);
    if (Live2DLayerAttachment(i) < 0 || texture < 1) continue;
    SystemUiSprite s;
    s.textureId = texture;
    s.x = RoundHalfUp(v.originX);
    s.y = RoundHalfUp(v.originY);
    s.width = RoundHalfUp(1280.0f * v.scale);
    s.height = RoundHalfUp(720.0f * v.scale);
    list->push_back(s);
  }
}

// The title's layout goes to the diagnostic log when the client, the
// background or the scale changed since it was last written.
void LogTitleLayout(const DesignViewport& v, int fw, int fh) {
  TitleState& t = GetTitleState();
  TitleState::LoggedLayout& last = t.loggedLayout;
  if (last.clientW == fw && last.clientH == fh && last.backgroundW == t.backgroundWidth &&
      last.backgroundH == t.backgroundHeight && last.scale == v.scale) {
    return;
  }
  last.clientW = fw;
  last.clientH = fh;
  last.backgroundW = t.backgroundWidth;
  last.backgroundH = t.backgroundHeight;
  last.scale = v.scale;
  DiagLog::Writef("[TitleLayout] client=%dx%d bg=%dx%d scale=%.4f off=(%d,%d) draw=%dx%d override=%d bgTex=%d bgPath=%s\n",
                  fw, fh, t.backgroundWidth, t.backgroundHeight, static_cast<double>(v.scale), RoundHalfUp(v.originX),
                  RoundHalfUp(v.originY), RoundHalfUp(1280.0f * v.scale), RoundHalfUp(720.0f * v.scale),
                  t.layoutOverride ? 1 : 0, t.backgroundTexture, LogExcerpt(t.background, 120).c_str());
}

// The current particle display's canvas and the client it is drawn on, when
// either changed since they were last written.
void LogTitleParticles(int fw, int fh) {
  TitleState::LoggedLayout& last = GetTitleState().loggedLayout;
  const ParticleSlot& slot = GetParticleSlot(GetCurrentParticleSlot());
  if (!slot.active || (last.particleClientW == fw && last.particleClientH == fh &&
                       last.particleW == slot.textureWidth && last.particleH == slot.textureHeight)) {
    return;
  }
  last.particleW = slot.textureWidth;
  last.particleH = slot.textureHeight;
  last.particleClientW = fw;
  last.particleClientH = fh;
  DiagLog::Writef("[粒] 絵=%dx%d 貼り付け先=%dx%d\n", slot.textureWidth, slot.textureHeight, fw, fh);
}

// How long a clicked button took until the title's next frame, with the
// part the decide sound and the handler took, when it was slow enough to
// feel (over 99 ms).
void LogTitlePressToExit() {
  TitleState& t = GetTitleState();
  if (t.pressTiming.pressMs <= 0) return;
  const TitleState::PressTiming timing = t.pressTiming;
  t.pressTiming = {};
  const double total = HostClockMs() - timing.pressMs;
  if (total <= 99) return;
  const auto ms = [](double v) { return static_cast<unsigned long>(std::max(v, 0.0)); };
  DiagLog::Writef("[押して出るまで] %lums (決定音=%lu ハンドラ=%lu 残り=%lu / ボタン %d 個)\n", ms(total),
                  ms(timing.soundMs), ms(timing.handlerMs), ms(total - timing.soundMs - timing.handlerMs),
                  static_cast<int>(t.buttons.size()));
}

void ComposeTitleScreen(ComposedFrameTarget& target, int fw, int fh) {
  // A few missing textures per layout; the title's upkeep lays out again
  // while some wait.
  EnsureTitleTexturesLoaded(2);
  const DesignViewport v = ComputeTitleViewport(fw, fh);
  LogTitleLayout(v, fw, fh);
  LogTitleParticles(fw, fh);
  std::vector<SystemUiSprite> list;
  AppendMarginWallpaper(&list, fw, fh);
  // Particles started while the title shows fall on it, in their layers
  // among the title's own pictures.
  const CompositionFrame particles = BeginCompositionFrame(&list, fw, fh, target.GetScaleMode(), 0, 0, 1, 0);
  ComposeParticleLayer(particles, 0);
  AppendTitleBackground(v.originX, v.originY, v.scale, &list);
  ComposeParticleLayer(particles, 1);
  ComposeParticleLayer(particles, 2);
  AppendTitlePluginCanvases(v, &list);
  ComposeParticleLayer(particles, 3);
  ComposeParticleLayer(particles, 4);
  // What Draw puts on the canvas covers the title's background.
  ComposeDrawCanvasAt(&list, RoundHalfUp(v.originX), RoundHalfUp(v.originY), RoundHalfUp(1280.0f * v.scale),
                      RoundHalfUp(720.0f * v.scale));
  AppendTitleImagePass(true, v.originX, v.originY, v.scale, &list);
  AppendTitleButtonPass(false, v.originX, v.originY, v.scale, &list);
  AppendTitleLabelPass(false, v.originX, v.originY, v.scale, &list);
  AppendTitleButtonPass(true, v.originX, v.originY, v.scale, &list);
  AppendTitleLabelPass(true, v.originX, v.originY, v.scale, &list);
  AppendTitleDragSprites(false, &list);
  AppendTitleImagePass(false, v.originX, v.originY, v.scale, &list);
  ComposeParticleLayer(particles, 5);
  AppendTitleHint(fw, fh, &list);
  ComposeStaffRoll(&list, fw, fh);  // a roll started from a title button covers it
  AppendScreenSprites(&list);  // a screen opened from the title covers it
  AppendMessagePreview(v, &list);  // a settings screen's sample stays in view
  AppendImageDialogSprites(&list);  // an open question covers everything
  GetNotifyState().Place(&list, fw, fh);
  if (list.empty()) {
    target.ClearSystemUiSprites();
  } else {
    target.SetSystemUiVisible(true);
    target.SetSystemUiSprites(list.data(), list.size());
  }
  LogTitlePressToExit();
}

// FX items above the scene: shape items and script images in client pixels
// as their timing says; the transition players' pictures in their own
// design space fitted like the scene. The time a hit-stop froze is first
// taken out of the timed items.
void ComposeFxItems(const CompositionFrame& f) {
  // Also with no items: freeze time that passed while the list was empty
  // must not hold back the items made after it.
  battle::CompensateFreezeTime();
  if (FxItems().empty()) return;
  const std::uint32_t tick = FxTickNow();
  const auto rule_texture = [](const std::string& rule) { return RuleImageCache::Instance().GetTexture(rule); };
  for (const FxItem& fx : FxItems()) {
    if (fx.texture_id == 0 || fx.width <= 0 || fx.height <= 0 || fx.inOpenBatch) continue;
    SystemUiSprite s;
    const bool shown = fx.manual ? DrawFxManualItem(fx, f.width, f.height, f.scaleMode, tick, rule_texture, &s)
                                 : FxTimedItemSprite(fx, tick, &s);
    if (!shown) continue;
    if (fx.manual) s.samplerMode = f.samplerHint;
    f.list->push_back(s);
  }
}

// The texture emotes of one layer, each centred on its design point and
// placed like a layer sprite (camera, clip, mask binding).
void ComposeEmoteLayer(const CompositionFrame& f, emote::EmoteLayer layer) {
  emote::EmoteRegistry& registry = emote::EmoteRegistry::Instance();
  if (registry.shown.empty()) return;
  std::vector<emote::EmoteDrawItem> items;
  registry.CollectDrawItems(layer, battle::GetFreezeAwareClockMs(), emote::IsGameAnimEnabled(),
                            emote::GetFlashStrength(), &items);
  if (items.empty()) return;
  const DesignArea area = ComputeDesignArea(f.width, f.height, f.scaleMode, false);
  const double k = area.scale;
  for (const emote::EmoteDrawItem& item : items) {
    const double w = item.w * k, h = item.h * k;
    const double left = area.left + item.x * k - w / 2.0, top = area.top + item.y * k - h / 2.0;
    SystemUiSprite s = MakeSystemUiSprite(static_cast<std::int32_t>(item.texture),
                                          static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                                          std::max(1, RoundHalfUp(w)), std::max(1, RoundHalfUp(h)), item.alpha,
                                          f.samplerHint);
    s.offsetX = static_cast<float>(left - std::floor(left));
    s.offsetY = static_cast<float>(top - std::floor(top));
    s.rotation = item.rotation;
    EmitComposedSprite(f, s);
  }
}

// Runs the emotes' frame: their starts, sounds, expiry and model moves.
// True when emotes are shown, so the frame is composed again.
bool TickEmotes() {
  emote::EmoteRegistry& registry = emote::EmoteRegistry::Instance();
  if (registry.shown.empty()) return false;
  return registry.Update(battle::GetFreezeAwareClockMs(), emote::IsGameAnimEnabled(), emote::GetFlashStrength());
}

constexpr int kLive2DFirstSlotLayer = 100;
constexpr const char* kLive2DLayerName = "<live2d>";

std::vector<Live2DSlotCanvas>& Live2DSlotCanvases() { return HostState().live2dCanvases; }

// The layer shows the canvas texture, borrowed (the bridge owns it), at the
// canvas size over the design area.
void PutLive2DCanvas(ImageLayer* l, std::int32_t texture, int width, int height) {
  l->name = kLive2DLayerName;
  l->texture = texture;
  l->textureBorrowed = true;
  l->width = width;
  l->height = height;
  l->x = l->y = 0;
  l->opacity = 1.0f;
  l->shown = true;
}

// Placed as a canvas on an image layer is. Character filters and masks
// stay with the characters.
void ComposeLive2DSlotCanvases(CompositionFrame& f, FilterRun& run, int after_slots) {
  for (const Live2DSlotCanvas& c : Live2DSlotCanvases()) {
    if (c.layer != kLive2DFirstSlotLayer + after_slots) continue;
    run.Use(0);
    f.maskNumber = 0;
    ImageLayer canvas;
    PutLive2DCanvas(&canvas, c.texture, c.width, c.height);
    ComposeImageLayer(f, canvas);
  }
}

void ComposeCharacters(CompositionFrame& f, const HostScreen& screen, double now) {
  emote::CharaRectTable::Instance().BeginFrame();
  SpeakerFocus::Get().Follow(GetSpeakerFocus());
  const MaskLayers& masks = GetMaskLayers();
  FilterRun run(f.list, false);
  for (int i = 0; i < kCharacterLayerCount; ++i) {
    ComposeLive2DSlotCanvases(f, run, i);
    const CharacterSlot& c = screen.characters[static_cast<std::size_t>(i)];
    if (!c.shown) continue;
    run.Use(FindFilterSlot(4, i));
    f.maskNumber = masks.GetBinding(MaskBindKind::Chara, i);
    if (c.prevTexture != 0) {
      ComposeCharacter(f, i, c, c.prevTexture, c.prevWidth, c.prevHeight, c.prevAlpha, now, false);
    }
    ComposeCharacter(f, i, c, c.texture, c.width, c.height, c.alpha, now, true);
  }
  ComposeLive2DSlotCanvases(f, run, kCharacterLayerCount);
  f.maskNumber = 0;
  run.Close();
  emote::EmoteRegistry::Instance().ReapCharaEmotes(battle::GetFreezeAwareClockMs());
}

// The battle effect's screen copy goes when its time is over; while it
// runs every frame is composed.
bool TickBattleSnapshot() {
  const BattleFxScreenState& b = GetBattleFxScreenState();
  if (!b.active) return false;
  if (battle::GetFreezeAwareClockMs() >= b.endMs) EndBattleShatter();
  return true;
}

bool TickSpeakerFocus(double now) {
  SpeakerFocusState& f = GetSpeakerFocus();
  if (f.dirty) {
    f.dirty = false;
    return true;
  }
  return SpeakerFocus::Get().IsFading(now);
}

std::uint32_t g_seen_device_generation = 0;
bool g_common_image_in_last_list = false;

}  // namespace

void ImageLayer::ReleaseIncoming() {
  ReleaseUnlessBorrowed(&outgoingTexture, outgoingBorrowed);
  outgoingWidth = outgoingHeight = outgoingX = outgoingY = 0;
  outgoingBorrowed = false;
  ruleTexture = 0;  // owned by the rule cache
  ruleProgress = 0;
}

void ImageLayer::ReleaseTextures() {
  ReleaseUnlessBorrowed(&texture, textureBorrowed);
  textureBorrowed = false;
  ReleaseIncoming();
}

void CharacterSlot::ReleaseTextures() {
  ReleaseHostTexture(&texture);
  ReleaseHostTexture(&prevTexture);
}

void EventCgState::Clear() {
  ReleaseHostTexture(&texture);
  for (EventCgOverlay& o : overlays) ReleaseHostTexture(&o.texture);
  *this = EventCgState{};
}

HostScreen& GetHostScreen() {
  return HostState().screen;
}

void ResetHostScreen() {
  HostScreen& s = GetHostScreen();
  for (ImageLayer& l : s.layers) l.ReleaseTextures();
  for (CharacterSlot& c : s.characters) c.ReleaseTextures();
  s.eventCg.Clear();
  for (SpriteSlot& sp : s.sprites) ReleaseHostTexture(&sp.texture);
  HostSurroundings around = std::move(s.surroundings);
  s = HostScreen{};
  s.surroundings = std::move(around);
}

int CreateHostTexture(const std::uint8_t* pixels, int width, int height, int stride) {
  ImageTextureSink* sink = GetImageTextureSink();
  if (sink == nullptr || pixels == nullptr || width <= 0 || height <= 0) return 0;
  return sink->CreateSystemUiTextureFromBgra32(pixels, width, height, stride);
}

void ReleaseHostTexture(std::int32_t* id) {
  if (*id > 0) {
    if (ImageTextureSink* sink = GetImageTextureSink()) sink->ReleaseTexture(*id);
  }
  *id = 0;
}

double HostClockMs() {
  const HostSurroundings& around = GetHostScreen().surroundings;
  if (around.clock) return around.clock();
  return static_cast<double>(NowUs()) / 1000.0;
}

void HostSurroundings::UseClock(std::function<double()> source) {
  clock = std::move(source);
  g_last_tick_ms = -1.0;
}

bool TickTimedFaces(double elapsed_ms, const VoiceState& voice) {
  bool changed = false;
  HostScreen& screen = GetHostScreen();
  for (int layer = 0; layer < kCharacterLayerCount; ++layer) {
    CharacterSlot& c = screen.characters[static_cast<std::size_t>(layer)];
    if (c.timedFaces.empty()) continue;
    c.timedFaceElapsedMs += static_cast<float>(elapsed_ms);
    bool all_fired = true, waiting_without_voice = false;
    for (TimedFace& f : c.timedFaces) {
      if (!f.fired) {
        const bool due = f.kind == 0 ? voice.playing && voice.positionMs >= f.time
                                     : c.timedFaceElapsedMs >= f.time * kMsPerFrame;
        if (due) {
          f.fired = true;
          if (ChangeCharacterLayer(layer, f.face, 0)) changed = true;
          if (c.lipFrame >= 0) c.lipBaseSpec = f.face;  // the lip sync gives this face back
        }
      }
      all_fired = all_fired && f.fired;
      waiting_without_voice = waiting_without_voice || (!f.fired && !voice.playing);
    }
    if (all_fired || (waiting_without_voice && c.timedFaceElapsedMs > 100.0f)) {
      c.timedFaces.clear();
      c.timedFaceElapsedMs = 0;
    }
  }
  return changed;
}

bool TickEventCg(double elapsed_ms) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown && cg.fading == 0) return false;
  bool ran = false;
  if (cg.fading != 0) {
    ran = true;
    const float p = Advance(&cg.fadeElapsedMs, cg.fadeDurationMs, elapsed_ms);
    cg.alpha = cg.fading == 1 ? p : 1.0f - p;
    if (p >= 1.0f) {
      if (cg.fading == 2) {
        cg.Clear();
        return true;
      }
      cg.fading = 0;
      cg.alpha = 1.0f;
    }
  }
  for (EventCgOverlay& o : cg.overlays) ran = TickEventCgOverlay(o, elapsed_ms) || ran;
  if (cg.moving) {
    StepEventCgMove(cg, elapsed_ms);
    ran = true;
  }
  return ran;
}

void TickAnimations(double elapsed_ms) {
  const bool layers = TickLayers(elapsed_ms);
  const bool characters = TickCharacters(elapsed_ms);
  const bool event_cg = TickEventCg(elapsed_ms);
  const TitleState& title = GetTitleState();
  const bool title_anim = title.showing && title.animDurationMs >= 1 && title.animOffsetX != 0 &&
                          HostClockMs() - title.showStartMs <
                              title.animDurationMs + static_cast<double>(title.animStaggerMs) *
                                                         static_cast<double>(title.buttons.size()) + 50.0;
  StepColorAdjust(HostClockMs());
  const bool menu_bar = TickMenuBarSlide();
  const bool camera = TickScreenCamera(HostClockMs());
  // A recovered device: the next rebuild reloads the shown layers.
  const bool recovered = GetComposedFrameTarget().GetDeviceGeneration() != g_seen_device_generation;
  if (camera || menu_bar || layers || characters || event_cg || title_anim || recovered) {
    RebuildSystemUiSprites();
  }
}

bool AdvanceBackgroundLayers(double elapsed_ms) { return TickLayers(elapsed_ms); }

bool AdvanceCharacterLayers(double elapsed_ms) { return TickCharacters(elapsed_ms); }

namespace {

// The background layer that shows the background movie's texture (borrowed
// from the movie host), -1 for none, and that texture.
int g_movie_layer = -1;
int g_movie_layer_texture = 0;

}  // namespace

bool TickBgMovieLayer() {
  HostScreen& screen = GetHostScreen();
  const BgMovieLayerState& movie = BgMovieLayer::State();
  const BgMovieHost& host = BgMovieHost::Instance();
  const int layer = std::clamp(movie.layer, 0, kBgLayerCount - 1);
  bool changed = false;
  // A stopped or moved movie, or a new texture: the layer gives up the old one.
  if (g_movie_layer >= 0 &&
      (!movie.playing || layer != g_movie_layer || host.textureId != g_movie_layer_texture)) {
    ImageLayer& l = screen.layers[static_cast<std::size_t>(g_movie_layer)];
    if (l.textureBorrowed && l.texture == g_movie_layer_texture) {
      l.texture = 0;
      l.textureBorrowed = false;
      l.width = l.height = 0;
      l.shown = false;
    }
    g_movie_layer = -1;
    g_movie_layer_texture = 0;
    changed = true;
  }
  if (!movie.playing) return changed;
  AdvanceBgMovieStart();
  MovieSurfaces::Instance().ForgetTexturesAfterDeviceReset();
  CopyBgMovieFrame();
  if (host.textureId == 0 || g_movie_layer >= 0) return changed;
  ImageLayer& l = screen.layers[static_cast<std::size_t>(layer)];
  l.ReleaseTextures();
  l.name = movie.file;
  l.texture = host.textureId;
  l.textureBorrowed = true;
  l.width = host.textureWidth;
  l.height = host.textureHeight;
  l.x = l.y = 0;
  l.opacity = 1.0f;
  l.shown = true;
  g_movie_layer = layer;
  g_movie_layer_texture = host.textureId;
  return true;
}

namespace {

bool IsLive2DImageLayer(int layer) { return layer >= 0 && layer < kBgLayerCount; }

// Gives up an image layer that showed a canvas; true when it did.
bool ClearLive2DImageLayer(ImageLayer& l) {
  if (!l.textureBorrowed || l.name != kLive2DLayerName) return false;
  l.texture = 0;
  l.textureBorrowed = false;
  l.width = l.height = 0;
  l.shown = false;
  l.name.clear();
  return true;
}

}  // namespace

bool TickLive2DLayers(float elapsed_ms) {
  HostScreen& screen = GetHostScreen();
  bool changed = false;
  for (int v = Live2DPopReleasedLayer(); v >= 0; v = Live2DPopReleasedLayer()) {
    if (!IsLive2DImageLayer(v)) {
      changed = true;  // between the character slots
      continue;
    }
    changed |= ClearLive2DImageLayer(screen.layers[static_cast<std::size_t>(v)]);
  }
  const int count = Live2DLayerCount();
  bool attached = false;
  for (int i = 0; i < count; ++i) attached |= Live2DLayerAttachment(i) >= 0;
  // Without a drawn frame the canvas textures may be gone (a shutdown, a
  // device change): nothing is drawn between the slots until one comes.
  std::vector<Live2DSlotCanvas> slot_canvases;
  const auto keep_slot_canvases = [&slot_canvases, &changed] {
    if (slot_canvases == Live2DSlotCanvases()) return;
    Live2DSlotCanvases() = std::move(slot_canvases);
    changed = true;
  };
  // Nothing attached: the bridge is not asked, so a game without it does
  // not look for the library every frame.
  if (!attached || !Live2DIsAvailable()) {
    keep_slot_canvases();
    return changed;
  }
  Live2DFrameUpdate(elapsed_ms);
  if (Live2DRender() < 1) {
    keep_slot_canvases();
    return changed;
  }
  int width = 0;
  int height = 0;
  Live2DCanvasSize(&width, &height);
  for (int i = 0; i < count; ++i) {
    const int layer = Live2DLayerAttachment(i);
    const int texture = Live2DLayerTexture(i);
    if (texture < 1) continue;
    if (layer >= kLive2DFirstSlotLayer) {
      slot_canvases.push_back(Live2DSlotCanvas{layer, texture, width, height});
      continue;
    }
    if (!IsLive2DImageLayer(layer)) continue;
    ImageLayer& l = screen.layers[static_cast<std::size_t>(layer)];
    if (l.shown && l.textureBorrowed && l.texture == texture && l.width == width && l.height == height) continue;
    l.ReleaseTextures();
    PutLive2DCanvas(&l, texture, width, height);
    changed = true;
  }
  keep_slot_canvases();
  return changed;
}

bool TickFxExpiry() {
  if (FxItems().empty()) return false;
  battle::CompensateFreezeTime();
  FxItemsExpire(FxTickNow());
  return true;  // a removed item or the ones that remain
}

void TickScreenAnimations() {
  const double now = HostClockMs();
  double elapsed = now - g_last_tick_ms;
  if (g_last_tick_ms < 0 || elapsed <= 0) elapsed = 16.0;
  elapsed = std::min(elapsed, 100.0);
  g_last_tick_ms = now;
  TickAnimations(elapsed);
  const bool fx = TickFxExpiry();
  const bool battle = TickBattleSnapshot();
  const bool focus = TickSpeakerFocus(now);
  const bool masks = TickMaskMoves();
  const bool layer_movies = TickLayerMovies();
  const bool fx_movies = TickFxMovies(static_cast<float>(elapsed));
  const bool movie = TickBgMovieLayer();
  const bool emotes = TickEmotes();
  const bool live2d = TickLive2DLayers(static_cast<float>(elapsed));
  if (fx || battle || focus || masks || layer_movies || fx_movies || movie || emotes || live2d) {
    RebuildSystemUiSprites();
  }
  TickMessageWindowFade();
  PumpTitlePreloads();
}

bool ScreenDrawsThroughRule(std::int32_t texture) {
  for (const ImageLayer& l : GetHostScreen().layers) {
    if (l.ruleTexture == texture) return true;
  }
  return GetSceneSnapshot().rule == texture;
}

void InstallRulePinProbe() { RuleImageCache::Instance().SetPinProbe(ScreenDrawsThroughRule); }

void InstallHostFrameCallers() {
  bool& installed = HostState().hostFrameCallersInstalled;
  if (installed) return;
  installed = true;
  InstallRulePinProbe();
  SetQuakeSink(StartScreenQuake);
  // While a scenario waits only keep-alive frames come: the BGM's fades and
  // its ducking under a voice move with them too.
  FrameTickCallers::AddStep(FrameStage::kUpkeep, "TickBgmDucking", [](const FrameTime&) { TickBgmDucking(); }, true);
  // The music's render job is polled in waits too, or streamed music would run dry.
  FrameTickCallers::AddStep(FrameStage::kUpkeep, "PollBgmStream", [](const FrameTime&) { PollQuavenaBgmStream(); },
                            true);
  FrameTickCallers::AddStep(FrameStage::kLayerAnimators, "TickLayerAnimators",
                            [](const FrameTime&) { TickLayerAnimators(); }, true);
  FrameTickCallers::Add(FrameStage::kLayerAnimators, "MessagePreview", [](const FrameTime&) { TickMessagePreview(); });
}

void ShutdownApiHost() {
  StopTitlePreloadWorker();
  ClearTitle();
  ClearTitleButtons();  // the hints and hit-alpha thresholds outlive a Title.clear
  // and so do the fade times and a skip request
  GetTitleState().fadeInMs = GetTitleState().fadeOutMs = 0;
  GetTitleState().skipWait = false;
  GetRenderCore().EndSystemUiFades();
  ClearUiTextureCache();
  DropSceneSnapshot();
  RuleImageCache::Instance().Clear();
  ReleaseStaffRollPictures();
  ResetHostScreen();
  Live2DSlotCanvases().clear();
  ResetNotifications();
  ResetMessagePreviewRender();
  ClearScreenCamera();
}

bool HostHasMainWindow() {
  const HostSurroundings& around = GetHostScreen().surroundings;
  return around.hasMainWindow ? around.hasMainWindow() : HostWindow::Get() != nullptr;
}

DesignViewport ComputeTitleViewport(int frame_width, int frame_height) {
  const TitleState& t = GetTitleState();
  if (!t.layoutOverride) return ComputeDesignViewport(frame_width, frame_height);
  DesignViewport v;
  v.frameWidth = frame_width;
  v.frameHeight = frame_height;
  v.originX = static_cast<float>(t.layoutX);
  v.originY = static_cast<float>(t.layoutY);
  v.scale = static_cast<float>((t.layoutW / 1280.0 + t.layoutH / 720.0) / 2.0);
  return v;
}

bool SetTitleLayout(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  TitleState& t = GetTitleState();
  t.layoutOverride = true;
  t.layoutX = x;
  t.layoutY = y;
  t.layoutW = width;
  t.layoutH = height;
  RebuildSystemUiSprites();
  return true;
}

DesignViewport ComputeDesignViewport(int frame_width, int frame_height) {
  DesignViewport v;
  v.frameWidth = std::max(frame_width, 1);
  v.frameHeight = std::max(frame_height, 1);
  v.scale = std::min(static_cast<float>(v.frameWidth) / 1280.0f, static_cast<float>(v.frameHeight) / 720.0f);
  v.originX = std::floor((static_cast<float>(v.frameWidth) - 1280.0f * v.scale) / 2.0f);
  v.originY = std::floor((static_cast<float>(v.frameHeight) - 720.0f * v.scale) / 2.0f);
  return v;
}

void RecoverTexturesAfterDeviceChange() {
  const std::uint32_t generation = GetComposedFrameTarget().GetDeviceGeneration();
  if (generation == g_seen_device_generation) return;
  g_seen_device_generation = generation;
  DeviceRecovery();
  // Borrowed like a canvas on an image layer: the old ids are void, and the
  // bridge hands its rebuilt canvases over on its next frame.
  Live2DSlotCanvases().clear();
}

FrameSizeRelayoutScope::FrameSizeRelayoutScope(std::function<void()> step) {
  FrameSizeRelayouts& relayouts = HostState().frameSizeRelayouts;
  m_id = relayouts.nextId++;
  relayouts.steps.push_back({m_id, std::move(step)});
}

FrameSizeRelayoutScope::~FrameSizeRelayoutScope() {
  std::erase_if(HostState().frameSizeRelayouts.steps, [this](const FrameSizeRelayouts::Step& s) { return s.id == m_id; });
}

void RelayOutForFrameSize() {
  // A copy: a step may end a scope (never its own while it runs).
  const std::vector<FrameSizeRelayouts::Step> steps = HostState().frameSizeRelayouts.steps;
  for (const FrameSizeRelayouts::Step& s : steps) {
    if (s.step) s.step();
  }
  RecomposeShownScreenForFrameSize();
  // The message window draws itself at the client size into its own layer.
  FitMessageWindowToMain();
  RenderMessageWindowImage(false);
  RebuildSystemUiSprites();
}

namespace {

// A 2D game's picture put on a layer while HoldNewGame2DPictures holds them.
bool IsHeldGame2DPicture(const HostScreen& screen, int index, const ImageLayer& l) {
  if (!screen.holdNew2DPictures || l.name != kGame2DLayerName) return false;
  const std::pair<int, std::int32_t> picture{index, l.texture};
  return std::find(screen.kept2DPictures.begin(), screen.kept2DPictures.end(), picture) ==
         screen.kept2DPictures.end();
}

}  // namespace

void RebuildSystemUiSprites() {
  ComposedFrameTarget& target = GetComposedFrameTarget();
  RecoverTexturesAfterDeviceChange();
  int fw = 0, fh = 0;
  const SplashState& splash = GetSplashState();
  const bool common_image = splash.textureId > 0;
  if (!ClientSize(&fw, &fh)) return;
  if (GetTitleState().showing && !common_image) {
    ComposeTitleScreen(target, fw, fh);
    return;
  }
  const double now = HostClockMs();
  const HostScreen& screen = GetHostScreen();
  const MaskLayers& masks = GetMaskLayers();
  PublishCameraView(now);
  const CameraView cam = GetPublishedCameraView();
  std::vector<SystemUiSprite> list;
  list.reserve(9);
  AppendMarginWallpaper(&list, fw, fh);
  CompositionFrame f =
      BeginCompositionFrame(&list, fw, fh, target.GetScaleMode(), cam.x, cam.y, cam.zoom, cam.rotation);
  ComposeCommonImage(f, splash.textureId, splash.width, splash.height);
  const int scene_slot = FindSceneFilterSlot();
  if (scene_slot != 0) PushFilterCommand(&list, 1, scene_slot, false);
  ComposeParticleLayer(f, 0);
  DrawMovieAndMaskPass(f, 0);
  {
    FilterRun bg(&list, false);
    for (int i = 0; i < kBgLayerCount; ++i) {
      const ImageLayer& l = screen.layers[static_cast<std::size_t>(i)];
      if (!l.shown || IsHeldGame2DPicture(screen, i, l)) continue;
      bg.Use(FindFilterSlot(2, -1));
      f.maskNumber = masks.GetBinding(MaskBindKind::Bg, i);
      ComposeImageLayer(f, l);
    }
    f.maskNumber = 0;
    ComposeSlideWipe(f, GetSlideWipeState());
  }
  DrawMovieAndMaskPass(f, 1);
  ComposeParticleLayer(f, 1);
  {
    FilterRun run(&list, false);
    for (int n = 0; n < kSpriteLayerCount; ++n) {
      const SpriteSlot& sp = screen.sprites[static_cast<std::size_t>(n)];
      if (!sp.shown) continue;
      run.Use(FindFilterSlot(3, n));
      f.maskNumber = masks.GetBinding(MaskBindKind::Sprite, n);
      ComposeScriptSprite(f, sp);
    }
    f.maskNumber = 0;
  }
  ComposeParticleLayer(f, 2);
  ComposeCharacters(f, screen, now);
  ComposeModelStage(f, 0);
  ComposeEmoteLayer(f, emote::EmoteLayer::Chara);
  DrawMovieAndMaskPass(f, 2);
  ComposeParticleLayer(f, 3);
  if (screen.eventCg.shown) {
    FilterRun cg(&list, false);
    cg.Use(FindFilterSlot(5, -1));
    f.maskNumber = masks.GetBinding(MaskBindKind::Cg, 0);
    ComposeEventCg(f, screen.eventCg);
    f.maskNumber = 0;
  }
  ComposeModelStage(f, 1);
  DrawMovieAndMaskPass(f, 3);
  ComposeParticleLayer(f, 4);
  ComposeDrawCanvas(&list, fw, fh, target.GetScaleMode());
  ComposeParticleLayer(f, 5);
  ComposeFxItems(f);
  ComposeStaffRoll(&list, fw, fh);
  ComposeGestureDecoration(&list, fw, fh);
  if (scene_slot != 0) PushFilterCommand(&list, 2, scene_slot, false);
  ComposeModelStage(f, 2);
  ComposeCutins(f, 0, &LoadHostCutinImage);
  ComposeEmoteLayer(f, emote::EmoteLayer::Front);
  AppendScene3DHudSprites(&list);  // the 3D action HUD over the scene
  const std::size_t mark = list.size();
  ComposeCutins(f, 1, &LoadHostCutinImage);
  ComposeEmoteLayer(f, emote::EmoteLayer::Top);
  ComposeBattleShatterAt(&list, fw, fh, target.GetScaleMode(), battle::GetFreezeAwareClockMs());
  AppendSelectSprites(&list);
  BacklogUI::AddSprites(&list);  // the open backlog view covers everything
  AppendScreenSprites(&list);    // a script-defined screen covers even that
  // The in-game menu bar slides in over the scene and over a popup screen,
  // which covers the whole window.
  ComposeMenuBar(&list, fw, GetMenuBarState().slide);
  AppendImageDialogSprites(&list);  // an open question covers everything
  GetNotifyState().Place(&list, fw, fh);
  for (std::size_t i = mark; i < list.size(); ++i) list[i].aboveOverlay = 1;
  if (list.empty()) {
    target.ClearSystemUiSprites();
    if (g_common_image_in_last_list) target.SetSystemUiVisible(false);
    return;
  }
  target.SetSystemUiVisible(true);
  target.SetSystemUiSprites(list.data(), list.size());
  g_common_image_in_last_list = common_image;
}

}  // namespace torvex
