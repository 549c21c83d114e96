// The confirmations the engine asks (exit, return to title, overwrite ...):
// per-kind settings (dialog type, texts, image skin, opt-out key), the image
// dialog's layout numbers, and the dialogs themselves. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/dialogs/dialog_image_skin.h"

namespace torvex {

/// What the next confirmation is about, set by its caller right before it
/// asks: the save slot of a save or load question, the backlog entry of a
/// "backlogJump" question (-1 none), and what to do the moment the player's
/// yes is taken (a drawn question calls it before it fades out, while its
/// loop still takes window messages; may be empty). The next question takes
/// and clears all three, so a value never reaches a later question.
struct ConfirmDialogContext {
  int slot = -1;
  int backlog_entry = -1;
  std::function<void()> on_yes;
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
/// The kind whose type and skin a kind without its own borrows ("" none).
std::string GetDialogKindAlias(const std::string& kind);
/// A non-zero type unchanged; for 0 the alias's type, unless the kind has
/// a type entry of its own (even 0, which silences it).
int ResolveDialogTypeByAlias(const std::string& kind, int type);
/// Custom texts of a kind; two empty texts remove them.
void SetDialogText(const std::string& kind, const std::string& caption, const std::string& prompt);
/// The custom caption and prompt and true; else the built-in pair (or
/// "確認" / "処理を続行しますか?") and false.
bool GetDialogText(const std::string& kind, std::string* caption, std::string* prompt);

/// A negative value keeps the stored one.
void SetConfirmLayout(int button_gap, int bottom_margin, int dont_ask_height);
ConfirmLayout GetConfirmLayout();
/// The don't-ask key of a kind; an empty key leaves the kind always asked.
/// An empty kind is ignored.
void SetOptOutKey(const std::string& kind, const std::string& key);
/// The key SetOptOutKey gave the kind, else its built-in one, else empty.
std::string GetDefaultOptOutKey(const std::string& kind);
/// The player chose not to be asked again: the dialog flag of the key is
/// turned off and saved with the configuration at once.
void DisableOptOutKey(const std::string& key);
/// Empty: the default label.
void SetDialogOptOutLabel(const std::string& label);
std::string GetDialogOptOutLabel();
/// The button the pointer moves onto when a question opens while the
/// player's config.mouseAutoMove is on.
/// "yes" 1, "no" 2, "suspend" 3; any other text keeps the target.
void SetImageDialogAutoCursorTarget(const std::string& target);
int GetImageDialogAutoCursorTarget();

/// A system-script string variable; empty before the script engine exists.
std::string GetScriptVarString(const std::string& name);
/// A system-script variable read as "#RRGGBB" / "#AARRGGBB"; `fallback`
/// when unset or malformed.
std::uint32_t GetScriptVarColor(const std::string& name, std::uint32_t fallback);

/// The script's own yes/no question in a small window sized to its text;
/// empty texts are "処理を続行しますか?", "確認", "はい" and "いいえ". True for
/// yes; false for no, Escape, closing and a quit.
bool ShowYesNoDialog(const std::string& message, const std::string& caption, const std::string& yes_label,
                     const std::string& no_label);
/// Asks the question of a kind ("" is "exit") in the look of the type: 0
/// none (yes), 1 message box, 2 resource dialog, 3 image dialog, anything
/// else no. A type 0 kind borrows its alias's type. `key` is the don't-ask
/// key ("" the kind's own); a key the player turned off answers yes. True
/// for yes, also when nothing was asked.
bool ShowConfirmDialog(int type, const std::string& kind, const std::string& key);

/// The question of closing the game: 0 stay, 1 exit, 2 suspend (only the
/// image dialog has the suspend button). Types other than 3 ask through
/// ShowConfirmDialog.
int ShowExitConfirm(int type, const std::string& kind, const std::string& key);

/// The question when the player closes the main window: during play (the
/// title hidden, the message window shown) the "exitSuspend" question with
/// its suspend answer, else the "exit" question. 0 keeps the window, 1
/// closes it, 2 suspends first.
int AskBeforeMainWindowCloses();

/// Tests: answers in place of the whole question, with the context's slot.
using ConfirmDialogHook = std::function<bool(const std::string& kind, const std::string& text_key, int slot)>;
void SetConfirmDialogHookForTests(ConfirmDialogHook hook);

/// The windows a question can come up in.
enum class ConfirmLook : std::uint8_t { kMessageBox, kResourceDialog, kImageDialog, kSlotDialog, kBacklogDetail };
/// One question as its look would show it.
struct ConfirmAsked {
  ConfirmLook look = ConfirmLook::kMessageBox;
  std::string kind, key;        ///< key: the don't-ask key in force ("" none)
  std::string caption, prompt;  ///< as shown by the message box and the image dialog
  bool showDontAsk = false;
  bool suspendChoice = false;   ///< the exit form with its third button
};
/// Tests: answers each look in place of its window: 1 yes, 0 no, 2
/// suspend, negative when the look could not come up (the question then
/// falls back as it would); `dont_ask` is the tick of the check box.
using ConfirmLookHook = std::function<int(const ConfirmAsked& asked, bool* dont_ask)>;
void SetConfirmLookHookForTests(ConfirmLookHook hook);
/// Tests: forgets every setting of this file.
void ResetConfirmSettingsForTests();

}  // namespace torvex
