// The frame loops that play a scene transition in real time on the main
// thread, their message pump and the scene change behind the cover.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {

/// The scene change of one transition: done at most once.
struct SceneChangeRecord {
  bool* done = nullptr;
  const SceneTransParams* params = nullptr;
};

/// Plays the whole time line with its hold, click and Ctrl handling; false
/// when the application is quitting.
bool PlaySceneTransition(const SceneTransDefinition& definition, const std::vector<std::string>& fx_names,
                         const SceneTransParams& params, bool ctrl_flag, SceneChangeRecord change);
/// Plays from..to of the time line (`instant`: only the state at `to`).
bool PlaySection(const SceneTransDefinition& definition, const std::vector<std::string>& fx_names,
                 const SceneTransParams& params, double from, double to, bool instant, bool ctrl_flag,
                 std::uint64_t* frames = nullptr);
/// One frame of input; false when the application must quit.
bool PumpTransitionFrame(bool& clicked);
/// Drops pending mouse presses and releases.
void DrainMouseClicks();
/// Shows the params' bg behind the cover and clears the scene (unless chara keep).
void ApplySceneChange(const SceneTransParams& params);
/// Writes one line to the debug and diagnostic logs.
void TransitionLog(const std::string& text);

/// Milliseconds of the transition clock.
double TransitionTickMs();

/// Puts the FX items as they stand into the render core's sprite list.
void RefreshTransitionScreen();

/// Called once per pumped frame (tests advance a virtual clock and inject input).
void SetTransitionFrameHookForTesting(std::function<void()> hook);

}  // namespace torvex
