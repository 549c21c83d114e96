// Which programs the running processes execute, read from /proc. Running
// programs lock nothing on this system, so the tools learn from this list
// whether a game is still running.
#pragma once

#include <string>
#include <vector>

namespace torvex {

struct ProcessProgram final {
  int pid = 0;
  std::string program;  ///< absolute path; a replaced or deleted file keeps its old path
};

/// The program path of process `pid`, or empty when it is gone or not ours
/// to read.
std::string ProcessProgramPath(int pid);
/// Every other process whose program can be read. False when /proc cannot
/// be listed at all (callers must not take that for "nothing runs").
bool ListProcessPrograms(std::vector<ProcessProgram>* out);

}  // namespace torvex
