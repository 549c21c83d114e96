// System rows of the script variables, the persistent flags, integer
// arithmetic, random numbers and the local time.
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/system_variables.h"
#include "runtime/core/engine_random.h"
#include "runtime/core/user_config.h"
#include "platform/debug_output.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

std::int32_t ReadInt(const SystemScriptEngine& engine, const std::string& name, bool* found = nullptr) {
  const auto it = engine.intVars.find(name);
  if (found != nullptr) *found = it != engine.intVars.end();
  return it == engine.intVars.end() ? 0 : it->second;
}

std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::string NameValue(const std::string& method, const std::string& name, std::int64_t value) {
  return "System." + method + ": " + name + "=" + std::to_string(value);
}

bool SetVarInt(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setVarInt requires name, value");
  const std::string name = c.Text(0);
  std::int32_t value = c.Int(1, 0);
  ApiVariableStore& store = GetApiVariableStore(EngineOf(c));
  const bool config_name = IsConfigVarName(name);
  if (config_name && store.IsSeeding()) {
    std::int32_t replaced = 0;
    if (store.FindAuthorConfigDefault(name, &replaced) ||
        ((name == "config.windowTopMost" || name == "config.windowSize") &&
         UserConfig::Instance().GetWindowVar(name, &replaced))) {
      value = replaced;
    }
  }
  bool present = false;
  const std::int32_t before = ReadInt(EngineOf(c), name, &present);
  const bool seeding_starts = config_name && value != 0 &&
                              (name == "config.initialized" || name.find("Seeded") != std::string::npos) &&
                              before == 0;
  const bool changed = config_name && (!present || before != value);
  if (!EngineOf(c).AdmitIntVar(name)) return c.FailStoreFull(SystemScriptEngine::kIntVarCap);
  EngineOf(c).intVars[name] = value;
  if (seeding_starts && !store.IsSeeding()) store.SetSeeding();
  UserConfig::Instance().SetFromVar(name, value);
  if (changed) store.MarkConfigDirty();
  return c.Ok(NameValue("setVarInt", name, value));
}

bool GetVarInt(ApiCall& c) {
  if (c.Has(0) && c.Text(0) == "confirm.result") {
    bool found = false;
    const std::int32_t value = ReadInt(EngineOf(c), "confirm.result", &found);
    DebugPrintf("[SaveDiag] getVarInt(confirm.result) found=%d value=%d\n", found ? 1 : 0, found ? value : -1);
  }
  if (c.Count() != 1) return c.Fail("System.getVarInt requires name");
  const std::string name = c.Text(0);
  return c.Ok(NameValue("getVarInt", name, ReadVarIntWithConfig(EngineOf(c), name)));
}

bool TakeVarInt(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.takeVarInt requires name");
  const std::string name = c.Text(0);
  const std::int32_t value = ReadInt(EngineOf(c), name);
  if (!name.empty() && !name.starts_with("config.") && value != 0) EngineOf(c).SetVarInt(name, 0);
  return c.Ok(NameValue("takeVarInt", name, value));
}

bool GetDefaultInt(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("System.getDefaultInt requires name");
  std::int32_t value = c.Int(1, 0);
  GetApiVariableStore(EngineOf(c)).FindAuthorConfigDefault(c.Text(0), &value);
  return c.Bare(std::to_string(value));
}

bool GetSavedVarInt(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("System.getSavedVarInt requires name");
  std::int32_t value = c.Int(1, 0);
  GetApiVariableStore(EngineOf(c)).LoadSavedConfigVar(c.Text(0), &value);
  return c.Bare(std::to_string(value));
}

bool SetVarStr(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setVarStr requires name, value");
  const std::string name = c.Text(0);
  const std::string value = c.Text(1);
  if (!EngineOf(c).SetVarString(name, value)) return c.FailStoreFull(SystemScriptEngine::kStringVarCap);
  return c.Ok("System.setVarStr: " + name + "='" + value + "'");
}

bool GetVarStr(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.getVarStr requires name");
  const std::string name = c.Text(0);
  return c.Ok("System.getVarStr: " + name + "='" + EngineOf(c).GetVarString(name) + "'");
}

