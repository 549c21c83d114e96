// Players of scene transitions and eyecatches as the scenario commands call
// them: prepare the pictures, play, change the scene and clean up.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace torvex
