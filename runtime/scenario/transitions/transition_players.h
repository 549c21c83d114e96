// Players of scene transitions and eyecatches as the scenario commands call
// them: prepare the pictures, play, change the scene and clean up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/scenario/transitions/transition_params.h"

namespace torvex {

enum class SkipDecision { kPlay, kPlayStopSkip, kSkip };
/// Play, skip, or stop skipping and play: scene fast-forward skips; skip mode
/// or Ctrl (for `read`, or always with the Ctrl-skip setting) skips what is
/// read or all with the skip setting, else stops skipping.
SkipDecision DecideTransitionSkip(bool read, bool skip_allowed);
/// "play", "play-stop-skip" or "skip".
const char* SkipDecisionWord(SkipDecision decision);

/// Plays `scene_trans` (mode 0) or puts up the cover (mode 1); mode 2 goes to
/// OpenSceneTransCover. `scenario` (empty: no read marks) and `statement`
/// make the read key; `result` gets the result text or the error.
bool PlaySceneTrans(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
                    std::string& result);
/// Opens the cover of `scene_trans_in`, rebuilt when the params ask for
/// another opening.
bool OpenSceneTransCover(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
                         std::string& result);
/// Plays an eyecatch.
bool PlayEyecatch(const EyecatchPlayRequest& request, const std::string& scenario, std::size_t statement,
                  std::string& result);
/// True while `scene_trans_in` keeps the screen covered.
bool IsSceneTransCoverHeld();
/// Takes a held cover down at once (FX items, rule pictures, camera).
void DropSceneTransitionCover();
struct SceneTransitionState;
/// Forgets the cover in the state without touching the screen.
void ResetSceneTransitionCover(SceneTransitionState& state);
/// Puts up again, at its covered moment and without its sound effect, the
/// cover that a loaded save recorded (its first argument and the others).
void RestoreSceneTransitionCover(const std::string& head, const std::vector<std::string>& args);

}  // namespace torvex
