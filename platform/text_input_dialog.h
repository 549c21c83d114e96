// The small native dialog that asks for one line of text; std types only.
// Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Shows "入力" with an edit box holding `initial` (at most `maxLength`
/// characters, 64 when below 1) and OK and キャンセル, over the active window
/// with that window disabled. True with the text on OK; false otherwise
/// (also without a GUI).
bool ShowTextInputDialog(const std::string& initial, int maxLength, std::string* text);

}  // namespace torvex
