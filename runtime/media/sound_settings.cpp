/*
 * Combines the player's volumes, the script's sound settings and the running fades into one gain
 * per channel, and sends it to whichever backend plays that channel. Setters store a clamped value
 * and then call the matching Apply function, which recomputes the gain from the shared state.
 * Library players receive a finished gain with the master factor multiplied in; the engine
 * receives the master on its own and channel percentages without it. Fades are only stored as
 * start, length and end levels, so a fade advances only when its value is evaluated and applied
 * again.
 */
#include "runtime/media/sound_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"

namespace torvex {
namespace {

int Clamp100(int v) { return std::clamp(v, 0, 100); }
float MasterFactor() { return static_cast<float>(GetPlayerVolumes().master) / 100.0f; }

// The library player of a channel, when its backend is a library family.
AudioPlayerApi* LibraryFamily(SoundBackend backend) { return FamilyOf(backend); }

// Every SE player of both families (one-shot and looping) gets `gain`.
void SetFamilySeGain(float gain) {
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    // A family whose SetVolume is not set is passed over, whatever players it holds.
    if (api->SetVolume == nullptr) continue;
    for (void* player : api->sePlayers) api->SetVolume(player, gain);
  }
}

// Unlike ApplyVoiceVolume this never turns to the engine, because SetMasterVolume has already
// given the engine the new master.
void SetLibraryVoiceGain() {
  AudioPlayerApi* api = LibraryFamily(GetSoundChannels().voiceBackend);
  if (api != nullptr && api->voicePlayer != nullptr && api->SetVolume != nullptr)
    api->SetVolume(api->voicePlayer, GetVoiceVolumeFactor());
}

}  // namespace

// Linear interpolation between `from` and `to`. A fade from 1.0 to 0.0 starting at 1000 with
// length 500 gives 0.5 at 1250. A length of 0 yields `to` at any time.
float VolumeFade::ValueAt(const VolumeFade& fade, std::uint64_t now_ms) {
  if (fade.durationMs == 0 || now_ms >= fade.startMs + fade.durationMs) return fade.to;
  // Also keeps the unsigned subtraction below from wrapping when the clock is before the start.
  if (now_ms <= fade.startMs) return fade.from;
  const float p = static_cast<float>(now_ms - fade.startMs) / static_cast<float>(fade.durationMs);
  return fade.from + (fade.to - fade.from) * p;
}

void VolumeFade::StartTo(VolumeFade* fade, float target, std::uint64_t now_ms, int ms) {
  // Must be read before the other fields are overwritten: a new fade then continues from the level
  // reached so far, without a jump. A 1.0 to 0.0 fade interrupted halfway goes on from 0.5.
  fade->from = ValueAt(*fade, now_ms);
  fade->to = std::clamp(target, 0.0f, 1.0f);
  fade->startMs = now_ms;
  // Zero or negative lengths switch to the target at once.
  fade->durationMs = ms < 1 ? 0u : static_cast<std::uint32_t>(ms);
  if (fade->durationMs == 0) fade->from = fade->to;
}

SoundSettings& GetSoundSettings() {
  static SoundSettings settings;
  return settings;
}

// Repacks the scenario's fade as a VolumeFade so that both kinds share one interpolation.
float BgmLevelAt(const BgmFadeState& fade, std::uint64_t now_ms) {
  const VolumeFade as_fade{static_cast<float>(fade.level), static_cast<float>(fade.target), fade.start_tick,
                           fade.length_ms};
  return VolumeFade::ValueAt(as_fade, now_ms);
}

PlayerVolumes& GetPlayerVolumes() {
  static PlayerVolumes volumes;
  return volumes;
}

BgmVolumeState& GetBgmVolumeState() {
  static BgmVolumeState state;
  return state;
}

namespace {
// Track x ducking x scenario level x BGM setting, without the master factor.
float BgmShare(const BgmVolumeState& state, std::uint64_t now_ms) {
  return VolumeFade::ValueAt(state.track, now_ms) * VolumeFade::ValueAt(state.ducking, now_ms) *
         BgmLevelAt(GetSoundSettings().bgm_fade, now_ms) * static_cast<float>(GetPlayerVolumes().bgm) / 100.0f;
}
}  // namespace

float BgmVolumeState::EffectiveVolume(const BgmVolumeState& state, std::uint64_t now_ms) {
  return BgmShare(state, now_ms) * MasterFactor();
}

// The engine's form of the BGM volume: the master is left out and the share is rounded to a whole
// percent, so 0.376 becomes 38.
int BgmVolumeState::VolumePercent(const BgmVolumeState& state, std::uint64_t now_ms) {
  return Clamp100(static_cast<int>(BgmShare(state, now_ms) * 100.0f + 0.5f));
}

void BgmVolumeState::StartTrack(BgmVolumeState* state, bool script_start) {
  const float level = script_start ? 0.0f : 1.0f;
  // Equal ends and length 0 hold the level steady until a fade is started.
  state->track = VolumeFade{level, level, 0, 0};
  // -1 lies outside the 0..1 range of levels, so it cannot be mistaken for a gain already sent.
  state->lastApplied = -1.0f;
}

