// Rebuilding the choice list under construction at a resume point, and the
// screen blob kept with a variable snapshot.
#include "runtime/scenario/scenario_restore.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// Matches the method name in any letter case. FindChoiceGates uses it to pick up the calls
// standing directly before a choice block.
bool IsGateCommand(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.method);
  return name == "sysscript" || name == "gs_get";
}

}  // namespace

// Goes straight to HandleCommand, so the resume point and journal steps of the Execute loop don't
// run for a replayed call. `result` is overwritten on failure too.
bool RunReplayCommand(ScenarioScriptEngine& engine, const SimpleScript::Call& call, std::string* result) {
  std::string scratch;
  const bool ok = engine.HandleCommand(call, scratch);
  if (result != nullptr) *result = scratch;
  return ok;
}

bool IsChoiceReplayCommand(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.method);
  return name == "select_clear" || name == "select_add" || name == "select_timeout" || name == "select_layout" ||
         name == "if_block" || name == "elif_block" || name == "else_block" || name == "endif_block";
}

// `name` must already be lower case, since only the call's method is lowered here. The nearest
// earlier match wins: with `index` 5 the order is 4, 3, 2, 1, 0, then 6 onward, and 5 itself is
// not tested.
std::size_t FindCommandByHash(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                              std::int32_t fingerprint, const std::string& name) {
  auto match = [&](std::size_t i) {
    return AsciiToLower(calls[i].method) == name && HashCommand(calls[i]) == fingerprint;
  };
  // The clamp keeps an index past the end inside the list, and testing before the decrement lets
  // the unsigned counter reach 0 without wrapping.
  for (std::size_t i = std::min(index, calls.size()); i-- > 0;) {
    if (match(i)) return i;
  }
  for (std::size_t i = index + 1; i < calls.size(); ++i) {
    if (match(i)) return i;
  }
  return kNoIndex;
}

// Fills `out` in replay order: layout, timeout, then the adds as recorded. Each search starts
// again from `index`, so equal fingerprints give the same position twice. On false, `out` may hold
// a partial list that the caller has to drop.
bool FindRecordedChoiceCommands(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                                const ChoiceRecord& record, std::vector<std::size_t>* out) {
  auto add = [&](std::int32_t fingerprint, const char* name) {
    const std::size_t at = FindCommandByHash(calls, index, fingerprint, name);
    if (at == kNoIndex) return false;
    out->push_back(at);
    return true;
  };
  if (record.hasLayout && !add(record.layout, "select_layout")) return false;
  if (record.hasTimeout && !add(record.timeout, "select_timeout")) return false;
  for (std::int32_t fingerprint : record.adds) {
    if (!add(fingerprint, "select_add")) return false;
  }
  return true;
}

// Answers where a conditional list can be worked out again; `start` stays kNoIndex when it can't.
ChoiceGates FindChoiceGates(const std::vector<SimpleScript::Call>& calls, std::size_t a,
                            const std::vector<std::size_t>& recorded) {
  ChoiceGates out;
  if (a == 0 || a >= calls.size()) return out;
  const std::size_t b = FindChoiceBlockStart(calls, a);
  if (b == kNoIndex || b >= a) return out;
  // A recorded command outside the block [b, a) means that replaying the block would not give the
  // recorded list.
  for (std::size_t r : recorded) {
    if (r < b || r >= a) return out;
  }
  bool conditions = false;
  std::size_t last_clear = kNoIndex;
  std::size_t first_add = kNoIndex;
  for (std::size_t i = b; i < a; ++i) {
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "if_block" || name == "elif_block") conditions = true;
    if (name == "select_clear") last_clear = i;
    if (name == "select_add" && first_add == kNoIndex) first_add = i;
  }
  // The list begins at the last select_clear, or at the first select_add when nothing clears it.
  const std::size_t first = last_clear != kNoIndex ? last_clear : first_add;
  if (first == kNoIndex) return out;
  std::vector<std::size_t> gates;
  bool blocked = false;
  for (std::size_t i = b; i < first; ++i) {
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "if_block" || name == "elif_block" || name == "else_block") blocked = true;
  }
  // Gates are taken only when no branch stands before the list's beginning. The walk back stops at
  // the first other command or at 16 gates: with b = 10, gate calls at 8 and 9 and another command
  // at 7, the result is {8, 9}, in script order.
  if (!blocked) {
    for (std::size_t i = b; i-- > 0 && gates.size() < 16;) {
      if (!IsGateCommand(calls[i])) break;
      gates.insert(gates.begin(), i);
    }
  }
  if (conditions || !gates.empty()) {
    out.start = b;
    out.gates = std::move(gates);
  }
  return out;
}

