#include "runtime/api/api_dispatcher.h"
#include "runtime/storage/data_root.h"

#include <map>
#include <mutex>

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/media/media_folders.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

std::map<std::string, ApiObjectHandler>& Registry() {
  static std::map<std::string, ApiObjectHandler> registry;
  return registry;
}

std::string UnknownMethod(const SimpleScript::Call& call) {
  return WithLinePrefix(call, "Unknown " + call.object + " method: " + call.method);
}

bool Requires(const SimpleScript::Call& call, std::size_t count, const std::string& text, std::string& result) {
  if (call.args.size() == count) return true;
  result = WithLinePrefix(call, text);
  return false;
}

// The global command set (empty object or Common).
bool GlobalCommand(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  const std::string& m = call.method;
  if (m == "Wait" || m == "wait") {
    if (!Requires(call, 1, "Wait requires 1 argument (milliseconds)", result)) return false;
    int ms = call.args[0].ToInt(0);
    if (ms < 0) ms = 0;
    PumpWaitMs(ms);
    result = WithLinePrefix(call, "Wait " + std::to_string(ms) + "ms");
    return true;
  }
  if (m == "Include") {
    if (!Requires(call, 1, "Include requires 1 argument", result)) return false;
    return engine.ExecFile(ArgToText(call.args[0]), result);
  }
  if (m == "LoadScenario") {
    if (!Requires(call, 1, "LoadScenario requires 1 argument", result)) return false;
    return handleLoadScenario(engine, call, "LoadScenario", ArgToText(call.args[0]), result);
  }
  result = WithLinePrefix(call, "Unknown system command: " + m);
  return false;
}

bool ScriptsObject(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  if (call.method == "execStorage") {
    if (!Requires(call, 1, "Scripts.execStorage requires 1 argument", result)) return false;
    return engine.ExecFile(ArgToText(call.args[0]), result);
  }
  if (call.method == "preload") {
    if (call.args.empty()) {
      result = WithLinePrefix(call, "Scripts.preload requires 1 argument");
      return false;
    }
    const std::string file = ArgToText(call.args[0]);
    result = WithLinePrefix(call, "Scripts.preload " +
                                      std::string(PreloadScript(engine, file) ? "ok: " : "skipped: ") + file);
    return true;
  }
  result = UnknownMethod(call);
  return false;
}

bool SystemObject(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  const std::string& m = call.method;
  if (m == "loadScenario") return SystemLoadScenario(engine, call, result);
  if (m == "loadStartPosition") return SystemLoadStartPosition(engine, call, result);
  if (m == "jumpScenario") return SystemJumpScenario(engine, call, result);
  if (m == "wait") return GlobalCommand(engine, call, result);
  if (m == "setStartupScript" && call.args.size() == 1) {
    bool ok = SetStartupScriptName(ArgToText(call.args[0]));
    result = WithLinePrefix(call, std::string("System.setStartupScript ") + (ok ? "ok" : "failed"));
    return ok;
  }
  if (m == "setExtension" && call.args.size() == 2) {
    SetKindExtension(ArgToText(call.args[0]), ArgToText(call.args[1]));
    result = WithLinePrefix(call, "System.setExtension ok");
    return true;
  }
  if (m == "setFolder" && call.args.size() == 2) {
    SetFolderOfKind(ArgToText(call.args[0]), ArgToText(call.args[1]));
    result = WithLinePrefix(call, "System.setFolder ok");
    return true;
  }
  if (m == "setDataRoot" && call.args.size() == 1) {
    const std::string root = ArgToText(call.args[0]);
    if (!MountDataRoot(root)) {
      result = WithLinePrefix(call, "System.setDataRoot: refused");
      return false;
    }
    SetDataRoot(root);
    result = WithLinePrefix(call, "System.setDataRoot ok");
    return true;
  }
  result = UnknownMethod(call);
  return false;
}

bool TextObject(SystemScriptEngine&, const SimpleScript::Call& call, std::string& result) {
  if (call.method == "load") {
    if (call.args.size() < 2) {
      result = WithLinePrefix(call, "Text.load requires (langId, path)");
      return false;
    }
    int n = LoadLanguageTable(ArgToText(call.args[0]), ArgToText(call.args[1]));
    result = WithLinePrefix(call, "Text.load " + std::to_string(n));
    return true;
  }
  result = UnknownMethod(call);
  return false;
}

bool StoragesObject(SystemScriptEngine&, const SimpleScript::Call& call, std::string& result) {
  if (call.method == "setOverlay" && call.args.size() == 1) {
    SetOverlayDirSetting(ArgToText(call.args[0]));
    result = WithLinePrefix(call, "Storages.setOverlay ok");
    return true;
  }
  result = UnknownMethod(call);
  return false;
}

}  // namespace

void RegisterApiObject(const std::string& object, ApiObjectHandler handler) {
  if (handler) {
    Registry()[object] = std::move(handler);
  } else {
    Registry().erase(object);
  }
}

std::string WithLinePrefix(const SimpleScript::Call& call, const std::string& text) {
  return "[Line " + std::to_string(call.line) + "] " + text;
}

std::string ArgToText(const ScriptArg& arg) {
  if (arg.quoted) return arg.text;
  std::string t = Trim(arg.text.empty() ? arg.raw : arg.text);
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) {
    std::string out;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      char c = t[i];
      if (c == '\\' && i + 2 < t.size()) {
        char n = t[++i];
        out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n);
      } else {
        out.push_back(c);
      }
    }
    return out;
  }
  return t;
}

bool SystemScriptEngine::DispatchApiCall(SystemScriptEngine& engine, const SimpleScript::Call& call,
                                         std::string& result) {
  result.clear();
  if (IsQuitRequested()) return true;
  static const char* const kSystemSubObjects[] = {"System.messageWindow", "System.saveLoad", "System.font"};
  for (const char* sub : kSystemSubObjects) {
    if (call.object == sub) {
      SimpleScript::Call inner = call;
      inner.object = "System";
      inner.method = std::string(sub + 7) + "." + call.method;
      return DispatchApiCall(engine, inner, result);
    }
  }
  static const char* const kSoundChannels[] = {"Sound.bgm", "Sound.se", "Sound.voice", "Sound.sysse",
                                               "Sound.sysvoice"};
  for (const char* channel : kSoundChannels) {
    if (call.object == channel) {
      SimpleScript::Call inner = call;
      inner.object = "Sound";
      inner.method = std::string(channel + 6) + "." + call.method;
      return DispatchApiCall(engine, inner, result);
    }
  }
  auto registered = Registry().find(call.object);
  if (registered != Registry().end()) return registered->second(engine, call, result);
  if (call.object.empty() || call.object == "Common") return GlobalCommand(engine, call, result);
  if (call.object == "Scripts") return ScriptsObject(engine, call, result);
  if (call.object == "System") return SystemObject(engine, call, result);
  if (call.object == "Text") return TextObject(engine, call, result);
  if (call.object == "Storages") return StoragesObject(engine, call, result);
  result = WithLinePrefix(call, "Unknown object: " + call.object);
  return false;
}

}  // namespace torvex
