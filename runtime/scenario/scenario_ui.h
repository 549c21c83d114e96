// The screen and save services that the message, choice and wait code of
// the scenario engine calls, gathered in one table so tests can record
// them. The default table calls the services of their owners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scenario/scenario_engine.h"
#include "runtime/text/message_window_services.h"

namespace torvex {

struct ScenarioUiOps {
  void (*clearSelect)();
  void (*appendSelectItem)(const SelectItem& item);
  void (*setSelectItemReadByLabel)(const std::string& label, bool read);
  void (*setSelectItemPosition)(int index, int x, int y);
  void (*setSelectTimeLimit)(std::int64_t ms, std::int64_t default_index);
  /// Shows the list and waits; the picked label, empty when none.
  std::string (*showSelect)();
  bool (*selectWasTimedOut)();
  bool (*showText)(const std::string& text);
  void (*setMessageButtonEnabled)(const std::string& name, bool enabled);
  void (*saveQuickResume)(const std::string& script, const std::string& label, const ScenarioVarMap& vars,
                          std::size_t index);
  void (*saveSeries)(const std::string& series, const std::string& script, const std::string& label,
                     const ScenarioVarMap& vars, std::size_t index);
  /// The click wait at the end of a message line.
  void (*clickWait)();
  /// Shows the emote of a text tag after the delay or when the text is complete.
  void (*runEmoteTextTag)(const std::vector<std::string>& items, int delay_ms);
};

const ScenarioUiOps& ScenarioUi();
/// The table that calls the services.
const ScenarioUiOps& DefaultScenarioUiOps();
/// Replaces the table; null restores the default (tests).
void SetScenarioUiOpsForTesting(const ScenarioUiOps* ops);

}  // namespace torvex
