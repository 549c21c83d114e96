/*
 * Connects the game2D runtime to the sound player by filling two tables of callbacks, one for
 * background music and one for sound effects, and handing each over once it is complete. The
 * callbacks capture nothing: they look up the channels, settings and engine at each call, so they
 * see the state of that moment. Music state such as the loop flag and current name is therefore
 * shared with the rest of the player, not copied.
 */
#include "runtime/script/game2d_sound_hooks.h"

#include <cstdint>
#include <string>

#include "runtime/game2d/platform/game2d_platform.h"
#include "platform/clock.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

void InstallGame2DSoundHooks() {
  game2d::Game2DBgmHooks bgm;
  bgm.rememberedName = [] { return GetSoundChannels().currentBgmName; };
  bgm.forgetName = [] { GetSoundChannels().currentBgmName.clear(); };
  bgm.setLoop = &SetBgmLoop;
  bgm.startSilent = &MarkScriptBgmStart;
  bgm.play = &Sound::BGM::Play;
  bgm.fadeIn = [](std::int32_t ms) { StartBgmFadeIn(ms); };
  bgm.stopPlayer = &StopBgmPlayer;
  bgm.positionMs = [] { return static_cast<std::int32_t>(GetBgmPositionMs()); };
  bgm.volumeFade = [](std::int32_t volume, std::int32_t ms) {
    // Sets the fade first, then applies the volume so that the player takes it up.
    SetBgmVolumeFade(volume, ms);
    ApplyBgmVolume();
  };
  bgm.clearSilent = [] { GetSoundChannels().scriptStart = false; };
  bgm.loopFlag = [] { return GetSoundChannels().bgmLoop; };
  bgm.setLoopFlag = [](bool loop) { GetSoundChannels().bgmLoop = loop; };
  bgm.tempo = [] { return GetSoundSettings().bgm_tempo; };
  bgm.pitch = [] { return GetSoundSettings().bgm_pitch; };
  bgm.setTempoPitch = [](double tempo, int pitch) {
    // Both values are stored before the single apply, so the player never gets a new tempo with
    // the old pitch.
    GetSoundSettings().bgm_tempo = tempo;
    GetSoundSettings().bgm_pitch = pitch;
    ApplyBgmTempoPitch();
  };
  bgm.pause = &PauseBgm;
  bgm.resume = &ResumeBgm;
  bgm.seek = [](std::int32_t ms) { return SeekBgm(ms); };
  bgm.onEngine = [] {
    const SoundBackend backend = GetSoundChannels().bgmBackend;
    // Decided by exclusion: any backend other than Opus and Vorbis counts as the engine.
    return backend != SoundBackend::kOpus && backend != SoundBackend::kVorbis;
  };
  bgm.seekPausedOnEngine = [](std::int32_t ms) {
    QuavenaAudio::Engine* engine = GetQuavena();
    if (engine == nullptr) return false;
    // Muted before the seek so that nothing is heard at the new position before the pause takes
    // hold. ApplyBgmVolume comes last, once the music is paused, to bring back the volume from the
    // settings; applied earlier, it would undo the mute.
    Quavena_SetBgmVolume(engine, 0);
    const bool sought = SeekBgm(ms);
    Quavena_PauseBgm(engine);
    ApplyBgmVolume();
    return sought;
  };
  bgm.nowMs = [] { return NowMs(); };
  game2d::SetGame2DBgmHooks(std::move(bgm));
  game2d::Game2DSoundHooks sound;
  sound.resolveSePath = [](const std::string& file) {
    return ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), file, "se");
  };
  sound.engineFile = [](const std::string& path) { return IsSupportedSoundExtension(path); };
  sound.prepareCodec = [](const std::string& path) {
    // Only Opus files need their codec functions bound before use; other extensions pass through
    // untouched.
    if (ExtensionOfPath(path) == ".opus") BindOpusApi();
  };
  sound.lengthMs = [](const std::string& path) {
    return static_cast<std::int32_t>(Quavena_GetSoundLengthMs(GetQuavena(), path.c_str()));
  };
  sound.preload = [](const std::string& path) { Quavena_PreloadSe(GetQuavena(), path.c_str()); };
  sound.playVoice = [](const std::string& path, std::int32_t volume, std::int32_t pan) {
    return static_cast<std::int32_t>(Quavena_PlaySeEx(GetQuavena(), path.c_str(), volume, pan));
  };
  sound.stopVoice = [](std::int32_t id) { Quavena_StopSe(GetQuavena(), id); };
  sound.unload = [](const std::string& path) { Quavena_UnloadSe(GetQuavena(), path.c_str()); };
  sound.unloadAll = [] { Quavena_UnloadAllSe(GetQuavena()); };
  sound.playOther = [](const std::string& file) { return Sound::SE::Play(file, 0); };
  sound.findFile = [](const std::string& name, std::string* place) {
    bool found = false;
    *place = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), name, "se", &found);
    return found;
  };
  game2d::SetGame2DSoundHooks(std::move(sound));
}

}  // namespace torvex
