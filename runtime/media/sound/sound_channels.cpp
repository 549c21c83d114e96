/*
 * Plays music, sound effects, system sounds and voices on one of two plugin families, Opus or
 * Vorbis, or on the Quavena engine, chosen by the extension of the resolved file. A play resolves
 * the name, binds the family, creates and loads a player, sets loop and volume, starts it and, for
 * music and voice, records the backend in the shared SoundChannels. Later pause, seek, position
 * and stop calls go by that recorded backend, so it must match where the track really runs. The
 * players themselves sit in the family's AudioPlayerApi table (bgmPlayer, voicePlayer, sePlayers,
 * seLoops) or, for system sounds, in SoundChannels. Losing window focus pauses what plays and
 * notes it for the return, and shutdown destroys the players before the families and the engine
 * go.
 */
#include "runtime/media/sound/sound_channels.h"

#include <algorithm>
#include <cmath>

#include "platform/debug_output.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/engine_random.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/audio_system.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/media/sound_settings.h"
#include "runtime/script/bgm_latch.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::string_view kPackScheme = "pack:///";
// Number of system sounds whose players are kept for replay; a further path is played from
// `oneShots` instead.
constexpr std::size_t kSysCacheLimit = 32;
// Loop slots run from 0 to 31 and are shared by both families, so a slot number names one library
// loop.
constexpr int kLoopSlots = 32;

// A line for the debug output and the diagnostic log.
void LogBoth(const std::string& line) { DiagLog::Write(line); }

// The strict `>` leaves out the bare scheme, so the substr calls that cut the scheme off are left
// with at least one character of entry name.
bool IsPackPath(std::string_view path) { return path.size() > kPackScheme.size() && path.starts_with(kPackScheme); }

// Null means the extension belongs to no plugin family and the sound goes to Quavena.
AudioPlayerApi* FamilyOfExtension(std::string_view ext) { return FamilyOf(BackendKindOfExtension(ext)); }

// Whatever is not the Opus table binds Vorbis, so `api` has to be a non-null result of FamilyOf.
bool BindFamily(AudioPlayerApi* api) {
  if (api == &OpusApi()) return BindOpusApi();
  return BindVorbisApi();
}

std::u16string LongPathW(const std::string& path) { return Utf8ToWide(MakeLongPath(path)); }

// kPackEmpty is a pack entry that could not be read or holds no bytes; kFailed means the library
// itself turned the file or the memory down.
enum class LoadResult { kOk, kPackEmpty, kFailed };

// A pack entry is read whole and handed over from memory (a family without
// that export gets the path and fails there); a disk file goes by its long path.
LoadResult LoadPlayer(AudioPlayerApi* api, void* player, const std::string& resolved, std::size_t* pack_bytes) {
  if (IsPackPath(resolved) && api->LoadFromMemory != nullptr) {
    std::vector<std::uint8_t> bytes;
    if (!PackArchive::Instance().GetFileData(std::string_view(resolved).substr(kPackScheme.size()), &bytes) ||
        bytes.empty())
      return LoadResult::kPackEmpty;
    // Set before the library tries the data, so the caller can log the size even when loading
    // fails. It stays untouched for disk files and for kPackEmpty.
    if (pack_bytes != nullptr) *pack_bytes = bytes.size();
    return api->LoadFromMemory(player, bytes.data(), static_cast<std::int64_t>(bytes.size())) != 0
               ? LoadResult::kOk
               : LoadResult::kFailed;
  }
  // A pack path is converted as it is; making a long disk path of it would change the name.
  const std::u16string path = IsPackPath(resolved) ? Utf8ToWide(resolved) : LongPathW(resolved);
  return api->LoadFile(player, path.c_str()) != 0 ? LoadResult::kOk : LoadResult::kFailed;
}

// A null player, or a family without the IsPlaying export, counts as not playing.
bool IsPlayerPlaying(AudioPlayerApi* api, void* player) {
  return player != nullptr && api->IsPlaying != nullptr && api->IsPlaying(player) != 0;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether the file a backend opens is there: a pack entry, or a disk file
// as the backend opens it (a name not found falls back to one under the
// channel's folder).
bool SoundFileThere(const std::string& resolved) {
  if (IsPackPath(resolved))
    return PackArchive::Instance().Exists(std::string_view(resolved).substr(kPackScheme.size()));
  return FileExists(resolved);
}

// After a play that failed: a file that is not there is told to the
// missing-resource notice under the name the script gave. True when missing.
bool NoticeIfMissing(const std::string& name, const std::string& resolved) {
  // An empty path means the name was refused before any file was looked for, which is a different
  // failure from a missing file, so no notice is shown.
  if (resolved.empty() || SoundFileThere(resolved)) return false;
  ShowMissingResourceNotice(name);
  return true;
}

// The line of a play the runtime's engine did not start, with its cause:
// a name refused, a file that is not there, no output to play on (no
// device, or the engine is not running), or a file there that it cannot read.
void TellEngineFailure(const char* tag, const std::string& name, const std::string& resolved,
                       const QuavenaAudio::Engine* engine) {
  // The causes are tried from the earliest step on: name, file, output. A missing file is
  // therefore reported as such even when there is no device, and testing for it also shows the
  // notice to the player. What passes all three tests is left as unreadable.
  const char* cause = "unreadable file";
  if (resolved.empty())
    cause = "name refused";
  else if (NoticeIfMissing(name, resolved))
    cause = "no such file";
  else if (engine == nullptr || !engine->HasOutput())
    cause = "no audio output";
  LogBoth(std::string(tag) + " Quavena play failed (" + cause + "): " + Quoted(name) + "\n");
}

}  // namespace

