// Statement execution, function calls, classes and the host call.
#include <sys/resource.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"

namespace torvex {

namespace {

const NameId kThisName = InternName("this");

std::size_t StackBudget() {
  static const std::size_t budget = [] {
    std::size_t limit = 8u << 20;
    rlimit rl{};
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0) {
      limit = static_cast<std::size_t>(rl.rlim_cur);
    }
    return std::min<std::size_t>(limit / 2, 4u << 20);
  }();
  return budget;
}

ScriptArg ArgFromValue(const TScriptValue& value) {
  ScriptArg arg;
  if (value.tag == ValueTag::String) {
    arg.quoted = true;
    arg.text = value.text();
  } else {
    arg.text = ValueToDisplayText(value);
    arg.raw = arg.text;
  }
  return arg;
}

}  // namespace

// Counts script call nesting and watches the stack, so that runaway recursion
// ends in a standard exception instead of a crash.
class CallDepthGuard final {
 public:
  explicit CallDepthGuard(ScriptInterpreter* interpreter) : m_interpreter(interpreter) {
    char probe = 0;
    if (m_interpreter->m_call_depth == 0) m_interpreter->m_stack_base = &probe;
    const std::size_t used =
        static_cast<std::size_t>(m_interpreter->m_stack_base - static_cast<const char*>(&probe));
    if (m_interpreter->m_call_depth >= kMaxCallDepth ||
        (m_interpreter->m_stack_base > &probe && used > StackBudget())) {
      throw std::runtime_error("Call nesting too deep (limit " + std::to_string(kMaxCallDepth) + ")");
    }
    ++m_interpreter->m_call_depth;
  }
  ~CallDepthGuard() { --m_interpreter->m_call_depth; }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

 private:
  ScriptInterpreter* m_interpreter;
};

ScriptInterpreter::ScriptInterpreter() = default;
ScriptInterpreter::~ScriptInterpreter() = default;

void ScriptInterpreter::RunStatements(const StmtList& statements, std::string& output) {
  for (const StmtPtr& statement : statements) {
    if (IsQuitRequested()) return;
    const Completion completion = Execute(statement, output);
    if (completion.returned) return;
  }
}

Completion ScriptInterpreter::Execute(const StmtPtr& pointer, std::string& output) {
  Completion completion;
  if (!pointer) return completion;
  const ScriptStmt& node = *pointer;
  switch (node.kind) {
    case StmtKind::ExprStmt:
      Evaluate(node.expr, output);
      break;
    case StmtKind::VarDecl:
      scopes.Set(node.nameId, node.initializer ? Evaluate(node.initializer, output) : TScriptValue());
      break;
    case StmtKind::Return:
      completion.returned = true;
      if (node.expr) completion.value = Evaluate(node.expr, output);
      break;
    case StmtKind::Block: {
      const std::size_t mark = scopes.NewNameCount();
      for (const StmtPtr& statement : node.body) {
        completion = Execute(statement, output);
        if (completion.returned || completion.breaking || completion.continuing) {
          scopes.DropNewNames(mark);
          return completion;
        }
      }
      scopes.DropNewNames(mark);
      return Completion();
    }
    case StmtKind::If:
      if (IsTruthy(Evaluate(node.expr, output))) return Execute(node.stmt, output);
      if (node.alt) return Execute(node.alt, output);
      break;
    case StmtKind::While:
    case StmtKind::For:
    case StmtKind::DoWhile:
    case StmtKind::ForOf:
      return ExecuteLoop(node, output);
    case StmtKind::Break:
      completion.breaking = true;
      break;
    case StmtKind::Continue:
      completion.continuing = true;
      break;
    case StmtKind::FunctionDecl: {
      auto function = std::make_shared<ScriptFunction>();
      function->params = node.params;
      function->body = node.body;
      function->paramIds = node.paramIds;
      m_functions[node.nameId] = std::move(function);
      break;
    }
    case StmtKind::ClassDecl: {
      auto klass = std::make_shared<ScriptClass>();
      klass->name = node.name;
      klass->baseName = node.baseName;
      for (const ScriptMethod& method : node.methods) {
        ScriptFunction& function = klass->methods[method.name];
        function.params = method.params;
        function.body = method.body;
        function.paramIds = method.paramIds;
      }
      m_classes[node.nameId] = std::move(klass);
      break;
    }
    case StmtKind::Switch:
      return ExecuteSwitch(node, output);
    case StmtKind::Try:
      return ExecuteTry(node, output);
    case StmtKind::Throw:
      throw ScriptException{node.expr ? Evaluate(node.expr, output) : TScriptValue()};
  }
  return completion;
}

