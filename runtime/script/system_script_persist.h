// Persistent flags and configuration variables of the system script engine:
// the flag comparison, the saved list forms and the bridges through which
// other subsystems reach the one engine. Every bridge is a no-op answering
// 0 / false while no engine exists or an argument is missing. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/save/system/system_save_data.h"

namespace torvex {

class SystemScriptEngine;

/// "==", "!=", "<", "<=", ">", ">=" (exact text); anything else is false.
bool CompareFlagValue(int value, const std::string& op, int operand);
/// The flags as saved: `sys.`, then `clr.` (0/1), then `flw.` entries, each
/// family in ascending name order.
std::vector<SavedVar> CollectPersistFlags(const SystemScriptEngine& engine);
/// Applies a saved list over the maps: values clamped, unknown prefixes and
/// names of 4 bytes or fewer skipped.
void ApplyPersistFlagList(SystemScriptEngine& engine, const std::vector<SavedVar>& list);
/// At least 8 bytes and starting with "config.".
bool IsConfigVarName(const std::string& name);

// Bridges for other subsystems.
/// Runs a system-script file; the error text is dropped.
bool RunScriptFile(const char* path);
void FlushScriptConfigVars();
/// The delayed configuration save, when it is due.
void RunDueConfigSave();
/// Flags, then configuration variables (shutdown and some scenario commands).
void FlushScriptPersistentState();
int GetScriptVarInt(const char* name);
void SetScriptVarInt(const char* name, int value);
int GetScriptSysFlag(const char* name);
/// setsysflag / addsysflag / setclearflag / setflowflag / addflowflag (exact
/// lower case); marks the flags dirty. False for another command.
bool ApplyPersistFlagCommand(const char* command, const char* name, int value);
/// The system flag kind + "." + file stem := 1.
void MarkAssetSeen(const char* kind, const char* path);
/// The system flag "bgm." + file stem := 1.
void MarkBgmHeard(const char* path);
/// The system flag "voice." + file stem := 1.
void MarkVoiceHeard(const char* path);

}  // namespace torvex
