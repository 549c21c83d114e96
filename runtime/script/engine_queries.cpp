// The engine-object step: the family tables joined into one index by object
// and method, argument readers and the neutral stand-in answers.
#include "runtime/script/engine_queries.h"

#include <array>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/script/builtin_object_call.h"
#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {

double QueryCall::Num(std::size_t i, double d) const { return ArgNumber(args, i, d); }
float QueryCall::Float(std::size_t i, float d) const {
  const double n = ArgNumber(args, i, d);
  constexpr double kMax = std::numeric_limits<float>::max();
  if (n > kMax) return std::numeric_limits<float>::infinity();
  if (n < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(n);
}
std::int32_t QueryCall::Int(std::size_t i, std::int32_t d) const { return ArgInt(args, i, d); }

std::string QueryCall::Text(std::size_t i) const {
  return i < args.size() && args[i].tag == ValueTag::String ? args[i].text() : std::string();
}

std::string QueryCall::Raw(std::size_t i) const {
  if (i >= args.size()) return {};
  const ValueTag tag = args[i].tag;
  if (tag == ValueTag::String || tag == ValueTag::NamedObject || tag == ValueTag::RegExp) return args[i].text();
  return {};
}

namespace {

void NoteStandIn(const QueryCall& call) { LogStandInOnce(call.object + "." + call.method); }

bool GuardHolds(const QueryEntry& entry, std::size_t count) {
  return QueryGuardHolds(entry.guard, entry.low, entry.high, count);
}

// Entries by "object\x1fmethod", each list in table order.
class QueryIndex final {
 public:
  QueryIndex() {
    const std::array families = {ModelQueries(), SoundQueries(), SystemQueries(), InputQueries(), SteamQueries()};
    for (const std::span<const QueryEntry> family : families) {
      for (const QueryEntry& entry : family) m_entries[Key(entry.object, entry.method)].push_back(&entry);
    }
  }
  const std::vector<const QueryEntry*>* Find(const std::string& object, const std::string& method) const {
    const auto it = m_entries.find(Key(object, method));
    return it == m_entries.end() ? nullptr : &it->second;
  }

 private:
  static std::string Key(std::string_view object, std::string_view method) {
    std::string key;
    key.reserve(object.size() + method.size() + 1);
    key.append(object).push_back('\x1f');
    key.append(method);
    return key;
  }
  std::unordered_map<std::string, std::vector<const QueryEntry*>> m_entries;
};

}  // namespace

TScriptValue StandInZero(const QueryCall& call) {
  NoteStandIn(call);
  return MakeNumber(0);
}
TScriptValue StandInOne(const QueryCall& call) {
  NoteStandIn(call);
  return MakeNumber(1);
}
TScriptValue StandInMinusOne(const QueryCall& call) {
  NoteStandIn(call);
  return MakeNumber(-1);
}
TScriptValue StandInEmptyText(const QueryCall& call) {
  NoteStandIn(call);
  return MakeString(std::string());
}

namespace {

// A method of the 2D script registry: script strings go in as texts, every
// other value as its number; the answer comes back as it is, a number as a
// number. An unknown method leaves undefined, one line in the run's output
// and the debug log's line of a failed call, as the other objects' unknown
// methods do: a call that did nothing must not look like one that worked.
bool AnswerBindingCall(const std::string& object, const std::string& method, const ValueList& args,
                       std::int64_t line, std::string& output, TScriptValue* result) {
  std::vector<Game2DScriptBinding::Value> values;
  values.reserve(args.size());
  for (const TScriptValue& arg : args) {
    values.push_back(arg.tag == ValueTag::String ? Game2DScriptBinding::Value::Text(arg.text())
                                                 : Game2DScriptBinding::Value::Number(ValueToNumber(arg)));
  }
  Game2DScriptBinding::Value out;
  if (!Game2DScriptBinding::Call(object, method, values, out)) {
    AnswerUnknownObjectMethod(object, method, line, output, result);
    return true;
  }
  *result = out.isString ? MakeString(std::move(out.text)) : MakeNumber(out.number);
  return true;
}

}  // namespace

bool AnswerEngineQuery(ScriptInterpreter& interpreter, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output, TScriptValue* result) {
  static const QueryIndex index;
  std::string object = receiver.text();
  if (Game2DScriptBinding::IsBindingObject(object)) {
    const std::uint64_t start = NowUs();
    const bool answered = AnswerBindingCall(object, method, args, line, output, result);
    // Named from a millisecond on: a game's script makes many short calls a frame.
    if (const std::uint64_t us = NowUs() - start; us >= 1000) NoteFrameWork(object + "." + method, us);
    // A 2D stage's set-up is made of these calls: its frames go on between them.
    DrawSetUpFrame();
    return answered;
  }
  std::string name = method;
  const std::vector<const QueryEntry*>* entries = index.Find(object, name);
  if (!entries) entries = index.Find(object, "*");  // objects that take any method
  if (!entries && object.starts_with("Sound.")) {
    // Sound.voice.isPlaying() is Sound's "voice.isPlaying", as the dispatcher reads it.
    name = object.substr(6) + "." + method;
    object = "Sound";
    entries = index.Find(object, name);
  }
  if (!entries) return false;
  const QueryCall call{interpreter, object, name, args, line, output};
  for (const QueryEntry* entry : *entries) {
    if (!GuardHolds(*entry, args.size())) continue;
    TScriptValue answer = entry->fn(call);
    if (answer.tag == ValueTag::Undefined) continue;
    *result = std::move(answer);
    return true;
  }
  return false;
}

bool AnswerModuleQuery(const SubsystemModules& modules, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, TScriptValue* result) {
  const std::string object = receiver.text();
  if (modules.FindObject(object) == nullptr) return false;
  std::vector<ModuleQueryArg> converted;
  converted.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    ModuleQueryArg arg;
    arg.number = ArgNumber(args, i, 0.0);
    arg.integer = ArgInt(args, i, 0);
    arg.isString = args[i].tag == ValueTag::String;
    if (arg.isString) arg.text = args[i].text();
    converted.push_back(std::move(arg));
  }
  BuiltinValue answer;
  if (!modules.AnswerQuery(ModuleQuery{object, method, converted}, &answer)) return false;
  *result = answer.isText ? MakeString(std::move(answer.text)) : MakeNumber(answer.number);
  return true;
}

void InstallEngineQueries(ScriptInterpreter& interpreter) { interpreter.engineObjectCall = AnswerEngineQuery; }

std::string FileStemForSeenMark(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return std::string(name);
}

bool IsSeenFile(std::string_view kind, std::string_view path) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (kind.empty() || path.empty() || !engine) return false;
  const std::string stem = FileStemForSeenMark(path);
  if (stem.empty()) return false;
  return engine->GetSysFlag(std::string(kind) + "." + stem) == 1;
}

}  // namespace torvex
