// System rows that choose and run branch code: switches, comparisons, exec,
// timelines and the config.ini switches.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/debug_output.h"
#include "platform/ini.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/system_branching.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/work_key.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

/// Of a quoted argument its text, of any other its source text unchanged.
std::string BranchCode(const ApiCall& c, std::size_t i) {
  const ScriptArg& arg = c.call.args[i];
  return arg.quoted ? arg.text : arg.raw;
}

/// Runs the code; `head` + " ok"/" failed" (+ " -> " + the error text).
bool RunBranch(ApiCall& c, const std::string& head, std::size_t i) {
  std::string error;
  const bool ok = EngineOf(c).ExecuteString(BranchCode(c, i), error);
  std::string text = head + (ok ? " ok" : " failed");
  if (!error.empty()) text += " -> " + error;
  return ok ? c.Ok(text) : c.Fail(text);
}

/// Runs the branch of `mode` among the codes from `first`.
bool RunSelected(ApiCall& c, const std::string& head, std::int32_t mode, std::size_t first) {
  const std::size_t branches = c.Count() - first;
  if (mode < 0 || static_cast<std::size_t>(mode) >= branches) {
    return c.Ok("System." + c.call.method + ": mode out of range -> " + std::to_string(mode));
  }
  return RunBranch(c, head + " -> branch " + std::to_string(mode), first + static_cast<std::size_t>(mode));
}

/// A whole base-10 32-bit integer, else nothing.
bool ParseBase10(const std::string& text, std::int32_t* out) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  *out = value;
  return true;
}

bool Switch(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("System.switch requires at least 2 arguments (mode, code...)");
  return RunSelected(c, "System.switch", c.Int(0, 0), 1);
}

bool SwitchVar(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("System.switchVar requires varName and at least 1 branch code");
  const std::string name = c.Text(0);
  return RunSelected(c, "System.switchVar(" + name + ")", EngineOf(c).GetVarInt(name), 1);
}

bool SwitchEnv(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("System.switchEnv requires varName, defaultInt, and at least 1 branch code");
  const std::string name = c.Text(0);
  std::int32_t mode = c.Int(1, 0);
  bool refused = false;
  if (IsDistributionBuild() && name.size() >= 7) {
    std::string prefix = name.substr(0, 7);
    for (char& ch : prefix) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (prefix == "TORVEX_") {
      refused = true;
      ReportRefusedSwitch(name);
    }
  }
  const char* value = refused || name.empty() ? nullptr : std::getenv(name.c_str());
  if (value != nullptr && value[0] != '\0') ParseBase10(value, &mode);
  return RunSelected(c, "System.switchEnv(" + name + ")", mode, 2);
}

bool SwitchArg(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("System.switchArg requires index, defaultInt, and at least 1 branch code");
  std::int32_t mode = c.Int(1, 0);
  std::string argument;
  if (ReadProcessArgument(c.Int(0, 0), &argument)) ParseBase10(argument, &mode);
  return RunSelected(c, "System.switchArg", mode, 2);
}

bool SwitchIni(ApiCall& c) {
  if (c.Count() < 4) {
    return c.Fail("System.switchIni requires section, key, defaultInt, and at least 1 branch code");
  }
  std::int32_t mode = c.Int(2, 0);
  if (CheckConfigIniUse("System.switchIni") == ConfigIniUse::kInUse) {
    mode = ReadIniInt(GetConfigIniPath(), c.Text(0), c.Text(1), mode);
  }
  return RunSelected(c, "System.switchIni", mode, 3);
}

enum class Compare { kEq, kNe, kGt, kLt, kGe, kLe, kStrEq, kStrNe };

bool IfVar(ApiCall& c, Compare op) {
  const std::string& method = c.call.method;
  if (c.Count() != 3 && c.Count() != 4) {
    return c.Fail("System." + method + " requires name, value, codeIf[, codeElse]");
  }
  const std::string name = c.Text(0);
  bool holds = false;
  if (op == Compare::kStrEq || op == Compare::kStrNe) {
    holds = (EngineOf(c).GetVarString(name) == c.Text(1)) == (op == Compare::kStrEq);
  } else {
    const std::int64_t left = EngineOf(c).GetVarInt(name);
    const std::int64_t right = c.Int(1, 0);
    switch (op) {
      case Compare::kEq: holds = left == right; break;
      case Compare::kNe: holds = left != right; break;
      case Compare::kGt: holds = left > right; break;
      case Compare::kLt: holds = left < right; break;
      case Compare::kGe: holds = left >= right; break;
      default: holds = left <= right; break;
    }
  }
  if (holds) return RunBranch(c, "System." + method, 2);
  if (c.Count() == 4) return RunBranch(c, "System." + method, 3);
  return c.Ok("System." + method + " -> false (no-op)");
}

