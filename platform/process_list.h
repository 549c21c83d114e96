// Which programs the running processes execute, read from /proc. Running
// programs lock nothing on this system, so the tools learn from this list
// whether a game is still running.
#pragma once

#include <string>
#include <vector>

namespace torvex {

/// The program path of process `pid`, or empty when it is gone or not ours
/// to read.
std::string ProcessProgramPath(int pid);
/// The program of every other process whose program can be read (absolute
/// paths; a replaced or deleted file keeps its old path). False when /proc
/// cannot be listed at all (callers must not take that for "nothing runs").
bool ListProcessPrograms(std::vector<std::string>* out);

}  // namespace torvex