// The match is exact, with the dot and in lower case. An empty extension, ".wav" or ".OGG" all
// fall to Quavena.
SoundBackend BackendKindOfExtension(std::string_view ext) {
  if (ext == ".opus") return SoundBackend::kOpus;
  if (ext == ".ogg") return SoundBackend::kVorbis;
  return SoundBackend::kQuavena;
}

// Built on the first call. ReleaseChannels assigns a fresh value to this same object, so
// references to it stay valid across a reset.
SoundChannels& GetSoundChannels() {
  static SoundChannels channels;
  return channels;
}

// kNone and kQuavena both give null; a caller that must tell an idle channel from an engine one
// has to look at the backend value too.
AudioPlayerApi* FamilyOf(SoundBackend backend) {
  if (backend == SoundBackend::kOpus) return &OpusApi();
  if (backend == SoundBackend::kVorbis) return &VorbisApi();
  return nullptr;
}

bool LoadSoundPlayer(AudioPlayerApi* api, void* player, const std::string& resolved) {
  return LoadPlayer(api, player, resolved, nullptr) == LoadResult::kOk;
}

// ---- BGM

namespace {
// Stops a channel on its backend: the family's player in `slot` is stopped
// and destroyed, or the engine's `engine_stop` runs; the channel is then idle.
void StopChannel(SoundBackend* backend, void* AudioPlayerApi::*slot, void (*engine_stop)(QuavenaAudio::Engine*)) {
  if (AudioPlayerApi* api = FamilyOf(*backend); api != nullptr) {
    // Taken by reference so that the null below lands in the family's table and not in a local
    // copy.
    if (void*& player = api->*slot; player != nullptr) {
      api->Stop(player);
      DestroyAudioPlayer(api, player);
      player = nullptr;
    }
  } else if (*backend == SoundBackend::kQuavena) {
    // Reached for kQuavena alone. An idle channel stops nothing, which makes a second stop in a
    // row harmless.
    engine_stop(GetQuavena());
  }
  *backend = SoundBackend::kNone;
}
}  // namespace

bool PauseChannel(SoundBackend backend, void* AudioPlayerApi::*slot, bool pause,
                  void (*engine_pause)(QuavenaAudio::Engine*), void (*engine_resume)(QuavenaAudio::Engine*)) {
  // A family channel answers with the library's own result. It is false when there is no player or
  // the Pause export is missing, and does not go on to the engine.
  if (AudioPlayerApi* api = FamilyOf(backend); api != nullptr) {
    void* player = api->*slot;
    return player != nullptr && api->Pause != nullptr && api->Pause(player, pause ? 1 : 0) != 0;
  }
  QuavenaAudio::Engine* engine = GetQuavena();
  if (engine == nullptr) return false;
  (pause ? engine_pause : engine_resume)(engine);
  // Here true tells that an engine was there to receive the call, not that a track was playing; a
  // kNone channel takes this path as well.
  return true;
}

void StopBgmPlayer() {
  // The hold belongs to the track that ends here; left set, it would keep the next track paused
  // after the window comes back.
  GetSoundChannels().bgmHeldPaused = false;
  // Leaves currentBgmName alone and does not call OnBgmStopped, because the play functions also
  // use this to make room for the next track. StopBgm is the one that ends the music for the rest
  // of the program.
  StopChannel(&GetSoundChannels().bgmBackend, &AudioPlayerApi::bgmPlayer, &Quavena_StopBgm);
}

void StopBgm() {
  StopBgmPlayer();
  GetSoundChannels().currentBgmName.clear();
  OnBgmStopped();
}

