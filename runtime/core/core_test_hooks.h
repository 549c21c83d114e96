// Seams for tests of the engine core: they reset process-wide state that
// start-up sets once.
#pragma once

#include <optional>

namespace torvex {

/// Forces the build kind (nullopt: probe again) and drops the cached
/// content-policy answers and the once-only reports.
void SetDistributionBuildForTests(std::optional<bool> distribution);
/// Back to release mode with no run-mode listener and an empty pass phrase.
void ResetRunModeForTests();

}  // namespace torvex
