// Host operations that scenario commands and the scenario run call: the
// message-window visibility, movies, notifications, skip mode, background
// and character layers. The bodies not built yet log their first call and
// answer the neutral result (nothing shown, nothing playing); background and
// character layers are shown by the host (background_layers.h,
// character_layers.h).
#pragma once

#include <string>

#include "runtime/media/audio_movie_stand_in.h"

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"

namespace torvex {

void SetMessageWindowVisible(bool visible);
void ShowNotify(const std::string& text);
void StopAllParticles();
bool GetSkipMode();
void SetSkipMode(bool on);
void SetSceneSkip(bool on);
bool StartBgScroll(int layer, const std::string& image, int x, int y, double speed_x, double speed_y);
/// Runs the popup screen of that name until it closes; `answer` names how.
bool ShowScreen(std::string& answer, const std::string& name);

}  // namespace torvex
