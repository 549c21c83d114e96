// The skinned confirmation dialog that player actions ask before acting.
// Not built yet: it logs its first call and answers yes.
#pragma once

#include <functional>
#include <string>

namespace torvex {

/// What the next confirmation shows beside its question: the save slot
/// whose details a save or load confirmation shows (-1 none). The dialog
/// reads it and resets it.
struct ConfirmDialogContext {
  int slot = -1;
};
ConfirmDialogContext& GetConfirmDialogContext();

/// The dialog type configured for a kind ("titleExit", "menuExit", "save" ...).
int GetDialogType(const std::string& kind);
/// True when the player agrees.
bool ShowConfirmDialog(int type, const std::string& kind, const std::string& text_key);

/// Tests: answers in place of the dialog, with the context's slot.
using ConfirmDialogHook = std::function<bool(const std::string& kind, const std::string& text_key, int slot)>;
void SetConfirmDialogHookForTests(ConfirmDialogHook hook);

}  // namespace torvex