Completion ScriptInterpreter::ExecuteLoop(const ScriptStmt& node, std::string& output) {
  // A body completion: returned is handed on, break ends the loop.
  auto body = [&](Completion* result) {
    Completion completion = Execute(node.stmt, output);
    if (completion.returned) {
      *result = std::move(completion);
      return false;
    }
    return !completion.breaking;
  };
  Completion result;
  switch (node.kind) {
    case StmtKind::While:
      while (!IsQuitRequested()) {
        if (!IsTruthy(Evaluate(node.expr, output))) break;
        if (!body(&result)) break;
      }
      break;
    case StmtKind::For:
      if (node.init) Evaluate(node.init, output);
      while (!IsQuitRequested()) {
        if (node.expr && !IsTruthy(Evaluate(node.expr, output))) break;
        if (!body(&result)) break;
        if (node.update) Evaluate(node.update, output);
      }
      break;
    case StmtKind::DoWhile:
      while (!IsQuitRequested()) {
        if (!body(&result)) break;
        if (!IsTruthy(Evaluate(node.expr, output))) break;
      }
      break;
    case StmtKind::ForOf: {
      const TScriptValue iterated = Evaluate(node.expr, output);
      if (iterated.tag == ValueTag::Array) {
        const ValueList& items = iterated.items();  // `iterated` keeps them alive
        for (const TScriptValue& item : items) {
          if (IsQuitRequested()) break;
          scopes.Set(node.nameId, item);
          if (!body(&result)) break;
        }
      } else if (iterated.tag == ValueTag::String) {
        for (std::string& character : SplitUtf8Chars(iterated.text())) {
          if (IsQuitRequested()) break;
          scopes.Set(node.nameId, MakeString(std::move(character)));
          if (!body(&result)) break;
        }
      }
      break;
    }
    default:
      break;
  }
  return result;
}

Completion ScriptInterpreter::ExecuteSwitch(const ScriptStmt& node, std::string& output) {
  const TScriptValue discriminant = Evaluate(node.expr, output);
  std::size_t first = node.cases.size();
  std::size_t default_clause = node.cases.size();
  for (std::size_t i = 0; i < node.cases.size(); ++i) {
    const ScriptCase& clause = node.cases[i];
    if (!clause.test) {
      if (default_clause == node.cases.size()) default_clause = i;
      continue;
    }
    if (ValuesEqual(discriminant, Evaluate(clause.test, output))) {
      first = i;
      break;
    }
  }
  if (first == node.cases.size()) first = default_clause;
  for (std::size_t i = first; i < node.cases.size(); ++i) {
    for (const StmtPtr& statement : node.cases[i].body) {
      Completion completion = Execute(statement, output);
      if (completion.returned || completion.continuing) return completion;
      if (completion.breaking) return Completion();
    }
  }
  return Completion();
}

Completion ScriptInterpreter::ExecuteTry(const ScriptStmt& node, std::string& output) {
  Completion completion;
  std::optional<TScriptValue> caught;
  try {
    completion = Execute(node.stmt, output);
  } catch (ScriptException& e) {
    if (node.alt) caught = std::move(e.value);
  } catch (const std::exception& e) {
    if (node.alt) caught = MakeString(e.what());
  }
  if (caught) {
    if (!node.catchName.empty()) scopes.Set(node.catchNameId, std::move(*caught));
    completion = Execute(node.alt, output);
  }
  if (node.finallyStmt) {
    Completion finally_completion = Execute(node.finallyStmt, output);
    if (finally_completion.returned) return finally_completion;
  }
  return completion;
}

TScriptValue ScriptInterpreter::CallFunction(const ScriptFunction& function, ValueList& args,
                                             const TScriptValue* receiver, std::string& output) {
  CallDepthGuard depth(this);
  ScopeGuard guard(&scopes);
  if (receiver) scopes.Set(kThisName, *receiver);
  for (std::size_t i = 0; i < function.paramIds.size(); ++i) {
    if (i < args.size()) {
      scopes.Set(function.paramIds[i], std::move(args[i]));
    } else {
      scopes.Set(function.paramIds[i], TScriptValue());
    }
  }
  for (const StmtPtr& statement : function.body) {
    Completion completion = Execute(statement, output);
    if (completion.returned) return std::move(completion.value);
  }
  return TScriptValue();
}

