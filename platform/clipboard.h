// The system clipboard, text only.
#pragma once

#include <string>

namespace torvex {

/// Replaces the clipboard's contents with the UTF-16 text; false when the
/// clipboard cannot be reached (no GUI application).
bool PutClipboardText(const std::u16string& text);
/// The clipboard's text; empty when it holds none.
std::u16string GetClipboardText();

}  // namespace torvex
