// Telling the player what the update check found and, when the player
// agrees, staging the updater: Brannock is copied into "_update/run/", the
// hand-over is marked for shutdown and the game quits. The question and the
// notices use the skinned update dialog, else the yes/no dialog or the
// message box. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The title's (manual false: an available update is offered once per run)
/// or a menu's (manual true: checks, waits and always answers) notice. 1
/// when the game is quitting for the update.
int NotifyUpdate(bool manual);
/// Offers the available update (ask false: the script already asked). 1
/// when the game is quitting for the update.
int OfferUpdate(bool ask);
/// Logs the text and shows it with one close button.
void ShowUpdateNotice(const std::string& text);
/// A no-activate test run without TORVEX_UPDATE_TEST_SHOW=1: no dialog.
bool IsQuietUpdateTest();
/// Whether "_update/" in the folder can be made and written.
bool ProbeUpdateFolderWritable(std::string_view folder);
void ClearUpdatePromptShown();
/// The effective current version and, when available, the new one.
void GetUpdateDialogVersions(std::string* current, std::string* next);

/// The fallback texts of the update question and the page question.
std::string UpdateQuestionText(const std::string& current, const std::string& next, const std::string& description);
std::string UpdatePageQuestionText(const std::string& next);

}  // namespace torvex