namespace {

bool PlayLibraryBgm(AudioPlayerApi* api, const std::string& ext, const std::string& clean, const std::string& resolved,
                    const LoopSpec& spec, LoopSource source, const std::string& record) {
  SoundChannels& ch = GetSoundChannels();
  // Bound before the old track is stopped, so a family that is not available leaves the current
  // music playing.
  if (!BindFamily(api)) {
    LogBoth("[Sound::BGM] Plugin backend not available for " + ext + "\n");
    return false;
  }
  // From here on the old track is gone, even if the new one fails to load. The channel is kNone
  // until the backend is recorded after Play.
  StopBgmPlayer();
  api->bgmPlayer = api->Create();
  if (api->bgmPlayer == nullptr) {
    LogBoth("[Sound::BGM] VorbisPlayer_Create returned null\n");
    return false;
  }
  void* h = api->bgmPlayer;
  if (LoadPlayer(api, h, resolved, nullptr) != LoadResult::kOk) {
    LogBoth(std::string("[Sound::BGM] ") + (IsPackPath(resolved) ? "loadFromMemory(pack)" : "loadFile") +
            " failed: " + Quoted(resolved) + "\n");
    NoticeIfMissing(clean, resolved);
    DestroyAudioPlayer(api, h);
    // The slot must not keep the destroyed player: the other functions compare it with null before
    // they use it.
    api->bgmPlayer = nullptr;
    return false;
  }
  // The rate is known once the file is loaded, and loop points written in seconds need it: "12.5s"
  // at 44100 Hz becomes sample 12.5 * 44100 = 551250.
  const int rate = api->GetSampleRate != nullptr ? api->GetSampleRate(h) : 0;
  if (spec.HasStart() && api->SetLoopPoints != nullptr) {
    const LoopSpec::Samples samples = LoopSpec::ToSamples(spec, rate);
    // A start of -1 means there was none to convert. An end of -1 is passed on as unset.
    if (samples.start >= 0) api->SetLoopPoints(h, samples.start, samples.end);
  }
  LogBgmLoopPosition(clean, resolved, spec, source, spec.HasStart() ? rate : 0);
  if (api->SetLoop != nullptr) api->SetLoop(h, ch.bgmLoop ? 1 : 0);
  // Has to come before EffectiveVolume, which works out the starting volume from the state set up
  // here.
  BgmVolumeState::StartTrack(&GetBgmVolumeState(), ch.scriptStart);
  if (api->SetVolume != nullptr) api->SetVolume(h, BgmVolumeState::EffectiveVolume(GetBgmVolumeState(), NowMs()));
  // The mark left by MarkScriptBgmStart counts for one track, so it is cleared once StartTrack has
  // taken it.
  ch.scriptStart = false;
  if (api->SetTempoPitch != nullptr) {
    const SoundSettings& s = GetSoundSettings();
    api->SetTempoPitch(h, static_cast<float>(s.bgm_tempo), static_cast<float>(s.bgm_pitch));
  }
  // A track whose start failed is still recorded: a save keeps its name.
  if (api->Play(h) == 0) LogBoth("[Sound::BGM] play() failed\n");
  // From this line on, pause, seek and stop find the new player. It is set even when Play returned
  // 0, so that StopChannel still destroys the player.
  ch.bgmBackend = BackendKindOfExtension(ext);
  // `record` may carry a "|loop=" tag, so that playing the saved name again brings the script's
  // loop back. The heard mark below uses the clean name, so one song with different loops is the
  // same song.
  ch.currentBgmName = record;
  MarkBgmHeard(clean.c_str());
  DebugOut("[Sound::BGM] play ok\n");
  return true;
}

bool PlayEngineBgm(const std::string& ext, const std::string& clean, const std::string& resolved,
                   const LoopSpec& spec, LoopSource source, const std::string& record) {
  SoundChannels& ch = GetSoundChannels();
  DebugOut("[Sound::BGM] No plugin backend for ext=" + Quoted(ext) + ", trying Quavena\n");
  // Unlike the library path, this stops the old track before it is known whether the engine
  // exists.
  StopBgmPlayer();
  QuavenaAudio::Engine* engine = GetQuavena();
  if (engine == nullptr) {
    DebugOut("[Sound::BGM] Quavena handle null\n");
    TellEngineFailure("[Sound::BGM]", clean, resolved, engine);
    return false;
  }
  BgmVolumeState::StartTrack(&GetBgmVolumeState(), ch.scriptStart);
  // The engine takes a fraction where the state gives percent: 80 becomes 0.8.
  engine->SetBgmVolume(static_cast<float>(BgmVolumeState::VolumePercent(GetBgmVolumeState(), NowMs())) /
                       100.0f);
  if (spec.HasStart()) {
    // Must precede Quavena_PlayBgm, which takes no loop points itself. Samples and seconds are
    // both handed over because the sample rate is not known here.
    engine->SetPendingBgmLoopPoints(spec.startSample, spec.startSeconds, spec.endSample, spec.endSeconds);
    // The engine converts the points when it has read the file: the line
    // gives them as they were written.
    const std::string line = std::string("[BGM] ループの位置: ") +
                             (source == LoopSource::kScript ? "スクリプト" : "設定ファイル") + " 始点=" +
                             spec.startText + " 終点=" + spec.endText + " (" + clean + ")\n";
    DebugLog(line);
    DiagLog::Write(line);
  } else {
    LogBgmLoopPosition(clean, resolved, spec, source, 0);
  }
  const bool ok = Quavena_PlayBgm(engine, resolved.c_str(), ch.bgmLoop ? 1 : 0) != 0;
  // Cleared before the result is looked at, so a failed play uses the mark up as well.
  ch.scriptStart = false;
  if (!ok) {
    LogBoth("[Sound::BGM] Quavena_BGM_Play failed: " + Quoted(resolved) + "\n");
    TellEngineFailure("[Sound::BGM]", clean, resolved, engine);
    return false;
  }
  ch.bgmBackend = SoundBackend::kQuavena;
  ch.currentBgmName = record;
  MarkBgmHeard(clean.c_str());
  return true;
}

}  // namespace

// The order matters. Resolve takes the "|loop=" tag off, since the path lookup needs the bare
// name; the extension is known after that lookup; and the table is then asked again with it. So
// "theme" that resolves to a ".ogg" file can still find a table entry written as "theme.ogg". The
// record name comes last because this second lookup may change spec and source.
bool Sound::BGM::Play(const std::string& name) {
  BgmLoopData& loops = BgmLoopData::Instance();
  BgmLoopData::Resolved loop = loops.Resolve(name);
  const std::string resolved = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kBgm), loop.cleanPath, "bgm");
  const std::string ext = ExtensionOfPath(resolved);
  loops.LookupWithExtension(loop.cleanPath, ext, &loop.spec, &loop.source);
  const std::string record = BgmRecordName(loop.cleanPath, loop.spec, loop.source);
  DiagLog::Write("[Sound::BGM::Play] path=" + Quoted(loop.cleanPath) + " resolved=" + Quoted(resolved) +
                 " ext=" + Quoted(ext) + "\n");
  bool ok = false;
  if (AudioPlayerApi* api = FamilyOfExtension(ext); api != nullptr)
    ok = PlayLibraryBgm(api, ext, loop.cleanPath, resolved, loop.spec, loop.source, record);
  else
    ok = PlayEngineBgm(ext, loop.cleanPath, resolved, loop.spec, loop.source, record);
  // Told after a successful start; a failed play does not report the old track as stopped either.
  if (ok) OnBgmStarted();
  return ok;
}

