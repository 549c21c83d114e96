/*
 * Supplies the parts of eyecatch playback that touch the rest of the engine. A plain picture is
 * turned into the same definition record that a file would give, so both forms can be handled
 * alike from there on. The request methods share one reading of bgm: "keep" leaves the music
 * alone, "stop" ends it, and any other value is played as a track name.
 */
#include "runtime/api/host/background_layers.h"
#include "runtime/scenario/transitions/eyecatch_play.h"

#include <algorithm>

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/run_mode.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/script_sprites.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/character_services.h"
#include "runtime/text/bg_movie.h"

namespace torvex {

EyecatchDefinition BuildImageEyecatch(const std::string& picture, std::int32_t in_ms, std::int32_t show_ms,
                                      std::int32_t out_ms, const std::string& rule, std::int32_t vague) {
  EyecatchDefinition def;
  const std::int32_t in = std::max(in_ms, 0);
  // With in 300, show 1000 and out 500, hold and out become 1300 and length 1800, so the fades run
  // over 0..300 and 1300..1800. A show time of 0 or less lets the exit follow the entrance
  // directly.
  const std::int32_t hold = show_ms <= 0 ? in : in + show_ms;
  const std::int32_t out = std::max(out_ms, 0);
  def.length = hold + out;
  def.out = hold;
  def.hold = hold;
  EyecatchLayer part;
  part.name = "image";
  part.picture = picture;
  def.parts.push_back(std::move(part));
  // The fades read out and length, so both have to be set before this call.
  def.AddImageFades(rule, vague, in, out);
  return def;
}

std::string EyecatchTextureName(std::size_t n) { return "__eyecatch_" + std::to_string(n); }

std::vector<std::string> EyecatchImageCandidates(const std::string& name) {
  std::string clean = name;
  std::replace(clean.begin(), clean.end(), '\\', '/');
  return {JoinDataPath(EyecatchFolder(), clean), clean};
}

std::string EyecatchSeenKey(std::size_t n, const std::string& name) {
  // The \x1E needs a literal of its own: a hex escape takes in all hex digits that follow, and the
  // first e of eyecatch is one.
  return std::string("\x1E") + "eyecatch#" + std::to_string(n) + "#" + name;
}

std::int32_t EyecatchPlayRequest::BgmFadeMs() const {
  // A negative bgmfade_ms means not given; the fallback is 450 ms for a definition and the
  // entrance time for a picture.
  return bgmfade_ms >= 0 ? bgmfade_ms : definition_form ? 450 : in_ms;
}

void EyecatchPlayRequest::FadeBgm(bool immediate) const {
  if (bgm == "keep") return;
  const std::int32_t t = BgmFadeMs();
  if (!immediate && t > 0) SetBgmVolumeFade(0, t);
}

void EyecatchPlayRequest::ApplyBgm() const {
  if (bgm == "keep") return;
  // The old track is stopped in both remaining cases, and a new one starts unless the word is
  // "stop".
  StopBgm();
  if (bgm != "stop") Sound::BGM::Play(bgm);
  TransitionLog("[アイキャッチ] BGM: " + bgm);
}

void ClearSceneForEyecatch() {
  HideAllBackgroundLayers();
  HideBackground();
  ClearAllVisuals();
  ClearEventCg();
  Sprite::ClearAll();
  StopAllParticles();
  BgMovie::Stop();
  MovieLayers::StopAll();
  FxMovieLayers::Instance().StopAll(0);
  TransitionLog("[アイキャッチ] 場面を消した（keep=0）");
}

void ReportEyecatchProblem(const std::string& message) {
  TransitionLog("[アイキャッチ] " + message);
  if (IsDebugMode()) ShowNotify("[Debug] " + message);
}

}  // namespace torvex
