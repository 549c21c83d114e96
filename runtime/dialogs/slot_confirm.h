// The save, overwrite and load questions about a slot, shown as the drawn
// slot dialog with the slot's details, and the content of the detailed
// backlog-jump question. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "runtime/dialogs/skin_image_dialog.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"

namespace torvex {

/// The text of System.saveLoad.setDialogText for the key (an empty text
/// counts), else the built-in one; empty for an unknown key.
std::string GetSlotDialogText(const std::string& key);
/// Title, button labels, tags and no-image text of an overwrite or a load.
void BuildSlotDialogContent(bool overwrite, SlotDialogContent* content);
/// 1 yes, 0 no; negative when the slot has no information or the dialog
/// could not be shown. `ticked` is the don't-ask box.
int RunSlotConfirm(int slot, bool overwrite, bool show_check_box, bool* ticked,
                   const std::function<void()>& on_yes = nullptr);
/// What the detailed backlog-jump question shows of an entry: its scene,
/// speaker and text without markup, its thumbnail, the localised texts and
/// the skin parts and inks of the "bl.dlg." variables.
BacklogJumpDetailContent BuildBacklogJumpDetailContent(int entry, bool show_check_box);

}  // namespace torvex