bool IfVarEquals(ApiCall& c) { return IfVar(c, Compare::kEq); }
bool IfVarNotEquals(ApiCall& c) { return IfVar(c, Compare::kNe); }
bool IfVarGreater(ApiCall& c) { return IfVar(c, Compare::kGt); }
bool IfVarLess(ApiCall& c) { return IfVar(c, Compare::kLt); }
bool IfVarGreaterOrEqual(ApiCall& c) { return IfVar(c, Compare::kGe); }
bool IfVarLessOrEqual(ApiCall& c) { return IfVar(c, Compare::kLe); }
bool IfVarStrEquals(ApiCall& c) { return IfVar(c, Compare::kStrEq); }
bool IfVarStrNotEquals(ApiCall& c) { return IfVar(c, Compare::kStrNe); }

bool Exec(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.exec requires 1 argument (code string)");
  return RunBranch(c, "System.exec", 0);
}

bool Timeline(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.timeline requires 1 argument (definition)");
  const std::vector<TimelineStep> steps = ParseTimeline(BranchCode(c, 0));
  if (steps.empty()) return c.Fail("System.timeline: no steps parsed");
  const std::vector<std::int64_t> delays = TimelineDelays(steps);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (delays[i] >= 1) ApiWaitMs(static_cast<int>(std::min<std::int64_t>(delays[i], INT_MAX)));
    if (steps[i].code.empty()) continue;
    std::string error;
    if (!EngineOf(c).ExecuteString(steps[i].code, error)) {
      return c.Fail("System.timeline step failed" + (error.empty() ? std::string() : " -> " + error));
    }
  }
  return c.Ok("System.timeline ok: steps=" + std::to_string(steps.size()));
}

bool IfIniEnabled(ApiCall& c) {
  if (c.Count() != 1 && c.Count() != 2) return c.Fail("System.ifIniEnabled requires codeIf[, codeElse]");
  if (IsIniEnabled()) return RunBranch(c, "System.ifIniEnabled", 0);
  if (c.Count() == 2) return RunBranch(c, "System.ifIniEnabled", 1);
  return c.Ok("System.ifIniEnabled -> false (no-op)");
}

bool IfIniBool(ApiCall& c) {
  if (c.Count() != 4 && c.Count() != 5) {
    return c.Fail("System.ifIniBool requires section, key, defaultBool, codeIf[, codeElse]");
  }
  bool value = c.Bool(2, false);
  if (CheckConfigIniUse("System.ifIniBool") == ConfigIniUse::kInUse) {
    value = ReadIniInt(GetConfigIniPath(), c.Text(0), c.Text(1), value ? 1 : 0) != 0;
  }
  if (value) return RunBranch(c, "System.ifIniBool", 3);
  if (c.Count() == 5) return RunBranch(c, "System.ifIniBool", 4);
  return c.Ok("System.ifIniBool -> false (no-op)");
}

bool SetIniEnabledMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setIniEnabled requires 1 argument (bool)");
  const bool on = c.Bool(0, true);
  SetIniEnabled(on);
  return c.Ok(std::string("System.setIniEnabled -> ") + (on ? "ON" : "OFF"));
}

