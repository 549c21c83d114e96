// Resume points: a fingerprint of the running command kept in the scenario
// variables (`__resume.*`), so a save resumes at the same command after the
// scenario file was edited, and the record of the commands that built the
// choice list on screen. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

inline constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

struct ResumeRecord {
  std::int32_t cmd = 0;
  std::int32_t ofs = -1;
  std::int32_t prev = 0;
  std::int32_t gap = 0;
};

struct ChoiceRecord {
  std::vector<std::int32_t> adds;
  bool hasTimeout = false;
  std::int32_t timeout = 0;
  bool hasLayout = false;
  std::int32_t layout = 0;
};

/// FNV-1a 32 of the lowered object and method and the raw argument texts,
/// each followed by 0x1F; the source line takes no part.
std::int32_t HashCommand(const SimpleScript::Call& call);
/// A call without object named "message" in any case.
bool IsMessageCall(const SimpleScript::Call& call);
/// Fingerprint of the nearest message among the 64 commands before `index`;
/// 0 with `gap` 0 when none.
std::int32_t FindPreviousMessage(const std::vector<SimpleScript::Call>& calls, std::size_t index, std::int32_t* gap);
/// "__resume.ch" + n.
std::string MakeChoiceKey(std::int64_t n);

void RecordResumePoint(ScenarioVariables& vars, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                       std::size_t label_index);
/// Reads and removes the four entries; true when `__resume.cmd` was there.
bool TakeResumeRecord(ScenarioVariables& vars, ResumeRecord* out);
/// Where to resume; `how` names the search that found it.
std::size_t ResolveResumeIndex(const std::vector<SimpleScript::Call>& calls, std::size_t saved_index,
                               std::size_t label_index, const ResumeRecord& record, std::string* how);

void RecordChoiceAdd(ScenarioVariables& vars, const SimpleScript::Call& call);
void RecordChoiceLayout(ScenarioVariables& vars, const SimpleScript::Call& call);
void RecordChoiceTimeout(ScenarioVariables& vars, const SimpleScript::Call& call);
void ClearChoiceAdds(ScenarioVariables& vars);
void ClearChoiceRecord(ScenarioVariables& vars);
void ForgetChoiceTimeout(ScenarioVariables& vars);
/// Reads the choice record (added fingerprints only for a count of 1..64)
/// and removes it.
ChoiceRecord TakeChoiceRecord(ScenarioVariables& vars);

/// Start of the choice block that ends before `index`; kNoIndex when none.
std::size_t FindChoiceBlockStart(const std::vector<SimpleScript::Call>& calls, std::size_t index);

}  // namespace torvex
