// Host services of the message window: the per-frame typewriter tick, the
// characters due at a time and the opening-bracket test of speaker lines.
// Main thread only.
#pragma once

#include "runtime/api/host/api_text_helpers.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/text/message_window.h"

namespace torvex {

/// Characters due after `elapsedMs` typed at `msPerChar` each, stopping at
/// each segment's position for its pause; all at once for a speed below 1.
std::int32_t CharsShownAt(double elapsedMs, std::int32_t msPerChar, std::int32_t totalChars,
                          const std::vector<PauseSegment>& segments);
/// Advances the typewriter from the clock; answers textComplete.
bool TickMessageWindow();
/// Skip and scene-skip mode complete the text at once; the probe answers
/// whether either is on (none installed: off).
void SetMessageSkipProbe(bool (*probe)());

}  // namespace torvex
