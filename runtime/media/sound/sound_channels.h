// The sound channels: BGM, sound effects (one-shot and looping), system
// sounds and the voice. A request resolves its name to a file, and the file's
// lower-cased extension picks the backend: ".opus" the audio library's Opus
// player, ".ogg" its Vorbis player, anything else the runtime's own engine.
// Each channel remembers its backend so that later stop, pause, seek, volume
// and pan requests reach the same one. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/media/quavena/quavena.h"

namespace torvex {

struct AudioPlayerApi;
namespace QuavenaAudio {
class Engine;
}

/// 0 none, 1 the runtime's engine, 2 the Opus player, 3 the Vorbis player.
enum class SoundBackend : int { kNone = 0, kQuavena = 1, kOpus = 2, kVorbis = 3 };
/// ".opus" gives Opus, ".ogg" Vorbis (exact, already lower-cased), anything
/// else the runtime's engine.
SoundBackend BackendKindOfExtension(std::string_view ext);

struct SoundChannels final {
  SoundBackend bgmBackend = SoundBackend::kNone;
  SoundBackend voiceBackend = SoundBackend::kNone;
  std::string currentBgmName;  ///< the record name (with a "|loop=" tag when the script gave the loop)
  bool bgmLoop = true;
  bool scriptStart = false;  ///< the next BGM starts silent (a fade-in follows)
  int voicePan = 0;          ///< -100..100, for later voices
  /// Resolved path to the family and player that cached it; at most 32.
  std::unordered_map<std::string, std::pair<AudioPlayerApi*, void*>> sysCache;
  std::vector<std::pair<AudioPlayerApi*, void*>> oneShots;  ///< system sounds beside the cache
  /// The game itself paused the BGM (Sound.pauseBgm and its kin): the
  /// window's activation leaves it paused.
  bool bgmHeldPaused = false;
  bool bgmPausedInactive = false;
  bool voicePausedInactive = false;
  bool moviePausedInactive = false;
};
SoundChannels& GetSoundChannels();
/// The library family of a backend (null for the engine and none).
AudioPlayerApi* FamilyOf(SoundBackend backend);

namespace Sound::BGM {
/// Starts the BGM track; false when it does not start.
bool Play(const std::string& name);
}  // namespace Sound::BGM
namespace Sound::SE {
/// One sound effect at pan -100..100; false when it does not start.
bool Play(const std::string& name, int pan);
}  // namespace Sound::SE
namespace Sound::Voice {
/// Plays a voice at the voice gain, stopping the previous voice only.
bool Play(const std::string& name);
}  // namespace Sound::Voice

/// Appends the file to the engine's BGM segment queue; false when the name
/// is refused or missing, or without an engine.
bool PushBgmSegment(const std::string& name, bool flag);
void SetBgmLoop(bool loop);
/// The next track starts silent (a fade-in follows).
void MarkScriptBgmStart();
/// Stops the BGM and forgets its name.
void StopBgm();
/// Stops the BGM on its backend; the name stays.
void StopBgmPlayer();
bool PauseBgm();
bool ResumeBgm();
/// The game's own pause and resume: as PauseBgm and ResumeBgm, keeping the
/// hold that the window's activation respects.
bool PauseBgmByGame();
bool ResumeBgmByGame();
bool SeekBgm(int ms);
/// Play position of the BGM in ms; 0 when nothing plays.
int GetBgmPositionMs();
/// Length of a library BGM in ms; 0 otherwise.
int GetBgmDurationMs();
/// The record name of the BGM now playing; empty when stopped.
std::string GetCurrentBgmName();

bool PlaySe(const std::string& name);
bool PlaySeLoop(const std::string& name);
bool PreloadSe(const std::string& name);
void ClearSeCache();
/// Stops every effect of every backend and forgets the scenario's loops.
void StopAllSe();
/// Stops the looping effect of a loop slot 0..31.
void StopSeSlot(int slot);

/// "a, b" picks one of the trimmed, non-blank pieces at random; empty when
/// none is left.
std::string PickOneOfList(std::string_view list);
/// The system sounds: a name or a comma list, at the system volume.
bool PlaySysSe(const std::string& list);
bool PlaySysVoice(const std::string& list);
/// A system sound at `volume` 0..1; `cached` keeps its player (32 at most).
/// A failure writes a line that opens with `tag` and names the sound by
/// `name`, the name the script gave (the path when empty); a file that is
/// not there goes to the missing-resource notice under that name.
bool PlayOneShotSound(const std::string& path, float volume, int pan, bool cached,
                      const char* tag = "[Sound::SysSE]", const std::string& name = {});

/// Loads a library player from a "pack:///" entry (from memory) or a disk
/// file; false when it does not load.
bool LoadSoundPlayer(AudioPlayerApi* api, void* player, const std::string& resolved);

/// Pauses (or resumes) a channel on its backend: a library player of the
/// family's `slot`, else the engine; false when neither can take it.
bool PauseChannel(SoundBackend backend, void* AudioPlayerApi::*slot, bool pause,
                  void (*engine_pause)(QuavenaAudio::Engine*), void (*engine_resume)(QuavenaAudio::Engine*));

/// Stops the voice on its backend.
void StopVoicePlayer();

/// The window went inactive: pauses the BGM, a library voice and the movie,
/// recording what it paused; ResumeMediaOnActive undoes exactly that.
void PauseMediaOnInactive();
void ResumeMediaOnActive();
/// Pauses or resumes every movie surface and the movie layers together.
void SetMovieSurfacesPaused(bool paused);
/// At exit: every player stopped and destroyed, the families released and
/// the engine shut down.
void SoundShutdown();

/// Tests: forgets every channel (the players of the families are destroyed).
void ResetSoundChannelsForTesting();

}  // namespace torvex
