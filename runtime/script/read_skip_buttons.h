// The skip and forward buttons follow the read state of the text on show:
// re-evaluated when the message window is shown or hidden and when the
// player's settings change. Main thread only.
#pragma once

namespace torvex {

/// Enables "skip" (read, or unread skipping allowed), "forward" and
/// "forward_last" (read); ends skip mode when skipping is not allowed. Does
/// nothing before the first text of a scenario run.
void SyncReadSkipButtons();
/// Forgets the last logged state, so the next sync logs again (tests).
void ResetReadSkipLogForTesting();

}  // namespace torvex
