// The diagnostic log: every line goes to the debug output and, while
// diagnostics are on, time-stamped to torvex_diag.log beside the executable.
// Like the debug log, each source's lines are bounded in rate and bytes
// (LogLineLimiter) and a full file is set aside as the one old log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

class DiagLog final {
 public:
  /// Writes one line (a line feed is added when missing). Never fails.
  static void Write(std::string_view line);
  /// printf-style Write.
  static void Writef(const char* format, ...) __attribute__((format(printf, 1, 2)));
  /// Appends the text unchanged to the log file while diagnostics are on.
  static void AppendRaw(std::string_view text);
  /// Switches the file log on or off; answers the previous state. Switching
  /// off while the file is open writes a closing line and closes it.
  static bool SetEnabled(bool enabled);
  static bool IsEnabled();
  /// Folder of the log file; defaults to the executable's folder (tests).
  static void SetDirectory(std::string_view folder);
  static std::string FilePath();
  /// torvex_diag.old.log beside the log: the file that filled up last.
  static std::string OldFilePath();
  /// The size bound of the file (0: the normal one), for tests.
  static void SetMaxBytesForTesting(std::uint64_t max_bytes);
  /// Writes pending file output to disk (the file is otherwise flushed at
  /// most every 500 ms, and within 500 ms of a write by a worker).
  static void Flush();
  /// Flush for a crash report: skipped when the log's lock is held.
  static void FlushForCrash();
};

/// "[ERROR] <text>\n" to standard output while console error output is on
/// (from engine initialisation until shutdown); nothing otherwise.
void PrintError(std::string_view text);
void SetConsoleErrorOutput(bool on);

/// A start-up failure: to the debug output, the diagnostic log and the
/// start-up report sink (the script debug log, once it exists).
void ReportStartupError(std::string_view text);
using StartupReportSink = void (*)(std::string_view text);
void SetStartupReportSink(StartupReportSink sink);

}  // namespace torvex