bool PushBgmSegment(const std::string& name, bool flag) {
  // The name is checked like every other sound name before it is resolved.
  if (ResolveSoundPath(GetSoundBaseDir(SoundChannel::kBgm), name, "bgm").empty()) return false;
  // The path that is queued comes from this lookup of the plain name; the sound path above serves
  // as the check on the name and is then dropped.
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(name, &resolved)) {
    ShowMissingResourceNotice(name);
    return false;
  }
  QuavenaAudio::Engine* engine = GetQuavena();
  // Segments are queued on the Quavena engine whatever the extension, and without an engine the
  // answer is false.
  return engine != nullptr && engine->QueueBgmSegment(resolved, flag ? 1 : 0);
}

void SetBgmLoop(bool loop) {
  SoundChannels& ch = GetSoundChannels();
  // Kept for later tracks too: both play functions read it when they start. A library track that
  // is playing takes the change at once, while the engine is handed the value with its next
  // Quavena_PlayBgm.
  ch.bgmLoop = loop;
  AudioPlayerApi* api = FamilyOf(ch.bgmBackend);
  if (api != nullptr && api->bgmPlayer != nullptr && api->SetLoop != nullptr) api->SetLoop(api->bgmPlayer, loop);
}

// Read and cleared by the next track that gets as far as BgmVolumeState::StartTrack.
void MarkScriptBgmStart() { GetSoundChannels().scriptStart = true; }

bool PauseBgm() {
  return PauseChannel(GetSoundChannels().bgmBackend, &AudioPlayerApi::bgmPlayer, true,
                      &Quavena_PauseBgm, &Quavena_ResumeBgm);
}
bool ResumeBgm() {
  return PauseChannel(GetSoundChannels().bgmBackend, &AudioPlayerApi::bgmPlayer, false,
                      &Quavena_PauseBgm, &Quavena_ResumeBgm);
}

bool PauseBgmByGame() {
  const bool ok = PauseBgm();
  // Set after a pause that worked. ResumeMediaOnActive checks it, so music the game paused does
  // not start again when the window regains focus.
  if (ok) GetSoundChannels().bgmHeldPaused = true;
  return ok;
}
bool ResumeBgmByGame() {
  // The hold is dropped first and regardless of the result, so a later return to the window is
  // free to resume the music.
  GetSoundChannels().bgmHeldPaused = false;
  return ResumeBgm();
}

bool SeekBgm(int ms) {
  AudioPlayerApi* api = FamilyOf(GetSoundChannels().bgmBackend);
  // A library channel answers here in every case and does not fall through to the engine, which
  // may not be playing this track at all.
  if (api != nullptr) return api->bgmPlayer != nullptr && api->SeekMs != nullptr && api->SeekMs(api->bgmPlayer, ms) != 0;
  QuavenaAudio::Engine* engine = GetQuavena();
  return Quavena_SeekBgm(engine, ms) != 0;
}

int GetBgmPositionMs() {
  AudioPlayerApi* api = FamilyOf(GetSoundChannels().bgmBackend);
  if (api != nullptr)
    return api->bgmPlayer != nullptr && api->GetPositionMs != nullptr ? api->GetPositionMs(api->bgmPlayer) : 0;
  return Quavena_GetBgmPositionMs(GetQuavena());
}

int GetBgmDurationMs() {
  AudioPlayerApi* api = FamilyOf(GetSoundChannels().bgmBackend);
  // The length is known for library tracks alone; an engine track, an idle channel or a missing
  // export gives 0.
  if (api == nullptr || api->bgmPlayer == nullptr || api->GetTotalMs == nullptr) return 0;
  return static_cast<int>(api->GetTotalMs(api->bgmPlayer));
}

std::string GetCurrentBgmName() { return GetSoundChannels().currentBgmName; }

// ---- sound effects

