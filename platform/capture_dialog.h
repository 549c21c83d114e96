// The save dialog of a screen capture: proposes "capture.png" and offers
// PNG, bitmap and all files.
#pragma once

#include <string>

namespace torvex {

/// The chosen path (UTF-8) as the player typed it; false when cancelled.
bool ShowCaptureSaveDialog(std::string* path);

}  // namespace torvex
