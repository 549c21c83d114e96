// RenderCore: the transition layer, the screen fade, the colour layer, the
// screen-filter slots and the global colour adjustment.
#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// A colour layer faded in and never faded out goes this long after its call.
constexpr std::uint64_t kColorLayerLifetimeMs = 10000;

// Keeps the fraction of a millisecond (1500 us gives 1.5). UpdateScreenFilterState compares this
// with a slot's start and timeOrigin, so callers must hand those over on the same clock.
double SteadyMs() { return static_cast<double>(NowUs()) / 1000.0; }

// Opacity at `elapsed` ms of a fade: rises over fadeInMs, stays at 1 for holdMs, falls over
// fadeOutMs, then 0. A phase of length 0 is skipped, which also keeps the divisions away from
// zero. With 200/300/500, 100 ms gives the rising curve at 0.5, 400 ms gives 1, 750 ms gives 1
// minus the falling curve at 0.5, and 1000 ms gives 0.
float FadeTimeline(std::uint64_t elapsed, int fadeInMs, int holdMs, int fadeOutMs) {
  const double e = static_cast<double>(elapsed);
  if (fadeInMs > 0 && e < fadeInMs) return ApplyEaseCurve(static_cast<float>(e / fadeInMs), 1);
  // Summed as double, because two large int lengths could overflow.
  if (e < static_cast<double>(fadeInMs) + holdMs) return 1.0f;
  const double out = e - fadeInMs - holdMs;
  if (fadeOutMs > 0 && out < fadeOutMs) return 1.0f - ApplyEaseCurve(static_cast<float>(out / fadeOutMs), 2);
  return 0.0f;
}

// Tells whether a parameter set counts as having no effect, so that UpdateScreenFilterState can
// leave its slot out. The tests look upwards only: a value at or below its threshold is neutral.
bool IsNeutral(const FilterParams& p) {
  for (int i : {0, 1, 3, 5}) {
    if (p[static_cast<std::size_t>(i)] > 0.001f) return false;
  }
  for (int i : {9, 10, 11, 12, 13, 17}) {
    if (p[static_cast<std::size_t>(i)] > 0.0001f) return false;
  }
  // These two work as a pair: p[22] counts only while p[21] is above 0.01, so p[22] = 0.5 with
  // p[21] = 0.01 is still neutral.
  return p[22] <= 0.0001f || p[21] <= 0.01f;
}

}  // namespace

// Sprites carry raw pointers, so the reference is parked in m_frame_refs, and the texture outlives
// this call for as long as it stays there. Null when the id yields no texture.
GpuTexture* RenderCore::FrameTexture(int id) {
  GpuTexturePtr ref = TextureRef(id);
  GpuTexture* raw = ref.get();
  if (ref) m_frame_refs.push_back(std::move(ref));
  return raw;
}

// Makes one opaque pixel, which the fade and the colour layer stretch over the screen. The casts
// would wrap values outside 0..255, so both callers pass clamped ones; they treat a returned id of
// 0 as failure.
int RenderCore::ColorTexture(int red, int green, int blue) {
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                              static_cast<std::uint8_t>(red), 255};
  return CreateSystemUiTextureFromBgra32(px, 1, 1, 4);
}

void RenderCore::SetTransitionLayer(int textureId, int ruleTextureId, float progress, float vague) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_transition_mutex);
  m_transition.textureId = textureId > 0 ? textureId : 0;
  m_transition.ruleTextureId = ruleTextureId > 0 ? ruleTextureId : 0;
  // NaN is replaced first, since std::clamp would hand it through. The test for `vague` below
  // turns NaN into 0 by itself.
  m_transition.progress = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
  m_transition.vague = vague > 0.0f ? vague : 0.0f;
}

// Touches just the mask fields, so it may come before or after SetTransitionLayer. While the mask
// texture can be found, AppendScreenLayers prefers it to the rule texture and to the plain fade.
void RenderCore::SetTransitionMask(int maskTextureId, bool invert) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_transition_mutex);
  m_transition.maskTextureId = maskTextureId > 0 ? maskTextureId : 0;
  m_transition.maskInvert = invert;
}

