#include "runtime/script/game2d_system_hooks.h"

#include "runtime/core/work_key.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"

namespace torvex {
namespace Game2DSystemHooks {

bool TextSource::ReadText(const std::string& name, std::string& text) { return ReadScenarioScriptByName(name, text); }

bool ConfigAccess::GetInt(const std::string& name, std::int32_t& value) {
  if (const SystemScriptEngine* engine = SystemScriptEngine::Instance()) {
    const auto it = engine->intVars.find(name);
    if (it != engine->intVars.end()) {
      value = it->second;
      return true;
    }
  }
  std::vector<SavedVar> saved;
  if (LoadGameConfigVars(&saved)) {
    for (const SavedVar& entry : saved) {
      if (entry.name == name) {
        value = entry.value;
        return true;
      }
    }
  }
  for (const auto& [author_name, author_value] : AuthorConfigDefaults()) {
    if (author_name == name) {
      value = author_value;
      return true;
    }
  }
  return false;
}

void ConfigAccess::SetInt(const std::string& name, std::int32_t value) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  engine->SetVarInt(name, value);
  if (name.compare(0, 19, "config.g2d.persist.") == 0) engine->FlushConfigVars();
}

TextSource& GetTextSource() {
  static TextSource source;
  return source;
}

ConfigAccess& GetConfigAccess() {
  static ConfigAccess access;
  return access;
}

}  // namespace Game2DSystemHooks

bool Game2DDeveloperToolsAllowed() { return !IsDistributionBuild(); }

}  // namespace torvex
