// The system-script API dispatcher: SystemScriptEngine::DispatchApiCall
// (declared with the engine) routes a call by object and method name. Only
// the frame and a few objects exist yet; other objects answer
// "Unknown object: <name>". Objects can be added by registration.
#pragma once

#include <functional>
#include <string>

#include "runtime/script/simple_script_call.h"

namespace torvex {

class SystemScriptEngine;

/// One object's methods: true with a result text, false with an error text.
using ApiObjectHandler =
    std::function<bool(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result)>;
/// Adds (or with an empty handler removes) an object; a registered object is
/// tried before the built-in ones.
void RegisterApiObject(const std::string& object, ApiObjectHandler handler);

/// "[Line n] " + text.
std::string WithLinePrefix(const SimpleScript::Call& call, const std::string& text);
/// The argument as text: quoted text unchanged, else trimmed with one pair of
/// outer quotes removed and escapes resolved.
std::string ArgToText(const ScriptArg& arg);

}  // namespace torvex
