// Fuzz entry of the script language's interpreter: a program that parses is
// run as the engine runs a system script, with the language's own objects
// predefined and a host that answers every call it is handed (a call with
// an odd number of arguments answers a message, which the run appends to
// its output). The run is capped by a count of steps: the quit request that
// the interpreter tests as the engine has it test (loops and top-level
// statements) is raised once it has been asked kStepCap times (a run of
// calls alone has a backstop in time, kBackstop). Recursion
// ends at the call-depth limit, as an exception the run catches as the
// engine does. After the run, however it ended, the
// scopes are back to the top-level frame.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_engine.h"

namespace {

// The interpreter asks for the quit request at each loop's back-edge and
// before each top-level statement: the run ends at the request after this
// many asks, the same for an input on any machine under any load.
constexpr std::uint32_t kStepCap = 20000;
// Calls alone (a recursion without loops, which can branch) ask only as the
// loop pump's 20 ms clock comes due; such a run is ended by this backstop,
// far above what a run of kStepCap steps takes.
constexpr auto kBackstop = std::chrono::seconds(1);

}  // namespace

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
  std::uint32_t steps = 0;
  const auto start = std::chrono::steady_clock::now();
  interpreter.quitRequested = [&steps, start] {
    if (steps >= kStepCap || ++steps >= kStepCap) return true;
    return std::chrono::steady_clock::now() - start > kBackstop;
  };
  std::string output;
  try {
    interpreter.RunStatements(*program, output);
  } catch (const std::exception&) {
  } catch (...) {  // a thrown script value no try caught
  }
  if (interpreter.scopes.FrameCount() != 1) __builtin_trap();
  return 0;
}