// Multiplies two percentages, rounding to nearest: 50 and 75 give (3750 + 50) / 100 = 38. Both
// inputs are clamped first, so out-of-range values cannot inflate the result.
int VolumeProduct(int a, int b) { return Clamp100((Clamp100(a) * Clamp100(b) + 50) / 100); }

float EffectiveSeGain() {
  return static_cast<float>(SePercent()) / 100.0f * MasterFactor();
}
int SePercent() { return VolumeProduct(GetPlayerVolumes().se, GetSoundSettings().se_volume); }

// Voice percent 80, master 50 and character scale 50 give 0.8 x 0.5 x 0.5 = 0.2.
float GetVoiceVolumeFactor() {
  return static_cast<float>(VoicePercent()) / 100.0f * MasterFactor() *
         static_cast<float>(Clamp100(GetVoiceCharaScale())) / 100.0f;
}
int VoicePercent() { return VolumeProduct(GetPlayerVolumes().voice, GetSoundSettings().voice_volume); }

// A whole percent with the master included; the last division truncates, so master 50 and a
// product of 75 give 37.
int MovieGain() {
  return GetPlayerVolumes().master * VolumeProduct(GetPlayerVolumes().movie, GetSoundSettings().movie_volume) / 100;
}

void ApplyBgmVolume() {
  BgmVolumeState& state = GetBgmVolumeState();
  const std::uint64_t now = NowMs();
  const SoundBackend backend = GetSoundChannels().bgmBackend;
  if (AudioPlayerApi* api = LibraryFamily(backend); api != nullptr) {
    // A library backend without a player ends here; the engine must not be given the volume of a
    // track it does not play.
    if (api->bgmPlayer == nullptr || api->SetVolume == nullptr) return;
    const float gain = BgmVolumeState::EffectiveVolume(state, now);
    api->SetVolume(api->bgmPlayer, gain);
    state.lastApplied = gain;
    return;
  }
  if (QuavenaAudio::Engine* engine = GetQuavena(); engine != nullptr) {
    // The engine applies the master itself, so sending the full gain would count it twice.
    engine->SetBgmVolume(static_cast<float>(BgmVolumeState::VolumePercent(state, now)) / 100.0f);
    // Records the gain with the master included, so the value means the same for both backends.
    state.lastApplied = BgmVolumeState::EffectiveVolume(state, now);
  }
}

// Both families and the engine are updated, since effects of different backends can sound at the
// same time.
void ApplySeVolume() {
  SetFamilySeGain(EffectiveSeGain());
  Quavena_SetSeVolume(GetQuavena(), SePercent());
}

void ApplyVoiceVolume() {
  AudioPlayerApi* api = LibraryFamily(GetSoundChannels().voiceBackend);
  if (api != nullptr && api->voicePlayer != nullptr && api->SetVolume != nullptr) {
    api->SetVolume(api->voicePlayer, GetVoiceVolumeFactor());
    return;
  }
  // The engine gets neither the master nor the character scale in this percentage.
  Quavena_SetVoiceVolume(GetQuavena(), VoicePercent());
}

void ApplyMovieVolume() {
  // Until a movie volume has been set, nothing is sent to the movie.
  if (GetPlayerVolumes().movie_volume_set) SendMovieGain();
}

bool SetMasterVolume(int volume) {
  PlayerVolumes& player = GetPlayerVolumes();
  volume = Clamp100(volume);
  const bool changed = volume != player.master;
  player.master = volume;
  // Sent even when the value is unchanged; the recalculation and the log line below are then
  // skipped.
  Quavena_SetMasterVolume(GetQuavena(), volume);
  if (!changed) return true;
  ApplyBgmVolume();
  SetLibraryVoiceGain();
  // Library gains have the master multiplied in, so each must be sent again; the engine's own
  // effects need nothing more.
  SetFamilySeGain(EffectiveSeGain());
  ApplyMovieVolume();
  char line[160];
  std::snprintf(line, sizeof(line), "[全体音量] %d%% (BGM=%d 効果音=%d ボイス=%d 動画=%d に掛け直し)\n", volume,
                player.bgm, player.se, player.voice, player.movie);
  DiagLog::Write(line);
  return true;
}

void SetBgmVolumeFade(int volume, int ms) {
  VolumeFade::StartTo(&GetBgmVolumeState().track, static_cast<float>(Clamp100(volume)) / 100.0f, NowMs(), ms);
  ApplyBgmVolume();
}

// Silence is applied before the fade starts, so the track is not heard at its old level first.
// StartTo then reads 0 as its starting point and rises to full level over `ms`.
void StartBgmFadeIn(int ms) {
  BgmVolumeState& state = GetBgmVolumeState();
  state.track = VolumeFade{0.0f, 0.0f, 0, 0};
  ApplyBgmVolume();
  VolumeFade::StartTo(&state.track, 1.0f, NowMs(), ms);
  ApplyBgmVolume();
}