bool Sound::SE::Play(const std::string& name, int pan) {
  // Both backends work from the range -100 to 100, so a pan of 150 is played as 100.
  const int clamped = std::clamp(pan, -100, 100);
  const std::string resolved = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), name, "se");
  const std::string ext = ExtensionOfPath(resolved);
  DiagLog::Write("[Sound::SE::Play] path=" + Quoted(name) + " resolved=" + Quoted(resolved) + " ext=" + Quoted(ext) +
                 "\n");
  if (AudioPlayerApi* api = FamilyOfExtension(ext); api != nullptr) {
    if (!BindFamily(api)) {
      LogBoth("[Sound::SE] Plugin backend not available for " + ext + "\n");
      return false;
    }
    // Done before each new effect, so that finished players do not pile up in sePlayers.
    AudioPlayerApi::PruneFinishedSePlayers(api);
    const bool pool = AudioPlayerApi::EnsureSePool(api);
    // The pool call takes a file path and a gain, nothing else. A panned effect, or one from a
    // pack that has to be loaded from memory, needs a player of its own.
    if (pool && pan == 0 && !IsPackPath(resolved)) {
      const std::int32_t id = api->SePoolPlay(LongPathW(resolved).c_str(), EffectiveSeGain());
      DebugOut("[Sound::SE] SePool play id=" + std::to_string(id) + "\n");
      if (id < 0) {
        LogBoth("[Sound::SE] SePool play failed: " + Quoted(resolved) + "\n");
        NoticeIfMissing(name, resolved);
      }
      // The pool answers with an id, and 0 is a valid one; failure is negative.
      return id >= 0;
    }
    void* h = api->Create();
    if (h == nullptr) {
      LogBoth("[Sound::SE] VorbisPlayer_Create returned null\n");
      return false;
    }
    std::size_t pack_bytes = 0;
    const LoadResult load = LoadPlayer(api, h, resolved, &pack_bytes);
    if (IsPackPath(resolved)) {
      if (load == LoadResult::kPackEmpty)
        LogBoth("[Sound::SE] Pack GetFileData failed or empty\n");
      else
        DebugOut("[Sound::SE] loadFromMemory(pack) size=" + std::to_string(pack_bytes) +
                 " ok=" + (load == LoadResult::kOk ? "true" : "false") + "\n");
    } else if (load != LoadResult::kOk) {
      LogBoth("[Sound::SE] loadFile failed: " + Quoted(resolved) + "\n");
      NoticeIfMissing(name, resolved);
    }
    // Shared by the pack and the disk case above, which differ in what they log. The player was
    // created before the load and belongs to this function until it is in sePlayers.
    if (load != LoadResult::kOk) {
      DestroyAudioPlayer(api, h);
      return false;
    }
    if (api->SetLoop != nullptr) api->SetLoop(h, 0);
    if (api->SetVolume != nullptr) api->SetVolume(h, EffectiveSeGain());
    // The library pans from -1 to 1, so -50 becomes -0.5. A centred effect leaves the new player's
    // pan as it was created.
    if (pan != 0 && api->SetPan != nullptr) api->SetPan(h, static_cast<float>(clamped) / 100.0f);
    api->Play(h);
    // From here the list holds the player, and pruning or StopAllSe deals with it.
    api->sePlayers.push_back(h);
    DebugOut("[Sound::SE] play ok (Player API)\n");
    return true;
  }
  DebugOut("[Sound::SE] No plugin backend for ext=" + Quoted(ext) + ", trying Quavena\n");
  QuavenaAudio::Engine* engine = GetQuavena();
  if (engine == nullptr) DebugOut("[Sound::SE] Quavena handle null\n");
  const bool ok = (clamped != 0 ? Quavena_PlaySePan(engine, resolved.c_str(), clamped)
                                : Quavena_PlaySe(engine, resolved.c_str())) != 0;
  if (!ok) TellEngineFailure("[Sound::SE]", name, resolved, engine);
  return ok;
}

bool PlaySe(const std::string& name) { return Sound::SE::Play(name, 0); }

bool PlaySeWithPan(const std::string& name, int pan) { return Sound::SE::Play(name, std::clamp(pan, -100, 100)); }

namespace {

// A looping library effect on the lowest loop slot free in both families.
bool PlayLibrarySeLoop(AudioPlayerApi* api, const std::string& resolved, std::string* reason) {
  if (!BindFamily(api)) {
    *reason = "plugin backend not available";
    return false;
  }
  AudioPlayerApi::PruneFinishedSePlayers(api);
  // Stays -1 when all 32 slots are taken.
  int slot = -1;
  for (int s = 0; s < kLoopSlots && slot < 0; ++s) {
    bool used = false;
    // Both families are searched because StopSeSlot looks a slot up across both. With 0 and 2 held
    // by Opus and 1 by Vorbis, the new loop gets 3; once 1 is free again, the next loop gets 1.
    for (AudioPlayerApi* family : {&OpusApi(), &VorbisApi()})
      for (const auto& [player, taken] : family->seLoops) used = used || taken == s;
    if (!used) slot = s;
  }
  void* h = api->Create();
  if (h == nullptr) {
    *reason = "player create failed";
    return false;
  }
  if (LoadPlayer(api, h, resolved, nullptr) != LoadResult::kOk) {
    *reason = "load failed";
    DestroyAudioPlayer(api, h);
    return false;
  }
  if (api->SetLoop != nullptr) api->SetLoop(h, 1);
  if (api->SetVolume != nullptr) api->SetVolume(h, EffectiveSeGain());
  api->Play(h);
  api->sePlayers.push_back(h);
  // The handle is now in two lists, and whoever destroys the player has to remove it from both.
  // With no slot free the loop still plays, and StopAllSe ends it through sePlayers.
  if (slot >= 0) api->seLoops.emplace_back(h, slot);
  return true;
}

}  // namespace

bool PlaySeLoop(const std::string& name) {
  const std::string resolved = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), name, "se");
  const std::string ext = ExtensionOfPath(resolved);
  std::string reason;
  bool ok = false;
  if (AudioPlayerApi* api = FamilyOfExtension(ext); api != nullptr) {
    ok = PlayLibrarySeLoop(api, resolved, &reason);
  } else if (QuavenaAudio::Engine* engine = GetQuavena(); engine == nullptr) {
    reason = "Quavena handle null";
  } else {
    ok = Quavena_PlaySeLoop(engine, resolved.c_str()) != 0;
    if (!ok) reason = "Quavena plays .wav only, or the file is missing";
  }
  if (!ok) {
    LogBoth("[Sound::SE] PlayLoop failed (" + reason + "): " + Quoted(resolved) + "\n");
    // Runs whatever the reason was, since it checks for the file itself and stays silent when the
    // file is there.
    NoticeIfMissing(name, resolved);
  }
  return ok;
}

