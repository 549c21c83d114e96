// Conditional blocks (if_block .. endif_block), the one-line `if`, and the
// variable and persistent-flag commands.
#include <array>

#include "platform/text.h"
#include "runtime/core/engine_random.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/scenario/scenario_vars.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex {
namespace {

enum class WalkStop { kEndif, kBranch, kFailed, kError };

std::string ConditionLog(const std::string& command, const std::string& condition, const ConditionResult& r) {
  return "[" + command + "] " + condition + " (" + std::to_string(r.left) + " : " + std::to_string(r.right) +
         ") -> " + (r.value ? "true" : "false (skip)") + "\n";
}

// Moves `currentIndex` forward to the matching endif_block. With `branches`,
// an else_block or a true elif_block at depth 1 also stops the walk (an
// elif_block that cannot be evaluated ends it with kError and its result).
WalkStop WalkBlock(CommandContext& ctx, bool branches) {
  ScenarioScriptEngine& engine = ctx.engine;
  int depth = 1;
  while (engine.currentIndex + 1 < engine.calls.size()) {
    ++engine.currentIndex;
    const SimpleScript::Call& call = engine.calls[engine.currentIndex];
    const std::string name = AsciiToLower(call.method);
    if (name == "if_block") {
      ++depth;
    } else if (name == "endif_block") {
      if (depth == 1) return WalkStop::kEndif;
      --depth;
    } else if (branches && depth == 1 && name == "else_block") {
      return WalkStop::kBranch;
    } else if (branches && depth == 1 && name == "elif_block") {
      if (call.args.empty()) {
        ctx.result = FormatCommandResult(call.line, "elif_block requires condition");
        return WalkStop::kError;
      }
      ConditionResult r;
      if (!EvaluateCondition(engine.variables, call.args[0].text, &r)) {
        ctx.result = FormatCommandResult(call.line, "elif_block: " + r.error);
        return WalkStop::kError;
      }
      DebugLog(ConditionLog("elif_block", call.args[0].text, r));
      if (r.value) return WalkStop::kBranch;
    }
  }
  return WalkStop::kFailed;
}

bool IfBlockCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, ctx.name + " requires condition");
  const std::string& condition = ctx.Arg(0);
  ConditionResult r;
  if (!EvaluateCondition(ctx.engine.variables, condition, &r)) return ctx.Reply(false, ctx.name + ": " + r.error);
  DebugLog(ConditionLog(ctx.name, condition, r));
  if (r.value) return ctx.Reply(true, "if_block: " + condition + " -> true");
  switch (WalkBlock(ctx, true)) {
    case WalkStop::kError:
      return false;
    case WalkStop::kFailed:
      return ctx.Reply(false, ctx.name + ": unclosed #if (missing #endif)");
    default:
      return ctx.Reply(true, "if_block: " + condition + " -> skip");
  }
}

// elif_block / else_block reached after a branch that ran: skip to endif.
bool SkipRestCommand(CommandContext& ctx) {
  if (ctx.name == "elif_block" && ctx.ArgCount() == 0) return ctx.Reply(false, "elif_block requires condition");
  if (WalkBlock(ctx, false) == WalkStop::kFailed) {
    return ctx.Reply(false, ctx.name + ": unclosed #if (missing #endif)");
  }
  return ctx.Reply(true, ctx.name + ": skipped (previous condition was true)");
}

bool EndifBlockCommand(CommandContext& ctx) { return ctx.Reply(true, "endif_block"); }

bool IfCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) return ctx.Reply(false, "if requires name, op, value, label");
  const std::string& variable = ctx.Arg(0);
  const std::string& op = ctx.Arg(1);
  bool clamped = false;
  const std::int32_t value = ParseIntClamped(ctx.Arg(2), 0, &clamped);
  if (clamped) {
    DebugLog("[変数] if " + variable + ": 比べる数 " + ctx.Arg(2) + " が int の範囲を越えたので端で止めた\n");
  }
  const std::string label = StripLabelStar(ctx.Arg(3));
  const std::int32_t left = ReadConditionVariable(ctx.engine.variables, variable);
  bool truth = false;
  if (!CompareWithOperator(op, left, value, &truth)) return ctx.Reply(false, "if: unknown op '" + op + "'");
  if (truth) {
    ctx.engine.jumpPending = true;
    ctx.engine.jumpLabel = label;
  }
  const std::string values = std::to_string(left) + " " + op + " " + std::to_string(value) + " -> ";
  DebugLog("[変数] if " + variable + "=" + values + (truth ? "jump " + label : std::string("素通り")) + "\n");
  return ctx.Reply(true, "if " + variable + "(" + std::to_string(left) + ") " + op + " " + std::to_string(value) +
                             " -> " + (truth ? "jump " + label : std::string("skip")));
}

// The answer of a command whose new variable the store refused (it has
// told the line).
bool RefuseFull(CommandContext& ctx, const char* command) {
  return ctx.Reply(false, std::string(command) + ": " + std::string(ScenarioVariables::kCap.store) + " is full");
}

bool SetVarCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "setvar requires name, value");
  const std::string& name = ctx.Arg(0);
  bool clamped = false;
  const std::int32_t value = ParseIntClamped(ctx.Arg(1), 0, &clamped);
  if (clamped) DebugLog("[変数] setvar " + name + ": 数 " + ctx.Arg(1) + " が int の範囲を越えたので端で止めた\n");
  if (!ctx.engine.variables.Set(name, value)) return RefuseFull(ctx, "setvar");
  DebugLog("[変数] setvar " + name + "=" + std::to_string(value) + "\n");
  return ctx.Reply(true, "setvar: " + name + "=" + std::to_string(value));
}

