/*
 * Runs scenario text for battle effects by parsing it into calls and handing them to a scenario
 * engine one by one. Both hosts end in the same loop, with a flag that narrows it to free-standing
 * shape calls. One host keeps the engine it was given, while the other looks up the current engine
 * on every call and so holds no pointer between runs. The name readers fold ASCII case first,
 * which makes effect and easing names case-insensitive.
 */
#include "runtime/scenario/battle_fx_host.h"

#include <algorithm>

#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"

namespace torvex {
namespace {

bool IsShapeEffect(const std::string& method) {
  static const char* const kNames[] = {"fx_line", "fx_rect", "fx_circle", "fx_radial", "fx_polygon",
                                       "fx_arc",  "fx_heart", "fx_zigzag", "fx_spin",   "fx_bolt",
                                       "fx_image", "fx_tri",  "fx_text",   "fx_shatter", "fx_number"};
  const std::string lower = LowerAsciiCopy(method);
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return lower == n; });
}

// Text without calls succeeds. `error` is appended to, not cleared, so earlier text in it stays in
// front.
bool RunCalls(ScenarioScriptEngine& engine, const std::string& text, std::string& error, bool effects_only) {
  bool ok = true;
  for (const SimpleScript::Call& call : ParseScenarioText(text)) {
    // A call on an object or with a name outside the shape list is passed over silently: it adds
    // no error and leaves the result true.
    if (effects_only && (!call.object.empty() || !IsShapeEffect(call.method))) continue;
    std::string result;
    if (!engine.HandleCommand(call, result)) {
      error += result + " ";
      ok = false;
    }
  }
  return ok;
}

// The answer is the number of the row that holds the word, so row order is part of the contract.
// For "Ease_Out", `ParseEasingName` gets 2, as the word stands in the third row.
int Pick(const std::string& text, std::initializer_list<std::initializer_list<const char*>> rows) {
  const std::string lower = LowerAsciiCopy(text);
  int index = 0;
  for (const auto& row : rows) {
    for (const char* word : row) {
      if (lower == word) return index;
    }
    ++index;
  }
  return -1;
}

}  // namespace

bool RunScenarioText(ScenarioScriptEngine& engine, const std::string& text, std::string& error) {
  return RunCalls(engine, text, error, false);
}

bool RunScenarioEffectText(ScenarioScriptEngine& engine, const std::string& text, std::string& error) {
  return RunCalls(engine, text, error, true);
}

bool ScenarioBattleFxHost::RunScript(const std::string& scriptText, std::string& error) {
  // The engine pointer is not owned or checked: it must be non-null and outlive this host.
  return RunScenarioText(*m_engine, scriptText, error);
}
void ScenarioBattleFxHost::WaitMs(int ms) { ScenarioWaitMs(ms); }
bool ScenarioBattleFxHost::RunEffectScript(const std::string& scriptText, std::string& error) {
  return RunScenarioEffectText(*m_engine, scriptText, error);
}

CurrentScenarioBattleFxHost& CurrentScenarioBattleFxHost::Instance() {
  static CurrentScenarioBattleFxHost host;
  return host;
}

bool CurrentScenarioBattleFxHost::RunScript(const std::string& scriptText, std::string& error) {
  ScenarioScriptEngine* engine = ScenarioScriptEngine::Current();
  if (engine == nullptr) {
    // Without an engine the message replaces what `error` held, unlike the appending in
    // `RunCalls`.
    error = "no scenario";
    return false;
  }
  return RunScenarioText(*engine, scriptText, error);
}

void CurrentScenarioBattleFxHost::WaitMs(int ms) {
  // Without a current engine this returns at once instead of waiting.
  if (ScenarioScriptEngine::Current() != nullptr) ScenarioWaitMs(ms);
}

bool CurrentScenarioBattleFxHost::RunEffectScript(const std::string& scriptText, std::string& error) {
  ScenarioScriptEngine* engine = ScenarioScriptEngine::Current();
  if (engine == nullptr) {
    error = "no scenario";
    return false;
  }
  return RunScenarioEffectText(*engine, scriptText, error);
}

std::string LowerAsciiCopy(const std::string& text) {
  std::string out = text;
  // Only A to Z change, whatever the locale, so the bytes of UTF-8 text outside ASCII pass through
  // intact.
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

int ParseEasingName(const std::string& text) {
  if (text.empty()) return -1;
  return Pick(text, {{"linear", "none"},
                     {"in", "easein", "ease_in"},
                     {"out", "easeout", "ease_out"},
                     {"inout", "easeinout", "ease_inout", "ease"}});
}

}  // namespace torvex
