// Quick resume, quick save and suspend files ("QRSV"): one file each in the
// save folder holding the running scenario's position, variables and the
// visual-state and backlog blobs. Layout in docs/quick_resume_format.md.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/save/slots/save_hooks.h"

namespace torvex {


struct ResumeState {
  std::string scriptPath;
  std::string label;
  std::uint32_t lineIndex = 0;
  ResumeVariables variables;
  std::vector<std::uint8_t> visualBlob;
  std::vector<std::uint8_t> backlogBlob;
};

/// Writes a version 3 file of that kind ("QuickResume", "QuickSave",
/// "Suspend"); the previous file stays on failure.
bool SaveState(const std::string& path, const std::string& kind, const std::string& script, const std::string& label,
               const ResumeVariables& variables, std::uint32_t line_index, bool with_backlog);
/// Reads a version 1, 2 or 3 file; true when accepted and it names a script.
bool LoadState(const std::string& path, const std::string& kind, ResumeState* state);
/// True when the last LoadState refused the file for another save-data ID
/// (after a throw-away load); clears the flag.
bool ProbeResumeFile(const std::string& path, const std::string& kind);

std::string GetQuickResumePath();
std::string GetQuickSavePath();
std::string GetSuspendPath();
/// The last path component, ASCII lowered, is "quickresume.dat".
bool IsQuickResumeFileName(std::string_view path);

bool SaveQuickResumeState(const std::string& script, const std::string& label, const ResumeVariables& variables,
                          std::uint32_t line_index);
/// The quick-save button's file (backlog included).
bool SaveQuickSave(const std::string& script, const std::string& label, const ResumeVariables& variables,
                   std::uint32_t line_index);
/// The suspend file (backlog included).
bool SaveSuspend(const std::string& script, const std::string& label, const ResumeVariables& variables,
                 std::uint32_t line_index);
/// The quick-resume state without its backlog blob.
bool LoadQuickResume(ResumeState* state);
bool LoadQuickSave(ResumeState* state);
bool LoadSuspend(ResumeState* state);
bool QuickSaveExists();
bool SuspendExists();

namespace QuickResume {
/// Logs why it answers false.
bool Exists();
bool Delete();
/// Whether a scenario that ended deletes the resume file (process-wide).
void SetClearOnEnd(bool on);
bool GetClearOnEnd();
}  // namespace QuickResume

namespace Suspend {
/// Deletes suspend.dat and the files of the older suspend format.
bool Delete();
}  // namespace Suspend

}  // namespace torvex