bool PreloadSe(const std::string& name) {
  // Preloading goes to the Quavena cache whatever the extension; the plugin families take no part
  // in it.
  return Quavena_PreloadSe(GetQuavena(), ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), name, "se").c_str()) != 0;
}

void ClearSeCache() {
  Quavena_ClearSeCache(GetQuavena());
}

void StopAllSe() {
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    AudioPlayerApi::StopAllSePlayers(api);
    // These pairs point at the same players as sePlayers, which have just been stopped, so the
    // slots must be given up with them.
    api->seLoops.clear();
    // Pool sounds have no player in sePlayers and need a stop of their own. System sounds held in
    // sysCache and oneShots are not touched by this function.
    if (api->sePoolReady && api->SePoolStopAll != nullptr) api->SePoolStopAll();
  }
  Quavena_StopAllSe(GetQuavena());
  GetSeLoopRegistry().names.clear();
}

void StopSeSlot(int slot) {
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    for (auto it = api->seLoops.begin(); it != api->seLoops.end(); ++it) {
      if (it->second != slot) continue;
      // Copied out before the erase, which invalidates `it`. The return below is needed for the
      // same reason: the loop must not step on from an erased entry.
      void* h = it->first;
      api->seLoops.erase(it);
      api->Stop(h);
      DestroyAudioPlayer(api, h);
      // Without this, the destroyed player would stay in sePlayers and be used again by the next
      // prune or stop.
      std::erase(api->sePlayers, h);
      return;
    }
  }
  // No library loop holds the slot, so it may be an engine one; numbers outside the engine's slots
  // are dropped.
  if (slot >= 0 && slot < QuavenaAudio::Engine::kSlotCount) Quavena_StopSeLoops(GetQuavena(), slot);
}

// ---- system sounds

std::string PickOneOfList(std::string_view list) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  // The `<=` lets the last piece through: without a further comma the end is list.size(), and
  // begin then becomes size + 1 and ends the loop. "a, ,b" gives "a" and "b", since pieces that
  // are blank after trimming are left out.
  while (begin <= list.size()) {
    const std::size_t comma = std::min(list.find(',', begin), list.size());
    std::string_view piece = list.substr(begin, comma - begin);
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 0x20) piece.remove_prefix(1);
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 0x20) piece.remove_suffix(1);
    if (!piece.empty()) pieces.emplace_back(piece);
    begin = comma + 1;
  }
  if (pieces.empty()) return {};
  // A single choice draws no random number, so the engine's random sequence does not move on for
  // it.
  if (pieces.size() == 1) return pieces[0];
  return pieces[static_cast<std::size_t>(GetEngineRandom().NextInt(0, static_cast<std::int32_t>(pieces.size()) - 1))];
}

bool PlayOneShotSound(const std::string& path, float volume, int pan, bool cached, const char* tag,
                      const std::string& name) {
  if (path.empty()) return false;
  // The notice and the log show the name the script gave when there is one, else the path.
  const std::string& given = name.empty() ? path : name;
  AudioPlayerApi* api = FamilyOfExtension(ExtensionOfPath(path));
  if (api == nullptr) {
    // The engine call takes the file alone; volume, pan and `cached` apply to the plugin families.
    QuavenaAudio::Engine* engine = GetQuavena();
    const bool ok = Quavena_PlaySe(engine, path.c_str()) != 0;
    if (!ok) TellEngineFailure(tag, given, path, engine);
    return ok;
  }
  if (!BindFamily(api)) return false;
  AudioPlayerApi::PruneFinishedSePlayers(api);
  // Keeps the gain within 0 to 1 whatever the caller multiplied together.
  volume = std::clamp(volume, 0.0f, 1.0f);
  AudioPlayerApi::EnsureSePool(api);
  SoundChannels& ch = GetSoundChannels();
  if (cached) {
    // The key is the whole path with its extension, so a player kept under it belongs to the same
    // family as `api`.
    const auto it = ch.sysCache.find(path);
    if (it != ch.sysCache.end() && it->second.second != nullptr) {
      void* h = it->second.second;
      // Stopped and rewound before it plays again, so a sound asked for while it is still running
      // starts over from the beginning.
      api->Stop(h);
      if (api->SeekMs != nullptr) api->SeekMs(h, 0);
      if (api->SetVolume != nullptr) api->SetVolume(h, volume);
      // If the kept player does not start, control falls through, and a new player is loaded and
      // takes its place in the cache below.
      if (api->Play(h) != 0) return true;
    }
  } else if (api->sePoolReady && pan == 0 && !IsPackPath(path)) {
    return api->SePoolPlay(LongPathW(path).c_str(), volume) >= 0;
  }
  void* h = api->Create();
  if (h == nullptr) return false;
  if (LoadPlayer(api, h, path, nullptr) != LoadResult::kOk) {
    LogBoth(std::string(tag) + " load failed: " + Quoted(path) + "\n");
    NoticeIfMissing(given, path);
    DestroyAudioPlayer(api, h);
    return false;
  }
  if (api->SetLoop != nullptr) api->SetLoop(h, 0);
  if (api->SetVolume != nullptr) api->SetVolume(h, volume);
  if (pan != 0 && api->SetPan != nullptr) api->SetPan(h, static_cast<float>(pan) / 100.0f);
  api->Play(h);
  if (!cached) {
    api->sePlayers.push_back(h);
    return true;
  }
  // A path that is already in the cache may be replaced even when the cache is full, because that
  // does not make it grow. With 32 entries a 33rd path goes to oneShots instead.
  if (ch.sysCache.size() < kSysCacheLimit || ch.sysCache.count(path) != 0) {
    // An entry whose player would not play gives way to the new one.
    auto& entry = ch.sysCache[path];
    // A path new to the cache gives an empty pair here, with nothing to destroy.
    if (entry.second != nullptr && entry.second != h) {
      entry.first->Stop(entry.second);
      DestroyAudioPlayer(entry.first, entry.second);
    }
    entry = {api, h};
    return true;
  }
  // Finished one-shots are destroyed when the next one arrives, which keeps the list short without
  // a timer; those left at the end go in ReleaseChannels.
  std::erase_if(ch.oneShots, [](const std::pair<AudioPlayerApi*, void*>& shot) {
    if (shot.first->IsPlaying != nullptr && shot.first->IsPlaying(shot.second) != 0) return false;
    DestroyAudioPlayer(shot.first, shot.second);
    return true;
  });
  ch.oneShots.emplace_back(api, h);
  return true;
}

