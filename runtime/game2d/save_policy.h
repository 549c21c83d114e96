// Whether a save may be written now: never while an eyecatch is shown, and
// with the policy check on, only when the running 2D game mode allows it.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace torvex {

/// What the test asks of the eyecatch player and the 2D modes; an unset
/// probe answers "no eyecatch" and "no 2D mode running".
struct SavePolicyProbes {
  std::function<bool()> eyecatchShowing;
  /// False when no 2D mode runs; else whether its policy allows saving now
  /// and the policy's name.
  std::function<bool(bool* allowed, std::string* policy)> modePolicy;
};
void SetSavePolicyProbes(SavePolicyProbes probes);

/// `text` names the save in the log lines (null: "セーブ"). A refusal by the
/// mode's policy is logged once per text.
bool CanSaveNow(bool check_policy, const char* text);

}  // namespace torvex
