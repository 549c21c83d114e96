/*
 * Holds the script engine's three flag families and its configuration variables in memory and
 * moves them to and from the saves. Writes pass through the engine's setters, which limit how many
 * names are kept, while the free functions at the end fetch the current engine and do nothing
 * useful without one. Each half has a restored mark and a dirty mark: a flush writes only when
 * both are set, so the restore has to run before changes can reach the save. The flags are written
 * as one complete list, whereas the configuration variables are merged into the list already
 * saved.
 */
#include "runtime/script/system_script_persist.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "runtime/core/user_config.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

// Length of "sys.", "clr." and "flw."; ApplyPersistFlagList cuts names at this count, so a new
// family needs a prefix of the same length.
constexpr std::size_t kFlagPrefixSize = 4;

// Flags live in 0..9. The 64-bit parameter lets AddFlag pass a sum that would overflow an int: 7 +
// 5 is stored as 9, 2 - 5 as 0.
std::int32_t ClampFlag(std::int64_t value) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 9)); }

// An absent flag reads as 0 and is not inserted, so a mere query never adds a name that AdmitFlag
// has not seen.
int ReadFlag(const std::map<std::string, std::int32_t>& flags, const std::string& name) {
  const auto it = flags.find(name);
  return it == flags.end() ? 0 : it->second;
}

void AddFlag(std::map<std::string, std::int32_t>* flags, const std::string& name, int delta) {
  (*flags)[name] = ClampFlag(static_cast<std::int64_t>(ReadFlag(*flags, name)) + delta);
}

bool Present(const char* text) { return text != nullptr && *text != '\0'; }

// Sets a seen or heard mark; marks the flags dirty only when it changed.
void SetMark(const std::string& prefix, const char* path) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr || !Present(path)) return;
  const std::string stem = FileStemForSeenMark(path);
  if (stem.empty()) return;
  const std::string name = prefix + stem;
  // Repeated marks stop here, which keeps the flags from turning dirty each time the same asset is
  // shown or played. A flag with another value, say 3, is put back to 1.
  if (engine->GetSysFlag(name) == 1) return;
  engine->SetSysFlag(name, 1);
  engine->persistDirty = true;
}

}  // namespace

// ---- flags ----

bool CompareFlagValue(int value, const std::string& op, int operand) {
  // Operators are matched by their exact text; anything else, a single "=" for instance, compares
  // as false.
  if (op == "==") return value == operand;
  if (op == "!=") return value != operand;
  if (op == "<") return value < operand;
  if (op == "<=") return value <= operand;
  if (op == ">") return value > operand;
  if (op == ">=") return value >= operand;
  return false;
}

// Flag names are counted with their family prefix, as the system save's
// text form writes them.
template <typename Map>
bool SystemScriptEngine::AdmitFlag(const Map& flags, const std::string& name) {
  // The three families share one budget, so a name new to one map is weighed against the entries
  // of all of them. The setters ask before they use operator[], since that would insert the name
  // and make it look known.
  const std::size_t entries = sysFlags.size() + clearFlags.size() + flowFlags.size();
  return m_flag_budget.AdmitName(entries, flags.count(name) != 0, kFlagPrefixSize + EscapedVarNameSize(name));
}

// Does not touch persistDirty: the callers set it, and that lets a restore use the same setter
// without causing a write.
bool SystemScriptEngine::SetSysFlag(const std::string& name, int value) {
  if (!AdmitFlag(sysFlags, name)) return false;
  sysFlags[name] = ClampFlag(value);
  return true;
}
bool SystemScriptEngine::AddSysFlag(const std::string& name, int delta) {
  if (!AdmitFlag(sysFlags, name)) return false;
  AddFlag(&sysFlags, name, delta);
  return true;
}
int SystemScriptEngine::GetSysFlag(const std::string& name) const { return ReadFlag(sysFlags, name); }
bool SystemScriptEngine::CheckSysFlag(const std::string& name, const std::string& op, int operand) const {
  return CompareFlagValue(GetSysFlag(name), op, operand);
}
bool SystemScriptEngine::SetFlowFlag(const std::string& name, int value) {
  if (!AdmitFlag(flowFlags, name)) return false;
  flowFlags[name] = ClampFlag(value);
  return true;
}
bool SystemScriptEngine::AddFlowFlag(const std::string& name, int delta) {
  if (!AdmitFlag(flowFlags, name)) return false;
  AddFlag(&flowFlags, name, delta);
  return true;
}
int SystemScriptEngine::GetFlowFlag(const std::string& name) const { return ReadFlag(flowFlags, name); }
bool SystemScriptEngine::CheckFlowFlag(const std::string& name, const std::string& op, int operand) const {
  return CompareFlagValue(GetFlowFlag(name), op, operand);
}
// Setting false keeps the entry, so the name still counts in the budget and is still saved, as 0.
bool SystemScriptEngine::SetClearFlag(const std::string& name, bool value) {
  if (!AdmitFlag(clearFlags, name)) return false;
  clearFlags[name] = value;
  return true;
}
bool SystemScriptEngine::GetClearFlag(const std::string& name) const {
  const auto it = clearFlags.find(name);
  return it != clearFlags.end() && it->second;
}
void SystemScriptEngine::ClearClearFlags() {
  std::size_t bytes = 0;
  // Must use the same size formula as AdmitFlag and run before the clear, which destroys the names
  // being measured.
  for (const auto& [name, value] : clearFlags) bytes += kFlagPrefixSize + EscapedVarNameSize(name);
  m_flag_budget.Change(bytes, 0);
  clearFlags.clear();
}

