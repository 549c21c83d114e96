// The sound system's own error printer. Probing for an output device on a
// machine without a sound card makes ALSA print a few dozen "ALSA lib ..."
// lines straight to stderr; here they become debug output instead, which
// reaches the terminal only while diagnostics are on.
#pragma once

namespace torvex {

/// Once per process, before the first output device opens: ALSA's error
/// lines go to the debug output, formatted as ALSA prints them. Nothing
/// happens where the library is not installed. Only the program itself
/// calls this (a run-time library that is unloaded must not own the
/// handler).
void RouteAudioLibraryErrorsToDebugOutput();

}  // namespace torvex
