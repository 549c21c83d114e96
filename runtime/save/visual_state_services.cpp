/*
 * Clears the screen through the visual-state host and turns save requests into calls on the slot
 * code. A series save gathers the game state, a thumbnail and a scene title into one record, then
 * pushes it into the slots that `FindSlotSeries` gives. Refusals come before that work, and the
 * result of the push is the result of the save. The quick-save lookup asks for a series the same
 * way and looks in its base slot, where a push puts the new record.
 */
#include "runtime/save/visual_state_services.h"

#include <cstdio>
#include <utility>

#include "runtime/core/diag_log.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {

void ClearAllVisuals() {
  VisualStateHost& host = GetVisualStateHost();
  // Slots and transforms are cleared before `ComposeFrame`, so the new frame is built from the
  // empty state.
  for (int slot = 0; slot < 10; ++slot) host.EmptyCharacterSlot(slot);
  ResetAllCharacterTransforms(GetStandMotions());
  host.ComposeFrame();
  host.RefreshMessageFace();
}

void SaveQuickResume(const std::string& script, const std::string& label,
                     const std::unordered_map<std::string, int>& variables, std::size_t index) {
  SaveQuickResumeState(script, label, ResumeVariables(variables.begin(), variables.end()),
                       static_cast<std::uint32_t>(index));
}

bool SaveSeries(const std::string& series, const std::string& script, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index, SlotSaveBuffers* buffers,
                std::function<void()> meanwhile) {
  SaveWriteMeanwhile while_writing(std::move(meanwhile));
  int base = -1, max = 0;
  // An unknown series, one without slots or an empty script name ends here, before a record is
  // built or a hook runs.
  if (!FindSlotSeries(series, &base, &max) || base < 0 || max <= 0 || script.empty()) return false;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.sceneReplayActive && hooks.sceneReplayActive()) {
    DiagLog::Write("[SaveSeries] " + series + ": 回想中なので積まない\n");
    return false;
  }
  // The whole new save (state, thumbnail and texts) is one record written
  // once; the shift happens only after it is on disk.
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  // Lives until the function returns. Declared after `own`, it is destroyed first, while the
  // buffers still exist.
  const SlotSaveEnd end{use};
  SaveBlob& blob = use.record;
  int moved = 0;
  bool ok = SaveSlot::PrepareState(base, script, label, ResumeVariables(variables.begin(), variables.end()),
                                   static_cast<std::uint32_t>(index), false, &blob);
  if (ok) {
    int width = 0, height = 0;
    if (TakeSlotThumbnail(kSaveMenuThumbWidth, kSaveMenuThumbHeight, &width, &height, &blob.thumbPixels)) {
      blob.thumbWidth = static_cast<std::uint32_t>(width);
      blob.thumbHeight = static_cast<std::uint32_t>(height);
    } else {
      // A missing thumbnail does not fail the save. Buffers passed in by the caller may still hold
      // pixels, so they are dropped.
      blob.thumbPixels.clear();
    }
    SetSaveBlobMeta(&blob, "sceneTitle", hooks.sceneTitle ? hooks.sceneTitle() : std::string());
    ok = PushIntoSlotSeries(base, max, blob, &moved, &use, &while_writing);
    // The hook hears the result of the push; when `PrepareState` fails it is not called.
    if (hooks.saveEnd) hooks.saveEnd(ok);
  }
  // With max 1, base + 1 lies outside the series, so it is not asked about.
  const int after1 = max > 1 && SaveSlotExists(base + 1) ? 1 : 0;
  char line[224];
  std::snprintf(line, sizeof(line), "[SaveSeries] shift %s base=%d max=%d moved=%d maxSlots=%d after[1]=%d\n",
                series.c_str(), base, max, moved, GetSaveSlotCount(), after1);
  DiagLog::Write(line);
  // A push that answered ok has just put this game's record in slot base:
  // the file is not read back to tell so.
  std::snprintf(line, sizeof(line), "[SaveSeries] push %s -> slot %d (%s) exists[0]=%d exists[1]=%d\n",
                series.c_str(), base, ok ? "ok" : "failed", ok || SaveSlotExists(base) ? 1 : 0,
                max >= 2 && SaveSlotExists(base + 1) ? 1 : 0);
  DiagLog::Write(line);
  return ok;
}

int GetQuickSaveSeriesSlot() {
  int base = -1, max = 0;
  // -1 stands both for an unknown series and for a base slot without a save.
  return FindSlotSeries("quicksave", &base, &max) && SaveSlotExists(base) ? base : -1;
}

}  // namespace torvex
