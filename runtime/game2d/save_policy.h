// Whether a save may be written now: never while an eyecatch is shown, and
// with the policy check on, only when the running 2D game mode allows it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

/// The save-policy word of a 2D game (blanks, tabs, CR and LF trimmed,
/// any case): "none" 1, "checkpoint" 2, "field" 3, "phase" 4, "scene" 5,
/// "default" or nothing 0; false for any other word.
bool ParseSavePolicy(std::string_view word, std::int32_t* code);

/// `text` names the save in the log lines (null: "セーブ"). A refusal by the
/// mode's policy is logged once per text.
bool CanSaveNow(bool check_policy, const char* text);

}  // namespace torvex
