// Command line of the torvex program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct CommandLineOptions final {
  /// Start position for authors (--start-scenario=, --start-label=,
  /// --start-line= with 1..9999999).
  std::optional<std::string> start_scenario;
  std::optional<std::string> start_label;
  std::optional<int> start_line;
  /// --smoke-test-systemdata: create, load and save the system save, exit.
  bool smoke_test_systemdata = false;
  /// --systemsave-mode= "c" or "z" (lower-cased); empty when not given.
  std::string systemsave_mode;

  /// Any of the three start-position options was taken.
  bool HasStartPosition() const {
    return start_scenario.has_value() || start_label.has_value() || start_line.has_value();
  }
};

/// Reads the arguments after the program name; option prefixes match without
/// regard to case, unknown arguments are skipped. In a distribution build the
/// system-save switches are dropped with one notice naming them.
CommandLineOptions ParseCommandLine(std::span<const std::string_view> args);
/// Same from main's arguments (argv[0] is skipped).
CommandLineOptions ParseCommandLine(int argc, const char* const* argv);

}  // namespace torvex
