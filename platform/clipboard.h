// The system clipboard's text. Needs the GUI application (the message pump);
// without one every call fails. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// Puts UTF-8 text on the clipboard; false without a GUI application.
bool SetClipboardText(std::string_view utf8);
/// The clipboard's text as UTF-8; false without a GUI application.
bool GetClipboardText(std::string* utf8);

}  // namespace torvex
