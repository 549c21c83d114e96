// The one line writer of the 2D game family (genre host, 2D host, free
// world, genre script objects). Until the script engine installs its sink,
// lines go to the debug output and the first 64 wait for the sink.
#pragma once

#include <string_view>

namespace torvex {

/// Writes "[Game2D] " + text + "\n". Any thread.
void Game2DLog(std::string_view text);

/// The sink takes one complete line as a NUL-terminated UTF-8 text.
using Game2DLogSink = void (*)(const char* line);
/// Installs the sink (null removes it) and hands it the waiting lines in
/// order, outside the lock.
void SetGame2DLogSink(Game2DLogSink sink);

/// Tests: no sink and no waiting lines.
void ResetGame2DLogForTest();

}  // namespace torvex