namespace {
bool PlaySystemSound(const std::string& list, SoundChannel channel, const char* kind, int volume, const char* tag) {
  if (list.empty()) return false;
  if (list.find(',') != std::string::npos) {
    // The chosen piece holds no comma, so the call below goes one level deep at most. A list made
    // of blanks and commas plays nothing.
    const std::string name = PickOneOfList(list);
    return !name.empty() && PlaySystemSound(name, channel, kind, volume, tag);
  }
  const std::string resolved = ResolveSoundPath(GetSoundBaseDir(channel), list, kind);
  // The sound's own volume is scaled by the master volume: 50 with a master of 80 gives 0.5 * 0.8
  // = 0.4.
  const float gain = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f *
                     static_cast<float>(GetPlayerVolumes().master) / 100.0f;
  // Asks for the cached way, as system sounds are short and repeat often. `list` is a single name
  // by now and is what a missing-file notice shows.
  return PlayOneShotSound(resolved, gain, 0, true, tag, list);
}
}  // namespace

bool PlaySysSe(const std::string& list) {
  return PlaySystemSound(list, SoundChannel::kSysSe, "se", GetPlayerVolumes().sys_se, "[Sound::SysSE]");
}
bool PlaySysVoice(const std::string& list) {
  return PlaySystemSound(list, SoundChannel::kSysVoice, "voice", GetPlayerVolumes().sys_voice, "[Sound::SysVoice]");
}

// ---- voice

void StopVoicePlayer() {
  StopChannel(&GetSoundChannels().voiceBackend, &AudioPlayerApi::voicePlayer, &Quavena_StopVoice);
}

bool Sound::Voice::Play(const std::string& name) {
  SoundChannels& ch = GetSoundChannels();
  const std::string resolved = ResolveSoundPath(GetSoundBaseDir(SoundChannel::kVoice), name, "voice");
  const std::string ext = ExtensionOfPath(resolved);
  if (AudioPlayerApi* api = FamilyOfExtension(ext); api != nullptr) {
    if (!BindFamily(api)) {
      DiagLog::Write("[Sound::Voice] Plugin backend not available for " + ext + "\n");
      return false;
    }
    // Comes after the bind, so that an unavailable family does not cut off the voice now playing;
    // a file that fails to load does leave the channel silent.
    StopVoicePlayer();
    void* h = api->Create();
    if (h == nullptr) return false;
    if (LoadPlayer(api, h, resolved, nullptr) != LoadResult::kOk) {
      LogBoth("[Sound::Voice] load failed: " + Quoted(resolved) + "\n");
      NoticeIfMissing(name, resolved);
      DestroyAudioPlayer(api, h);
      return false;
    }
    // Put in the table after the load worked, so the failure path above has no slot to clear.
    api->voicePlayer = h;
    // The share a `vo` line gave its character holds for this voice only.
    const float share = static_cast<float>(std::exchange(GetPlayerVolumes().next_voice_volume, 100)) / 100.0f;
    if (api->SetLoop != nullptr) api->SetLoop(h, 0);
    // A share of 50 plays this line at half the voice volume; the exchange above has already put
    // the share back to 100 for the next one.
    if (api->SetVolume != nullptr) api->SetVolume(h, GetVoiceVolumeFactor() * share);
    if (api->SetPan != nullptr) api->SetPan(h, PanToUnit(ch.voicePan));
    api->Play(h);
    // Recorded last, when the player is in its slot, since StopVoicePlayer and the pause code go
    // by this value.
    ch.voiceBackend = BackendKindOfExtension(ext);
    return true;
  }
  StopVoicePlayer();
  QuavenaAudio::Engine* engine = GetQuavena();
  if (Quavena_PlayVoice(engine, resolved.c_str()) == 0) {
    TellEngineFailure("[Sound::Voice]", name, resolved, engine);
    return false;
  }
  ch.voiceBackend = SoundBackend::kQuavena;
  return true;
}

