// The stop of the background image workers at engine shutdown: the
// message-window warm-up first, then the image preload store (after its
// statistics line). Main thread; called once by the shutdown.
#pragma once

namespace torvex {

void StopBackgroundImageWorkers();

/// How long the end for a lost display waits for the look-ahead's worker.
inline constexpr int kLostDisplayWorkerWaitMs = 5000;
/// The display went away: waits, at most kLostDisplayWorkerWaitMs, until
/// the tasks handed to the look-ahead's worker have run (a save file's
/// write in flight among them), so that such a write lands before the
/// process ends. Main thread; the worker itself is left running.
void FinishBackgroundWorkerTasks();

}  // namespace torvex
