// The sound system's own error printer. Probing for an output device on a
// machine without a sound card makes ALSA print a few dozen "ALSA lib ..."
// lines straight to stderr; they are dropped here, and the engine's mixer
// says in one line of its own that the game runs silent.
#pragma once

namespace torvex {

/// Once per process, before the first output device opens: ALSA's error
/// lines are dropped. Nothing happens where the library is not installed.
/// Only the program itself calls this (a run-time library that is unloaded
/// must not own the handler).
void SilenceAudioLibraryErrors();

}  // namespace torvex