// ---- window activity and shutdown

void PauseMediaOnInactive() {
  SoundChannels& ch = GetSoundChannels();
  AudioPlayerApi* bgm = FamilyOf(ch.bgmBackend);
  // A 2D game's music track leaves the BGM name empty; one the game paused
  // itself stays as the game left it.
  const game2d::Game2DPlatformWin& game = game2d::GetGame2DPlatform();
  // A library player is asked directly. For the engine, playing is worked out from the channel's
  // backend together with a track name or active game music.
  const bool bgm_playing = bgm != nullptr ? IsPlayerPlaying(bgm, bgm->bgmPlayer)
                                          : ch.bgmBackend == SoundBackend::kQuavena &&
                                                (!ch.currentBgmName.empty() || game.MusicActive()) &&
                                                !game.MusicPaused();
  // Each flag records what this function itself paused. Music that was already paused leaves it
  // false, so ResumeMediaOnActive does not start it.
  ch.bgmPausedInactive = bgm_playing && PauseBgm();
  ch.voicePausedInactive = false;
  if (AudioPlayerApi* voice = FamilyOf(ch.voiceBackend); voice != nullptr) {
    if (IsPlayerPlaying(voice, voice->voicePlayer) && voice->Pause != nullptr)
      ch.voicePausedInactive = voice->Pause(voice->voicePlayer, 1) != 0;
  } else if (QuavenaAudio::Engine* engine = GetQuavena(); engine != nullptr && engine->IsVoicePlaying()) {
    Quavena_PauseVoice(engine);
    ch.voicePausedInactive = true;
  }
  ch.moviePausedInactive = PollQuenmoviePlaying() && PauseMovie();
  SetMovieSurfacesPaused(true);
}

void SetMovieSurfacesPaused(bool paused) {
  TransparentMovie::Instance().SetPaused(paused);
  MovieSurfaces::Instance().SetPaused(paused);
}

void ResumeMediaOnActive() {
  SoundChannels& ch = GetSoundChannels();
  // The exchange clears the flag as it reads it, so a second activation in a row resumes nothing.
  // The hold is tested as well because the game may have paused the music while the window was
  // inactive.
  if (std::exchange(ch.bgmPausedInactive, false) && !ch.bgmHeldPaused) ResumeBgm();
  if (std::exchange(ch.voicePausedInactive, false)) {
    // The backend is looked up again because the voice may have changed or ended in the meantime;
    // hence the null check on the player.
    AudioPlayerApi* voice = FamilyOf(ch.voiceBackend);
    if (voice != nullptr) {
      if (voice->voicePlayer != nullptr && voice->Pause != nullptr) voice->Pause(voice->voicePlayer, 0);
    } else if (QuavenaAudio::Engine* engine = GetQuavena(); engine != nullptr) {
      Quavena_ResumeVoice(engine);
    }
  }
  if (std::exchange(ch.moviePausedInactive, false)) ResumeMovie();
  SetMovieSurfacesPaused(false);
}

namespace {
void ReleaseChannels(bool release_families) {
  StopBgmPlayer();
  StopVoicePlayer();
  SoundChannels& ch = GetSoundChannels();
  // These players are in neither the channel slots nor sePlayers, so they have to be stopped and
  // destroyed here one by one.
  for (const auto& [api, h] : ch.oneShots) {
    api->Stop(h);
    DestroyAudioPlayer(api, h);
  }
  for (const auto& [path, entry] : ch.sysCache) {
    if (entry.second == nullptr) continue;
    entry.first->Stop(entry.second);
    DestroyAudioPlayer(entry.first, entry.second);
  }
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    AudioPlayerApi::StopAllSePlayers(api);
    api->seLoops.clear();
    // Comes after the players are destroyed, since destroying them goes through this family's
    // functions. A test reset passes false and keeps the families for the next test.
    if (release_families) AudioPlayerApi::Release(api);
  }
  // Drops the handles destroyed above along with the track name and the pause flags, so it has to
  // stay last.
  ch = SoundChannels{};
}

// The audio library's count of gaps in playing streams over the whole run,
// beside the other figures of the diagnostic log; nothing when the library
// never loaded.
void LogAudioUnderruns() {
  using UnderrunCountFn = std::uint64_t (*)();
  // Looks among the modules already loaded, so writing the log does not load the library just to
  // read a count.
  const auto count =
      reinterpret_cast<UnderrunCountFn>(GetProcAddressSafe(GetLoadedModule("velaudio.dll"), "Velaudio_GetUnderrunCount"));
  if (count == nullptr) return;
  DiagLog::Writef("[計測] underruns: 音切れ %llu 回\n", static_cast<unsigned long long>(count()));
}
}  // namespace

void SoundShutdown() {
  // Read first, while the library is still there to answer; ReleaseChannels(true) lets go of the
  // families.
  LogAudioUnderruns();
  ReleaseChannels(true);
  // Goes last because ReleaseChannels may still stop music or a voice on the engine.
  AudioSystem::Shutdown();
}

void ResetSoundChannelsForTesting() {
  ReleaseChannels(false);
  // Volumes and settings live outside SoundChannels, so ReleaseChannels does not reach them and
  // they are put back to their defaults here.
  GetBgmVolumeState() = BgmVolumeState{};
  GetSoundSettings() = SoundSettings{};
  GetPlayerVolumes() = PlayerVolumes{};
}

}  // namespace torvex
