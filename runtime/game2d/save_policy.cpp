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

}  // namespace

bool ParseSavePolicy(std::string_view word, std::int32_t* code) {
  static constexpr std::string_view kPolicies[] = {"default", "none", "checkpoint", "field", "phase", "scene"};
  const std::string lower = AsciiToLower(Trim(word));
  if (lower.empty()) {
    *code = 0;
    return true;
  }
  for (std::size_t i = 0; i < std::size(kPolicies); ++i) {
    if (lower == kPolicies[i]) {
      *code = static_cast<std::int32_t>(i);
      return true;
    }
  }
  return false;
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
