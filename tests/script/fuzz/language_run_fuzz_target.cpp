// Fuzz entry of the script language's interpreter: a program that parses is
// run as the engine runs a system script, with the language's own objects
// predefined and a host that answers every call it is handed (a call with
// an odd number of arguments answers a message, which the run appends to
// its output). The run is capped by a count of steps (language_run_budget.h):
// the quit request that the interpreter tests as the engine has it test is
// raised once it has been asked kScriptRunStepCap times, each loop turn,
// top-level statement and script call asking once, so how far a run gets
// depends on its input alone. Recursion ends at the call-depth limit, as an
// exception the run catches as the engine does. After the run, however it
// ended, the scopes are back to the top-level frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_engine.h"
#include "script/fuzz/language_run_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<const StmtList> program;
  std::string error;
  if (!ParseScriptText(text, &program, &error)) return 0;
  ScriptInterpreter interpreter;
  for (const char* name : {"Math", "JSON", "Array", "RegExp", "System", "Window"}) {
    interpreter.SetGlobal(name, MakeNamedObject(name));
  }
  interpreter.hostCall = [](const SimpleScript::Call& call, std::string& message) {
    if (call.args.size() % 2 == 1) message = "answered " + call.method;
    return true;
  };
  std::string output;
  testing::RunWithStepBudget(interpreter, *program, &output);
  if (interpreter.scopes.FrameCount() != 1) __builtin_trap();
  return 0;
}
