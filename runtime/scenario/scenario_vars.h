// Scenario variable rules: text to 32-bit integers with clamping, clamped
// addition, and the `left op right` conditions of the conditional blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

/// Leading blanks, a sign and decimal digits; `fallback` when no digit.
/// Clamped to the 32-bit range; `*overflow` set only when it clamped.
std::int32_t ParseIntClamped(std::string_view text, std::int32_t fallback, bool* overflow = nullptr);
/// a + b clamped to the 32-bit range.
std::int32_t AddClamped(std::int32_t a, std::int32_t b, bool* overflow = nullptr);

struct ConditionResult {
  bool value = false;
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::string error;
};
/// `left op right` separated by white space; false with `error` set when the
/// condition cannot be evaluated.
bool EvaluateCondition(const ScenarioVarMap& vars, std::string_view condition, ConditionResult* out);
/// A variable, 0 when absent; "sys_rating" reads the effective rating level.
std::int32_t ReadConditionVariable(const ScenarioVarMap& vars, const std::string& name);
/// The comparison of an operator; false for an unknown operator.
bool CompareWithOperator(std::string_view op, std::int32_t left, std::int32_t right, bool* result);

}  // namespace torvex
