#include "runtime/scenario/scenario_engine.h"

#include "platform/text.h"
#include "runtime/scenario/simple_script_parse.h"

namespace torvex {
namespace {

ScenarioScriptEngine* g_current = nullptr;

std::string LineMessage(const SimpleScript::Call& call, const std::string& text) {
  return "[Line " + std::to_string(call.line) + "] " + text;
}

std::string StripStar(std::string label) {
  if (!label.empty() && label.front() == '*') label.erase(0, 1);
  return label;
}

// `jump file [label]` and `jump file=... label=...` / `jump *label`.
void ReadJumpArgs(const SimpleScript::Call& call, std::string* file, std::string* label) {
  for (const ScriptArg& arg : call.args) {
    const std::string& t = arg.text;
    if (!arg.quoted && t.rfind("file=", 0) == 0) {
      *file = t.substr(5);
    } else if (!arg.quoted && t.rfind("label=", 0) == 0) {
      *label = StripStar(t.substr(6));
    } else if (!arg.quoted && !t.empty() && t.front() == '*') {
      *label = StripStar(t);
    } else if (file->empty()) {
      *file = t;
    } else {
      *label = StripStar(t);
    }
  }
}

}  // namespace

ScenarioScriptEngine::ScenarioScriptEngine() = default;

ScenarioScriptEngine::~ScenarioScriptEngine() {
  if (g_current == this) g_current = nullptr;
}

ScenarioScriptEngine* ScenarioScriptEngine::Current() { return g_current; }

bool ScenarioScriptEngine::Execute(const std::string& text, std::string& result) {
  result.clear();
  if (m_running) {
    result = "[エラー] ScenarioScriptEngine::Execute 再入をブロック";
    return false;
  }
  m_running = true;
  g_current = this;
  ++executeCount;
  scenarioEnded = false;
  bool ok = true;
  auto add_line = [&](const std::string& line) {
    if (!result.empty()) result += '\n';
    result += line;
  };

  SimpleScript::ParseResult parsed = SimpleScript::Parse(text);
  for (const SimpleScript::ParseError& error : parsed.errors) {
    add_line("[Line " + std::to_string(error.line) + "] Parse error: " + error.message);
    ok = false;
  }
  const std::vector<SimpleScript::Call>& calls = parsed.calls;
  auto find_label = [&](const std::string& name) -> std::size_t {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].object.empty() && calls[i].method.size() > 1 && calls[i].method[0] == '*' &&
          calls[i].method.substr(1) == name) {
        return i;
      }
    }
    return calls.size();
  };

  std::size_t index = 0;
  lastStartLabel.clear();
  lastStartLine = 0;
  if (m_has_start) {
    m_has_start = false;
    lastStartLabel = m_start_label;
    if (!m_start_label.empty()) {
      index = find_label(m_start_label);
      if (index == calls.size()) {
        add_line("jump failed: label not found: " + m_start_label);
        ok = false;
        index = 0;
      }
    }
  }
  if (m_start_line > 0) {
    lastStartLine = m_start_line;
    while (index < calls.size() && calls[index].line < static_cast<std::size_t>(m_start_line)) ++index;
    m_start_line = 0;
  }

  bool stopped = false;
  while (index < calls.size()) {
    if (quitRequested && quitRequested()) {
      stopped = true;
      break;
    }
    const SimpleScript::Call& call = calls[index];
    commandIndex = static_cast<std::int64_t>(index) + 1;
    ++index;
    std::string name = AsciiToLower(call.method);
    if (call.object.empty() && !name.empty() && name[0] == '*') {
      currentLabel = call.method.substr(1);
      passedLabels.emplace_back(currentLabel, commandIndex);
      continue;
    }
    if (call.object.empty() && name == "end") {
      scenarioEnded = true;
      stopped = true;
      break;
    }
    if (call.object.empty() && name == "set") {
      if (call.args.size() >= 2) {
        vars[call.args[0].text] = call.args[1].ToInt(0);
      } else {
        add_line(LineMessage(call, "set requires 2 arguments (name, value)"));
        ok = false;
      }
      continue;
    }
    if (call.object.empty() && name == "jump") {
      std::string file, label;
      ReadJumpArgs(call, &file, &label);
      if (file.empty()) {
        std::size_t target = find_label(label);
        if (target == calls.size()) {
          add_line(LineMessage(call, "jump failed: label not found: " + label));
          ok = false;
        } else {
          index = target;
        }
        continue;
      }
      if (file.find('/') == std::string::npos && file.find('\\') == std::string::npos) {
        file = "scenario/" + file;
      }
      m_pending = PendingJump{file, label, vars, 0};
      pendingCrossFileJump = true;
      add_line(LineMessage(call, "jump to file: " + file));
      stopped = true;
      break;
    }
    if (!call.object.empty() && systemCall) {
      std::string message;
      if (!systemCall(call, message)) {
        add_line(message.empty() ? LineMessage(call, "Command failed (no details): " + call.object + "." +
                                                         call.method)
                                 : message);
        ok = false;
      }
      continue;
    }
    add_line(LineMessage(call, "未知のシナリオコマンド: " + call.method));
    ok = false;
  }
  if (!stopped) scenarioEnded = true;
  m_running = false;
  return ok;
}

ScenarioScriptEngine::PendingJump ScenarioScriptEngine::TakePendingJump() {
  pendingCrossFileJump = false;
  PendingJump out = std::move(m_pending);
  m_pending = PendingJump{};
  return out;
}

void ScenarioScriptEngine::PrepareStart(const std::string& label, const ScenarioVarMap& new_vars,
                                        std::int64_t position) {
  m_start_label = StripStar(label);
  m_has_start = true;
  if (&new_vars != &vars) vars = new_vars;
  commandIndex = position;
}

void ScenarioScriptEngine::ReceiveVarSnapshot(const std::string& label, const ScenarioVarMap& new_vars,
                                              std::int64_t position, int jump_flag) {
  PrepareStart(label, new_vars, position);
  m_last_jump_flag = jump_flag;
}

void ScenarioScriptEngine::SetStartLine(int line) { m_start_line = line > 0 ? line : 0; }

}  // namespace torvex
