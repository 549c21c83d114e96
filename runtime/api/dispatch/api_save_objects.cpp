// The save objects of the system scripts: QuickResume, QuickSave, Suspend,
// Scenario and SaveSlot. Loads hand the saved position to the scenario
// engine and run the scenario through the scenario loader, which returns
// when the scenario stops.
#include <string>
#include <unordered_map>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

ScenarioScriptEngine* Running(ApiCall& c) {
  ScenarioScriptEngine* scenario = EngineOf(c).scenarioEngine;
  return scenario != nullptr && !scenario->scriptPath.empty() ? scenario : nullptr;
}

ResumeVariables VariablesOf(const ScenarioScriptEngine& scenario) {
  return ResumeVariables(scenario.variables.begin(), scenario.variables.end());
}

// After the load fade: the saved screen waits for the scenario loader and
// the engine starts at the saved position with the saved variables.
void HandOver(ApiCall& c, const std::string& label, const ResumeVariables& variables, std::uint32_t index,
              std::vector<std::uint8_t> visual) {
  RunLoadFade(visual);
  ClearPendingScenarioRequest();
  GetScenarioRunState().pendingVisualState = std::move(visual);
  if (EngineOf(c).scenarioEngine != nullptr) {
    ScenarioVarMap vars(variables.begin(), variables.end());
    EngineOf(c).scenarioEngine->ReceiveVarSnapshot(label, vars, index, 0);
  }
}

bool RunScenario(ApiCall& c, const std::string& verb, const std::string& path) {
  return handleLoadScenario(EngineOf(c), c.call, verb, path, c.result);
}

// ---- QuickResume ----

bool ResumeExists(ApiCall& c) { return c.Bare(OneZero(QuickResume::Exists())); }

bool SetClearOnEnd(ApiCall& c) {
  const bool on = c.Int(0, 1) != 0;
  QuickResume::SetClearOnEnd(on);
  return c.Ok(std::string("QuickResume.setClearOnEnd ") + OneZero(on));
}

bool GetClearOnEnd(ApiCall& c) { return c.Bare(OneZero(QuickResume::GetClearOnEnd())); }

bool ResumeClear(ApiCall& c) {
  return c.Ok(std::string("QuickResume.clear ") + (QuickResume::Delete() ? "ok" : "none"));
}

bool ResumeSave(ApiCall& c) {
  const ScenarioScriptEngine* scenario = EngineOf(c).scenarioEngine;
  if (scenario == nullptr) return c.Fail("QuickResume.save: scenarioEngine_ is null");
  const bool ok = SaveQuickResumeState(scenario->scriptPath, scenario->currentLabel, VariablesOf(*scenario),
                                       static_cast<std::uint32_t>(scenario->currentIndex));
  Backlog::SaveToFile();
  c.Ok(std::string("QuickResume.save ") + (ok ? "ok" : "failed"));
  return ok;
}

bool ResumeLoad(ApiCall& c) {
  ResumeState state;
  if (!LoadQuickResume(&state)) return c.Fail("QuickResume.load: no data");
  // A scenario that is gone is answered by the loader with the screen as it
  // was: no fade to a black that nothing would lift.
  if (!SavedScenarioReadable("QuickResume.load", state.scriptPath)) {
    return RunScenario(c, "QuickResume.load", state.scriptPath);
  }
  Backlog::LoadFromFile();
  HandOver(c, state.label, state.variables, state.lineIndex, std::move(state.visualBlob));
  return RunScenario(c, "QuickResume.load", state.scriptPath);
}

constexpr ApiMethod kQuickResumeMethods[] = {
    // args: none; answer: "1" or "0"; does: whether a quick-resume point is kept (the place the game was closed at)
    {"exists", &ResumeExists},
    // args: on: int = 1; answer: "QuickResume.setClearOnEnd <1|0>"; does: whether the quick-resume point is removed
    //   when the story reaches its end
    {"setClearOnEnd", &SetClearOnEnd},
    // args: none; answer: "1" or "0"; does: whether the quick-resume point is removed when the story reaches its end
    {"getClearOnEnd", &GetClearOnEnd},
    // args: none; answer: "QuickResume.clear ok", or "QuickResume.clear none"; does: removes the quick-resume point
    {"clear", &ResumeClear},
    // args: none; answer: "QuickResume.save ok", else "QuickResume.save failed"; does: keeps the scenario's place,
    //   variables and backlog as the quick-resume point
    {"save", &ResumeSave},
    // args: none; answer: what the scenario's start answers, or "QuickResume.load: no data"; does: goes back to the
    //   quick-resume point
    {"load", &ResumeLoad},
};

