/*
 * Takes settings and requests from callers, brings them into range and passes them on to the
 * sound, plugin, script, title and clipboard code. Most volume setters write into the shared
 * player volumes or sound settings; where an Apply call follows, it takes no value, so the store
 * has to come first. The rest covers shutdown of plugins and media, and two software fills that
 * blend shapes into a BGRA pixel buffer through one common pixel routine.
 */
#include "runtime/api/host/forwarding_setters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/plugin_files.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

int Volume(int volume) { return std::clamp(volume, 0, 100); }


// Blends colour (r, g, b, a) into one BGRA pixel with the coverage share.
void BlendPixel(std::uint8_t* p, float share, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Share and colour alpha multiply into one weight: share 0.5 with a = 255 moves a channel from
  // 100 halfway to 200, giving 150. The pixel's own alpha moves towards 255 by the same weight.
  const float alpha = std::clamp(share, 0.0f, 1.0f) * static_cast<float>(a) / 255.0f;
  if (alpha <= 0.0f) return;
  const std::uint8_t colour[3] = {b, g, r};
  for (int i = 0; i < 3; ++i) {
    p[i] = static_cast<std::uint8_t>(std::lround(p[i] + (colour[i] - p[i]) * alpha));
  }
  p[3] = static_cast<std::uint8_t>(std::lround(p[3] + (255 - p[3]) * alpha));
}

// The overlap of [lo, hi) with the pixel [i, i + 1).
float Overlap(float lo, float hi, int i) {
  // For the span from 2.25 to 5, pixel 2 gives 0.75, pixel 3 gives 1 and pixel 5 gives 0; the
  // outer max keeps pixels outside the span from going negative.
  return std::max(0.0f, std::min(hi, static_cast<float>(i + 1)) - std::max(lo, static_cast<float>(i)));
}

}  // namespace

bool SetPlayerBgmVolume(int volume) {
  GetPlayerVolumes().bgm = Volume(volume);
  ApplyBgmVolume();
  return true;
}

bool SetSeChannelVolume(int volume) {
  GetPlayerVolumes().se = Volume(volume);
  ApplySeVolume();
  return true;
}

bool SetSysSeVolume(int volume) {
  GetPlayerVolumes().sys_se = Volume(volume);
  return true;
}

bool SetSysVoiceVolume(int volume) {
  GetPlayerVolumes().sys_voice = Volume(volume);
  return true;
}

bool SetPlayerVoiceVolume(int volume) {
  GetPlayerVolumes().voice = Volume(volume);
  ApplyVoiceVolume();
  return true;
}

void SetVoiceCharacterVolume(const std::string& name, int volume) {
  GetPlayerVolumes().voice_characters[name] = Volume(volume);
}

void SetDuckingVolume(int volume) { GetPlayerVolumes().ducking = Volume(volume); }

bool SetBgmPitch(double semitones) {
  // The cast drops the fraction towards zero, so 2.7 is stored as 2; NaN and infinity become 0,
  // since they have no usable integer value.
  GetSoundSettings().bgm_pitch = std::isfinite(semitones) ? static_cast<int>(std::clamp(semitones, -24.0, 24.0)) : 0;
  ApplyBgmTempoPitch();
  return true;
}

bool SetBgmTempo(float ratio) {
  // Written as a negated comparison so that NaN is caught along with zero and negative ratios.
  // These and infinity mean normal speed, while a valid 0.1 is only raised to 0.25.
  if (!(ratio > 0.0f) || !std::isfinite(ratio)) ratio = 1.0f;
  GetSoundSettings().bgm_tempo = std::clamp(static_cast<double>(ratio), 0.25, 4.0);
  ApplyBgmTempoPitch();
  return true;
}