bool ConcatVarStr(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.concatVarStr requires name, value");
  const std::string name = c.Text(0);
  const std::string value = EngineOf(c).GetVarString(name) + c.Text(1);
  if (!EngineOf(c).SetVarString(name, value)) return c.FailStoreFull(SystemScriptEngine::kStringVarCap);
  return c.Ok("System.concatVarStr: " + name + "='" + value + "'");
}

bool ClearVars(ApiCall& c) {
  EngineOf(c).ClearVars();
  return c.Ok("System.clearVars ok");
}

enum class ArithOp { kAdd, kSub, kMul, kDiv, kMod };

bool Arithmetic(ApiCall& c, const char* method, ArithOp op, int default_operand) {
  if (c.Count() != 2) return c.Fail(std::string("System.") + method + " requires name, value");
  const std::string name = c.Text(0);
  const std::int64_t left = ReadInt(EngineOf(c), name);
  const std::int64_t right = c.Int(1, default_operand);
  if ((op == ArithOp::kDiv || op == ArithOp::kMod) && right == 0) {
    return c.Fail(std::string("System.") + method + ": division by zero");
  }
  std::int64_t result = 0;
  switch (op) {
    case ArithOp::kAdd: result = left + right; break;
    case ArithOp::kSub: result = left - right; break;
    case ArithOp::kMul: result = left * right; break;
    case ArithOp::kDiv: result = left / right; break;  // 64 bits: INT32_MIN / -1 wraps below
    case ArithOp::kMod: result = left % right; break;
  }
  const std::int32_t stored = Wrap32(result);
  if (!EngineOf(c).AdmitIntVar(name)) return c.FailStoreFull(SystemScriptEngine::kIntVarCap);
  EngineOf(c).intVars[name] = stored;
  return c.Ok(NameValue(method, name, stored));
}

bool AddVarInt(ApiCall& c) { return Arithmetic(c, "addVarInt", ArithOp::kAdd, 0); }
bool SubVarInt(ApiCall& c) { return Arithmetic(c, "subVarInt", ArithOp::kSub, 0); }
bool MulVarInt(ApiCall& c) { return Arithmetic(c, "mulVarInt", ArithOp::kMul, 1); }
bool DivVarInt(ApiCall& c) { return Arithmetic(c, "divVarInt", ArithOp::kDiv, 1); }
bool ModVarInt(ApiCall& c) { return Arithmetic(c, "modVarInt", ArithOp::kMod, 1); }

bool RandomInt(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("System.randomInt requires name, min, max");
  const std::string name = c.Text(0);
  const std::int32_t value = GetEngineRandom().NextInt(c.Int(1, 0), c.Int(2, 100));
  if (!EngineOf(c).AdmitIntVar(name)) return c.FailStoreFull(SystemScriptEngine::kIntVarCap);
  EngineOf(c).intVars[name] = value;
  return c.Ok(NameValue("randomInt", name, value));
}

