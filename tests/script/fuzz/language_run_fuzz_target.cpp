// Fuzz entry of the script language's interpreter: a program that parses is
// run as the engine runs a system script, with the language's own objects
// predefined and a host that answers every call it is handed (a call with
// an odd number of arguments answers a message, which the run appends to
// its output). The run is capped in time by the engine's own quit request:
// the interpreter tests it as the engine has it test (loops and top-level
// statements), and a watchdog raises it through RequestQuit once the input
// has run kRunCap. Recursion ends at the call-depth limit, as an exception
// the run catches as the engine does. After the run, however it ended, the
// scopes are back to the top-level frame.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunCap = std::chrono::milliseconds(2);

// Raises the quit request once the armed run has gone on for kRunCap, and
// never after the run disarmed it: arming, disarming (with the clearing of
// the request) and the raise take one lock.
class QuitWatchdog final {
 public:
  QuitWatchdog() : m_thread([this] { Watch(); }) { m_thread.detach(); }

  void Arm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    torvex::ClearQuitRequest();
    m_deadline = Clock::now() + kRunCap;
    m_armed = true;
    m_wake.notify_one();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    torvex::ClearQuitRequest();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (!m_armed) {
        m_wake.wait(lock);
      } else if (Clock::now() >= m_deadline) {
        torvex::RequestQuit();
        m_armed = false;
      } else {
        m_wake.wait_until(lock, m_deadline);
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_armed = false;
  Clock::time_point m_deadline;
  std::thread m_thread;
};

QuitWatchdog& Watchdog() {
  static QuitWatchdog* watchdog = new QuitWatchdog();  // its thread runs until the process ends
  return *watchdog;
}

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
  interpreter.quitRequested = [] { return IsQuitRequested(); };
  QuitWatchdog& watchdog = Watchdog();
  std::string output;
  watchdog.Arm();
  try {
    interpreter.RunStatements(*program, output);
  } catch (const std::exception&) {
  } catch (...) {  // a thrown script value no try caught
  }
  watchdog.Disarm();
  if (interpreter.scopes.FrameCount() != 1) __builtin_trap();
  return 0;
}