bool QuickSaveExistsMethod(ApiCall& c) { return c.Bare(OneZero(QuickSaveExists())); }

constexpr ApiMethod kQuickSaveMethods[] = {
    // args: none; answer: "1" or "0"; does: whether a quick save is kept
    {"exists", &QuickSaveExistsMethod},
};

// ---- Suspend ----

bool SuspendExistsMethod(ApiCall& c) { return c.Bare(OneZero(SuspendExists())); }

// The suspend file can be resumed once. It is deleted only once the scenario
// it names has been read, so a missing or unreadable scenario keeps it.
bool SuspendLoad(ApiCall& c) {
  ResumeState state;
  if (!LoadSuspend(&state)) return c.Fail("Suspend.load: no data");
  if (!state.backlogBlob.empty()) Backlog::DeserializeFromBlob(state.backlogBlob);
  HandOver(c, state.label, state.variables, state.lineIndex, std::move(state.visualBlob));
  if (EngineOf(c).scenarioEngine != nullptr && ScenarioFileReadable(state.scriptPath)) {
    Suspend::Delete();
  } else {
    DebugOut("[Suspend] load: シナリオが読めないので中断データを残します: " + state.scriptPath + "\n");
  }
  return RunScenario(c, "Suspend.load", state.scriptPath);
}

constexpr ApiMethod kSuspendMethods[] = {
    // args: none; answer: "1" or "0"; does: whether suspend data (a play paused to be taken up again) is kept
    {"exists", &SuspendExistsMethod},
    // args: none; answer: what the scenario's start answers, or "Suspend.load: no data"; does: takes the suspended play
    //   up again where it was left
    {"load", &SuspendLoad},
};

// ---- Scenario ----

bool ScenarioLoad(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Scenario." + c.call.method + " requires 1 argument");
  return RunScenario(c, "Scenario." + c.call.method, c.Text(0));
}

constexpr ApiMethod kScenarioMethods[] = {
    // args: path: text; answer: what the scenario's start answers; does: starts the scenario file
    {"load", &ScenarioLoad},
    // args: path: text; answer: what the scenario's start answers; does: as load
    {"play", &ScenarioLoad},
};

// ---- SaveSlot ----

bool OkFailed(ApiCall& c, const char* method, bool ok) {
  return c.Ok(std::string("SaveSlot.") + method + " " + (ok ? "ok" : "failed"));
}

bool Truth(ApiCall& c, bool ok) { return c.Ok(OneZero(ok)); }

// A slot argument (default def) that is a whole number; otherwise the call
// fails with the argument text and nothing is touched.
bool SlotArg(ApiCall& c, std::size_t i, int def, int* slot) { return c.WholeInt(i, def, slot) || c.FailArgument(i); }
bool SlotArg(ApiCall& c, int* slot) { return SlotArg(c, 0, 0, slot); }

bool SlotSave(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("SaveSlot.save requires 3 args (slot, key, value)");
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  const bool ok = SetSaveSlotValue(slot, c.AsWritten(1), c.AsWritten(2), EngineOf(c).SlotSaves());
  OkFailed(c, "save", ok);
  return ok;
}

bool SlotLoad(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("SaveSlot.load requires 2 args (slot, key)");
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  return c.Ok(GetSaveSlotValue(slot, c.AsWritten(1)));
}

bool SlotExists(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && Truth(c, SaveSlotExists(slot));
}

bool SlotCopy(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("SaveSlot.copySlot requires 2 arguments (from, to)");
  int first = -1, second = -1;
  if (!SlotArg(c, 0, -1, &first) || !SlotArg(c, 1, -1, &second)) return false;
  return Truth(c, CopySlot(first, second));
}

bool SlotSwap(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("SaveSlot.swapSlot requires 2 arguments (a, b)");
  int first = -1, second = -1;
  if (!SlotArg(c, 0, -1, &first) || !SlotArg(c, 1, -1, &second)) return false;
  return Truth(c, SwapSlots(first, second));
}

bool SlotDelete(ApiCall& c) {
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  ClearSaveSlotState(slot);
  DeleteSaveSlotThumbnail(slot);
  return OkFailed(c, "delete", DeleteSaveSlot(slot));
}

