// The small native window that asks for one line of text; std types only.
// Main thread only.
#pragma once

#include <string>

namespace torvex {

/// What the text input window reads and leaves behind.
struct TextInputWindowState {
  std::string text;    ///< the initial text (UTF-8); the edit's text after OK
  int maxLength = 64;  ///< the edit's limit in characters; 64 when below 1
  bool accepted = false;
};

/// Shows "入力" (460 x 150) with an edit box holding the state's text and OK
/// and キャンセル, centred over the active window with that window disabled,
/// until OK, キャンセル or the window's close. Cancel and close leave the
/// text as it was. False without a GUI (the state is not touched then).
bool RunTextInputWindow(TextInputWindowState* state);

/// RunTextInputWindow for one text: true with the text on OK.
bool ShowTextInputDialog(const std::string& initial, int maxLength, std::string* text);

}  // namespace torvex
