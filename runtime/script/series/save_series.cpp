/*
 * Pushes a save onto the front of a named series of slots. The last slot is deleted, the others
 * move up one place by swaps, and the new save goes into the first slot with its scene title and
 * newest backlog text. The quick-save lookup relies on that order and asks only about the first
 * slot.
 */
#include <string>

#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/slots/slot_store.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/script/series/slot_series.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"

namespace torvex {

bool SaveSeries(const std::string& name, const std::string& script, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index) {
  const int base = GetSaveSeriesBase(name);
  const int max = GetSaveSeriesMax(name);
  if (base < 0 || max <= 0 || script.empty()) return false;
  if (IsSceneReplayActive()) {
    DiagLog::Write("[SaveSeries] " + name + ": 回想中なので積まない\n");
    return false;
  }
  // The checks stand above this line because slots start to change here: a refused call leaves the
  // series as it was.
  DeleteSaveSlot(base + max - 1);
  int moved = 0;
  // Runs downward so that the emptied place travels to the front: with base 10 and max 3, slot 12
  // is emptied, then 11 swaps with 12 and 10 with 11. Upward, the newest save would be carried to
  // the end.
  for (int n = max - 1; n >= 1; --n) {
    if (SwapSaveSlots(base + n - 1, base + n)) ++moved;
  }
  const int after1 = max > 1 && SaveSlotExists(base + 1) ? 1 : 0;
  DiagLog::Writef("[SaveSeries] shift %s base=%d max=%d moved=%d maxSlots=%d after[1]=%d\n", name.c_str(), base, max,
                  moved, GetMaxSaveSlots(), after1);
  const bool ok = SaveToSlot(base, script, label, variables, index);
  if (ok) {
    // The screen thumbnail of the slot comes with the save writer's capture.
    const SystemScriptEngine* engine = SystemScriptEngine::Instance();
    SetSaveSlotMeta(base, "sceneTitle", engine == nullptr ? std::string() : engine->GetVarString("scene.title"));
    const std::int32_t count = GetBacklogCount();
    // An empty backlog stores an empty text; entry -1 is not asked for.
    SetSaveSlotMeta(base, "bodyText", count > 0 ? StripTextTags(GetBacklogText(count - 1)) : std::string());
  }
  DiagLog::Writef("[SaveSeries] push %s -> slot %d (%s) exists[0]=%d exists[1]=%d\n", name.c_str(), base,
                  ok ? "ok" : "failed", SaveSlotExists(base) ? 1 : 0, max >= 2 && SaveSlotExists(base + 1) ? 1 : 0);
  return ok;
}

int GetQuickSaveSeriesSlot() {
  const int slot = GetSaveSeriesBase("quicksave");
  return slot >= 0 && SaveSlotExists(slot) ? slot : -1;
}

}  // namespace torvex
