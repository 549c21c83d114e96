// The small modal editor of the message window's name and text; std types
// only. Main thread only.
#pragma once

#include <string>

namespace torvex {

struct MessageEditFields {
  bool on = false;   ///< "テキスト表示を有効にする"
  std::string name;  ///< at most 64 characters
  std::string body;  ///< at most 1000 characters
};

/// Shows the dialog over the active window (centred on it, else at 100,100)
/// with that window disabled, and runs its loop. True with the edited fields
/// when the player confirmed; false and the fields unchanged otherwise
/// (also without a GUI).
bool ShowMessageEditDialog(MessageEditFields* fields);

}  // namespace torvex