bool SlotSaveState(ApiCall& c) {
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  const ScenarioScriptEngine* scenario = EngineOf(c).scenarioEngine;
  DebugOut("[SaveDiag] SaveSlot.saveState enter slot=" + std::to_string(slot) +
           " hasEngine=" + OneZero(scenario != nullptr) +
           " path=" + (scenario != nullptr ? scenario->scriptPath : std::string("(null)")) + "\n");
  if (scenario == nullptr || scenario->scriptPath.empty()) {
    c.Ok("0");
    return false;
  }
  const bool ok = SaveSlot::SaveState(slot, scenario->scriptPath, scenario->currentLabel, VariablesOf(*scenario),
                                      static_cast<std::uint32_t>(scenario->currentIndex), EngineOf(c).SlotSaves(),
                                      EngineOf(c).HeldSlotSaveScreen());
  VarSnapGlobal();
  c.Ok(OneZero(ok));
  return ok;
}

bool SlotHasState(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && Truth(c, SaveSlotHasScenario(slot));
}

bool SlotLoadState(ApiCall& c) {
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  SaveSlotState state;
  if (!ReadSaveSlotState(slot, &state)) {
    c.Ok("0");
    return false;
  }
  if (!SavedScenarioReadable("SaveSlot.loadState スロット " + std::to_string(slot), state.scriptPath)) {
    c.Ok("0");
    return false;
  }
  SetAutoMode(false);
  SetSkipMode(false);
  SetSceneSkip(false);
  if (!state.backlog.empty()) Backlog::DeserializeFromBlob(state.backlog);
  HandOver(c, state.label, state.variables, static_cast<std::uint32_t>(state.lineIndex), std::move(state.visualState));
  if (IsTitleVisible()) {
    // A title script waiting for the title to close goes on.
    TitleHide();
    RequestTitleSkipWait();
  }
  if (Running(c) != nullptr) {
    // The running scenario stops; the loader goes on with the saved script
    // and the stopping scenario writes no resume file.
    ScenarioRunState& run = GetScenarioRunState();
    run.pendingReloadScript = state.scriptPath;
    RequestQuit();
    MarkPendingReload();
    return c.Ok("1");
  }
  return RunScenario(c, "SaveSlot.loadState", state.scriptPath);
}

bool SlotTimestamp(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && c.Ok(GetSlotTimestamp(slot));
}

bool SetMaxSlots(ApiCall& c) {
  SetMaxSaveSlots(c.Int(0, 20));
  return c.Ok("SaveSlot.setMaxSlots ok");
}

bool GetMaxSlots(ApiCall& c) { return c.Ok(std::to_string(GetMaxSaveSlots())); }

bool NewestSlot(ApiCall& c) {
  const int slot = c.Count() < 2 ? GetNewestSaveSlot() : GetNewestSaveSlotInRange(c.Int(0, 0), c.Int(1, 0));
  return c.Ok(std::to_string(slot));
}

bool SetSeries(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("SaveSlot.setSeries requires 3 arguments (name, base, max)");
  const std::string name = c.Text(0);
  if (!name.empty()) SetSaveSeries(name, c.Int(1, -1), c.Int(2, 0));
  return c.Ok("SaveSlot.setSeries ok");
}

bool SeriesBase(ApiCall& c) { return c.Ok(std::to_string(GetSaveSeriesBase(c.Text(0)))); }
bool SeriesMax(ApiCall& c) { return c.Ok(std::to_string(GetSaveSeriesMax(c.Text(0)))); }

bool SaveThumbnail(ApiCall& c) {
  int slot = 0;
  if (!SlotArg(c, &slot)) return false;
  const bool ok =
      SaveSlotThumbnail(slot, c.Int(1, kDefaultThumbWidth), c.Int(2, kDefaultThumbHeight), EngineOf(c).SlotSaves());
  Truth(c, ok);
  return ok;
}

bool LoadThumbnail(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && c.Bare(std::to_string(LoadSaveSlotThumbnail(slot).id));
}
bool HasThumbnail(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && Truth(c, SaveSlotHasThumbnail(slot));
}
bool DeleteThumbnail(ApiCall& c) {
  int slot = 0;
  return SlotArg(c, &slot) && Truth(c, DeleteSaveSlotThumbnail(slot));
}

bool SetFailText(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 2) return c.Fail("SaveSlot.setFailText requires text[, kind]");
  const std::string kind = Trim(c.Text(1));
  if (!SetSaveFailText(kind, c.Text(0))) return c.Fail("SaveSlot.setFailText: unknown kind " + kind);
  return c.Ok("SaveSlot.setFailText ok");
}

bool LastWriteResultMethod(ApiCall& c) { return c.Bare(std::to_string(GetLastSlotWriteResult().lastResult)); }

