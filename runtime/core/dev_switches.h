// Developer switches (TORVEX_* environment variables, author-only command-line
// options) and the gate that ignores them in a distribution build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvex {

/// In a distribution build: writes "[WorkKey] 配布物のため <description> を無視します"
/// to the debug output once per description (64 remembered); else nothing.
void ReportIgnoredDevSwitch(std::u16string_view description);
/// UTF-8 form of ReportIgnoredDevSwitch.
void NoteIgnoredDeveloperSwitch(std::string_view description);
/// True (after the once-per-label report) in a distribution build.
bool IgnoresDeveloperSwitch(std::u16string_view label);
/// Same test for a refused switch text; true in a distribution build.
bool ReportRefusedSwitch(std::string_view text);

/// Value of a developer environment switch, or nullopt when unset, empty or
/// ignored (a TORVEX_* name in a distribution build is reported and ignored).
std::optional<std::string> GetDeveloperEnv(std::string_view name);

/// TORVEX_TEST_NO_ACTIVATE is exactly "1" (read once) and the build accepts
/// test switches.
bool IsTestNoActivate();
/// With IsTestNoActivate and TORVEX_TEST_CLOCK=<ms per frame> (1..1000):
/// starts the frame clock (platform/clock.h), with one "[QuietTest]" line;
/// false when off or the value is bad (reported).
bool StartTestFrameClock();
/// With IsTestNoActivate, once: our windows stop coming to the front, with
/// the "[QuietTest]" lines on the debug output.
void InstallQuietTestHook();

}  // namespace torvex
