#include "runtime/game2d/save_policy.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

SavePolicyProbes& Probes() {
  static SavePolicyProbes probes;
  return probes;
}

// The texts whose refusal was logged (at most 64 are remembered).
std::vector<std::string>& LoggedRefusals() {
  static std::vector<std::string> texts;
  return texts;
}

constexpr const char* kSavePolicyWords[] = {"default", "none", "checkpoint", "field", "phase", "scene"};
// The mode kinds of the 2D host.
constexpr std::int32_t kGateShmup = 0, kGatePlatform = 1, kGateRpg = 2, kGateTactics = 3, kGateFree = 4;

}  // namespace

const char* SavePolicyName(std::int32_t code) {
  return code >= 1 && code <= kSavePolicyScene ? kSavePolicyWords[code] : kSavePolicyWords[0];
}

bool ParseSavePolicy(std::string_view word, std::int32_t* code) {
  const std::string lower = AsciiToLower(Trim(word));
  if (lower.empty()) {
    *code = kSavePolicyDefault;
    return true;
  }
  for (std::int32_t i = 0; i <= kSavePolicyScene; ++i) {
    if (lower == kSavePolicyWords[i]) {
      *code = i;
      return true;
    }
  }
  return false;
}

void SaveGateState::SetPolicy(std::int32_t code) {
  const bool kept = (code >= kSavePolicyNone && code <= kSavePolicyField) ||
                    (code == kSavePolicyPhase && mode == kGateTactics) || (code == kSavePolicyScene && mode == kGateFree);
  policy = kept ? code : kSavePolicyDefault;
}

std::int32_t SaveGateState::EffectivePolicy() const {
  switch (mode) {
    case kGateRpg: return policy == kSavePolicyNone ? kSavePolicyNone : kSavePolicyField;
    case kGateTactics: return policy == kSavePolicyNone ? kSavePolicyNone : kSavePolicyPhase;
    case kGateFree: return policy == kSavePolicyNone ? kSavePolicyNone : kSavePolicyScene;
    default: break;
  }
  if (policy == kSavePolicyField) return kSavePolicyCheckpoint;
  if (policy == kSavePolicyNone || policy == kSavePolicyCheckpoint) return policy;
  return mode == kGatePlatform ? kSavePolicyCheckpoint : kSavePolicyNone;
}

bool SaveGateState::MaySave() const {
  if (!requested || !hostActive) return true;
  if (!allowed) return false;
  const std::int32_t effective = EffectivePolicy();
  if (mode == kGateTactics && effective == kSavePolicyPhase) return atPhaseBoundary;
  return effective != kSavePolicyNone;
}

bool SaveGateState::ShouldWriteG2r1() const {
  if (!requested || !hostActive || !allowed) return false;
  const std::int32_t effective = EffectivePolicy();
  switch (mode) {
    case kGatePlatform: return effective == kSavePolicyCheckpoint;
    case kGateRpg: return effective == kSavePolicyField;
    case kGateTactics: return effective == kSavePolicyPhase && atPhaseBoundary && phaseReady;
    case kGateFree: return effective == kSavePolicyScene;
    case kGateShmup:
    default: return false;
  }
}

void SetSavePolicyProbes(SavePolicyProbes probes) {
  Probes() = std::move(probes);
  LoggedRefusals().clear();
}

bool CanSaveNow(bool check_policy, const char* text) {
  const std::string name = text != nullptr ? text : "セーブ";
  const SavePolicyProbes& probes = Probes();
  if (probes.eyecatchShowing && probes.eyecatchShowing()) {
    DiagLog::Write(name + ": アイキャッチを出している間はセーブしません");
    return false;
  }
  if (!check_policy) return true;
  bool allowed = true;
  std::string policy;
  if (!probes.modePolicy || !probes.modePolicy(&allowed, &policy) || allowed) return true;
  std::vector<std::string>& logged = LoggedRefusals();
  if (std::find(logged.begin(), logged.end(), name) == logged.end()) {
    if (logged.size() < 64) logged.push_back(name);
    DiagLog::Write(name + ": ゲームの途中ではセーブできません（方針 " + policy + "。セーブしない）");
  }
  return false;
}

}  // namespace torvex
