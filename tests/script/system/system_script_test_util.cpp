/*
 * Gives each script test a fresh temporary game folder, a scenario engine and a system engine
 * wired together, and a recorder that stands in for API objects. SetUp points the process-wide
 * settings at that folder and clears state an earlier test may have left, such as quit requests,
 * snapshots and a pending reload. Scripts then run against files placed by Write, and their calls
 * on Rec or Debug land in m_calls in call order. TearDown unregisters the recorder, destroys the
 * engines, resets the paths and deletes the folder.
 */
#include "script/system/system_script_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/api/api_dispatcher.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/media/media_folders.h"
#include "runtime/save/location/save_location.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"

namespace torvex::testing {

// The argument storage is static, so the pointers handed to InitPump stay valid after this
// returns. Later calls do nothing once the pump is ready.
void EnsureTestPump() {
  static int argc = 1;
  static char name[] = "system_script_tests";
  static char* argv[] = {name, nullptr};
  if (!IsPumpReady()) {
    ASSERT_TRUE(InitPump(&argc, argv));
  }
}

void ScriptGameTest::SetUp() {
  // A writable array, because mkdtemp replaces the X characters in place with the name it created.
  char pattern[] = "/tmp/sysscript-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_dir = pattern;
  SetDistributionBuildForTests(false);
  SetRunMode("debug");
  SetScriptExeDirectoryForTesting(m_dir);
  // Saves written by the runs (quick resume, backlog) stay in the folder.
  ResetSaveLocationForTests();
  SetProgramFolderForTests(m_dir);
  ResetDebugLogForTesting();
  ResetApiHostSettings();
  ResetMediaFolders();
  ClearQuitRequest();
  ClearQuit();
  SetAutoMode(false);
  SetSkipMode(false);
  ClearDeferredActions();
  GetVarSnapStore() = VarSnapshotStore{};
  GetVarSnapGlobalStore() = VarSnapshotStore{};
  GetStartPosition() = StartPosition{};
  GetScenarioRunState().pendingReloadScript.clear();
  GetScenarioRunState().pendingReload = 0;
  QuickResume::SetClearOnEnd(false);
  // The scenario engine comes first because the system engine is given a raw pointer to it, while
  // the fixture keeps ownership of both.
  m_scenario = std::make_unique<ScenarioScriptEngine>();
  m_engine = std::make_unique<SystemScriptEngine>();
  m_engine->SetScenarioEngine(m_scenario.get());
  // The engine with the program's subsystems, as the program builds it.
  m_engine->SetModules(&TorvexSubsystemModules());
  // "Rec" for the simple form and scenarios, "Debug" (a predefined name)
  // for the full language.
  ApiObjectHandler recorder = [this](SystemScriptEngine&, const SimpleScript::Call& call, std::string& result) {
    // Arguments are joined by a bar without quotes: Rec.b("x", 2) is recorded as b(x|2), and a
    // call without arguments as c().
    std::string entry = call.method + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) entry += (i ? "|" : "") + call.args[i].text;
    m_calls.push_back(entry + ")");
    if (call.method == "fail") {
      result = WithLinePrefix(call, "Rec.fail failed");
      return false;
    }
    // Fails without setting result, which lets a test reach the runner's own text for a failure
    // that has no details.
    if (call.method == "mute") return false;
    if (call.method == "exhaust") throw std::bad_alloc();
    // Without an argument the exit code is 0. The call itself still succeeds and reports ok.
    if (call.method == "quit") PostQuit(call.args.empty() ? 0 : call.args[0].ToInt(0));
    if (call.method == "requestQuit") RequestQuit();
    result = WithLinePrefix(call, "Rec." + call.method + " ok");
    return true;
  };
  RegisterApiObject("Rec", recorder);
  RegisterApiObject("Debug", recorder);
}

void ScriptGameTest::TearDown() {
  DiagLog::SetEnabled(false);
  DiagLog::SetDirectory("");
  // The recorder captures this fixture, so both names are released before the fixture goes away.
  RegisterApiObject("Rec", nullptr);
  RegisterApiObject("Debug", nullptr);
  // Reverse of the creation order: the engine holding the raw pointer goes before the scenario
  // engine it points to.
  m_engine.reset();
  m_scenario.reset();
  ClearQuitRequest();
  ClearQuit();
  SetScriptExeDirectoryForTesting("");
  ResetSaveLocationForTests();
  SetProgramFolderForTests("");
  ResetDebugLogForTesting();
  SetDistributionBuildForTests(std::nullopt);
  ResetRunModeForTests();
  // With an error code, a failed removal does not throw out of the teardown.
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

void ScriptGameTest::Write(const std::string& relative, const std::string& content) {
  std::string path = m_dir + "/" + relative;
  ASSERT_TRUE(CreateDirectoryTree(GetParentPath(path)));
  ASSERT_TRUE(WriteWholeFile(path, content));
}

void ScriptGameTest::StartDiagLog() {
  DiagLog::SetDirectory(m_dir);
  DiagLog::SetEnabled(true);
}

std::string ScriptGameTest::ReadDiagLog() const {
  // Pushes out pending entries first, so that the file read below includes them.
  DiagLog::Flush();
  std::string text;
  ReadWholeFileText(DiagLog::FilePath(), &text);
  return text;
}

std::string ScriptGameTest::ReadDebugLog() const {
  ForceFlushDebugLog();
  std::string text;
  ReadWholeFileText(DebugLogFilePath(), &text);
  return text;
}

}  // namespace torvex::testing