void SetScenarioBgmVolume(int volume, int fade_ms) {
  SoundSettings& s = GetSoundSettings();
  s.bgm_volume = Volume(volume);
  BgmFadeState& fade = s.bgm_fade;
  const std::uint64_t now = NowMs();
  // The fader starts from where it is now.
  if (fade.length_ms > 0 && now < fade.start_tick + fade.length_ms) {
    const double p = static_cast<double>(now - fade.start_tick) / fade.length_ms;
    fade.level = fade.level + (fade.target - fade.level) * p;
  } else {
    fade.level = fade.target;
  }
  fade.target = s.bgm_volume / 100.0;
  fade.start_tick = now;
  fade.length_ms = fade_ms < 1 ? 0u : static_cast<std::uint32_t>(fade_ms);
  if (fade.length_ms == 0) fade.level = fade.target;
  ApplyBgmVolume();
}

void SetCharacterVoiceVolume(const std::string& name, int volume) {
  // The name is lower-cased as in SetCharacterVoiceMuted, so volume and mute land in the same
  // entry however the name's ASCII letters are cased.
  GetSoundSettings().voices[AsciiToLower(name)].volume = Volume(volume);
}

void SetCharacterVoiceMuted(const std::string& name, bool muted) {
  GetSoundSettings().voices[AsciiToLower(name)].muted = muted;
}

bool AnimeSetPartVisible(int id, const std::string& part, bool visible) {
  // The export pointer may be null; the call then answers false instead of jumping through it.
  auto fn = AnimeExports().SetPartVisible;
  return fn != nullptr && fn(id, part.c_str(), visible ? 1 : 0);
}
bool AnimeSetPartTexture(int id, const std::string& part, const std::string& texture) {
  auto fn = AnimeExports().SetPartTexture;
  return fn != nullptr && fn(id, part.c_str(), texture.c_str());
}

namespace {

bool SetRenderLayer(MotionLibraryExports& exports, std::map<int, int>& instances, int id, int layer) {
  // Both exports must be present, although only the setter is called here. The clamped layer goes
  // to the library and the instance table alike, so the two receive the same number: 7 is passed
  // on and recorded as 3.
  if (id <= 0 || exports.SetRenderLayer == nullptr || exports.RenderLayer == nullptr) return false;
  layer = std::clamp(layer, 0, 3);
  exports.SetRenderLayer(id, layer);
  LayerTableAssign(instances, id, layer);
  return true;
}

bool g_movie_shut_down = false;

}  // namespace

bool SetMotionRenderLayer(int id, int layer) {
  return SetRenderLayer(MotionExports(), MotionInstanceLayers(), id, layer);
}

bool SetAnimeRenderLayer(int id, int layer) {
  return SetRenderLayer(AnimeExports(), AnimeInstanceLayers(), id, layer);
}

void RunPluginShutdownSteps() {
  DebugToolsShutdown();
  ShutdownMotionBridge();
  ShutdownAnimeBridge();
  // The exchange sets the flag and returns its old value, so the movie steps run only on the first
  // call even if shutdown is requested again.
  if (!std::exchange(g_movie_shut_down, true)) {
    EnsureMovieBinding();
    StopMovie();
    ShutdownMovie();
  }
  StopBgm();
  StopAllSe();
  SoundShutdown();
  // Unloading stays last, so the bridge, movie and sound steps above still run with the plugins
  // loaded.
  UnloadAllPlugins();
}

int PublishWheelActions() {
  constexpr int kCount = static_cast<int>(std::size(kWheelActionNames));
  if (SystemScriptEngine* engine = SystemScriptEngine::Instance()) {
    // Names are published as wheel.cmdid.0, wheel.cmdid.1 and so on, the last index being one
    // below wheel.cmdCount. Without an engine the names are skipped, but the count is still set
    // and returned.
    for (int i = 0; i < kCount; ++i) engine->SetVarString("wheel.cmdid." + std::to_string(i), kWheelActionNames[i]);
  }
  SetScriptVarInt("wheel.cmdCount", kCount);
  return kCount;
}

void RequestTitleSkipWait() { GetTitleState().skipWait = true; }

// Reading clears the request, so one call of RequestTitleSkipWait is answered with true only once.
bool TakeTitleSkipWait() { return std::exchange(GetTitleState().skipWait, false); }

