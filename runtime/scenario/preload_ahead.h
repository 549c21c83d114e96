// Look-ahead preloading: before each statement the scenario run hands the
// images that the next few statements will show to the image preload
// worker, and has the animated pictures of their built-in transitions drawn
// on a worker, so that they show without a stall. Main thread only; the distance
// (Preload.setAuto) is read atomically.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

/// Queues the images named by the statements after `index`, up to the
/// look-ahead distance; nothing while the distance is 0. A statement is
/// scanned once per run through a script: a jump backwards, another script
/// or a re-parsed one of another length scans again. A picture a statement
/// already run showed is queued again when a statement after `index` names
/// it too.
void PreloadAhead(const std::vector<SimpleScript::Call>& calls, std::size_t index, const std::string& script_path);
/// Forgets the statements already scanned (tests).
void ResetPreloadAheadMemo();

}  // namespace torvex
