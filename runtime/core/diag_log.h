// The diagnostic log: every line goes to the debug output and, while
// diagnostics are on, time-stamped to torvex_diag.log beside the executable.
#pragma once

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
  static void SetEnabled(bool enabled);
  static bool IsEnabled();
  /// Folder of the log file; defaults to the executable's folder (tests).
  static void SetDirectory(std::string_view folder);
  static std::string FilePath();
};

}  // namespace torvex
