// Command-line options of the torvex program.
#include "runtime/core/command_line.h"

#include "platform/text.h"
#include "runtime/core/dev_switches.h"

namespace torvex {
namespace {

constexpr int kMaxStartLine = 9999999;

// The rest after `prefix` when `arg` starts with it (ASCII case ignored).
bool TakePrefix(std::string_view arg, std::string_view prefix, std::string_view* rest) {
  if (arg.size() < prefix.size() || !EqualsNoCase(arg.substr(0, prefix.size()), prefix)) {
    return false;
  }
  *rest = arg.substr(prefix.size());
  return true;
}

// Decimal digits only, 1..9999999.
std::optional<int> ParseStartLine(std::string_view text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxStartLine) return std::nullopt;
  return value;
}

}  // namespace

CommandLineOptions ParseCommandLine(std::span<const std::string_view> args) {
  CommandLineOptions options;
  std::string given_save_switches;
  for (std::string_view arg : args) {
    std::string_view rest;
    if (TakePrefix(arg, "--start-scenario=", &rest)) {
      options.start_scenario = std::string(rest);
    } else if (TakePrefix(arg, "--start-label=", &rest)) {
      options.start_label = std::string(rest);
    } else if (TakePrefix(arg, "--start-line=", &rest)) {
      if (auto line = ParseStartLine(rest)) options.start_line = *line;
    } else if (EqualsNoCase(arg, "--smoke-test-systemdata")) {
      options.smoke_test_systemdata = true;
    } else if (TakePrefix(arg, "--systemsave-mode=", &rest)) {
      const std::string mode = AsciiToLower(rest);
      options.systemsave_mode = (mode == "c" || mode == "z") ? mode : std::string();
    }
  }
  if (options.smoke_test_systemdata || !options.systemsave_mode.empty()) {
    std::string names;
    if (options.smoke_test_systemdata) names = "--smoke-test-systemdata";
    if (!options.systemsave_mode.empty()) {
      if (!names.empty()) names += " / ";
      names += "--systemsave-mode=";
    }
    if (ReportRefusedSwitch("起動引数 " + names)) {
      options.smoke_test_systemdata = false;
      options.systemsave_mode.clear();
    }
  }
  return options;
}

CommandLineOptions ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) args.emplace_back(argv[i]);
  }
  return ParseCommandLine(std::span<const std::string_view>(args));
}

}  // namespace torvex
