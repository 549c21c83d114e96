// Look-ahead preloading: before each statement the scenario run hands the
// images that the next few statements will show to the image preload
// worker, and has the animated pictures of their built-in transitions drawn
// on a worker, so that they show without a stall. Main thread only; the distance
// (Preload.setAuto) is read atomically.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

/// Reads a scenario file by the name a jump gives ("scenario/chapter3").
using ScenarioFileReader = std::function<bool(const std::string& file, std::string& text)>;

/// A jump into another file is followed when it is at most this many
/// statements after the one about to run with none between that goes
/// elsewhere: the statements after its label are scanned too.
inline constexpr std::size_t kFollowFileJumpWithin = 3;
/// A longer target is not followed: the run parses it again at the jump.
inline constexpr std::size_t kMaxFollowedFileBytes = 256u << 10;

/// Queues the images named by the statements after `index`, up to the
/// look-ahead distance; nothing while the distance is 0. A statement is
/// scanned once per run through a script: a jump backwards, another script
/// or a re-parsed one of another length scans again. A picture a statement
/// already run showed is queued again when a statement after `index` names
/// it too. A jump into another file met by the scan is followed once, when
/// the run is about to reach it (see above), through `read_file`: the
/// target's statements from its label on, up to the distance, are scanned
/// as well, so that the first pictures of the next file are decoded while
/// this one still plays. A file first scanned tells its system scripts to
/// the hook above.
/// Told the system scripts (as `sysscript` runs them: "system/Hill3D") that
/// the statements of a scenario file name, once when the run starts through
/// that file: what such a script sets up can be made ready while the file
/// plays towards it, and nothing before the story comes to it.
using SystemScriptsAheadHook = std::function<void(const std::vector<std::string>& scripts)>;
/// Installed at start-up; nothing is told while none is set.
void SetSystemScriptsAheadHook(SystemScriptsAheadHook hook);

void PreloadAhead(const std::vector<SimpleScript::Call>& calls, std::size_t index, const std::string& script_path,
                  const ScenarioFileReader& read_file = {});
/// Forgets the statements already scanned (tests).
void ResetPreloadAheadMemo();

}  // namespace torvex