void OnMainWindowDeactivated() {
  // With the setting off, losing focus changes nothing, and skip mode stays on as well.
  if (!UserConfig::Instance().pauseOnInactive) return;
  PauseMediaOnInactive();
  SetSkipMode(false);
}

void FillRectCoverage(std::uint8_t* pixels, int width, int height, int stride, float x, float y, float w, float h,
                      std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (pixels == nullptr || !(w > 0.0f) || !(h > 0.0f)) return;
  // Clipping to the buffer comes first, which keeps the loops inside it and makes the integer
  // casts round down, as nothing is negative any more. With x = 1.5 and w = 2, pixels 1, 2 and 3
  // get horizontal shares of 0.5, 1 and 0.5; a corner pixel gets the product of both directions.
  const float left = std::max(x, 0.0f), top = std::max(y, 0.0f);
  const float right = std::min(x + w, static_cast<float>(width));
  const float bottom = std::min(y + h, static_cast<float>(height));
  if (right <= left || bottom <= top) return;
  for (int py = static_cast<int>(top); py < static_cast<int>(std::ceil(bottom)); ++py) {
    const float cover_y = Overlap(top, bottom, py);
    std::uint8_t* row = pixels + static_cast<std::size_t>(py) * stride;
    for (int px = static_cast<int>(left); px < static_cast<int>(std::ceil(right)); ++px) {
      BlendPixel(row + px * 4, cover_y * Overlap(left, right, px), r, g, b, a);
    }
  }
}

void FillCircleCoverage(std::uint8_t* pixels, int width, int height, int stride, float cx, float cy, float radius,
                        float thickness, float softness, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a) {
  if (pixels == nullptr || !(radius > 0.0f)) return;
  const float soft = std::max(softness, 0.0f);
  // The box of pixels to visit reaches past the radius by half the ring's thickness and the soft
  // edge, then is cut to the buffer.
  const float reach = radius + std::max(thickness, 0.0f) / 2.0f + soft;
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(cy + reach)));
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(cx + reach)));
  for (int py = y0; py <= y1; ++py) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(py) * stride;
    for (int px = x0; px <= x1; ++px) {
      // Distance is measured from the pixel's centre, hence the half. A ring of radius 10 and
      // thickness 4 is solid from 8 to 12; with softness 2, a pixel 0.5 outside that band gets a
      // share of 0.75.
      const float d = std::hypot(static_cast<float>(px) + 0.5f - cx, static_cast<float>(py) + 0.5f - cy);
      // Distance outside the shape: past the radius for a disc, away from
      // the ring's band for a ring.
      const float outside = thickness > 0.0f ? std::fabs(d - radius) - thickness / 2.0f : d - radius;
      float share = 0.0f;
      if (outside <= 0.0f) {
        share = 1.0f;
      } else if (soft > 0.0f && outside < soft) {
        share = 1.0f - outside / soft;
      }
      if (share > 0.0f) BlendPixel(row + px * 4, share, r, g, b, a);
    }
  }
}

std::u16string ClipboardForm(const std::string& text) {
  const std::u16string wide = Utf8ToWide(text);
  std::u16string out;
  out.reserve(wide.size() + wide.size() / 8);
  for (char16_t c : wide) {
    // Existing carriage returns are dropped and one is put before each line feed, so "a\r\nb\n"
    // becomes "a\r\nb\r\n" without doubling. A carriage return with no line feed after it
    // disappears.
    if (c == u'\r') continue;
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

bool SetClipboardText(const std::string& text) {
  const std::u16string form = ClipboardForm(text);
  // The clipboard is shared between programs and can be busy for a moment, so a failed put is
  // tried again. Ten attempts with nine pauses of 20 ms can hold the calling thread for about 180
  // ms before false is returned.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (PutClipboardText(form)) return true;
  }
  return false;
}

bool CopyTextToClipboard(std::string_view utf8) { return SetClipboardText(std::string(utf8)); }

bool StartsWithAnyPrefix(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    // Every text starts with the empty string, so an empty prefix is skipped; otherwise it would
    // make the answer true for any text.
    if (!prefix.empty() && text.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace torvex
