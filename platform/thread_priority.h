// Priority of background threads. Linux nice values are per thread, so a
// worker can step back without slowing the main thread.
#pragma once

namespace torvex {

/// Sets the nice value of the calling thread only (higher: lower priority);
/// a refusal is ignored, the thread then runs at normal priority.
void SetCurrentThreadNice(int value);

}  // namespace torvex
