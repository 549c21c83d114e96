// The engine-backed variable store and the local clock.
#include "runtime/api/host/system_variables.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

class EngineVariableStore final : public ApiVariableStore {
 public:
  explicit EngineVariableStore(SystemScriptEngine& engine) : m_engine(engine) {}

  bool SetSysFlag(const std::string& name, std::int32_t value) override { return m_engine.SetSysFlag(name, value); }
  bool AddSysFlag(const std::string& name, std::int32_t amount) override { return m_engine.AddSysFlag(name, amount); }
  bool SetFlowFlag(const std::string& name, std::int32_t value) override {
    return m_engine.SetFlowFlag(name, value);
  }
  bool AddFlowFlag(const std::string& name, std::int32_t amount) override {
    return m_engine.AddFlowFlag(name, amount);
  }
  bool SetClearFlag(const std::string& name, bool on) override { return m_engine.SetClearFlag(name, on); }
  void ClearClearFlags() override { m_engine.ClearClearFlags(); }
  void MarkFlagsDirty() override { m_engine.persistDirty = true; }
  void MarkConfigDirty() override { m_engine.configDirty = true; }
  bool IsSeeding() const override { return m_engine.authorSeedPending; }
  void SetSeeding() override { m_engine.authorSeedPending = true; }
  void ApplyAuthorConfigDefaults() override {
    m_engine.authorSeedPending = false;
    for (const auto& [name, value] : AuthorConfigDefaults()) {
      const auto it = m_engine.intVars.find(name);
      if (it == m_engine.intVars.end() || it->second == value) continue;
      it->second = value;
      UserConfig::Instance().SetFromVar(name, value);
      m_engine.configDirty = true;
    }
  }

  bool FindAuthorConfigDefault(const std::string& name, std::int32_t* value) const override {
    for (const auto& [key, stored] : AuthorConfigDefaults()) {
      if (key == name) {
        *value = stored;
        return true;
      }
    }
    return false;
  }
  bool LoadSavedConfigVar(const std::string& name, std::int32_t* value) const override {
    std::vector<SavedVar> vars;
    if (name.empty() || !LoadGameConfigVars(&vars)) return false;
    for (const SavedVar& var : vars) {
      if (var.name == name) {
        *value = var.value;
        return true;
      }
    }
    return false;
  }
  bool GetScenarioVar(const std::string& name, std::int32_t* value) const override {
    const ScenarioScriptEngine* scenario = m_engine.scenarioEngine;
    if (scenario == nullptr || scenario->scriptPath.empty() || name.starts_with("__")) return false;
    const auto it = scenario->variables.find(name);
    if (it == scenario->variables.end()) return false;
    *value = it->second;
    return true;
  }

 private:
  SystemScriptEngine& m_engine;
};

ApiVariableStore* g_store = nullptr;

}  // namespace

ApiVariableStore& GetApiVariableStore(SystemScriptEngine& engine) {
  if (g_store != nullptr) return *g_store;
  thread_local SystemScriptEngine* s_engine = nullptr;
  thread_local std::unique_ptr<EngineVariableStore> s_default;
  if (s_engine != &engine || !s_default) {
    s_default = std::make_unique<EngineVariableStore>(engine);
    s_engine = &engine;
  }
  return *s_default;
}

void SetApiVariableStore(ApiVariableStore* store) { g_store = store; }

bool ReadLocalTime(std::tm* out) {
  if (const auto& source = GetHostScreen().surroundings.localTime) return source(out);
  const auto now = static_cast<std::time_t>(WallClockSeconds());
  if (now == static_cast<std::time_t>(-1)) return false;
  return localtime_r(&now, out) != nullptr;
}

std::int32_t ClampFlagValue(std::int64_t value) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 9)); }

std::int32_t ReadVarIntWithConfig(SystemScriptEngine& engine, const std::string& name) {
  const auto it = engine.intVars.find(name);
  std::int32_t value = it == engine.intVars.end() ? 0 : it->second;
  std::int32_t config_value = 0;
  if (IsConfigVarName(name) && UserConfig::Instance().GetFromVar(name, &config_value)) {
    if (config_value != value) engine.intVars[name] = config_value;
    value = config_value;
  }
  return value;
}

}  // namespace torvex