constexpr ApiMethod kSaveSlotMethods[] = {
    // args: text: text, kind: text = "write"; answer: "SaveSlot.setFailText ok"; does: the message shown when writing a
    //   save fails ("write"), or for the browser case ("browser")
    {"setFailText", &SetFailText},
    // args: none; answer: "<result>"; does: how the last save's writing went: 1 written, 0 failed, -1 none yet
    {"lastWriteResult", &LastWriteResultMethod},
    // args: slot: int, key: text, value: text; answer: "SaveSlot.save ok", else "SaveSlot.save failed"; does: keeps the
    //   value under the key in the save slot; learn: `SaveSlot.load(slot, key)` gives the value kept
    {"save", &SlotSave},
    // args: slot: int, key: text; answer: "<value>"; does: the value kept under the key in the save slot, empty when
    //   there is none
    {"load", &SlotLoad},
    // args: slot: int; answer: "1" or "0"; does: whether the save slot holds a save
    {"exists", &SlotExists},
    // args: from: int, to: int; answer: "1" or "0"; does: copies one save slot onto another; learn:
    //   `SaveSlot.exists(to)`
    {"copySlot", &SlotCopy},
    // args: a: int, b: int; answer: "1" or "0"; does: swaps two save slots; learn: `SaveSlot.exists` of each slot
    {"swapSlot", &SlotSwap},
    // args: slot: int; answer: "SaveSlot.delete ok", else "SaveSlot.delete failed"; does: deletes the save in the slot,
    //   with its picture; learn: `SaveSlot.exists(slot)` is false once it is gone
    {"delete", &SlotDelete},
    // args: slot: int; answer: "1" or "0"; does: saves the play (the scenario's place, variables and screen) into the
    //   slot; learn: `SaveSlot.hasState(slot)` is true once the slot holds it, and `SaveSlot.lastWriteResult()` is 1
    //   when the file was written, 0 when writing it failed
    {"saveState", &SlotSaveState},
    // args: slot: int; answer: "1" or "0"; does: whether the slot holds a saved play
    {"hasState", &SlotHasState},
    // args: slot: int; answer: "1", or what the scenario's start answers; does: loads the play saved in the slot
    {"loadState", &SlotLoadState},
    // args: slot: int; answer: "<time>"; does: when the save in the slot was made, empty outside the slots
    {"getTimestamp", &SlotTimestamp},
    // args: count: int = 20; answer: "SaveSlot.setMaxSlots ok"; does: how many save slots the game has (at most 2000)
    {"setMaxSlots", &SetMaxSlots},
    // args: none; answer: "<n>"; does: how many save slots the game has
    {"getMaxSlots", &GetMaxSlots},
    // args: first: int = 0, count: int = 0; answer: "<slot>"; does: the slot of the newest save (among count slots from
    //   first, when both are given), -1 for none
    {"getNewestSlot", &NewestSlot},
    // args: name: text, base: int = -1, max: int = 0; answer: "SaveSlot.setSeries ok"; does: declares a series of max
    //   slots from base, whose saves move down one slot at each new save (the auto-saves' history)
    {"setSeries", &SetSeries},
    // args: name: text; answer: "<slot>"; does: the first slot of the series, -1 for an unknown name
    {"getSeriesBase", &SeriesBase},
    // args: name: text; answer: "<n>"; does: the number of slots of the series, 0 for an unknown name
    {"getSeriesMax", &SeriesMax},
    // args: slot: int, width: int = 320, height: int = 180; answer: "1" or "0"; does: keeps the picture of the screen
    //   (or the one held by System.captureGrab) with the slot
    {"saveThumbnail", &SaveThumbnail},
    // args: slot: int; answer: "<texture>", or "0"; does: makes a picture of the slot's thumbnail to draw; 0 when it
    //   has none
    {"loadThumbnail", &LoadThumbnail},
    // args: slot: int; answer: "1" or "0"; does: whether the slot has a thumbnail
    {"hasThumbnail", &HasThumbnail},
    // args: slot: int; answer: "1" or "0"; does: removes the slot's thumbnail; learn: `SaveSlot.hasThumbnail(slot)`
    {"deleteThumbnail", &DeleteThumbnail},
};

}  // namespace

bool QuickResumeApiObject(ApiCall& c) { return RunMethodTable(kQuickResumeMethods, c); }
bool QuickSaveApiObject(ApiCall& c) { return RunMethodTable(kQuickSaveMethods, c); }
bool SuspendApiObject(ApiCall& c) { return RunMethodTable(kSuspendMethods, c); }
bool ScenarioApiObject(ApiCall& c) { return RunMethodTable(kScenarioMethods, c); }
bool SaveSlotApiObject(ApiCall& c) { return RunMethodTable(kSaveSlotMethods, c); }

}  // namespace torvex