void RenderCore::ClearTransitionLayer() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_transition_mutex);
  m_transition = TransitionLayer{};
}

// Only arms the fade. Its clock starts in the first AppendScreenLayers that follows, so time spent
// before that frame does not eat into the fade-in.
void RenderCore::StartScreenFade(int red, int green, int blue, int fadeInMs, int holdMs, int fadeOutMs) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_fade_mutex);
  m_fade.red = std::clamp(red, 0, 255);
  m_fade.green = std::clamp(green, 0, 255);
  m_fade.blue = std::clamp(blue, 0, 255);
  m_fade.fadeInMs = std::max(fadeInMs, 0);
  m_fade.holdMs = std::max(holdMs, 0);
  m_fade.fadeOutMs = std::max(fadeOutMs, 0);
  // Widened before adding, because three int lengths can exceed the int range.
  const long long total = static_cast<long long>(m_fade.fadeInMs) + m_fade.holdMs + m_fade.fadeOutMs;
  if (total > 0) {
    m_fade.active = 1;
    m_fade.startPending = 1;
    // The value GetScreenFadeOpacity reports until the first frame starts the clock: already 1
    // when there is no fade-in.
    m_fade.opacity = m_fade.fadeInMs == 0 ? 1.0f : 0.0f;
  } else {
    m_fade.active = 0;
    m_fade.startPending = 0;
    m_fade.opacity = 0;
  }
}

// The colour texture and its id stay, so that a later fade of the same colour can use them again.
void RenderCore::ClearScreenFade() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_fade_mutex);
  m_fade.active = 0;
  m_fade.opacity = 0;
}

// The flag falls when AppendScreenLayers composes a frame past the end, or through
// ClearScreenFade; time running out does not lower it by itself.
bool RenderCore::IsScreenFadeActive() {
  std::lock_guard<std::mutex> lock(m_fade_mutex);
  return m_fade.active != 0;
}

float RenderCore::GetScreenFadeOpacity() {
  std::lock_guard<std::mutex> lock(m_fade_mutex);
  if (!m_fade.active) return 0.0f;
  if (m_fade.startPending) return m_fade.opacity;
  const std::uint64_t now = NowMs();
  // The difference is unsigned, so a start later than `now` has to be caught or it would become a
  // huge elapsed time.
  const std::uint64_t elapsed = now > m_fade.startTick ? now - m_fade.startTick : 0;
  return FadeTimeline(elapsed, m_fade.fadeInMs, m_fade.holdMs, m_fade.fadeOutMs);
}

// Unlike the screen fade, the clock starts with the call itself. The alpha then rises in a
// straight line, worked out by AppendScreenLayers.
void RenderCore::FadeInColorLayer(int red, int green, int blue, int fadeInMs) {
  NoteFrameChange();
  ColorLayer& c = m_color_layer;
  if (red != c.red || green != c.green || blue != c.blue) {
    c.red = red;
    c.green = green;
    c.blue = blue;
    // Makes the next AppendScreenLayers replace the one-pixel texture; an unchanged colour keeps
    // it.
    c.colourDirty = 1;
  }
  c.alpha = fadeInMs <= 0 ? 1.0f : 0.0f;
  c.fadeOutMs = 0;
  c.holdStartTick = 0;
  c.fadeInMs = std::max(fadeInMs, 0);
  c.fadeInStartTick = NowMs();
  // A tick of 0 means that no fade-in was started, so a real 0 is stored as 1.
  if (c.fadeInStartTick == 0) c.fadeInStartTick = 1;
}

