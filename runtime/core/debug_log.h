// The script debug log: torvex_debug.log beside the executable and the debug
// output, written while debug mode is on. Any thread may write.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// In debug mode: the debug output, then one file entry. Null is ignored.
void DebugLog(const char* message);
void DebugLog(const std::string& message);
/// The message to the debug output (no debug-mode test).
void DebugOutUtf8(const char* message);
/// One entry "[HH:MM:SS] message\n" in the file; flushes at most every
/// 200 ms unless `force`. No debug-mode test.
void AppendDebugLogFile(const char* message, bool force);
/// In debug mode: the file only.
void DebugLogFileOnly(const char* message);
/// A line an author reads in either log: in debug mode the debug-log file,
/// and the diagnostic log (which writes the debug output once).
void DebugAndDiagLog(std::string_view line);
/// Outside a distribution build: a forced file entry whatever the mode.
void DebugLogStartupReport(const char* message);
/// Flushes a write left pending: at the end of every frame, and from a
/// worker within 500 ms of the write when no frame comes.
void FlushPendingDebugLog();
/// Flush for a crash report: skipped when the log's lock is held.
void FlushDebugLogForCrash();
/// Flushes now and clears the pending mark.
void ForceFlushDebugLog();

/// Path of the log file (the executable folder as the script paths see it).
std::string DebugLogFilePath();
/// Closes the file and allows one more open (tests).
void ResetDebugLogForTesting();

}  // namespace torvex
