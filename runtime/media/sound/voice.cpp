// The voice channel's controls and queries, several voices at once, and the
// per-character voice volumes and mutes.
#include <algorithm>

#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {
namespace {

// Files past the fourth are ignored by PlayVoiceSync, without an error.
constexpr std::size_t kMaxSyncVoices = 4;

// The library family and player of the active voice; null for the engine.
AudioPlayerApi* VoiceFamily(void** player) {
  AudioPlayerApi* api = FamilyOf(GetSoundChannels().voiceBackend);
  *player = api != nullptr ? api->voicePlayer : nullptr;
  return api;
}

// PauseChannel receives the player slot for a library voice and the two engine functions for the
// other case, so this helper needs no branch on the backend.
bool PauseVoiceAs(bool pause) {
  return PauseChannel(GetSoundChannels().voiceBackend, &AudioPlayerApi::voicePlayer, pause,
                      &Quavena_PauseVoice, &Quavena_ResumeVoice);
}

// Anything that is not the Opus family counts as Vorbis, so callers must rule out a null family
// first.
bool BindFamilyOf(const AudioPlayerApi* api) { return api == &OpusApi() ? BindOpusApi() : BindVorbisApi(); }

}  // namespace

bool PauseVoice() { return PauseVoiceAs(true); }
bool ResumeVoice() { return PauseVoiceAs(false); }

// Only a library voice can report true; with the engine backend VoiceFamily yields null and the
// answer is false.
bool IsVoicePlaying() {
  void* h = nullptr;
  AudioPlayerApi* api = VoiceFamily(&h);
  return api != nullptr && h != nullptr && api->IsPlaying != nullptr && api->IsPlaying(h) != 0;
}

int GetVoicePositionMs() {
  void* h = nullptr;
  AudioPlayerApi* api = VoiceFamily(&h);
  return api != nullptr && h != nullptr && api->GetPositionMs != nullptr ? api->GetPositionMs(h) : 0;
}

// Also 0 for an engine voice, so 0 can't be read as proof that no voice was started.
int GetVoiceTotalMs() {
  void* h = nullptr;
  AudioPlayerApi* api = VoiceFamily(&h);
  return api != nullptr && h != nullptr && api->GetTotalMs != nullptr ? static_cast<int>(api->GetTotalMs(h)) : 0;
}

// Returns 0..1 for a library voice. -1 means that no level can be measured (engine backend, or a
// family without GetLevel), while 0 means silence: no player, or one that is not playing.
float GetVoiceLevel() {
  void* h = nullptr;
  AudioPlayerApi* api = VoiceFamily(&h);
  if (api == nullptr) return -1.0f;
  if (h == nullptr) return 0.0f;
  if (api->GetLevel == nullptr) return -1.0f;
  if (api->IsPlaying != nullptr && api->IsPlaying(h) == 0) return 0.0f;
  return std::clamp(api->GetLevel(h), 0.0f, 1.0f);
}

void SetVoiceVolume(int volume) {
  GetSoundSettings().voice_volume = std::clamp(volume, 0, 100);
  ApplyVoiceVolume();
}

// Only stores the value; the voice now playing keeps its volume.
void SetNextVoiceVolume(int volume) { GetPlayerVolumes().next_voice_volume = std::clamp(volume, 0, 100); }

// Starts up to four library voices together. Files that resolve to the engine's backend or fail to
// load are skipped, and `volumes` pairs with `files` by index, so a skipped file does not shift
// the others.
bool PlayVoiceSync(const std::vector<std::string>& files, const std::vector<int>& volumes) {
  if (files.empty()) return false;
  // Comes after the empty check, so an empty list leaves the current voice playing.
  StopVoicePlayer();
  struct Kept {
    AudioPlayerApi* api;
    void* player;
    SoundBackend backend;
  };
  std::vector<Kept> kept;
  // The share common to all files: voice 80 and master 50 give 0.4, and a file volume of 50 then
  // gives a gain of 0.2.
  const float voice_share = static_cast<float>(std::clamp(GetPlayerVolumes().voice, 0, 100)) / 100.0f *
                            static_cast<float>(GetPlayerVolumes().master) / 100.0f;
  for (std::size_t i = 0; i < files.size() && i < kMaxSyncVoices; ++i) {
    const std::string resolved = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kVoice), files[i], "voice");
    const SoundBackend backend = BackendKindOfExtension(ExtensionOfPath(resolved));
    AudioPlayerApi* api = FamilyOf(backend);
    if (api == nullptr || !BindFamilyOf(api)) continue;
    void* h = api->Create();
    if (h == nullptr) continue;
    if (!LoadSoundPlayer(api, h, resolved)) {
      DiagLog::Write("[Sound::Voice] load failed: \"" + resolved + "\"\n");
      // The player is not in `kept` yet, so it must be destroyed here or it would leak.
      api->Destroy(h);
      continue;
    }
    // A file without its own entry plays at 100.
    const int volume = i < volumes.size() ? std::clamp(volumes[i], 0, 100) : 100;
    if (api->SetLoop != nullptr) api->SetLoop(h, 0);
    if (api->SetVolume != nullptr) api->SetVolume(h, voice_share * static_cast<float>(volume) / 100.0f);
    if (api->SetPan != nullptr) api->SetPan(h, PanToUnit(GetSoundChannels().voicePan));
    kept.push_back({api, h, backend});
  }
  // With no library player ready, only the first file is played, through the ordinary voice path,
  // which can also use the engine.
  if (kept.empty()) return Sound::Voice::Play(files[0]);
  // Playback starts in a second pass, so the loading time of one file does not delay it against
  // the others.
  for (const Kept& k : kept) k.api->Play(k.player);
  // The first voice becomes the active one, which pause, position and level requests reach.
  kept[0].api->voicePlayer = kept[0].player;
  GetSoundChannels().voiceBackend = kept[0].backend;
  // The others join the effect players, so the family keeps hold of them and later effect volume
  // changes reach them too.
  for (std::size_t i = 1; i < kept.size(); ++i) kept[i].api->sePlayers.push_back(kept[i].player);
  return true;
}

// A character without an entry plays at full volume.
int VoiceCharacter::GetVolume(const std::string& id) {
  const auto& table = GetPlayerVolumes().voice_characters;
  const auto it = table.find(id);
  return it != table.end() ? it->second : 100;
}

bool VoiceCharacter::IsMuted(const std::string& id) {
  const auto& table = GetPlayerVolumes().voice_character_muted;
  const auto it = table.find(id);
  return it != table.end() && it->second;
}

void VoiceCharacter::SetMuted(const std::string& id, bool muted) {
  // Gives a new character a volume entry of 100; try_emplace leaves an existing volume as it is.
  GetPlayerVolumes().voice_characters.try_emplace(id, 100);
  GetPlayerVolumes().voice_character_muted[id] = muted;
}

// Either source is enough to mute: the player's own table or the sound settings.
bool IsVoiceCharacterMuted(const std::string& name) {
  return VoiceCharacter::IsMuted(name) || SoundSettings::IsCharacterVoiceMuted(name);
}

// Mute is not considered here. Volumes of 50 and 50 give 25.
int VoiceCharacterVolumePercent(const std::string& name) {
  return VolumeProduct(VoiceCharacter::GetVolume(name), SoundSettings::GetCharacterVoiceVolume(name));
}

}  // namespace torvex
