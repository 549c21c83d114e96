// What the System variable and flag rows need of the persistent store: the
// three flag families, the dirty marks, the seeding mark, the author's and
// the saved configuration values, and the scenario engine's variables. The
// default store works on the system script engine's own fields; a store set
// with SetApiVariableStore replaces it. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace torvex {

class SystemScriptEngine;

class ApiVariableStore {
 public:
  virtual ~ApiVariableStore() = default;
  /// The flag setters clamp to 0..9 (sums computed in 64 bits); false when
  /// the store refused a new name past its cap.
  virtual bool SetSysFlag(const std::string& name, std::int32_t value) = 0;
  virtual bool AddSysFlag(const std::string& name, std::int32_t amount) = 0;
  virtual bool SetFlowFlag(const std::string& name, std::int32_t value) = 0;
  virtual bool AddFlowFlag(const std::string& name, std::int32_t amount) = 0;
  virtual bool SetClearFlag(const std::string& name, bool on) = 0;
  virtual void ClearClearFlags() = 0;
  virtual void MarkFlagsDirty() = 0;
  virtual void MarkConfigDirty() = 0;
  /// The seeding mark (set by the first move of config.initialized).
  virtual bool IsSeeding() const = 0;
  virtual void SetSeeding() = 0;
  /// Clears the seeding mark and lays the author's defaults over the
  /// config.* variables that exist (changed ones through the settings record,
  /// marking the configuration dirty).
  virtual void ApplyAuthorConfigDefaults() = 0;
  /// False when the name has no author default / saved value / scenario
  /// variable.
  virtual bool FindAuthorConfigDefault(const std::string& name, std::int32_t* value) const = 0;
  virtual bool LoadSavedConfigVar(const std::string& name, std::int32_t* value) const = 0;
  virtual bool GetScenarioVar(const std::string& name, std::int32_t* value) const = 0;
};

/// The store in use: the one set, else the engine-backed default.
ApiVariableStore& GetApiVariableStore(SystemScriptEngine& engine);
/// Null restores the default.
void SetApiVariableStore(ApiVariableStore* store);

/// The local calendar time (or the host surroundings' answer); false when
/// the clock or conversion fails.
bool ReadLocalTime(std::tm* out);

/// Flag value after a set or an addition: clamped to 0..9.
std::int32_t ClampFlagValue(std::int64_t value);

/// An integer variable as System.getVarInt reads it (0 when absent): a
/// config.* name answers the player's setting (UserConfig) when it has one,
/// and the variable takes that value.
std::int32_t ReadVarIntWithConfig(SystemScriptEngine& engine, const std::string& name);

}  // namespace torvex
