// The Scripts object and the System methods that start scenarios.
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/render/mask_layers.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_face.h"
#include "runtime/text/reading_settings.h"
#include "runtime/text/scene_history.h"

namespace torvex {
namespace {

bool ExecStorage(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Scripts.execStorage requires 1 argument");
  return EngineOf(c).ExecFile(c.Text(0), c.result);
}

bool Preload(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Scripts.preload requires 1 argument");
  const std::string file = c.Text(0);
  const bool ok = PreloadScript(EngineOf(c), file);
  return c.Ok("Scripts.preload " + std::string(ok ? "ok: " : "skipped: ") + file);
}

constexpr ApiMethod kScripts[] = {
    // args: file: text; answer: what the script answers; does: runs the system script file
    {"execStorage", &ExecStorage},
    // args: file: text; answer: "Scripts.preload ok: <file>", or "Scripts.preload skipped: <file>"; does: reads the
    //   script file ahead, so that running it later is quicker
    {"preload", &Preload},
};

// The screen state that a new scenario starts from, for the parts that
// exist; the scenario variables and snapshots are reset by the run itself.
void ResetScreenStateForScenario() {
  GetMaskLayers().ClearAll();
  MovieLayers::ResetForScenarioLoad();
  GetThumbnailOverride() = ThumbnailOverride{};
  ResetSoundSettingsAndApply();
  StopReadingAloud();
  ResetMessageAids();
  ResetSceneHistory();
}

bool LoadScenarioMethod(ApiCall& c) {
  if (c.Count() == 1) ResetScreenStateForScenario();
  ResetGenresForNewGame();
  return SystemLoadScenario(EngineOf(c), c.call, c.result);
}

bool LoadStartPosition(ApiCall& c) { return SystemLoadStartPosition(EngineOf(c), c.call, c.result); }
bool JumpScenario(ApiCall& c) { return SystemJumpScenario(EngineOf(c), c.call, c.result); }

constexpr ApiMethod kScenarioEntry[] = {
    // args: file: text; answer: what the scenario's start answers; does: starts the scenario file from its beginning
    {"loadScenario", &LoadScenarioMethod},
    // args: none; answer: what the scenario's start answers; does: starts the scenario at the start position set while
    //   testing (when one is waiting)
    {"loadStartPosition", &LoadStartPosition},
    // args: path: text, label: text = none, restore: int = 0, snapName: text = none; answer: what the scenario's start
    //   answers; does: starts the scenario file at the label; restore 1 or 2 (or "true") brings back the variables kept
    //   for that point
    {"jumpScenario", &JumpScenario},
};

}  // namespace

bool ScriptsApiObject(ApiCall& c) { return RunMethodTable(kScripts, c); }

std::span<const ApiMethod> SystemScenarioEntryMethods() { return kScenarioEntry; }

}  // namespace torvex
