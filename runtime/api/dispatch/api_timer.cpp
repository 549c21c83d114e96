// The Timer object: named stopwatches, their elapsed time and a branch on it.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/script/named_timers.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

std::string ElapsedText(const std::string& name) {
  return std::to_string(static_cast<int>(TimerElapsedMs(name)));
}

bool Start(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Timer.start requires 1 argument (name)");
  if (!StartTimer(c.Text(0))) return c.FailStoreFull(kTimerCap);
  return c.Ok("Timer.start: " + c.Text(0));
}

bool Stop(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Timer.stop requires 1 argument (name)");
  StopTimer(c.Text(0));
  return c.Ok("Timer.stop: " + c.Text(0));
}

bool GetElapsed(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Timer.getElapsed requires 1 argument (name)");
  return c.Ok("Timer.getElapsed: " + c.Text(0) + "=" + ElapsedText(c.Text(0)) + "ms");
}

bool StoreElapsed(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Timer.storeElapsed requires 2 arguments (timerName, varName)");
  const int ms = static_cast<int>(TimerElapsedMs(c.Text(0)));
  c.StoreInt(c.Text(1), ms);
  return c.Ok("Timer.storeElapsed: " + c.Text(1) + "=" + std::to_string(ms));
}

bool IfElapsedGreater(ApiCall& c) {
  if (c.Count() != 3 && c.Count() != 4) {
    return c.Fail("Timer.ifElapsedGreater requires timerName, thresholdMs, codeIf[, codeElse]");
  }
  const int elapsed = static_cast<int>(TimerElapsedMs(c.Text(0)));
  std::size_t code_index = 2;
  if (elapsed <= c.Int(1, 0)) {
    if (c.Count() < 4) return c.Ok("Timer.ifElapsedGreater -> false (no-op)");
    code_index = 3;
  }
  const ScriptArg& arg = c.call.args[code_index];
  const std::string code = arg.quoted ? arg.text : arg.raw;
  std::string error;
  const bool ok = EngineOf(c).ExecuteString(code, error);
  std::string text = std::string("Timer.ifElapsedGreater ") + (ok ? "ok" : "failed");
  if (!error.empty()) text += " -> " + error;
  return ok ? c.Ok(text) : c.Fail(text);
}

constexpr ApiMethod kTimerMethods[] = {
    // args: name: text; answer: "Timer.start: <name>"; does: starts (or starts again) the named timer; fails past
    //   the timers' cap
    {"start", &Start},
    // args: name: text; answer: "Timer.stop: <name>"; does: removes the named timer
    {"stop", &Stop},
    // args: name: text; answer: "Timer.stop: <name>"; does: as stop
    {"reset", &Stop},
    // args: name: text; answer: "Timer.getElapsed: <name>=<ms>ms"; does: the milliseconds since the timer started
    {"getElapsed", &GetElapsed},
    // args: name: text; answer: "Timer.getElapsed: <name>=<ms>ms"; does: as getElapsed
    {"elapsed", &GetElapsed},
    // args: timer: text, variable: text; answer: "Timer.storeElapsed: <variable>=<ms>"; does: puts the milliseconds
    //   since the timer started into the integer variable
    {"storeElapsed", &StoreElapsed},
    // args: timer: text, thresholdMs: int = 0, codeIf: text, codeElse: text = none; answer: "Timer.ifElapsedGreater
    //   ok", or "Timer.ifElapsedGreater -> false (no-op)"; does: runs codeIf when more than the threshold has passed
    //   since the timer started, else codeElse
    {"ifElapsedGreater", &IfElapsedGreater},
};

}  // namespace

bool TimerApiObject(ApiCall& c) { return RunMethodTable(kTimerMethods, c); }

}  // namespace torvex
