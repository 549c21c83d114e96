// The save gate: whether a save may be written now (never while an eyecatch
// or scene transition is shown; during a 2D game only when the running
// mode's save policy allows it) and whether the save carries the 2D game's
// resume block. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

/// The save-policy codes of the 2D modes: 0 "default" (the mode's own),
/// 1 "none", 2 "checkpoint" (platform), 3 "field" (rpg), 4 "phase"
/// (tactics, only between phases), 5 "scene" (free). The last four save
/// with the game's state, to be built again after a load.
using SavePolicy = std::int32_t;
inline constexpr SavePolicy kSavePolicyDefault = 0, kSavePolicyNone = 1, kSavePolicyCheckpoint = 2,
                            kSavePolicyField = 3, kSavePolicyPhase = 4, kSavePolicyScene = 5;
/// The word of a code; "default" for any other value.
const char* SavePolicyName(SavePolicy code);
/// The code of a word (blanks and CR LF around it ignored, any case; the
/// empty word is "default"); false, `*code` unchanged, for another word.
bool ParseSavePolicy(std::string_view word, SavePolicy* code);

/// What decides a save during a 2D game, gathered for every attempt.
struct Game2DSaveContext {
  bool inConversation = false;  ///< the caller saves from a conversation
  bool active = false;          ///< a 2D game is open
  std::int32_t mode = 0;        ///< the mode kind (0 shmup .. 4 free)
  /// The mode's stored policy as admitted: 1..3 kept, 4 only in tactics,
  /// 5 only in free, anything else 0.
  SavePolicy policy = kSavePolicyDefault;
  bool atPhaseStart = false, blockReady = false;  ///< tactics only
  /// False while the 2D UI holds a modal message or choice, or a genre
  /// game must not be saved now.
  bool safe = true;

  /// Sets `policy` from a mode's stored code as admitting says.
  void AdmitPolicy(SavePolicy stored);
  /// The policy with the mode's default filled in.
  SavePolicy EffectivePolicy() const;
  bool AllowsSave() const;
  /// Whether the save keeps the game's state for a rebuild.
  bool WritesBlock() const;
};

/// The context of this moment, from the 2D game host.
Game2DSaveContext MakeSaveContext(bool in_conversation);

/// The gate of the slot and resume-file writers; `label` names the save in
/// the log lines (null: "セーブ"). During an eyecatch every save is
/// refused; a refusal by the mode's policy is logged once per label and,
/// when `tell_player` (a save the player asked for), shown as a notice.
bool CheckSaveAllowed(bool in_conversation, const char* label, bool tell_player = true);

/// The answer of `Game2D.canSave`: the policy test alone.
bool CanSaveNow();

/// The G2R1 chunk of a save: the running platform, free, RPG or tactics
/// game's resume state, written only when the mode's policy keeps one and
/// the game was started by `g2d_run`. False, `*out` empty, otherwise.
bool WriteG2r1Block(bool in_conversation, std::vector<std::uint8_t>* out);
/// Hands a decoded chunk to the game host, which rebuilds the run when the
/// story resumes it; a chunk that cannot be decoded is skipped with a log
/// line. Nothing for an absent chunk or outside a conversation.
void ReadG2r1Block(bool in_conversation, const std::uint8_t* data, std::size_t size);

}  // namespace torvex
