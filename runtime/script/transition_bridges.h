// The system scripts' way to the eyecatch and scene-transition players: each
// bridge builds the argument list the scenario command would have, lets the
// command's parser fill the parameters, plays (or only prepares) it and logs
// the outcome to the script debug log. Main thread only.
#pragma once

namespace torvex {

/// Eyecatch.play / playDef: the name and, when `second` >= 0, its text. 1/0.
int PlayEyecatchBridge(const char* name, bool definition, int second);
/// 1 when the eyecatch definition `name` loads.
int EyecatchExistsBridge(const char* name);
/// SceneTrans.play (kind 0), playIn (1), playOut (2) with the argument text.
int PlaySceneTransBridge(int kind, const char* arguments);
/// 1 when a transition of that type (custom definition, file or built-in)
/// can be prepared.
int SceneTransExistsBridge(const char* name);
/// 1 while a scene transition keeps the screen covered.
int IsSceneTransCovered();
/// Drops a cover a transition still holds and clears the transition state.
void ResetSceneTransitionState();

}  // namespace torvex