TScriptValue ScriptInterpreter::CallFunctionValue(const TScriptValue& value, ValueList& args,
                                                  std::string& output) {
  // The value's storage is shared, so its body stays alive during the call.
  const TScriptValue function = value;
  CallDepthGuard depth(this);
  ScopeGuard guard(&scopes);
  const std::vector<NameId>& ids = function.paramIds();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i < args.size()) {
      scopes.Set(ids[i], std::move(args[i]));
    } else {
      scopes.Set(ids[i], TScriptValue());
    }
  }
  for (const StmtPtr& statement : function.body()) {
    Completion completion = Execute(statement, output);
    if (completion.returned) return std::move(completion.value);
  }
  return TScriptValue();
}

TScriptValue ScriptInterpreter::CallByName(NameId name, ValueList& args, std::string& output) {
  const auto found = m_functions.find(name);
  if (found != m_functions.end()) {
    const std::shared_ptr<const ScriptFunction> function = found->second;
    return CallFunction(*function, args, nullptr, output);
  }
  const std::string& text = NameText(name);
  TScriptValue result;
  if (GlobalFunctionCall(text, args, &result)) return result;
  SimpleScript::Call call;
  call.method = text;
  call.line = 0;
  call.args.reserve(args.size());
  for (const TScriptValue& arg : args) call.args.push_back(ArgFromValue(arg));
  if (!hostCall) throw std::bad_function_call();
  std::string reply;
  hostCall(call, reply);
  if (!reply.empty()) {
    output += reply;
    output += '\n';
  }
  return TScriptValue();
}

TScriptValue ScriptInterpreter::Construct(const std::string& name, ValueList& args, std::string& output) {
  if (name == "RegExp") {
    std::string pattern = !args.empty() && args[0].tag == ValueTag::String ? args[0].text() : "";
    std::string flags = args.size() > 1 && args[1].tag == ValueTag::String ? args[1].text() : "";
    return MakeRegExpValue(std::move(pattern), std::move(flags));
  }
  const std::shared_ptr<const ScriptClass> klass = FindClass(name);
  if (!klass) return TScriptValue();
  TScriptValue instance = MakeObject();
  instance.MutableMembers()["__class"] = MakeString(name);
  const auto constructor = klass->methods.find("constructor");
  if (constructor != klass->methods.end()) CallFunction(constructor->second, args, &instance, output);
  return instance;
}

bool ScriptInterpreter::CallCallback(const TScriptValue& callback, ValueList& args, std::string& output,
                                     TScriptValue* result) {
  if (callback.tag == ValueTag::Function) {
    *result = CallFunctionValue(callback, args, output);
    return true;
  }
  if (callback.tag == ValueTag::String) {
    const std::shared_ptr<const ScriptFunction> function = FindFunction(callback.text());
    if (!function) return false;
    *result = CallFunction(*function, args, nullptr, output);
    return true;
  }
  return false;
}

std::shared_ptr<const ScriptFunction> ScriptInterpreter::FindFunction(const std::string& name) const {
  const auto it = m_functions.find(InternName(name));
  return it == m_functions.end() ? nullptr : it->second;
}

std::shared_ptr<const ScriptClass> ScriptInterpreter::FindClass(const std::string& name) const {
  const auto it = m_classes.find(InternName(name));
  return it == m_classes.end() ? nullptr : it->second;
}

TScriptValue ScriptInterpreter::NamedObjectHostCall(const TScriptValue& receiver, const std::string& method,
                                                    const ValueList& args, std::int64_t line,
                                                    std::string& output) {
  SimpleScript::Call call;
  call.object = receiver.text();
  call.method = method;
  call.line = line > 0 ? static_cast<std::size_t>(line) : 0;
  call.args.reserve(args.size());
  for (const TScriptValue& arg : args) call.args.push_back(ArgFromValue(arg));
  if (!hostCall) throw std::bad_function_call();
  std::string reply;
  const bool ok = hostCall(call, reply);
  if (!reply.empty()) {
    output += reply;
    output += '\n';
  } else if (!ok) {
    output += "[Line " + std::to_string(line) + "] Command failed: " + call.object + "." + method + "\n";
  }
  return receiver;
}

}  // namespace torvex