bool SetIniBool(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("System.setIniBool requires section, key, value");
  const ConfigIniUse use = CheckConfigIniUse("System.setIniBool");
  if (use == ConfigIniUse::kSwitchedOff) return c.Ok("System.setIniBool ignored (ini disabled)");
  const std::string section = c.Text(0);
  const std::string key = c.Text(1);
  const bool ok = use != ConfigIniUse::kRefused &&
                  WriteIniString(GetConfigIniPath(), section, key, c.Bool(2, false) ? "1" : "0");
  const std::string text = "System.setIniBool(" + section + "," + key + ") -> " + (ok ? "ok" : "failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool SetIniAutoCreateMethod(ApiCall& c) {
  bool& s_noted = HostState().iniAutoCreateNoted;
  const bool on = c.Bool(0, false);
  SetIniAutoCreate(false);
  if (!on) return c.Bare("");
  if (!s_noted) {
    s_noted = true;
    DebugPrintf("%s\n",
                "[config.ini] System.setIniAutoCreate は使えなくなりました（1.0.5。エンジンは config.ini を作りません）。"
                "ini を使うときは、エンジンのフォルダーの IniSample\\config.ini を exe の横へコピーしてください");
  }
  return c.Ok("System.setIniAutoCreate ignored (1.0.5: copy IniSample\\config.ini next to the exe)");
}

constexpr ApiMethod kSystemBranching[] = {
    // args: mode: int = 0, code0: text, code1: text, and more; answer: "System.switch -> branch <mode>"; does: runs the
    //   code of the mode's number
    {"switch", &Switch},
    // args: variable: text, code0: text, code1: text, and more; answer: "System.switchVar(<variable>) -> branch <n>";
    //   does: runs the code of the integer variable's value
    {"switchVar", &SwitchVar},
    // args: name: text, default: int = 0, code0: text, and more; answer: "System.switchEnv(<name>) -> branch <n>";
    //   does: runs the code of the number in the environment variable TORVEX_<name>, else of the default
    {"switchEnv", &SwitchEnv},
    // args: index: int = 0, default: int = 0, code0: text, and more; answer: "System.switchArg -> branch <n>"; does:
    //   runs the code of the number in the program's command-line argument, else of the default
    {"switchArg", &SwitchArg},
    // args: section: text, key: text, default: int = 0, code0: text, and more; answer: "System.switchIni -> branch
    //   <n>"; does: runs the code of the number config.ini holds under the section and key, else of the default (also
    //   when the game refuses the file, which it logs)
    {"switchIni", &SwitchIni},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarEquals -> false (no-op)"; does: runs codeIf when the integer variable equals the value, else
    //   codeElse
    {"ifVarEquals", &IfVarEquals},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarNotEquals -> false (no-op)"; does: runs codeIf when the integer variable differs from the value,
    //   else codeElse
    {"ifVarNotEquals", &IfVarNotEquals},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarGreater -> false (no-op)"; does: runs codeIf when the integer variable is greater than the value,
    //   else codeElse
    {"ifVarGreater", &IfVarGreater},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarLess -> false (no-op)"; does: runs codeIf when the integer variable is less than the value, else
    //   codeElse
    {"ifVarLess", &IfVarLess},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarGreaterOrEqual -> false (no-op)"; does: runs codeIf when the integer variable is at least the
    //   value, else codeElse
    {"ifVarGreaterOrEqual", &IfVarGreaterOrEqual},
    // args: name: text, value: int, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarLessOrEqual -> false (no-op)"; does: runs codeIf when the integer variable is at most the value,
    //   else codeElse
    {"ifVarLessOrEqual", &IfVarLessOrEqual},
    // args: name: text, value: text, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarStrEquals -> false (no-op)"; does: runs codeIf when the text variable equals the text, else
    //   codeElse
    {"ifVarStrEquals", &IfVarStrEquals},
    // args: name: text, value: text, codeIf: text, codeElse: text = none; answer: what the code run answers, or
    //   "System.ifVarStrNotEquals -> false (no-op)"; does: runs codeIf when the text variable differs from the text,
    //   else codeElse
    {"ifVarStrNotEquals", &IfVarStrNotEquals},
    // args: code: text; answer: "System.exec ok", else "System.exec failed -> <error>"; does: runs the script code
    {"exec", &Exec},
    // args: definition: text; answer: "System.timeline ok: steps=<n>"; does: runs the steps of the definition one after
    //   the other
    {"timeline", &Timeline},
    // args: codeIf: text, codeElse: text = none; answer: "System.ifIniEnabled ok", or "System.ifIniEnabled -> false
    //   (no-op)"; does: runs codeIf while the use of config.ini is switched on, else codeElse
    {"ifIniEnabled", &IfIniEnabled},
    // args: section: text, key: text, default: bool = false, codeIf: text, codeElse: text = none; answer:
    //   "System.ifIniBool ok", or "System.ifIniBool -> false (no-op)"; does: runs codeIf when config.ini's value under
    //   the section and key is on (else the default, also when the game refuses the file, which it logs), else
    //   codeElse
    {"ifIniBool", &IfIniBool},
    // args: enabled: bool = true; answer: "System.setIniEnabled -> ON" or "System.setIniEnabled -> OFF"; does: whether
    //   config.ini is read and written
    {"setIniEnabled", &SetIniEnabledMethod},
    // args: section: text, key: text, value: bool = false; answer: "System.setIniBool(<section>,<key>) -> ok", "...
    //   -> failed", or "System.setIniBool ignored (ini disabled)"; does: writes 1 or 0 under the section and key of
    //   config.ini, while it is in use; a file the game refuses is left as it is (logged), and the call fails
    {"setIniBool", &SetIniBool},
    // args: create: bool = false; answer: empty, or a note that it is no longer used; does: is no longer used: the
    //   engine does not make config.ini; copy the sample next to the program
    {"setIniAutoCreate", &SetIniAutoCreateMethod},
};

}  // namespace

std::span<const ApiMethod> SystemBranchingMethods() { return kSystemBranching; }

}  // namespace torvex
