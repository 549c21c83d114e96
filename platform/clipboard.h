// The system clipboard, Unicode text only. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Puts the UTF-8 text on the clipboard; false without a GUI application.
bool CopyTextToClipboard(const std::string& utf8);
/// The clipboard's text as UTF-8 (empty when none).
std::string ClipboardText();

}  // namespace torvex
