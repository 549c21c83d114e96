// Dispatches single calls against the temporary game of ScriptGameTest.
#pragma once

#include <string>
#include <vector>

#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/user_config.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/script/system_script_engine.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {

/// A quoted argument, or an unquoted one when `quoted` is false.
inline ScriptArg Arg(const std::string& text, bool quoted = true) {
  ScriptArg arg;
  arg.quoted = quoted;
  arg.text = text;
  arg.raw = text;
  return arg;
}
/// An unquoted argument: a number as a script writes it.
inline ScriptArg Num(const std::string& text) { return Arg(text, false); }

/// Takes the gesture ring down and drops its actions and pictures in the
/// four directions, as a fresh run has them: the sample's start-up sets
/// them up.
inline void ClearGestureRing() {
  for (const char* direction : {"up", "down", "left", "right"}) {
    UserConfig::Instance().SetGestureAction(direction, "");
    UserConfig::Instance().SetGestureImage(direction, "");
  }
  HideGestureDecoration();
  SetGestureDecoration({});
}

class ApiTest : public ScriptGameTest {
 protected:
  /// Dispatches object.method(args) on the line; the answer, text in m_result.
  bool Call(const std::string& object, const std::string& method, std::vector<ScriptArg> args = {},
            std::size_t line = 1) {
    SimpleScript::Call call;
    call.object = object;
    call.method = method;
    call.args = std::move(args);
    call.line = line;
    return SystemScriptEngine::DispatchApiCall(*m_engine, call, m_result);
  }
  std::string m_result;
};

}  // namespace torvex::testing