// The prefixes keep equal names of different families apart: "a" as a system flag and as a flow
// flag become "sys.a" and "flw.a".
std::vector<SavedVar> CollectPersistFlags(const SystemScriptEngine& engine) {
  std::vector<SavedVar> list;
  list.reserve(engine.sysFlags.size() + engine.clearFlags.size() + engine.flowFlags.size());
  for (const auto& [name, value] : engine.sysFlags) list.push_back({"sys." + name, value});
  for (const auto& [name, value] : engine.clearFlags) list.push_back({"clr." + name, value ? 1 : 0});
  for (const auto& [name, value] : engine.flowFlags) list.push_back({"flw." + name, value});
  return list;
}

// Merges into the present flags: those missing from the list keep their values. Entries pass
// through the setters, so a saved 40 comes back as 9 and an unknown prefix is dropped.
void ApplyPersistFlagList(SystemScriptEngine& engine, const std::vector<SavedVar>& list) {
  for (const SavedVar& entry : list) {
    // A bare "sys." has no flag name after its prefix and is skipped.
    if (entry.name.size() <= kFlagPrefixSize) continue;
    const std::string prefix = entry.name.substr(0, kFlagPrefixSize);
    const std::string name = entry.name.substr(kFlagPrefixSize);
    if (prefix == "sys.") {
      engine.SetSysFlag(name, entry.value);
    } else if (prefix == "clr.") {
      engine.SetClearFlag(name, entry.value != 0);
    } else if (prefix == "flw.") {
      engine.SetFlowFlag(name, entry.value);
    }
  }
}

void SystemScriptEngine::FlushPersistFlags() {
  // Before the restore the maps lack the saved flags, and writing them out would replace the
  // fuller list.
  if (!persistRestored || !persistDirty) return;
  const std::vector<SavedVar> list = CollectPersistFlags(*this);
  persistDirty = false;
  SavePersistFlags(list);
}

void SystemScriptEngine::RestorePersistFlags() {
  std::vector<SavedVar> list;
  if (LoadPersistFlags(&list)) ApplyPersistFlagList(*this, list);
  persistDirty = false;
  // Set even when nothing could be loaded, otherwise a first run could never write its flags.
  persistRestored = true;
}

// ---- configuration variables ----

bool IsConfigVarName(const std::string& name) { return name.size() >= 8 && name.compare(0, 7, "config.") == 0; }

void SystemScriptEngine::SetVarInt(const std::string& name, int value) {
  if (!AdmitIntVar(name)) return;
  bool changed = false;
  if (IsConfigVarName(name)) {
    // The old value has to be compared before the assignment below. A variable not yet present
    // counts as changed, even when it is set to 0.
    const auto it = intVars.find(name);
    changed = it == intVars.end() || it->second != value;
  }
  intVars[name] = value;
  UserConfig::Instance().SetFromVar(name, value);
  if (changed && configRestored) {
    configDirty = true;
    ScheduleConfigSave();
  }
}

// Schedules no save, unlike SetVarInt; the change waits for the next FlushConfigVars.
void SystemScriptEngine::MarkConfigDirty() {
  if (configRestored) configDirty = true;
}

void SystemScriptEngine::FlushConfigVars() {
  if (!configRestored || !configDirty) return;
  configDirty = false;
  const UserConfig& config = UserConfig::Instance();
  // The settings' own names are few and always kept.
  config.ExportToVars(
      [this](const std::string& name, std::int32_t value) {
        // Written straight into the map, because SetVarInt would feed the value back into the
        // settings and could mark the variables dirty again during the flush.
        intVars[name] = value;
        CountConfigName(name);
      },
      config.windowTopMost, GetVarInt("config.screenMode"));
  // The saved list is the base of the merge, so saved names the engine does not hold survive.
  // Saved a=1, b=2 with b=5, c=7 in memory (each under "config.") gives a=1, b=5, c=7.
  std::vector<SavedVar> list;
  if (!LoadGameConfigVars(&list)) list.clear();
  // One look-up a variable: a long list is merged in linear time. The
  // list's room is taken first, so the names the index views stay put.
  list.reserve(list.size() + intVars.size());
  std::unordered_map<std::string_view, std::size_t> saved_at;
  saved_at.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) saved_at.emplace(list[i].name, i);
  for (const auto& [name, value] : intVars) {
    if (!IsConfigVarName(name)) continue;
    const auto it = saved_at.find(name);
    if (it != saved_at.end()) {
      list[it->second].value = value;
    } else {
      list.push_back({name, value});
    }
  }
  // A write that failed (a full disk) leaves the variables owed: the next
  // flush writes them, the next change's, an immediate one or the quit's.
  if (!list.empty() && !SaveGameConfigVars(list)) configDirty = true;
}

