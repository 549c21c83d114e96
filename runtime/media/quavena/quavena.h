// How the rest of the runtime reaches the audio engine: one getter for the
// process's engine (the one the start-up audio service starts and steps each
// frame) and plain functions that take its pointer, UTF-8 paths and integer
// volumes (0..100) and pans (-100..100), clamp them and call the engine.
// Every function does nothing and answers its failure value for a null
// engine or a null path. Main thread, except GetQuavena and Quavena_Shutdown,
// which serialise on the holder's mutex.
#pragma once

#include <cstdint>

#include "runtime/media/quavena/engine.h"

namespace torvex {

/// The engine; made and started on first use (audio on or off), never null.
/// The pointer stays valid until Quavena_Shutdown.
QuavenaAudio::Engine* GetQuavena();
/// The engine when one exists, else null; makes none.
QuavenaAudio::Engine* PeekQuavena();
/// Shuts the engine down and destroys it; the next GetQuavena makes a new one.
void Quavena_Shutdown();

/// The script host's frame upkeep: polls the music's render job while the
/// last poll or the stream-busy flag says something is pending.
void PollQuavenaBgmStream();

int Quavena_PlayBgm(QuavenaAudio::Engine* engine, const char* path, int loop);
void Quavena_StopBgm(QuavenaAudio::Engine* engine);
void Quavena_PauseBgm(QuavenaAudio::Engine* engine);
void Quavena_ResumeBgm(QuavenaAudio::Engine* engine);
int Quavena_SeekBgm(QuavenaAudio::Engine* engine, int milliseconds);
int Quavena_GetBgmPositionMs(QuavenaAudio::Engine* engine);
int Quavena_SetBgmVolume(QuavenaAudio::Engine* engine, int volume);
void Quavena_SetBgmPan(QuavenaAudio::Engine* engine, int pan);
int Quavena_SetMasterVolume(QuavenaAudio::Engine* engine, int volume);
int Quavena_PlaySe(QuavenaAudio::Engine* engine, const char* path);
int Quavena_PlaySePan(QuavenaAudio::Engine* engine, const char* path, int pan);
int Quavena_PlaySeLoop(QuavenaAudio::Engine* engine, const char* path);
/// The slot goes on unchanged (the engine ignores values outside 0..7).
void Quavena_StopSeLoops(QuavenaAudio::Engine* engine, int slot);
void Quavena_StopAllSe(QuavenaAudio::Engine* engine);
void Quavena_SetSePan(QuavenaAudio::Engine* engine, int pan);
int Quavena_SetSeVolume(QuavenaAudio::Engine* engine, int volume);
/// The id of the pool voice, -1 on failure.
int Quavena_PlaySeEx(QuavenaAudio::Engine* engine, const char* path, int volume, int pan);
void Quavena_StopSe(QuavenaAudio::Engine* engine, int id);
int Quavena_PreloadSe(QuavenaAudio::Engine* engine, const char* path);
void Quavena_UnloadSe(QuavenaAudio::Engine* engine, const char* path);
void Quavena_ClearSeCache(QuavenaAudio::Engine* engine);
void Quavena_UnloadAllSe(QuavenaAudio::Engine* engine);
/// Length in whole milliseconds (rounded), -1 when the sound cannot be loaded.
int Quavena_GetSoundLengthMs(QuavenaAudio::Engine* engine, const char* path);
int Quavena_PlayVoice(QuavenaAudio::Engine* engine, const char* path);
void Quavena_StopVoice(QuavenaAudio::Engine* engine);
void Quavena_PauseVoice(QuavenaAudio::Engine* engine);
void Quavena_ResumeVoice(QuavenaAudio::Engine* engine);
void Quavena_SetVoicePan(QuavenaAudio::Engine* engine, int pan);
int Quavena_SetVoiceVolume(QuavenaAudio::Engine* engine, int volume);

}  // namespace torvex