// Needs `variables` already set to the restored ones, as the record is taken from them. The old
// list, targets and timeout go first, so a position of 0 or past the end leaves an empty list.
void ScenarioScriptEngine::RebuildChoiceLists(std::size_t a, bool reevaluate) {
  ChoiceRecord record = TakeChoiceRecord(variables);
  ScenarioUi().clearSelect();
  choiceTargets.clear();
  selectTimeout = ChoiceTimeoutRecord{};
  if (a == 0 || a >= calls.size()) return;
  std::vector<std::size_t> replay;
  std::size_t block_start = kNoIndex;
  const bool has_record = record.hasLayout || record.hasTimeout || !record.adds.empty();
  // One recorded command that can't be found discards the whole record, and the block is replayed
  // from its start instead.
  if (!has_record || !FindRecordedChoiceCommands(calls, a, record, &replay)) {
    replay.clear();
    block_start = FindChoiceBlockStart(calls, a);
  }
  if (replay.empty() && block_start == kNoIndex) return;
  const std::size_t saved_index = currentIndex;
  // The next step is read from `currentIndex` because a branch command may move it: if the call at
  // 12 sets it to 15, the replay goes on at 16. Calls that don't build the list are passed over.
  auto replay_block = [this, a](std::size_t from) {
    for (std::size_t i = from; i < a;) {
      currentIndex = i;
      if (IsChoiceReplayCommand(calls[i])) RunReplayCommand(*this, calls[i]);
      i = currentIndex + 1;
    }
  };
  // The script's Select.setReevaluateOnLoad: a quick resume works a
  // conditional list out again from the values of today.
  if (reevaluate && GetChoiceSettings().reevaluateOnLoad) {
    const ChoiceGates gates = FindChoiceGates(calls, a, replay);
    if (gates.start != kNoIndex) {
      // Gates run before the block so that its conditions see their fresh results.
      for (std::size_t g : gates.gates) {
        currentIndex = g;
        RunReplayCommand(*this, calls[g]);
      }
      replay_block(gates.start);
      DebugLog("[シナリオ実行] 選択肢の一覧を今の値で決め直した: 行 " + std::to_string(gates.start) + " から（ゲートの行 " +
               std::to_string(gates.gates.size()) + "）\n");
      currentIndex = saved_index;
      return;
    }
    DebugLog("[シナリオ実行] 選択肢の決め直し: 条件の無い一覧・まとまりの外の一覧なので保存した時のまま\n");
  }
  if (!replay.empty()) {
    // Recorded commands run directly without their surrounding branches, which keeps the choices
    // as they were saved.
    for (std::size_t i : replay) {
      currentIndex = i;
      RunReplayCommand(*this, calls[i]);
    }
    DebugLog("[シナリオ実行] 選択肢の一覧を控えから積み直し: " + std::to_string(replay.size()) + " 行\n");
  } else {
    replay_block(block_start);
    DebugLog("[シナリオ実行] 選択肢の一覧を行 " + std::to_string(block_start) + " から積み直し（控えなし）\n");
  }
  // The replay moved `currentIndex`; the caller's position has to come back before the run goes
  // on.
  currentIndex = saved_index;
}

// `currentIndex` must already be the restored position, since the text step at the end uses it. An
// empty blob returns before anything on screen is touched.
void ScenarioScriptEngine::RestoreScreen(const std::vector<std::uint8_t>& blob, const std::string& reason) {
  if (blob.empty()) {
    DebugLog("[シナリオ実行] " + reason + ": 画面の控えなし\n");
    return;
  }
  // Both modes are read before the blob is applied and set again after it, so the player's current
  // modes outlast the restore.
  const bool auto_mode = GetAutoMode();
  const bool skip_mode = GetSkipMode();
  // The kept screen replaces the one it comes back to: the models and the
  // name of the screen left behind go, those of the kept one come back as
  // after a load (a kept screen without a name has none).
  AnimeDestroyAll();
  MotionDestroyAll();
  GetAnimeMotionState().live = AnimeMotionPart{};
  ClearNameBoxText();
  // A failure is only logged; the steps below still run.
  const bool ok = VisualState::Deserialize(blob);
  ReshowSavedModels();
  ReshowSavedShapeEffects();
  SetAutoMode(auto_mode);
  SetSkipMode(skip_mode);
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  ClearFade();
  DebugLog("[シナリオ実行] " + reason + ": 画面復元 " + std::to_string(blob.size()) + "バイト " +
           (ok ? "成功" : "失敗") + "\n");
  RestoreTextAfterLoad(currentIndex, false);
}

}  // namespace torvex
