// The modal name-entry popup that scenario commands open. Not built yet:
// logs its first call and answers as a cancelled popup.
#pragma once

#include <string>

namespace torvex {

/// Runs the popup with its prompt, panel, initial text and maximum length;
/// the entered text, empty on cancel.
std::string ShowTextInput(const std::string& prompt, int x, int y, int width, int height,
                          const std::string& initial, int max_chars);

}  // namespace torvex