// Shows the full colour at once, holds it, then fades it out. The hold is timed from the first
// frame composed after the call, where holdStartTick is set.
void RenderCore::FadeOutColorLayer(int red, int green, int blue, int fadeOutMs, int holdMs) {
  NoteFrameChange();
  ColorLayer& c = m_color_layer;
  // A hold or fade-out already on its way is left alone, so repeated calls do not restart it.
  // Before its first frame holdStartTick is still 0, and a new call replaces the old one.
  if (c.holdStartTick != 0 && (c.fadeOutMs > 0 || c.holdMs > 0)) return;
  if (red != c.red || green != c.green || blue != c.blue) {
    c.red = red;
    c.green = green;
    c.blue = blue;
    c.colourDirty = 1;
  }
  c.alpha = 1;
  c.fadeInMs = 0;
  c.fadeInStartTick = 0;
  c.holdMs = std::max(holdMs, 0);
  c.holdStartTick = 0;
  c.fadeOutMs = std::max(fadeOutMs, 0);
  if (c.holdMs == 0 && c.fadeOutMs == 0) c.alpha = 0;
}

bool RenderCore::ColorLayerCoversScreen() const {
  const ColorLayer& c = m_color_layer;
  if (c.alpha < 1.0f || c.fadeInMs > 0 || c.fadeOutMs > 0 || c.holdMs > 0) return false;
  // Says no from 9000 ms on, although the layer is dropped only after 10000 ms, so the answer
  // turns a second before the layer goes. Without a fade-in start there is no such limit.
  return c.fadeInStartTick == 0 || NowMs() - c.fadeInStartTick < kColorLayerLifetimeMs - 1000;
}

// Slots are numbered 1 to 4 here and 0 to 3 in the array; another number changes no slot.
void RenderCore::SetScreenFilterSlot(int slot, const FilterState& state, double timeOrigin, bool wrap) {
  NoteFrameChange();
  if (slot < 1 || slot > 4) return;
  std::lock_guard<std::mutex> lock(m_filter_mutex);
  FilterSlot& f = m_filter_slots[slot - 1];
  f.enabled = state.enabled;
  f.from = SanitizeFilterParams(state.from);
  f.to = SanitizeFilterParams(state.to);
  f.start = state.fadeStartMs;
  f.durationMs = state.fadeDurationMs;
  f.easing = state.easing;
  f.argument = static_cast<std::int32_t>(state.seed);
  f.timeOrigin = timeOrigin;
  f.wrapsFrame = wrap ? 1 : 0;
}

// Works out the current values of the four slots for the scaler. Returns the number of the first
// slot in effect that wraps the frame, or 0: with slots 2 and 4 both wrapping, 2.
int RenderCore::UpdateScreenFilterState() {
  ScreenFilterSlotState state[4];
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(m_filter_mutex);
    const double now = SteadyMs();
    for (int i = 0; i < 4; ++i) {
      const FilterSlot& f = m_filter_slots[i];
      if (!f.enabled) continue;
      // The end values hold without a duration and once the fade is over. Before the start the
      // `from` values hold; with start 1000 and duration 400, time 1100 eases a progress of 0.25.
      FilterParams values = f.to;
      if (f.durationMs > 0 && now - f.start < f.durationMs) {
        if (now <= f.start) {
          values = f.from;
        } else {
          const float t = EaseFilterProgress(f.easing, static_cast<float>((now - f.start) / f.durationMs));
          values = LerpFilterParams(f.from, f.to, t);
        }
      }
      // A neutral slot stays disabled for the scaler and cannot become the result either.
      if (IsNeutral(values)) continue;
      state[i].enabled = 1;
      state[i].params = values;
      state[i].timeMs = now - f.timeOrigin;
      state[i].argument = f.argument;
      if (result == 0 && f.wrapsFrame) result = i + 1;
    }
  }
  if (m_scaler) m_scaler->SetScreenFilterSlots(state);
  return result;
}

void RenderCore::SetColorAdjust(float brightness, float contrast, float saturation) {
  NoteFrameChange();
  m_color.brightness = brightness;
  m_color.contrast = contrast;
  m_color.saturation = saturation;
}

void RenderCore::SetSepia(float value) {
  NoteFrameChange();
  m_color.sepia = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
}

void RenderCore::SetGamma(float value) {
  NoteFrameChange();
  m_color.gamma = value;
}

void RenderCore::SetSharpness(float amount) {
  NoteFrameChange();
  m_color.sharpen = amount;
}

