/*
 * Turns jump targets written in scenario commands into either a pending jump inside the running
 * file or a jump into another file. The public functions share ResolveTarget or InScenarioFolder
 * and differ in how they report: through the command's reply, or through a plain error string.
 */
#include "runtime/scenario/scenario_jumps.h"

#include "runtime/scenario/novel_text.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex {
namespace {

// Shared resolution; `error` gets the text without a command prefix.
bool ResolveTarget(ScenarioScriptEngine& engine, std::string_view target, std::string* error) {
  std::string_view text = TrimScenarioSpace(target);
  std::string file;
  std::string label;
  // Only a space splits file from label: "ch2 *start" gives "scenario/ch2" and "start", while
  // "ch2" alone is taken as a label of the running file.
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    label = std::string(text);
  } else {
    file = std::string(TrimScenarioSpace(text.substr(0, space)));
    label = std::string(TrimScenarioSpace(text.substr(space + 1)));
  }
  label = StripLabelStar(label);
  if (!file.empty()) {
    file = InScenarioFolder(file);
    // Nonzero means accepted. The label is handed on without a look at engine.labels, which belong
    // to the running file.
    if (JumpScenarioFromScenario(file.c_str(), label.c_str()) != 0) return true;
    *error = "飛べませんでした: " + file + " *" + label;
    return false;
  }
  if (engine.RequestJumpToLabel(label)) return true;
  *error = "ラベルがありません: *" + label;
  return false;
}

}  // namespace

std::string InScenarioFolder(const std::string& path) {
  // A second pass changes nothing, because the result already holds a slash.
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) return "scenario/" + path;
  return path;
}

std::string StripLabelStar(std::string_view label) {
  if (!label.empty() && label.front() == '*') label.remove_prefix(1);
  return std::string(label);
}

bool JumpToFile(CommandContext& ctx, const std::string& path, const std::string& label) {
  const std::string file = InScenarioFolder(path);
  if (JumpScenarioFromScenario(file.c_str(), label.c_str()) == 0) return JumpFailedReply(ctx, "jump failed: file not found: " + file);
  return ctx.Reply(true, "jump to file: " + file + (label.empty() ? "" : " *" + label));
}

bool JumpToTarget(CommandContext& ctx, std::string_view target) {
  std::string error;
  // Success writes no reply here, so the calling command still has to give its own.
  if (ResolveTarget(ctx.engine, target, &error)) return true;
  return ctx.Reply(false, ctx.name + ": " + error);
}

// `error` must not be null, since a failure writes through it unchecked.
bool JumpToTargetQuiet(ScenarioScriptEngine& engine, std::string_view target, std::string* error) {
  return ResolveTarget(engine, target, error);
}

}  // namespace torvex
