/*
 * Reveals message text over time from the clock. Each tick lets the skip probe finish the text
 * first. Otherwise text with pauses is recomputed from its start time through CharsShownAt, a
 * speed below 1 shows everything, and other text gains the characters due since the last step.
 * Progress stays in the shared window state between ticks.
 */
#include "runtime/api/message_window_tick.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "runtime/text/tagged_text.h"

namespace torvex {
namespace {

bool (*g_skip_probe)() = nullptr;

}  // namespace

void SetMessageSkipProbe(bool (*probe)()) { g_skip_probe = probe; }

std::int32_t CharsShownAt(double elapsedMs, std::int32_t msPerChar, std::int32_t totalChars,
                          const std::vector<PauseSegment>& segments) {
  if (msPerChar <= 0) return totalChars;
  double t = elapsedMs < 0.0 ? 0.0 : elapsedMs;
  std::int64_t shown = 0;
  for (const PauseSegment& segment : segments) {
    // Positions can't run backwards or past the text: a segment placed before the previous one
    // adds its pause but no typing time.
    const std::int64_t position = std::min<std::int64_t>(std::max<std::int64_t>(segment.position, shown), totalChars);
    const double typing = static_cast<double>(position - shown) * msPerChar;
    if (t < typing) return static_cast<std::int32_t>(shown + static_cast<std::int64_t>(t / msPerChar));
    t -= typing;
    shown = position;
    // With 50 ms per character and a 300 ms pause at 4, 350 ms still shows 4; 600 ms leaves 100
    // after the pause, so 6.
    if (t < segment.pauseMs) return static_cast<std::int32_t>(shown);
    t -= segment.pauseMs;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(totalChars, shown + static_cast<std::int64_t>(t / msPerChar)));
}

bool TickMessageWindow() {
  MessageWindowState& s = GetMessageWindowState();
  if (!s.textComplete && g_skip_probe && g_skip_probe()) {
    s.pauseSegments.clear();
    s.shownChars = s.totalChars;
    s.displayedText = s.fullText;
    s.textComplete = 1;
    // Set here because the return below comes before the size comparison.
    s.dirty = 1;
  }
  if (s.textComplete) return true;
  if (s.fullText.empty()) {
    s.textComplete = 1;
    return true;
  }
  const std::size_t before = s.displayedText.size();
  const std::uint64_t now = NowMs();
  if (!s.pauseSegments.empty()) {
    const double elapsed = static_cast<double>(now) - s.segmentStartTime;
    s.shownChars = CharsShownAt(elapsed, s.textSpeedMs, s.totalChars, s.pauseSegments);
    double total = static_cast<double>(s.totalChars) * std::max(0, s.textSpeedMs);
    for (const PauseSegment& segment : s.pauseSegments) total += segment.pauseMs;
    // A pause at the end of the text delays completion although every character is already
    // visible.
    if (s.shownChars >= s.totalChars && elapsed >= total) s.textComplete = 1;
  } else if (s.textSpeedMs < 1) {
    s.shownChars = s.totalChars;
    s.textComplete = 1;
    s.typeStartTick = static_cast<std::uint32_t>(now);
  } else {
    const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - s.typeStartTick;
    const std::uint32_t n = elapsed / static_cast<std::uint32_t>(s.textSpeedMs);
    if (n < 1) return false;
    const std::int64_t shown = static_cast<std::int64_t>(s.shownChars) + n;
    if (shown >= s.totalChars) {
      s.shownChars = s.totalChars;
      s.textComplete = 1;
    } else {
      s.shownChars = static_cast<std::int32_t>(shown);
    }
    // Advances by whole characters only, so the remainder carries over: 100 ms at 30 gives 3
    // characters and keeps 10 ms.
    s.typeStartTick += n * static_cast<std::uint32_t>(s.textSpeedMs);
  }
  s.displayedText = s.textComplete ? s.fullText : TruncateTaggedText(s.fullText, s.shownChars);
  if (s.displayedText.size() != before) s.dirty = 1;
  return s.textComplete != 0;
}

}  // namespace torvex
