// Host operations that scenario commands and the scenario run call:
// notifications, skip mode, background and character layers. Their bodies
// are not built yet: each logs its first call and answers the neutral result
// (nothing shown, nothing playing).
#pragma once

#include <string>

#include "runtime/api/api_message_text.h"
#include "runtime/media/audio_movie_stand_in.h"

namespace torvex {

void ShowNotify(const std::string& text);
void StopAllParticles();
// Skip mode and scene skip live in host/auto_skip.cpp.
bool GetSkipMode();
void SetSkipMode(bool on);
void SetSceneSkip(bool on);
/// Background layer 0..19 with an image at (x, y); false when not shown.
bool ShowBgLayer(int layer, const std::string& image, int x, int y);
bool StartBgScroll(int layer, const std::string& image, int x, int y, double speed_x, double speed_y);
/// Runs the popup screen of that name until it closes; `answer` names how.
bool ShowScreen(std::string& answer, const std::string& name);
/// Character layer 0..9 at a named position with a fade of `frames`.
bool ShowCharacter(int layer, const std::string& spec, const std::string& position, int frames);

}  // namespace torvex
