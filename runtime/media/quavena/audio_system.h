// The start-up audio service: owns the engine that the frame tick steps.
#pragma once

#include "runtime/media/quavena/engine.h"

namespace torvex::AudioSystem {

/// Makes the engine and starts its output; a device that does not start
/// leaves the game silent. True unless the engine itself cannot be made.
bool Initialize();
/// The frame step: ducking and queued segments.
void Update(float seconds);
void Shutdown();
/// The engine, or null before Initialize and after Shutdown.
QuavenaAudio::Engine* GetEngine();

}  // namespace torvex::AudioSystem
