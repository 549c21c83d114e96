/*
 * Adapts the message window's plain arguments to the quick-resume functions, and forwards
 * black-screen requests to the hooks from GetSaveServiceHooks. Saving turns the variable map into
 * ResumeVariables; loading reads a whole ResumeState first and then spreads it over the caller's
 * outputs. A hook that is not installed makes its fade do nothing.
 */
#include "runtime/save/quick_save_services.h"

#include <algorithm>

#include "platform/files.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"

namespace torvex {

bool SaveQuickSave(const std::string& script, const std::string& label,
                   const std::unordered_map<std::string, int>& variables, std::size_t index) {
  return SaveQuickSave(script, label, ResumeVariables(variables.begin(), variables.end()),
                       static_cast<std::uint32_t>(index));
}

bool SaveSuspend(const std::string& script, const std::string& label,
                 const std::unordered_map<std::string, int>& variables, std::size_t index) {
  return SaveSuspend(script, label, ResumeVariables(variables.begin(), variables.end()),
                     static_cast<std::uint32_t>(index));
}

bool QuickSaveAvailable() { return QuickSaveExists(); }

bool LoadQuickSave(std::string* script, std::string* label, std::unordered_map<std::string, int>* variables,
                   std::size_t* index, std::vector<std::uint8_t>* visual, std::vector<std::uint8_t>* backlog) {
  ResumeState state;
  // On failure the caller's outputs are left untouched. On success every pointer is written, so
  // none may be null.
  if (!LoadQuickSave(&state)) return false;
  *script = std::move(state.scriptPath);
  *label = std::move(state.label);
  // Cleared first because insert keeps the value of a key already present, which would let old
  // variables survive the load.
  variables->clear();
  variables->insert(state.variables.begin(), state.variables.end());
  *index = state.lineIndex;
  *visual = std::move(state.visualBlob);
  *backlog = std::move(state.backlogBlob);
  return true;
}

void StartBlackScreenFade(int ms) {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.blackFadeOut) {
    // Negative times become 0, so -50 reaches the hook as 0.
    hooks.blackFadeOut(std::max(ms, 0));
  } else {
    LogStandInOnce("StartBlackScreenFade");
  }
}

void StartBlackScreenFadeIn(int ms, int holdMs) {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.blackFadeIn) hooks.blackFadeIn(std::max(ms, 0), std::max(holdMs, 0));
}

bool BlackScreenCovers() {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  // Without the hook the answer is false, so a caller must not wait for true.
  return hooks.blackCovers && hooks.blackCovers();
}

}  // namespace torvex
