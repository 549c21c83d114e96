#include "script_test_util.h"

#include <exception>
#include <memory>

#include "runtime/script/script_parser.h"

namespace torvex::test {

namespace {

std::string ListText(const std::vector<ExprPtr>& list) {
  std::string out;
  for (const ExprPtr& e : list) out += " " + ExprText(e);
  return out;
}

std::string StmtText(const StmtPtr& s);

std::string BodyText(const StmtList& body) { return "{" + StmtsText(body) + "}"; }

std::string StmtText(const StmtPtr& s) {
  if (!s) return "null";
  switch (s->kind) {
    case StmtKind::ExprStmt: return ExprText(s->expr);
    case StmtKind::VarDecl: return "(var " + s->name + (s->initializer ? " " + ExprText(s->initializer) : "") + ")";
    case StmtKind::Return: return s->expr ? "(return " + ExprText(s->expr) + ")" : "(return)";
    case StmtKind::Block: return BodyText(s->body);
    case StmtKind::If:
      return "(if " + ExprText(s->expr) + " " + StmtText(s->stmt) + (s->alt ? " else " + StmtText(s->alt) : "") + ")";
    case StmtKind::While: return "(while " + ExprText(s->expr) + " " + StmtText(s->stmt) + ")";
    case StmtKind::DoWhile: return "(do " + StmtText(s->stmt) + " " + ExprText(s->expr) + ")";
    case StmtKind::For:
      return "(for " + (s->init ? ExprText(s->init) : "null") + " " + (s->expr ? ExprText(s->expr) : "null") + " " +
             (s->update ? ExprText(s->update) : "null") + " " + StmtText(s->stmt) + ")";
    case StmtKind::ForOf: return "(forof " + s->name + " " + ExprText(s->expr) + " " + StmtText(s->stmt) + ")";
    case StmtKind::Break: return "(break)";
    case StmtKind::Continue: return "(continue)";
    case StmtKind::FunctionDecl: {
      std::string params;
      for (const auto& p : s->params) params += (params.empty() ? "" : ",") + p;
      return "(function " + s->name + "(" + params + ") " + BodyText(s->body) + ")";
    }
    case StmtKind::ClassDecl: {
      std::string out = "(class " + s->name + (s->baseName.empty() ? "" : " extends " + s->baseName);
      for (const auto& m : s->methods) {
        std::string params;
        for (const auto& p : m.params) params += (params.empty() ? "" : ",") + p;
        out += " " + m.name + "(" + params + ")" + BodyText(m.body);
      }
      return out + ")";
    }
    case StmtKind::Switch: {
      std::string out = "(switch " + ExprText(s->expr);
      for (const auto& c : s->cases) out += " (" + (c.test ? "case " + ExprText(c.test) : std::string("default")) + " " + BodyText(c.body) + ")";
      return out + ")";
    }
    case StmtKind::Try:
      return "(try " + StmtText(s->stmt) + (s->alt ? " catch(" + s->catchName + ") " + StmtText(s->alt) : "") +
             (s->finallyStmt ? " finally " + StmtText(s->finallyStmt) : "") + ")";
    case StmtKind::Throw: return "(throw " + ExprText(s->expr) + ")";
  }
  return "?";
}

}  // namespace

std::string ExprText(const ExprPtr& e) {
  if (!e) return "null";
  switch (e->kind) {
    case ExprKind::Ident: return e->text;
    case ExprKind::Literal:
      if (e->value.tag == ValueTag::Function) {
        std::string params;
        for (const auto& p : e->value.params()) params += (params.empty() ? "" : ",") + p;
        return "(fn(" + params + ") " + BodyText(e->value.body()) + ")";
      }
      return ValueToDisplayText(e->value);
    case ExprKind::Member: return std::string(e->optional ? "(?. " : "(. ") + ExprText(e->left) + " " + e->text + ")";
    case ExprKind::Call: return "(call " + ExprText(e->left) + ListText(e->list) + ")";
    case ExprKind::Assign: return "(= " + ExprText(e->left) + " " + ExprText(e->right) + ")";
    case ExprKind::ArrayLit: return "[" + (e->list.empty() ? std::string() : ListText(e->list).substr(1)) + "]";
    case ExprKind::ObjectLit: {
      std::string out = "{";
      for (const auto& [k, v] : e->props) out += (out.size() > 1 ? " " : "") + k + ":" + ExprText(v);
      return out + "}";
    }
    case ExprKind::Unary: return "(" + e->text + " " + ExprText(e->left) + ")";
    case ExprKind::BinOp: return "(" + e->text + " " + ExprText(e->left) + " " + ExprText(e->right) + ")";
    case ExprKind::New: return "(new " + ExprText(e->left) + ")";
    case ExprKind::Index: return "(idx " + ExprText(e->left) + " " + ExprText(e->right) + ")";
    case ExprKind::Cond:
      return "(? " + ExprText(e->left) + " " + ExprText(e->right) + " " +
             (e->list.empty() ? "null" : ExprText(e->list[0])) + ")";
  }
  return "?";
}

std::string StmtsText(const StmtList& list) {
  std::string out;
  for (const StmtPtr& s : list) out += (out.empty() ? "" : "; ") + StmtText(s);
  return out;
}

std::string ParseToText(const std::string& text) {
  StmtList list;
  std::string error;
  ScriptParser parser(text);
  if (!parser.ParseProgram(&list, &error)) return "ERR " + error;
  return StmtsText(list);
}

std::string ScriptRun::Var(const std::string& name) const {
  for (const auto& [n, v] : vars) {
    if (n == name) return v;
  }
  return "<none>";
}

ScriptRun RunScript(const std::string& text, bool host_ok) {
  ScriptRun run;
  std::shared_ptr<const StmtList> program;
  if (!ParseScriptText(text, &program, &run.error)) {
    run.ok = false;
    return run;
  }
  ScriptInterpreter interpreter;
  for (const char* name : {"Math", "JSON", "Array", "RegExp", "System", "Window"}) {
    interpreter.SetGlobal(name, MakeNamedObject(name));
  }
  interpreter.hostCall = [&run, host_ok](const SimpleScript::Call& call, std::string&) {
    run.host_calls.push_back(call);
    return host_ok;
  };
  try {
    interpreter.RunStatements(*program, run.output);
  } catch (const ScriptException& e) {
    run.ok = false;
    run.error = "throw " + ValueToDisplayText(e.value);
  } catch (const std::exception& e) {
    run.ok = false;
    run.error = e.what();
  }
  // Variables of the top-level frame by the names the text uses.
  for (const char* name : {"r", "a", "b", "c", "d", "f", "g", "q", "x", "y", "z", "s", "list", "o", "e", "i", "t"}) {
    if (const TScriptValue* v = interpreter.scopes.Find(InternName(name))) {
      run.vars.emplace_back(name, ValueToDisplayText(*v));
    }
  }
  return run;
}

std::string EvalText(const std::string& expression) {
  const ScriptRun run = RunScript("r = " + expression);
  if (!run.ok) return "ERR " + run.error;
  return run.Var("r");
}

}  // namespace torvex::test
