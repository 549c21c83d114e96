// The 2D platform's BGM, music track and sound effects joined to the sound
// system and the audio engine.
#pragma once

namespace torvex {

/// Installs the 2D platform's sound hooks: the BGM channel's name, loop,
/// start, fades, stop, pause, seek, tempo and pitch; for the sound effects
/// SE folder paths, the audio engine's lengths, voices and unloads, and
/// other files through the SE channel.
/// Process-wide; installing again replaces them.
void InstallGame2DSoundHooks();

}  // namespace torvex
