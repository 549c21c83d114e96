// The start-up audio service: starts the process's engine (the one
// GetQuavena answers), steps it each frame and shuts it down at exit.
#pragma once

#include <cstdint>

#include "runtime/media/quavena/engine.h"

namespace torvex::AudioSystem {

/// Makes the engine and starts its output; a device that does not start
/// leaves the game silent. True unless the engine itself cannot be made.
bool Initialize();
/// The frame step: queued BGM segments (the channel layer ducks the music).
void Update(float seconds);
/// When (NowMs) the frame step next has work: at once while the ducking
/// moves, within kSegmentPollMs while BGM segments wait, else UINT64_MAX.
std::uint64_t NextUpdateDueMs(std::uint64_t now_ms);
inline constexpr std::uint64_t kSegmentPollMs = 50;
void Shutdown();
/// The engine, or null before Initialize and after Shutdown.
QuavenaAudio::Engine* GetEngine();

}  // namespace torvex::AudioSystem
