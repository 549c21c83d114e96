#include "runtime/api/host/host_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/ui_image_preload.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/app/main_window.h"
#include "runtime/core/app/run_loop.h"
#include "runtime/effects/fx_items.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

int g_test_width = 0, g_test_height = 0;
double g_last_tick_ms = -1.0;

std::function<bool()>& WindowProbe() {
  static std::function<bool()> probe;
  return probe;
}

std::function<double()>& TestClock() {
  static std::function<double()> clock;
  return clock;
}

int Round(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

void ReleaseUnlessBorrowed(std::int32_t* id, bool borrowed) {
  if (!borrowed) ReleaseHostTexture(id);
  *id = 0;
}

// Advances one fade; answers the progress 0..1.
float Advance(float* elapsed, float duration, double ms) {
  *elapsed += static_cast<float>(ms);
  return duration > 0 ? std::min(1.0f, *elapsed / duration) : 1.0f;
}

bool TickLayers(double ms) {
  bool moved = false;
  for (ImageLayer& l : GetHostScreen().layers) {
    if (l.transition == 0) continue;
    moved = true;
    const float t = Advance(&l.elapsedMs, l.durationMs, ms);
    if (l.transition == 1) l.opacity = t;
    if (l.transition == 3) l.ruleProgress = t;
    if (l.transition == 2) l.opacity = 1.0f - t;
    if (t >= 1.0f) {
      ReleaseUnlessBorrowed(&l.outgoingTexture, l.outgoingBorrowed);
      if (l.transition == 2) {
        l.ReleaseTextures();
        l = ImageLayer{};
        continue;
      }
      l.transition = 0;
      l.opacity = 1.0f;
      l.ruleTexture = 0;
    }
  }
  return moved;
}

bool TickCharacters(double ms) {
  bool moved = false;
  for (CharacterSlot& c : GetHostScreen().characters) {
    if (c.fading == 0) continue;
    moved = true;
    const float p = Advance(&c.fadeElapsedMs, c.fadeDurationMs, ms);
    if (c.fading == 1) {
      c.alpha = p;
      if (p >= 1.0f) {
        c.fading = 0;
        c.alpha = 1.0f;
        ReleaseHostTexture(&c.prevTexture);
      }
    } else {
      c.alpha = 1.0f - p;
      if (p >= 1.0f) {
        c.ReleaseTextures();
        const int visible = c.visiblePercent;
        c = CharacterSlot{};
        c.visiblePercent = visible;
      }
    }
  }
  EventCgState& cg = GetHostScreen().eventCg;
  if (cg.fading != 0) {
    moved = true;
    const float p = Advance(&cg.fadeElapsedMs, cg.fadeDurationMs, ms);
    cg.alpha = cg.fading == 1 ? p : 1.0f - p;
    if (p >= 1.0f) {
      if (cg.fading == 2) {
        cg.Clear();
      } else {
        cg.fading = 0;
        cg.alpha = 1.0f;
      }
    }
  }
  return moved;
}

SystemUiSprite Quad(std::int32_t texture, float x, float y, float w, float h, float opacity) {
  SystemUiSprite s;
  s.textureId = texture;
  s.x = Round(x);
  s.y = Round(y);
  s.width = Round(w);
  s.height = Round(h);
  s.opacity = opacity;
  s.ignoreUiFade = 1;
  return s;
}

// A rectangle of the design space through the screen camera into frame pixels.
SystemUiSprite SceneQuad(const DesignViewport& v, std::int32_t texture, float x, float y, float w, float h,
                         float opacity) {
  const CameraTween& cam = GetCameraTween();
  const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
  const float cx = 640.0f, cy = 360.0f;
  const float sx = (x - cx - cam.x) * zoom + cx;
  const float sy = (y - cy - cam.y) * zoom + cy;
  return Quad(texture, v.originX + sx * v.scale, v.originY + sy * v.scale, w * zoom * v.scale, h * zoom * v.scale,
              opacity);
}

void FrameSize(int* w, int* h) {
  *w = 1280;
  *h = 720;
  if (g_test_width > 0 && g_test_height > 0) {
    *w = g_test_width;
    *h = g_test_height;
    return;
  }
  RenderCore& core = GetRenderCore();
  if (!core.IsInitialized() || core.GetDevice() == nullptr || core.GetDevice()->BackBufferCount() == 0) return;
  if (GpuTexture* back = core.GetDevice()->BackBuffer(0)) {
    *w = static_cast<int>(back->Width());
    *h = static_cast<int>(back->Height());
  }
}

void AppendCharacter(const DesignViewport& v, int layer, const CharacterSlot& c, double now,
                     std::vector<SystemUiSprite>* out) {
  if (!c.shown || c.texture == 0 || c.width <= 0 || c.height <= 0) return;
  const StandSample motion = SampleStandMotion(layer, now);
  float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  float left = 0, top = 0;
  bool clip = false;
  if (c.visiblePercent >= 1 && c.visiblePercent <= 99) {
    const float f = 720.0f / (h * static_cast<float>(c.visiblePercent) / 100.0f);
    w *= f;
    h *= f;
    clip = true;
  } else if (h > 720.0f) {
    w *= 720.0f / h;
    h = 720.0f;
  }
  w *= motion.scale;
  h *= motion.scale;
  static constexpr float kCentres[] = {0.5f, 0.5f, 1.0f / 6.0f, 5.0f / 6.0f, 1.0f / 3.0f, 2.0f / 3.0f};
  if (c.positionKind == 0) {
    left = static_cast<float>(c.x);
    top = static_cast<float>(c.y);
  } else {
    left = 1280.0f * kCentres[std::clamp(c.positionKind, 0, 5)] - w / 2.0f;
    top = clip ? 0.0f : 720.0f - h + static_cast<float>(GetFitOffset(c.characterKey));
  }
  left += motion.x;
  top += motion.y;
  const float brightness = SpeakerFocus::Get().BrightnessFor(layer, c.characterKey, now);
  auto emit = [&](std::int32_t texture, float alpha) {
    SystemUiSprite s = SceneQuad(v, texture, left, top, w, h, alpha * motion.opacity);
    s.blendMode = c.blend;
    s.colorScale = brightness;
    if (c.textureFilter >= 0) s.samplerMode = c.textureFilter;
    if (clip) {
      s.clipLeft = Round(v.originX);
      s.clipTop = Round(v.originY);
      s.clipRight = Round(v.originX + 1280.0f * v.scale);
      s.clipBottom = Round(v.originY + 720.0f * v.scale);
    }
    out->push_back(s);
  };
  if (c.prevTexture != 0 && c.fading == 1) emit(c.prevTexture, 1.0f - c.alpha);
  emit(c.texture, c.alpha);
}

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
  *this = EventCgState{};
}