bool AddVarCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "addvar requires name, value");
  const std::string& name = ctx.Arg(0);
  bool clamped = false;
  const std::int32_t delta = ParseIntClamped(ctx.Arg(1), 0, &clamped);
  auto it = ctx.engine.variables.find(name);
  const std::int32_t old = it == ctx.engine.variables.end() ? 0 : it->second;
  const std::int32_t sum = AddClamped(old, delta, &clamped);
  if (!ctx.engine.variables.Set(name, sum)) return RefuseFull(ctx, "addvar");
  if (clamped) {
    DebugLog("[変数] addvar " + name + ": " + std::to_string(old) + " + " + ctx.Arg(1) +
             " が int の範囲を越えたので端で止めた\n");
  }
  DebugLog("[変数] addvar " + name + "=" + std::to_string(sum) + "\n");
  return ctx.Reply(true, "addvar: " + name + "=" + std::to_string(sum));
}

bool RandomCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 3) return ctx.Reply(false, "random requires name, min, max");
  const std::string& name = ctx.Arg(0);
  bool clamped = false;
  const std::int32_t low = ParseIntClamped(ctx.Arg(1), 0, &clamped);
  const std::int32_t high = ParseIntClamped(ctx.Arg(2), 100, &clamped);
  if (clamped) {
    DebugLog("[変数] random " + name + ": 数が int の範囲を越えたので端で止めた (" + ctx.Arg(1) + "〜" + ctx.Arg(2) +
             ")\n");
  }
  const std::int32_t value = GetEngineRandom().NextInt(low, high);
  if (!ctx.engine.variables.Set(name, value)) return RefuseFull(ctx, "random");
  DebugLog("[変数] random " + name + "=" + std::to_string(value) + " (" + std::to_string(low) + "〜" +
           std::to_string(high) + ")\n");
  return ctx.Reply(true, "random: " + name + "=" + std::to_string(value));
}

bool PersistFlagCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, ctx.name + " requires name, value");
  std::string flag = ctx.Arg(0);
  const std::size_t first = flag.find_first_not_of(", \t");
  flag.erase(0, first == std::string::npos ? flag.size() : first);
  const std::int32_t value = ParseIntClamped(ctx.Arg(1), 0);
  if (!ApplyPersistFlagCommand(ctx.name.c_str(), flag.c_str(), value)) return ctx.Reply(false, ctx.name + ": システム側へ渡せなかった");
  return ctx.Reply(true, ctx.name + ": " + flag + "=" + std::to_string(value));
}

constexpr std::array<ScenarioCommandEntry, 13> kVariableCommands = {{
    // args: condition: text; answer: "if_block: <condition> -> true", or "if_block: <condition> -> skip"; does: runs
    //   the lines up to the next elif_block, else_block or endif_block only when the condition holds (written `#if`)
    {"if_block", &IfBlockCommand},
    // args: condition: text; answer: "elif_block: skipped (previous condition was true)"; does: a further branch of an
    //   if_block (written `#elif`), tried when the branches before it did not run
    {"elif_block", &SkipRestCommand},
    // args: none; answer: "else_block: skipped (previous condition was true)"; does: the last branch of an if_block
    //   (written `#else`)
    {"else_block", &SkipRestCommand},
    // args: none; answer: "endif_block"; does: ends an if_block (written `#endif`)
    {"endif_block", &EndifBlockCommand},
    // args: name: text, min: int, max: int; answer: "random: <name>=<value>"; does: sets the variable to a random
    //   number from min to max
    {"random", &RandomCommand},
    // args: name: text, value: int; answer: "setvar: <name>=<value>"; does: sets the variable
    {"setvar", &SetVarCommand},
    // args: name: text, value: int; answer: "setsysflag: <name>=<value>"; does: sets the system flag (kept in the
    //   system save), 0 to 9
    {"setsysflag", &PersistFlagCommand},
    // args: name: text, value: int; answer: "addsysflag: <name>=<value>"; does: adds the value to the system flag (kept
    //   in the system save)
    {"addsysflag", &PersistFlagCommand},
    // args: name: text, value: int; answer: "setclearflag: <name>=<value>"; does: sets the clear flag (kept in the
    //   system save; any value not 0 sets it)
    {"setclearflag", &PersistFlagCommand},
    // args: name: text, value: int; answer: "setflowflag: <name>=<value>"; does: sets the flow flag (a flag kept in the
    //   system save, across plays)
    {"setflowflag", &PersistFlagCommand},
    // args: name: text, value: int; answer: "addflowflag: <name>=<value>"; does: adds the value to the flow flag (a
    //   flag kept in the system save, across plays)
    {"addflowflag", &PersistFlagCommand},
    // args: name: text, value: int; answer: "addvar: <name>=<sum>"; does: adds the value to the variable
    {"addvar", &AddVarCommand},
    // args: variable: text, op: text, value: int, label: text; answer: "if <variable>(<current>) <op> <value> -> jump
    //   <label>", or "... -> skip"; does: jumps to the label when the comparison holds; op is one of ==, !=, <, >, <=,
    //   >=
    {"if", &IfCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> VariableCommands() { return kVariableCommands; }

}  // namespace torvex