void SystemScriptEngine::RestoreConfigVars() {
  std::vector<SavedVar> saved;
  if (LoadGameConfigVars(&saved)) {
    for (const SavedVar& entry : saved) {
      // Bypasses SetVarInt, so a loaded value is neither refused by AdmitIntVar nor treated as a
      // change.
      intVars[entry.name] = entry.value;
      // The section keeps every saved name, so each counts against its cap.
      CountConfigName(entry.name);
      UserConfig::Instance().SetFromVar(entry.name, entry.value);
    }
  } else {
    saved.clear();
  }
  for (const auto& [name, value] : AuthorConfigDefaults()) {
    const bool in_save =
        std::any_of(saved.begin(), saved.end(), [&name = name](const SavedVar& v) { return v.name == name; });
    std::int32_t current = 0;
    // An author default applies only to a name that is absent from the save and that the settings
    // know; a saved choice wins. `current` merely receives the value of that test.
    if (!in_save && UserConfig::Instance().GetFromVar(name, &current)) UserConfig::Instance().SetFromVar(name, value);
  }
  // These two carry the "config." prefix and so are saved with the rest; they are zeroed after the
  // load so that values from an earlier run do not carry over.
  intVars["config.fromScenario"] = 0;
  intVars["config.running"] = 0;
  configRestored = true;
}

// Works once per pending seed and, unlike the restore, overrides values already held: a variable
// at 100 with a default of 80 becomes 80. Variables the engine does not hold are not created.
void SystemScriptEngine::OverlayAuthorDefaults() {
  if (!authorSeedPending) return;
  authorSeedPending = false;
  for (const auto& [name, value] : AuthorConfigDefaults()) {
    const auto it = intVars.find(name);
    if (it == intVars.end() || it->second == value) continue;
    it->second = value;
    UserConfig::Instance().SetFromVar(name, value);
    if (configRestored) configDirty = true;
  }
}

// ---- bridges ----

bool RunScriptFile(const char* path) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr || !Present(path)) return false;
  std::string result;
  return engine->ExecFile(path, result);
}

void FlushScriptConfigVars() {
  if (SystemScriptEngine* engine = SystemScriptEngine::Instance()) engine->FlushConfigVars();
}

void RunDueConfigSave() {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  // The engine is tested first, so without one the due save is not taken.
  if (engine == nullptr || !TakeDueConfigSave()) return;
  engine->FlushConfigVars();
}

void FlushPersistentState() { FlushScriptPersistentState(); }

void FlushScriptPersistentState() {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  engine->FlushPersistFlags();
  engine->FlushConfigVars();
}

int GetScriptVarInt(const char* name) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  // Only a null name is turned away here; GetScriptSysFlag also answers 0 for an empty one.
  return engine == nullptr || name == nullptr ? 0 : engine->GetVarInt(name);
}

void SetScriptVarInt(const char* name, int value) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine != nullptr && name != nullptr) engine->SetVarInt(name, value);
}

int GetScriptSysFlag(const char* name) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine == nullptr || !Present(name) ? 0 : engine->GetSysFlag(name);
}

// True means the command was recognised, not that the budget admitted the flag. An unknown command
// returns before persistDirty is set.
bool ApplyPersistFlagCommand(const char* command, const char* name, int value) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr || command == nullptr || !Present(name)) return false;
  const std::string c = command;
  if (c == "setsysflag") {
    engine->SetSysFlag(name, value);
  } else if (c == "addsysflag") {
    engine->AddSysFlag(name, value);
  } else if (c == "setclearflag") {
    engine->SetClearFlag(name, value != 0);
  } else if (c == "setflowflag") {
    engine->SetFlowFlag(name, value);
  } else if (c == "addflowflag") {
    engine->AddFlowFlag(name, value);
  } else {
    return false;
  }
  engine->persistDirty = true;
  return true;
}

void MarkAssetSeen(const char* kind, const char* path) {
  if (!Present(kind)) return;
  // The kind becomes the flag's prefix, so kind "bgm" shares its marks with MarkBgmHeard.
  SetMark(std::string(kind) + ".", path);
}
// Marks are ordinary system flags: a stem "x" is kept as "bgm.x" and saved as "sys.bgm.x".
void MarkBgmHeard(const char* path) { SetMark("bgm.", path); }
void MarkVoiceHeard(const char* path) { SetMark("voice.", path); }

}  // namespace torvex
