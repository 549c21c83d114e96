// Helpers of the script language tests: a compact tree printer and a runner
// that records host calls.
#pragma once

#include <string>
#include <vector>

#include "runtime/script/script_ast.h"
#include "runtime/script/script_interpreter.h"

namespace torvex::test {

/// Compact text of an expression tree, e.g. "(+ a (* b 2))".
std::string ExprText(const ExprPtr& expr);
/// Compact text of a statement list, statements separated by "; ".
std::string StmtsText(const StmtList& list);
/// Parses text; returns the compact tree or "ERR " + the error text.
std::string ParseToText(const std::string& text);

struct ScriptRun {
  bool ok = true;            // false when parsing failed or an exception escaped
  std::string error;         // parse error or exception text
  std::string output;        // the run's output text
  std::vector<SimpleScript::Call> host_calls;
  std::string Var(const std::string& name) const;  // display text of a variable
  std::vector<std::pair<std::string, std::string>> vars;
};

/// Runs a script in a fresh interpreter with Math, JSON, Array, RegExp,
/// System and Window predefined; host calls answer `host_ok`.
ScriptRun RunScript(const std::string& text, bool host_ok = true);
/// Display text of one expression's value ("ERR ..." on failure).
std::string EvalText(const std::string& expression);

}  // namespace torvex::test
