// The manager's save-data ID check: the scans of the current save folder
// and of the folders an earlier version of the manager used, their display
// and report, the question about another ID's files before a move, a
// restore or a delete, and the copy from the old locations. Texts are
// UTF-8. Dialog thread only (the report mode: the main thread, no window).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/savemanager/manager_state.h"

namespace torvex_tools::savemanager {

/// What the actions of this file need of the main dialog.
class ManagerView {
 public:
  virtual ~ManagerView() = default;
  /// The window questions are shown over (QWidget*), or null.
  virtual void* Owner() = 0;
  /// Shows the state and re-decides the buttons (runs RefreshSaveIdScans).
  virtual void ShowState() = 0;
  /// The status line.
  virtual void SetStatus(const std::string& text) = 0;
};

enum class OtherIdDecision : int { Cancel = 0, LeaveOtherIds = 1, IncludeOtherIds = 2 };

/// Refills the save-ID check of the state.
void RefreshSaveIdScans(ManagerState* state);

/// Asks what to do with the current folder's files of another ID before
/// the action `action` ("移動", "初期位置への復元", "削除"). `keep_names`
/// receives the names to leave in place (LeaveOtherIds only).
OtherIdDecision ConfirmOtherIdSaves(ManagerState* state, void* owner, std::string_view action,
                                    std::vector<std::string>* keep_names);

/// Copies this work's files of each old location into the current folder,
/// never overwriting and never deleting at the source.
void OnCopyFromOldLocations(ManagerState* state, ManagerView* view);

/// The report of the check, lines ending in CR LF; `full` adds the heading
/// and the non-save files.
std::string BuildSaveIdStatusReport(const ManagerState& state, bool full);

/// The ID summary of the dialog (first edit of the check).
std::string SaveIdSummaryText(const ManagerState& state);
/// Whether the copy button may be used.
bool CanCopyFromOldLocations(const ManagerState& state);

/// Writes the full report (UTF-8 with a byte-order mark) for the game of the
/// program folder: 0 written, 2 empty file name, 3 not written.
int WriteSaveIdReportFile(const std::string& file_name);

}  // namespace torvex_tools::savemanager
