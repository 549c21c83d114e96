#include "runtime/save/quick_save_services.h"

#include <algorithm>

#include "platform/files.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"

namespace torvex {
namespace {

std::function<bool(QuickSaveData*)>& Source() {
  static std::function<bool(QuickSaveData*)> source;
  return source;
}

}  // namespace

void SetQuickSaveSourceForTests(std::function<bool(QuickSaveData*)> source) { Source() = std::move(source); }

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

bool QuickSaveAvailable() {
  QuickSaveData data;
  return Source() ? Source()(&data) : QuickSaveExists();
}

bool LoadQuickSave(std::string* script, std::string* label, std::unordered_map<std::string, int>* variables,
                   std::size_t* index, std::vector<std::uint8_t>* visual, std::vector<std::uint8_t>* backlog) {
  QuickSaveData data;
  if (Source()) {
    if (!Source()(&data)) return false;
  } else {
    ResumeState state;
    if (!LoadQuickSave(&state)) return false;
    data.script = std::move(state.scriptPath);
    data.label = std::move(state.label);
    data.variables.insert(state.variables.begin(), state.variables.end());
    data.index = state.lineIndex;
    data.visual = std::move(state.visualBlob);
    data.backlog = std::move(state.backlogBlob);
  }
  *script = std::move(data.script);
  *label = std::move(data.label);
  *variables = std::move(data.variables);
  *index = data.index;
  *visual = std::move(data.visual);
  *backlog = std::move(data.backlog);
  return true;
}

void StartBlackScreenFade(int ms) {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.blackFadeOut) {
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
  return hooks.blackCovers && hooks.blackCovers();
}

}  // namespace torvex
