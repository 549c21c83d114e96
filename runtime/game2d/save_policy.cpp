/*
 * Decides whether a save may go ahead and whether it carries the running 2D game's state. Each
 * attempt that reaches the policy test works on a fresh context from the host, whose stored policy
 * EffectivePolicy turns into the one in force for the mode. Both the permission and the
 * state-block answers build on that result. The gate looks at the eyecatch count before it asks
 * the host for anything, and turns a policy refusal into a log line and a notice.
 */
#include "runtime/game2d/save_policy.h"

#include <set>
#include <string>

#include "platform/text.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/platform/game2d_platform.h"

namespace torvex {
namespace {

// The labels whose policy refusal was logged. The gate belongs to the whole
// program (every save of every kind asks it), so the memory does too; at
// most 64 labels are remembered and reported.
std::set<std::string, std::less<>>& SaveGateLoggedLabels() {
  static std::set<std::string, std::less<>> labels;
  return labels;
}
constexpr std::size_t kSaveGateMaxLabels = 64;
constexpr const char* kSaveRefusedNotice = "ゲームの途中ではセーブできません";

// Indexed by the policy code, so the order must follow the constants in the header: code 3 has to
// find "field".
constexpr const char* kSavePolicyWords[] = {"default", "none", "checkpoint", "field", "phase", "scene"};
// The mode kinds of the 2D host.
constexpr std::int32_t kGateShmup = 0, kGatePlatform = 1, kGateRpg = 2, kGateTactics = 3, kGateFree = 4;

}  // namespace

const char* SavePolicyName(SavePolicy code) {
  return code >= 1 && code <= kSavePolicyScene ? kSavePolicyWords[code] : kSavePolicyWords[0];
}

bool ParseSavePolicy(std::string_view word, SavePolicy* code) {
  const std::string lower = AsciiToLower(Trim(word));
  if (lower.empty()) {
    *code = kSavePolicyDefault;
    return true;
  }
  for (SavePolicy i = 0; i <= kSavePolicyScene; ++i) {
    if (lower == kSavePolicyWords[i]) {
      *code = i;
      return true;
    }
  }
  return false;
}

// Reads `mode`, which must therefore be set before the call: code 4 stays 4 in tactics (mode 3)
// but becomes 0 in RPG (mode 2).
void Game2DSaveContext::AdmitPolicy(SavePolicy stored) {
  const bool kept = (stored >= kSavePolicyNone && stored <= kSavePolicyField) ||
                    (stored == kSavePolicyPhase && mode == kGateTactics) ||
                    (stored == kSavePolicyScene && mode == kGateFree);
  policy = kept ? stored : kSavePolicyDefault;
}

// In these four modes any stored policy except none gives way to the mode's own, so "checkpoint"
// stored for an RPG still yields field.
SavePolicy Game2DSaveContext::EffectivePolicy() const {
  const bool none = policy == kSavePolicyNone;
  switch (mode) {
    case kGateRpg: return none ? kSavePolicyNone : kSavePolicyField;
    case kGateTactics: return none ? kSavePolicyNone : kSavePolicyPhase;
    case kGateFree: return none ? kSavePolicyNone : kSavePolicyScene;
    case kGatePlatform: return none ? kSavePolicyNone : kSavePolicyCheckpoint;
    default: break;
  }
  // The shoot-'em-up saves only when asked to.
  return policy == kSavePolicyCheckpoint || policy == kSavePolicyField ? kSavePolicyCheckpoint : kSavePolicyNone;
}

bool Game2DSaveContext::AllowsSave() const {
  if (!inConversation || !active) return true;
  if (!safe) return false;
  const SavePolicy effective = EffectivePolicy();
  if (mode == kGateTactics && effective == kSavePolicyPhase) return atPhaseStart;
  return effective != kSavePolicyNone;
}

// Stricter than AllowsSave: a shoot-'em-up under checkpoint may save but gets no block, and
// tactics needs `blockReady` besides the phase start.
bool Game2DSaveContext::WritesBlock() const {
  if (!inConversation || !active || !safe) return false;
  const SavePolicy effective = EffectivePolicy();
  switch (mode) {
    case kGatePlatform: return effective == kSavePolicyCheckpoint;
    case kGateRpg: return effective == kSavePolicyField;
    case kGateTactics: return effective == kSavePolicyPhase && atPhaseStart && blockReady;
    case kGateFree: return effective == kSavePolicyScene;
    case kGateShmup:
    default: return false;
  }
}

Game2DSaveContext MakeSaveContext(bool in_conversation) {
  return Game2DHost::Instance().SaveContext(in_conversation);
}

bool CheckSaveAllowed(bool in_conversation, const char* label, bool tell_player) {
  const std::string name = label != nullptr ? label : "セーブ";
  // Tested before the conversation flag, so it refuses saves from outside a conversation too; this
  // path logs every time and shows no notice.
  if (EyecatchCount() >= 1) {
    Game2DLog(name + ": アイキャッチを出している間はセーブしません");
    return false;
  }
  if (!in_conversation) return true;
  const Game2DSaveContext context = MakeSaveContext(true);
  if (context.AllowsSave()) return true;
  auto& logged = SaveGateLoggedLabels();
  // The size test comes first so that a full set takes no further label; a repeated label fails
  // the insert and stays unlogged.
  if (logged.size() < kSaveGateMaxLabels && logged.insert(name).second) {
    Game2DLog(name + ": ゲームの途中ではセーブできません（方針 " + SavePolicyName(context.EffectivePolicy()) +
              "。セーブしない）");
  }
  // The player asked for the save, so the player hears why there is none,
  // every time; the log keeps one line per label.
  if (tell_player) game2d::ShowGame2DNotice(kSaveRefusedNotice);
  return false;
}

// Passes true because a context outside a conversation is allowed without a look at the game.
bool CanSaveNow() { return MakeSaveContext(true).AllowsSave(); }

}  // namespace torvex