bool RandomSeed(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.randomSeed requires seed");
  const std::int32_t seed = c.Int(0, 0);
  GetEngineRandom().Reseed(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
  return c.Ok("System.randomSeed: " + std::to_string(seed));
}

std::int32_t LocalTimeValue(const std::string& unit) {
  std::tm now{};
  if (!ReadLocalTime(&now)) return -1;
  if (unit.empty() || unit == "minutes") return now.tm_hour * 60 + now.tm_min;
  if (unit == "hour") return now.tm_hour;
  if (unit == "minute") return now.tm_min;
  if (unit == "second") return now.tm_sec;
  if (unit == "weekday") return now.tm_wday;
  if (unit == "day") return now.tm_mday;
  if (unit == "month") return now.tm_mon + 1;
  if (unit == "year") return now.tm_year + 1900;
  return -1;
}

bool GetLocalTime(ApiCall& c) {
  const std::int32_t value = LocalTimeValue(c.Text(0, "minutes"));
  const std::string target = c.Text(1);
  if (!target.empty() && !target.starts_with("config.")) {
    if (!EngineOf(c).AdmitIntVar(target)) return c.FailStoreFull(SystemScriptEngine::kIntVarCap);
    EngineOf(c).intVars[target] = value;
  }
  return c.Bare(std::to_string(value));
}

bool ScenarioVar(ApiCall& c, bool answer_presence) {
  const std::string& method = c.call.method;
  if (!c.Has(0)) return c.Fail("System." + method + " requires name");
  const std::string name = c.Text(0);
  std::int32_t value = 0;
  const bool found = GetApiVariableStore(EngineOf(c)).GetScenarioVar(name, &value);
  if (answer_presence) return c.Ok("System." + method + ": " + name + "=" + OneZero(found));
  if (!found) value = c.Int(1, 0);
  return c.Ok(NameValue(method, name, value));
}

bool GetScenarioVar(ApiCall& c) { return ScenarioVar(c, false); }
bool HasScenarioVar(ApiCall& c) { return ScenarioVar(c, true); }

enum class FlagOp { kSetSys, kSetClear, kSetFlow, kAddSys, kAddFlow };

bool FlagRow(ApiCall& c, FlagOp op) {
  const std::string& method = c.call.method;
  if (c.Count() != 2) return c.Fail("System." + method + " requires name, value");
  const std::string name = c.Text(0);
  if (name.empty()) return c.Fail("System." + method + ": name is empty");
  const std::int32_t value = c.Int(1, 0);
  ApiVariableStore& store = GetApiVariableStore(EngineOf(c));
  bool stored = false;
  switch (op) {
    case FlagOp::kSetSys: stored = store.SetSysFlag(name, value); break;
    case FlagOp::kSetClear: stored = store.SetClearFlag(name, value != 0); break;
    case FlagOp::kSetFlow: stored = store.SetFlowFlag(name, value); break;
    case FlagOp::kAddSys: stored = store.AddSysFlag(name, value); break;
    case FlagOp::kAddFlow: stored = store.AddFlowFlag(name, value); break;
  }
  if (!stored) return c.FailStoreFull(SystemScriptEngine::kFlagCap);
  store.MarkFlagsDirty();
  return c.Ok(NameValue(method, name, value));
}

bool SetSystemFlag(ApiCall& c) { return FlagRow(c, FlagOp::kSetSys); }
bool SetClearFlag(ApiCall& c) { return FlagRow(c, FlagOp::kSetClear); }
bool SetFlowchartFlag(ApiCall& c) { return FlagRow(c, FlagOp::kSetFlow); }
bool AddSystemFlag(ApiCall& c) { return FlagRow(c, FlagOp::kAddSys); }
bool AddFlowchartFlag(ApiCall& c) { return FlagRow(c, FlagOp::kAddFlow); }

bool ClearAllClearFlags(ApiCall& c) {
  ApiVariableStore& store = GetApiVariableStore(EngineOf(c));
  store.ClearClearFlags();
  store.MarkFlagsDirty();
  return c.Ok("System.clearAllClearFlags ok");
}

bool ObsoleteSaveRow(ApiCall& c) {
  return c.Fail("System." + c.call.method +
                " は使えません（未実装）。SaveSlot.saveState / SaveSlot.loadState / SaveSlot.hasState を使ってください");
}

constexpr ApiMethod kSystemVariables[] = {
    // args: name: text, value: int = 0; answer: "System.setVarInt: <name>=<value>"; does: sets the integer variable
    {"setVarInt", &SetVarInt},
    // args: name: text; answer: "System.getVarInt: <name>=<value>"; does: the integer variable, 0 when it has none;
    //   config.* names read the player's settings
    {"getVarInt", &GetVarInt},
    // args: name: text; answer: "System.takeVarInt: <name>=<value>"; does: the integer variable, which is then set to 0
    //   (a one-time request)
    {"takeVarInt", &TakeVarInt},
    // args: name: text, default: int = 0; answer: "<value>"; does: the value the game's defaults give the name, else
    //   the default
    {"getDefaultInt", &GetDefaultInt},
    // args: name: text, default: int = 0; answer: "<value>"; does: the value the system save holds for the setting
    //   variable, else the default
    {"getSavedVarInt", &GetSavedVarInt},
    // args: name: text, value: text; answer: "System.setVarStr: <name>='<value>'"; does: sets the text variable
    {"setVarStr", &SetVarStr},
    // args: name: text; answer: "System.getVarStr: <name>='<value>'"; does: the text variable, empty when it has none
    {"getVarStr", &GetVarStr},
    // args: name: text, value: text; answer: "System.concatVarStr: <name>='<value>'"; does: adds the text to the end of
    //   the text variable
    {"concatVarStr", &ConcatVarStr},
    // args: none; answer: "System.clearVars ok"; does: empties every integer and text variable (flags stay)
    {"clearVars", &ClearVars},
    // args: name: text, value: int = 0; answer: "System.addVarInt: <name>=<value>"; does: adds the value to the integer
    //   variable
    {"addVarInt", &AddVarInt},
    // args: name: text, value: int = 0; answer: "System.subVarInt: <name>=<value>"; does: takes the value from the
    //   integer variable
    {"subVarInt", &SubVarInt},
    // args: name: text, value: int = 1; answer: "System.mulVarInt: <name>=<value>"; does: multiplies the integer
    //   variable by the value
    {"mulVarInt", &MulVarInt},
    // args: name: text, divisor: int = 1; answer: "System.divVarInt: <name>=<value>"; does: divides the integer
    //   variable by the divisor, dropping the fraction
    {"divVarInt", &DivVarInt},
    // args: name: text, divisor: int = 1; answer: "System.modVarInt: <name>=<value>"; does: the remainder of the
    //   integer variable divided by the divisor
    {"modVarInt", &ModVarInt},
    // args: name: text, min: int = 0, max: int = 100; answer: "System.randomInt: <name>=<value>"; does: sets the
    //   integer variable to a random number from min to max
    {"randomInt", &RandomInt},
    // args: seed: int = 0; answer: "System.randomSeed: <seed>"; does: seeds the random numbers, so that the same seed
    //   gives the same numbers
    {"randomSeed", &RandomSeed},
    // args: unit: text = "minutes", variable: text = none; answer: "<value>"; does: the local time in the unit; a
    //   variable given gets it too
    {"getLocalTime", &GetLocalTime},
    // args: name: text, default: int = 0; answer: "System.getScenarioVar: <name>=<value>"; does: the scenario's
    //   variable, else the default
    {"getScenarioVar", &GetScenarioVar},
    // args: name: text; answer: "System.hasScenarioVar: <name>=<1|0>"; does: whether the scenario has the variable
    {"hasScenarioVar", &HasScenarioVar},
    // args: name: text, value: int; answer: "System.setSystemFlag: <name>=<value>"; does: sets the system flag (kept in
    //   the system save)
    {"setSystemFlag", &SetSystemFlag},
    // args: name: text, value: int; answer: "System.setClearFlag: <name>=<value>"; does: sets (not 0) or clears the
    //   clear flag (kept in the system save)
    {"setClearFlag", &SetClearFlag},
    // args: name: text, value: int; answer: "System.setFlowchartFlag: <name>=<value>"; does: sets the flow-chart flag
    //   (kept in the system save)
    {"setFlowchartFlag", &SetFlowchartFlag},
    // args: name: text, value: int; answer: "System.addSystemFlag: <name>=<value>"; does: adds the value to the system
    //   flag
    {"addSystemFlag", &AddSystemFlag},
    // args: name: text, value: int; answer: "System.addFlowchartFlag: <name>=<value>"; does: adds the value to the
    //   flow-chart flag
    {"addFlowchartFlag", &AddFlowchartFlag},
    // args: none; answer: "System.clearAllClearFlags ok"; does: clears every clear flag
    {"clearAllClearFlags", &ClearAllClearFlags},
    // args: any; answer: fails: use SaveSlot.saveState; does: is no longer used; SaveSlot.saveState saves
    {"saveData", &ObsoleteSaveRow},
    // args: any; answer: fails: use SaveSlot.loadState; does: is no longer used; SaveSlot.loadState loads
    {"loadData", &ObsoleteSaveRow},
    // args: any; answer: fails: use SaveSlot.hasState; does: is no longer used; SaveSlot.hasState asks
    {"hasSaveData", &ObsoleteSaveRow},
};

}  // namespace

std::span<const ApiMethod> SystemVariableMethods() { return kSystemVariables; }

}  // namespace torvex
