// The full language's step for built-in objects: a method call on a named
// object that a registered binder has goes to it with its arguments as
// BuiltinValue, and its result becomes the call's value.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/script/script_interpreter.h"

namespace torvex {

/// ScriptEngineObjectCall over the registered binders; false when no binder
/// has the object (the host call answers it then). A method the binder does
/// not take answers undefined with the unknown-method line.
bool CallBuiltinObject(ScriptInterpreter& interpreter, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output, TScriptValue* result);

/// An object's method that its handler does not take: "[Line N] Unknown X
/// method: M" in the run's output and the debug log's failed-call line; the
/// call answers undefined.
void AnswerUnknownObjectMethod(const std::string& object, const std::string& method, std::int64_t line,
                               std::string& output, TScriptValue* result);

}  // namespace torvex
