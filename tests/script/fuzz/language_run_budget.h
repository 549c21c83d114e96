// The step budget of the script interpreter's fuzz target: a run ends at the
// quit request, raised once the interpreter has asked for it kStepCap times.
// It asks at each loop turn and top-level statement, and at a call whenever
// the loop pump's clock is due; the target's clock is due at every look, so
// calls are counted as loops are and a recursion without loops ends at the
// same call on any machine under any load.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "runtime/core/shell/message_pump.h"
#include "runtime/script/script_interpreter.h"

namespace torvex::testing {

inline constexpr std::uint32_t kScriptRunStepCap = 20000;

/// A loop-pump clock 20 ms on at each look, so that each look is due.
inline std::uint64_t EveryLookDueClock() {
  static std::uint64_t now_us = 0;
  return now_us += 20'000;
}

/// Runs the program with the budget, however it ends (a script's exception,
/// a thrown value no try caught, the quit); answers how many times the
/// interpreter asked for the quit request.
inline std::uint32_t RunWithStepBudget(ScriptInterpreter& interpreter, const StmtList& program, std::string* output) {
  SetLongWorkClockForTesting(&EveryLookDueClock);
  std::uint32_t steps = 0;
  interpreter.quitRequested = [&steps] { return steps >= kScriptRunStepCap || ++steps >= kScriptRunStepCap; };
  try {
    interpreter.RunStatements(program, *output);
  } catch (const std::exception&) {
  } catch (...) {  // a thrown script value no try caught
  }
  SetLongWorkClockForTesting(nullptr);
  return steps;
}

}  // namespace torvex::testing
