// What the manager's questions and dialogs share: the folder picker, the
// text that sums up a save folder, the label of where a folder lies, the
// test whether a folder holds anything, and the warning when the game may
// still be running. Dialog thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/savemanager/save_location_scan.h"

namespace torvex_tools::savemanager {

struct ManagerState;

/// The chosen folder, or empty when cancelled or no picker can be shown.
/// The picker opens on `initial` when it is a folder, else the program folder.
std::string PickFolder(void* owner, std::string_view initial);
/// Tests: answers the picker in its place with the start folder it would
/// open on. Null restores the picker.
using FolderPickerChooser = std::function<std::string(const std::string& start_folder)>;
void SetFolderPickerChooserForTests(FolderPickerChooser chooser);

/// True when the folder holds at least one entry.
bool FolderHasEntries(std::string_view folder);

/// "My Games フォルダ", "マイドキュメント", "アプリデータ", "インストール先",
/// "カスタム", or "(不明)" for an empty text; prefixes compared without
/// regard to ASCII case.
std::string LocationLabel(std::string_view folder);

/// "1023 B", "1.0 KB", "1.00 MB", "1.00 GB" forms.
std::string FormatByteSize(std::uint64_t bytes);
/// Counts, total size, warnings and up to ten sample paths of a scan.
std::string FormatSizeReport(const FolderScanSummary& summary);

/// The names of the programs running from the game folder (tools aside);
/// true when there is at least one.
bool FindLockedExecutables(std::string_view game_folder, std::vector<std::string>* names);
/// Asks whether to go on when a program runs from the game folder; true
/// without asking when none does. `action` names the action in the text.
bool ConfirmGameNotRunning(const ManagerState& state, void* owner, std::string_view action);

}  // namespace torvex_tools::savemanager
