// The per-frame pump that brings the playing window movie's current frame
// into the render core's overlay: called once per frame before the frame is
// drawn (frame tick and keep-alive). Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

class RenderCore;

namespace MovieOverlay {
/// Copies the movie's newest frame into the overlay of GetRenderCore() when
/// the frame index or size changed; releases the overlay once playback
/// stopped after frames were shown.
void CopyFrame();
/// CopyFrame with a given render core (tests).
void CopyFrameTo(RenderCore& core);
/// False while no movie frame is shown (outputs untouched); otherwise the
/// frame size and the movie library's backend name.
bool GetInfo(std::string* backend, int* width, int* height);
/// The movie library's current frame: 1 with its index when the playing
/// movie has decoded one, 0 when it has none yet, -1 when the library cannot
/// tell (not loaded, or without the frame-index export).
int CurrentFrameIndex(std::uint64_t* index);
/// "I420" or "BGRA": the path of the last copied frame; empty before one.
const char* LastPathForTest();
void ResetForTest();
}  // namespace MovieOverlay

}  // namespace torvex
