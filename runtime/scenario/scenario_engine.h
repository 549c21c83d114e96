// The scenario engine as the system script engine sees it: the current file,
// label and variables, the pending cross-file jump and a synchronous run.
// This body is a small stand-in: it runs labels, `jump`, `set`, `end` and
// object calls (handed to the system call hook); novel text, macros and the
// scenario commands come with the real engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/script/simple_script_call.h"

namespace torvex {

/// FNV-1a 64-bit hash of a variable name.
struct ScenarioVarNameHash {
  std::size_t operator()(std::string_view name) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};
using ScenarioVarMap = std::unordered_map<std::string, std::int32_t, ScenarioVarNameHash>;

class ScenarioScriptEngine final {
 public:
  /// (name, override folder, out content) -> found.
  using FileResolver =
      std::function<bool(const std::string& name, const std::string& overrideFolder, std::string& content)>;
  /// Object calls of the scenario (`System.jumpScenario(...)` and the like).
  using SystemCall = std::function<bool(const SimpleScript::Call& call, std::string& result)>;

  struct PendingJump {
    std::string file;
    std::string label;
    ScenarioVarMap vars;
    std::int64_t position = 0;
  };

  ScenarioScriptEngine();
  ~ScenarioScriptEngine();
  ScenarioScriptEngine(const ScenarioScriptEngine&) = delete;
  ScenarioScriptEngine& operator=(const ScenarioScriptEngine&) = delete;

  /// The engine whose run started last, or null.
  static ScenarioScriptEngine* Current();

  /// Runs the text until its end, a quit request or a cross-file jump; a
  /// nested call is refused. False when a statement failed.
  bool Execute(const std::string& text, std::string& result);
  /// The pending cross-file jump; clears the pending flag.
  PendingJump TakePendingJump();
  /// The next Execute starts at the label with these variables.
  void PrepareStart(const std::string& label, const ScenarioVarMap& vars, std::int64_t position);
  /// Same as PrepareStart; `jump_flag` marks a jump (kept for the run).
  void ReceiveVarSnapshot(const std::string& label, const ScenarioVarMap& vars, std::int64_t position,
                          int jump_flag);
  /// The next Execute starts at the first statement on or after this line.
  void SetStartLine(int line);

  std::string currentScript;
  std::string currentLabel;
  std::vector<std::pair<std::string, std::int64_t>> passedLabels;
  ScenarioVarMap vars;
  std::int64_t commandIndex = 0;
  bool scenarioEnded = false;
  bool replayFinished = false;
  bool pendingCrossFileJump = false;
  int readKeyMode = 0;
  FileResolver fileResolver;
  SystemCall systemCall;
  /// The process-wide quit request, tested before every statement.
  std::function<bool()> quitRequested;

  /// Runs so far, and the start line and label that the last run used.
  int executeCount = 0;
  int lastStartLine = 0;
  std::string lastStartLabel;

 private:
  PendingJump m_pending;
  std::string m_start_label;
  bool m_has_start = false;
  int m_start_line = 0;
  int m_last_jump_flag = 0;
  bool m_running = false;
};

}  // namespace torvex
