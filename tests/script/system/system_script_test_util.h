// A temporary game folder for the system script engine, with debug mode on
// and a recording API object "Rec".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/scenario/scenario_engine.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/script/system_script_engine.h"

namespace torvex::testing {

/// Starts the message pump once per process (waits dispatch through it).
void EnsureTestPump();

class ScriptGameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Writes dir/relative (folders created).
  void Write(const std::string& relative, const std::string& content);
  std::string ReadDebugLog() const;
  /// Switches torvex_diag.log on in the folder (off again at TearDown) and
  /// reads it.
  void StartDiagLog();
  std::string ReadDiagLog() const;

  std::string m_dir;
  std::unique_ptr<ScenarioScriptEngine> m_scenario;
  std::unique_ptr<SystemScriptEngine> m_engine;
  /// Calls that reached the "Rec" object, as "method(arg|arg)".
  std::vector<std::string> m_calls;
  /// Methods of "Rec" that answer false ("fail" fails with a message,
  /// "mute" fails without one); "exhaust" runs out of memory.
};

}  // namespace torvex::testing
