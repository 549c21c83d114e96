// The check marks of the menu bar's setting items (screen mode, top-most,
// aspect, frame rate, scale and filter).
#pragma once

namespace torvex {

/// Brings the check marks in line with the current settings. The setting
/// items are not on the menu bar yet: the first call is logged.
void RefreshMenuChecks();

}  // namespace torvex
