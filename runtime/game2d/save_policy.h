// Whether a save may be written now: never while an eyecatch is shown, and
// with the policy check on, only when the running 2D game mode allows it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvex {

/// The save-policy codes of the 2D modes: 0 "default" (the mode's own),
/// 1 "none", 2 "checkpoint" (platform), 3 "field" (rpg), 4 "phase"
/// (tactics, only between phases), 5 "scene" (free). The last four save
/// with the game's state, to be built again after a load.
inline constexpr std::int32_t kSavePolicyDefault = 0, kSavePolicyNone = 1, kSavePolicyCheckpoint = 2,
                              kSavePolicyField = 3, kSavePolicyPhase = 4, kSavePolicyScene = 5;
/// The word of a code; "default" for any other value.
const char* SavePolicyName(std::int32_t code);
/// The code of a word (blanks and CR LF around it ignored, any case; the
/// empty word is "default"); false, `*code` unchanged, for another word.
bool ParseSavePolicy(std::string_view word, std::int32_t* code);

/// What decides a save during a 2D game, gathered for every attempt.
struct SaveGateState {
  bool requested = false;   ///< a save is being made
  bool hostActive = false;  ///< a 2D game is open
  std::int32_t mode = 0;    ///< the mode kind (0 shmup .. 4 free)
  /// The mode host's code, normalised: 1..3 kept, 4 only in tactics, 5
  /// only in free, anything else 0.
  std::int32_t policy = 0;
  bool atPhaseBoundary = false, phaseReady = false;  ///< tactics only
  /// False while a message is shown or queued, or a genre game blocks it.
  bool allowed = true;

  /// Sets `policy` from a mode host's code as normalising says.
  void SetPolicy(std::int32_t code);
  /// The policy with the mode's default filled in.
  std::int32_t EffectivePolicy() const;
  bool MaySave() const;
  /// Whether the save keeps the game's state for a rebuild.
  bool ShouldWriteG2r1() const;
};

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