HostScreen& GetHostScreen() {
  static HostScreen screen;
  return screen;
}

void ResetHostScreen() {
  HostScreen& s = GetHostScreen();
  for (ImageLayer& l : s.layers) l.ReleaseTextures();
  for (CharacterSlot& c : s.characters) c.ReleaseTextures();
  s.eventCg.Clear();
  for (SpriteSlot& sp : s.sprites) ReleaseHostTexture(&sp.texture);
  s = HostScreen{};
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
  if (TestClock()) return TestClock()();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SetHostClockForTest(std::function<double()> clock) {
  TestClock() = std::move(clock);
  g_last_tick_ms = -1.0;
}

void TickAnimations(double elapsed_ms) {
  const bool camera = GetCameraTween().Step(HostClockMs());
  const bool layers = TickLayers(elapsed_ms);
  const bool characters = TickCharacters(elapsed_ms);
  const TitleState& title = GetTitleState();
  const bool title_anim = title.showing && title.animDurationMs >= 1 && title.animOffsetX != 0 &&
                          HostClockMs() - title.showStartMs <
                              title.animDurationMs + static_cast<double>(title.animStaggerMs) *
                                                         static_cast<double>(title.buttons.size()) + 50.0;
  if (camera || layers || characters || title_anim) RebuildSystemUiSprites();
}

void TickAnimationsFromClock() {
  const double now = HostClockMs();
  const double elapsed = g_last_tick_ms < 0 ? 0.0 : std::clamp(now - g_last_tick_ms, 0.0, 100.0);
  g_last_tick_ms = now;
  TickAnimations(elapsed);
  UiImagePreload::PumpFrame();
}

void InstallHostFrameCallers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  FrameTickCallers::Add(FrameStage::kAnimators, "TickAnimations", [](const FrameTime&) { TickAnimationsFromClock(); });
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "TickAnimations",
                        [](const FrameTime&) { TickAnimationsFromClock(); });
}

void ShutdownApiHost() {
  UiImagePreload::Shutdown();
  ClearTitle();
  ClearUiTextureCache();
  ClearRuleTextureCache();
  ResetHostScreen();
  GetCameraTween() = CameraTween{};
}

bool HostHasMainWindow() { return WindowProbe() ? WindowProbe()() : HostWindow::Get() != nullptr; }

void SetHostWindowProbeForTest(std::function<bool()> probe) { WindowProbe() = std::move(probe); }

