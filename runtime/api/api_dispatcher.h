// The system-script API dispatcher: SystemScriptEngine::DispatchApiCall
// (declared with the engine) routes a call by object and method name through
// the object chain (dispatch/api_frame.cpp) to each object's method table.
#pragma once

#include <functional>
#include <string>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

class SystemScriptEngine;

/// One object's methods: true with a result text, false with an error text.
using ApiObjectHandler =
    std::function<bool(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result)>;
/// Puts a handler in front of the chain for one object name (tests and
/// tools); an empty handler removes it.
void RegisterApiObject(const std::string& object, ApiObjectHandler handler);

}  // namespace torvex