// Modes outside 0..3 go to the nearest end, so 7 becomes 3.
void RenderCore::SetColorVisionMode(int mode) {
  NoteFrameChange();
  m_color.colorVisionMode = std::clamp(mode, 0, 3);
}

// Appends the transition, the fade and the colour layer in that order. It also moves their state
// on: it starts pending clocks, ends finished fades and makes the colour textures. The early
// returns further down skip just the colour layer, which must therefore stay last.
void RenderCore::AppendScreenLayers(std::vector<ScalerSprite>* list) {
  const std::uint32_t generation = GetTextureGeneration();
  // Transition layer.
  TransitionLayer tr;
  {
    std::lock_guard<std::mutex> lock(m_transition_mutex);
    tr = m_transition;
  }
  if (tr.textureId >= 1) {
    if (GpuTexture* t = FrameTexture(tr.textureId)) {
      ScalerSprite q;
      q.texture = t;
      q.fullScreen = 1;
      // The first sprite of the list has to clear the target; a later one would wipe what lies
      // beneath it.
      q.clearFirst = list->empty() ? 1 : 0;
      q.alphaBlend = 1;
      q.sampler = 1;
      q.skipColorVision = 1;
      GpuTexture* movie = tr.maskTextureId >= 1 ? FrameTexture(tr.maskTextureId) : nullptr;
      GpuTexture* rule = tr.ruleTextureId >= 1 ? FrameTexture(tr.ruleTextureId) : nullptr;
      GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
      const int fw = chain ? static_cast<int>(chain->Width()) : 0, fh = chain ? static_cast<int>(chain->Height()) : 0;
      const DesignArea area = ComputeDesignArea(fw, fh, m_scale_mode, true);
      if (movie && area.Width() > 0 && area.Height() > 0) {
        // Frame-buffer pixel to movie UV over the design area; outside it the
        // mask reads nothing (so the inverse keeps the snapshot there).
        q.texture2 = movie;
        q.maskMode = tr.maskInvert ? 1 : 3;
        const float sx = 1.0f / static_cast<float>(area.Width()), sy = 1.0f / static_cast<float>(area.Height());
        // Two rows of three: u = x * sx - left * sx, and v likewise from y. With left 100 and
        // width 800, pixel 500 gives u = 0.5.
        q.mask[0] = sx;
        q.mask[1] = 0;
        q.mask[2] = -static_cast<float>(area.left) * sx;
        q.mask[3] = 0;
        q.mask[4] = sy;
        q.mask[5] = -static_cast<float>(area.top) * sy;
        q.opacity = 1;
        list->push_back(q);
      } else if (rule) {
        q.texture2 = rule;
        q.ruleProgress = tr.progress;
        q.ruleVague = tr.vague;
        q.ruleInvert = 1;
        q.opacity = 1;
        list->push_back(q);
      } else {
        // With neither mask nor rule the picture fades out in a straight line, and at progress 1
        // no sprite is added.
        q.opacity = 1.0f - tr.progress;
        if (q.opacity > 0.001f) list->push_back(q);
      }
    }
  }
  // Screen fade.
  float x = 0;
  int red = 0, green = 0, blue = 0;
  bool drawn = false;
  {
    std::lock_guard<std::mutex> lock(m_fade_mutex);
    if (m_fade.active) {
      const std::uint64_t now = NowMs();
      if (m_fade.startPending) {
        m_fade.startPending = 0;
        m_fade.startTick = now;
      }
      const std::uint64_t elapsed = now > m_fade.startTick ? now - m_fade.startTick : 0;
      x = FadeTimeline(elapsed, m_fade.fadeInMs, m_fade.holdMs, m_fade.fadeOutMs);
      const std::uint64_t total =
          static_cast<std::uint64_t>(m_fade.fadeInMs) + m_fade.holdMs + static_cast<std::uint64_t>(m_fade.fadeOutMs);
      if (elapsed >= total) {
        m_fade.active = 0;
        if (m_fade.fadeOutMs > 0) x = 0;
      }
      m_fade.opacity = m_fade.active ? x : 0.0f;
      red = m_fade.red;
      green = m_fade.green;
      blue = m_fade.blue;
      drawn = true;
    }
  }
  if (drawn && x > 0.001f) {
    const std::uint32_t colour = (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
                                 static_cast<std::uint32_t>(blue);
    int id;
    {
      std::lock_guard<std::mutex> lock(m_fade_mutex);
      if (m_fade.textureGeneration != generation) {
        m_fade.textureId = 0;  // died with the old generation; never release a reused id
        m_fade.textureGeneration = generation;
      }
      id = m_fade.textureId;
      // A new colour needs a new pixel. The old id is of the current generation here, so it can be
      // released.
      if (id != 0 && m_fade.textureColor != colour) {
        ReleaseTexture(id);
        id = 0;
      }
      if (id == 0) {
        id = ColorTexture(red, green, blue);
        m_fade.textureId = id;
        m_fade.textureColor = colour;
        m_fade.textureGeneration = GetTextureGeneration();
      }
    }
    if (GpuTexture* t = id ? FrameTexture(id) : nullptr) {
      ScalerSprite q;
      q.texture = t;
      q.fullScreen = 1;
      q.clearFirst = list->empty() ? 1 : 0;
      q.opacity = std::min(x, 1.0f);
      q.alphaBlend = 0;
      q.sampler = 1;
      q.skipColorVision = 1;
      list->push_back(q);
    }
  }
  // Colour layer.
  ColorLayer& c = m_color_layer;
  // A fade-in begins at alpha 0, so a running one must get past this test.
  if (c.alpha <= 0.001f && c.fadeInMs <= 0) return;
  const std::uint64_t now = NowMs();
  // Ends the timeline but keeps the colour and its texture for the next use.
  auto clear = [&]() {
    c.alpha = 0;
    c.fadeOutMs = 0;
    c.holdStartTick = 0;
    c.fadeInStartTick = 0;
    c.fadeInMs = 0;
    c.holdMs = 0;
  };
  if (c.fadeInMs > 0 && c.fadeInStartTick != 0) {
    const double e = static_cast<double>(now - c.fadeInStartTick);
    if (e < c.fadeInMs) {
      c.alpha = static_cast<float>(e / c.fadeInMs);
    } else {
      c.alpha = 1;
      c.fadeInMs = 0;
    }
  }
  if (c.fadeOutMs == 0 && c.fadeInStartTick != 0 && now - c.fadeInStartTick > kColorLayerLifetimeMs) {
    clear();
    return;
  }
  if (c.fadeOutMs > 0 || c.holdMs > 0) {
    if (c.holdStartTick == 0) {
      // The first frame of the hold only sets the clock; alpha is still the 1 set by
      // FadeOutColorLayer.
      c.holdStartTick = now == 0 ? 1 : now;
    } else {
      const std::uint64_t t = now - c.holdStartTick;
      if (t < static_cast<std::uint64_t>(c.holdMs)) {
        c.alpha = 1;
      } else if (c.fadeOutMs < 1 || t >= static_cast<std::uint64_t>(c.holdMs) + c.fadeOutMs) {
        clear();
        return;
      } else {
        // With a hold of 200 and a fade of 400, t = 300 gives 1 - 100 / 400 = 0.75.
        c.alpha = 1.0f - static_cast<float>(t - c.holdMs) / static_cast<float>(c.fadeOutMs);
      }
    }
  }
  if (c.textureGeneration != generation) {
    c.textureId = 0;
    c.textureGeneration = generation;
    c.colourDirty = 1;
  }
  if (c.colourDirty || c.textureId == 0) {
    if (c.textureId) ReleaseTexture(c.textureId);
    c.textureId = ColorTexture(std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255));
    c.textureGeneration = GetTextureGeneration();
    // On failure colourDirty stays set, and the next frame tries again.
    if (c.textureId == 0) return;
    c.colourDirty = 0;
  }
  if (GpuTexture* t = FrameTexture(c.textureId)) {
    ScalerSprite q;
    q.texture = t;
    q.fullScreen = 1;
    q.opacity = c.alpha;
    q.alphaBlend = 0;
    q.sampler = 0;
    list->push_back(q);
  }
}

}  // namespace torvex