void SetCompositionSizeForTest(int width, int height) {
  g_test_width = width;
  g_test_height = height;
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

void RebuildSystemUiSprites() {
  int fw = 0, fh = 0;
  FrameSize(&fw, &fh);
  const DesignViewport v = ComputeDesignViewport(fw, fh);
  const double now = HostClockMs();
  HostScreen& screen = GetHostScreen();
  std::vector<SystemUiSprite> list;
  for (const ImageLayer& l : screen.layers) {
    if (!l.shown) continue;
    if (l.outgoingTexture != 0) {
      list.push_back(SceneQuad(v, l.outgoingTexture, static_cast<float>(l.outgoingX), static_cast<float>(l.outgoingY),
                               static_cast<float>(l.outgoingWidth), static_cast<float>(l.outgoingHeight), 1.0f));
    }
    if (l.texture == 0) continue;
    SystemUiSprite s = SceneQuad(v, l.texture, static_cast<float>(l.x), static_cast<float>(l.y),
                                 static_cast<float>(l.width), static_cast<float>(l.height), l.opacity);
    if (l.transition == 3) {
      s.ruleTextureId = l.ruleTexture;
      s.ruleProgress = l.ruleProgress;
      s.ruleVague = l.ruleVagueness;
    }
    list.push_back(s);
  }
  const EventCgState& cg = screen.eventCg;
  if (cg.shown && cg.texture != 0) {
    const float w = 1280.0f * static_cast<float>(cg.zoom), h = 720.0f * static_cast<float>(cg.zoom);
    list.push_back(SceneQuad(v, cg.texture, (1280.0f - w) / 2.0f, (720.0f - h) / 2.0f, w, h, cg.alpha));
  }
  for (int i = 0; i < kCharacterLayerCount; ++i) {
    AppendCharacter(v, i, screen.characters[static_cast<std::size_t>(i)], now, &list);
  }
  for (const SpriteSlot& sp : screen.sprites) {
    if (!sp.shown || sp.texture == 0) continue;
    const float x = sp.x == -1 ? (1280.0f - static_cast<float>(sp.width)) / 2.0f : static_cast<float>(sp.x);
    SystemUiSprite s = Quad(sp.texture, v.originX + x * v.scale, v.originY + sp.y * v.scale, sp.width * v.scale,
                            sp.height * v.scale, sp.alpha);
    s.blendMode = sp.blend;
    if (sp.textureFilter >= 0) s.samplerMode = sp.textureFilter;
    list.push_back(s);
  }
  // FX items (scene-transition covers) above the scene, scaled about their centre.
  for (const FxItem& fx : FxItems()) {
    if (fx.texture_id == 0 || fx.alpha <= 0.0f) continue;
    std::int32_t texture = fx.texture_id;
    if (!fx.frame_textures.empty() && fx.frame_interval_ms > 0) {
      const auto frame = static_cast<std::size_t>(now / fx.frame_interval_ms) % (fx.frame_textures.size() + 1);
      if (frame > 0) texture = fx.frame_textures[frame - 1];
    }
    const float w = static_cast<float>(fx.design_width) * fx.scale, h = static_cast<float>(fx.design_height) * fx.scale;
    SystemUiSprite s = SceneQuad(v, texture, (1280.0f - w) / 2.0f + fx.x, (720.0f - h) / 2.0f + fx.y, w, h, fx.alpha);
    if (!fx.rule.empty()) {
      s.ruleTextureId = FindRuleImage(fx.rule);
      s.ruleProgress = fx.progress;
      s.ruleVague = static_cast<float>(fx.vague) / 255.0f;
      s.ruleInvert = fx.reversed ? 1 : 0;
    }
    list.push_back(s);
  }
  if (GetTitleState().showing) {
    AppendTitleBackground(v.originX, v.originY, v.scale, &list);
    AppendTitleButtonPass(false, v.originX, v.originY, v.scale, &list);
    AppendTitleButtonPass(true, v.originX, v.originY, v.scale, &list);
  }
  RenderCore& core = GetRenderCore();
  const SplashState& splash = GetSplashState();
  if (splash.textureId > 0) {
    // The shown picture keeps the list it put up itself, on top of the scene.
    SystemUiSprite top;
    top.textureId = splash.textureId;
    top.width = fw;
    top.height = fh;
    list.push_back(top);
  }
  if (list.empty()) {
    core.ClearSystemUiSprites();
    return;
  }
  core.SetSystemUiSprites(list.data(), list.size());
  core.SetSystemUiVisible(true);
}

}  // namespace torvex