// Maps -100..100 to -1..1 and holds values beyond the ends, so 25 gives 0.25 and 140 gives 1.
float PanToUnit(int pan) {
  if (pan <= -100) return -1.0f;
  if (pan >= 100) return 1.0f;
  return static_cast<float>(pan) / 100.0f;
}

void SetBgmPan(int pan) {
  AudioPlayerApi* api = LibraryFamily(GetSoundChannels().bgmBackend);
  if (api != nullptr && api->bgmPlayer != nullptr && api->SetPan != nullptr) {
    api->SetPan(api->bgmPlayer, PanToUnit(pan));
    return;
  }
  Quavena_SetBgmPan(GetQuavena(), pan);
}

void SetSePan(int pan) {
  pan = std::clamp(pan, -100, 100);
  for (AudioPlayerApi* api : {&VorbisApi(), &OpusApi()}) {
    if (api->SetPan == nullptr) continue;
    // Only looping effects are moved on the library side; one-shot players are not in `seLoops`
    // and keep the pan they have.
    for (const auto& [player, slot] : api->seLoops) api->SetPan(player, static_cast<float>(pan) / 100.0f);
  }
  Quavena_SetSePan(GetQuavena(), pan);
}

void SetVoicePan(int pan) {
  pan = std::clamp(pan, -100, 100);
  // Kept even when no voice plays, because PlayVoiceSync reads it for the voices it starts.
  GetSoundChannels().voicePan = pan;
  AudioPlayerApi* api = LibraryFamily(GetSoundChannels().voiceBackend);
  if (api != nullptr && api->voicePlayer != nullptr && api->SetPan != nullptr) {
    api->SetPan(api->voicePlayer, PanToUnit(pan));
    return;
  }
  Quavena_SetVoicePan(GetQuavena(), pan);
}

void SetDuckingEnabled(bool on) { GetBgmVolumeState().duckingEnabled = on; }

// Stores the lengths without touching a ducking fade already under way; negative lengths become 0.
void SetDuckingFade(int fade_in_ms, int fade_out_ms) {
  GetBgmVolumeState().duckingFadeInMs = std::max(0, fade_in_ms);
  GetBgmVolumeState().duckingFadeOutMs = std::max(0, fade_out_ms);
}

// Restores the defaults of the sound settings, including the scenario's BGM fade and the character
// voices. The player's volumes and the track and ducking fades are held elsewhere and stay as they
// are.
void ResetSoundSettingsAndApply() {
  GetSoundSettings() = SoundSettings{};
  ApplyBgmVolume();
  ApplySeVolume();
  ApplyVoiceVolume();
  ApplyMovieVolume();
}

int GetSeVolume() { return GetSoundSettings().se_volume; }

void SetSeVolume(int volume) {
  GetSoundSettings().se_volume = Clamp100(volume);
  ApplySeVolume();
}

void ApplyBgmTempoPitch() {
  const SoundSettings& s = GetSoundSettings();
  const float tempo = static_cast<float>(s.bgm_tempo);
  const float pitch = static_cast<float>(s.bgm_pitch);
  AudioPlayerApi* api = LibraryFamily(GetSoundChannels().bgmBackend);
  if (api != nullptr && api->bgmPlayer != nullptr && api->SetTempoPitch != nullptr)
    api->SetTempoPitch(api->bgmPlayer, tempo, pitch);
  if (GetSoundChannels().bgmBackend == SoundBackend::kQuavena) {
    QuavenaAudio::Engine* engine = GetQuavena();
    engine->SetBgmTempo(tempo);
    engine->SetBgmPitch(pitch);
  }
  char line[96];
  std::snprintf(line, sizeof(line), "[BGM] 速さ %.2f / 高さ %+.1f 半音\n", static_cast<double>(tempo),
                static_cast<double>(pitch));
  DiagLog::Write(line);
}

namespace {

// Looks up the lower-cased name, so the table's keys must be lower case to be found. The pointer
// refers into the settings table and must not be kept across changes to it.
const VoiceVolumeEntry* FindVoiceEntry(const std::string& character) {
  const std::map<std::string, VoiceVolumeEntry>& voices = GetSoundSettings().voices;
  const auto it = voices.find(AsciiToLower(character));
  return it == voices.end() ? nullptr : &it->second;
}

}  // namespace

// The stored volume is returned even for a muted character; the mute is a separate query.
int SoundSettings::GetCharacterVoiceVolume(const std::string& character) {
  const VoiceVolumeEntry* entry = FindVoiceEntry(character);
  return entry == nullptr ? 100 : entry->volume;
}

bool SoundSettings::IsCharacterVoiceMuted(const std::string& character) {
  const VoiceVolumeEntry* entry = FindVoiceEntry(character);
  return entry != nullptr && entry->muted;
}

}  // namespace torvex
