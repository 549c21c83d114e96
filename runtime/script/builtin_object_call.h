// The full language's step for built-in objects: a method call on a named
// object goes to the registered binders with its arguments as BuiltinValue,
// and their result becomes the call's value.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/script/script_interpreter.h"

namespace torvex {

/// ScriptEngineObjectCall over CallBuiltinObjectBinders; false when no binder
/// handled the call (the host call answers it then).
bool CallBuiltinObject(ScriptInterpreter& interpreter, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output, TScriptValue* result);

}  // namespace torvex
