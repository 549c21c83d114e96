// The confirmations the engine asks (exit, return to title, overwrite ...):
// per-kind settings (dialog type, texts, image skin, opt-out key), the image
// dialog's layout numbers, and the dialogs themselves. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/dialogs/dialog_image_skin.h"

namespace torvex {

/// What the next confirmation shows beside its question: the save slot
/// whose details a save or load confirmation shows (-1 none). The dialog
/// reads it and resets it.
struct ConfirmDialogContext {
  int slot = -1;
};
ConfirmDialogContext& GetConfirmDialogContext();

/// The image dialog's process-wide numbers.
struct ConfirmLayout {
  int button_gap = 24;
  int bottom_margin = 24;
  int dont_ask_height = 30;
};

/// "none"/"off"/"disable" 0, "windows"/"win32"/"system"/"standard" 1,
/// "resource"/"res"/"dialog"/"rc" 2, "image"/"img"/"picture" 3 (trimmed,
/// case ignored); any other text its base-10 value, 0 when none.
int ParseDialogType(const std::string& text);

/// The dialog type configured for a kind; 0 when none is.
int GetDialogType(const std::string& kind);
void SetDialogType(const std::string& kind, int type);
/// Custom texts of a kind.
void SetDialogText(const std::string& kind, const std::string& caption, const std::string& prompt);
/// The custom caption and prompt and true; else the built-in pair (or
/// "確認" / "処理を続行しますか?") and false.
bool GetDialogText(const std::string& kind, std::string* caption, std::string* prompt);

/// A negative value keeps the stored one.
void SetConfirmLayout(int button_gap, int bottom_margin, int dont_ask_height);
ConfirmLayout GetConfirmLayout();
/// An empty kind is ignored.
void SetDialogOptOutKey(const std::string& kind, const std::string& key);
std::string GetDialogOptOutKey(const std::string& kind);
/// Empty: the default label.
void SetDialogOptOutLabel(const std::string& label);
std::string GetDialogOptOutLabel();
void SetImageDialogAutoCursor(bool on);
bool GetImageDialogAutoCursor();
/// "yes" 1, "no" 2, "suspend" 3; any other text keeps the target.
void SetImageDialogAutoCursorTarget(const std::string& target);
int GetImageDialogAutoCursorTarget();

/// A system-script string variable; empty before the script engine exists.
std::string GetScriptVarString(const std::string& name);
/// A system-script variable read as "#RRGGBB" / "#AARRGGBB"; `fallback`
/// when unset or malformed.
std::uint32_t GetScriptVarColor(const std::string& name, std::uint32_t fallback);

/// A modal yes/no question; true for yes.
bool ShowYesNoDialog(const std::string& message, const std::string& caption, const std::string& yes_label,
                     const std::string& no_label);
/// Asks the confirmation of a kind. Type 0 takes the kind's configured
/// type; then 0 answers yes without a dialog, 1 to 3 ask (the image skin
/// falls back to the plain question), anything else answers no.
bool ShowConfirmDialog(int type, const std::string& kind, const std::string& text_key);

/// The exit question with a third answer: 0 stay, 1 exit, 2 suspend and
/// exit. Type 0 takes the kind's configured type; then 0 exits without a
/// dialog. Only an image dialog has the suspend button: the plain question
/// ("終了確認" / "終了しますか?" unless the kind has its own texts) answers 1
/// for yes. The test hook's yes is 1.
int ShowExitConfirm(int type, const std::string& kind, const std::string& text_key);

/// Tests: answers in place of the dialog, with the context's slot.
using ConfirmDialogHook = std::function<bool(const std::string& kind, const std::string& text_key, int slot)>;
void SetConfirmDialogHookForTests(ConfirmDialogHook hook);
/// Tests: forgets every setting of this file.
void ResetConfirmSettingsForTests();

}  // namespace torvex
