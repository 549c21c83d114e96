// Players of scene transitions and eyecatches as the scenario commands call
// them: prepare the pictures, play, change the scene and clean up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/scenario/transitions/transition_params.h"

namespace torvex {

/// Plays `scene_trans` (mode 0), puts up the cover (mode 1) or takes it down
/// (mode 2); `result` gets the result text.
bool PlaySceneTrans(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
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
