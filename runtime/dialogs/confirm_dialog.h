// The skinned confirmation dialog that player actions ask before acting.
// Not built yet: it logs its first call and answers yes.
#pragma once

#include <string>

namespace torvex {

/// The dialog type configured for a kind ("titleExit", "menuExit", "save" ...).
int GetDialogType(const std::string& kind);
/// True when the player agrees.
bool ShowConfirmDialog(int type, const std::string& kind, const std::string& text_key);

}  // namespace torvex
