// Host operations that scenario commands and the scenario run call:
// notifications, skip mode, auto mode, the choice wait, animation steps and
// the scene-back history. The bodies not built yet log their first call and
// answer the neutral result (nothing shown, nothing playing); background and
// character layers are shown by the host (background_layers.h,
// character_layers.h).
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/api/api_message_text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/text/choice_model.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/notifications.h"
#include "runtime/media/movie/movie_playback.h"

namespace torvex {

void StopAllParticles();
// Skip mode and scene skip live in host/auto_skip.cpp.
bool GetSkipMode();
void SetSkipMode(bool on);
void SetSceneSkip(bool on);
/// Runs the popup screen of that name until it closes; `answer` names how.
/// False (answer empty) when it could not come up: no such definition, no
/// main window or no message pump.
bool ShowScreen(std::string& answer, const std::string& name);

bool GetAutoMode();
/// Switching off also returns the auto speed level to 1.
void SetAutoMode(bool on);
/// Effective auto delay in ms: with auto mode and turbo on and a speed level
/// above 1, the stored delay divided by the level (at least 1 ms).
int GetAutoDelay();
/// Stored auto delay (negative becomes 0).
void SetAutoDelay(int ms);
bool GetAutoWaitVoice();
void SetAutoWaitVoice(bool on);
bool GetAutoTurboEnabled();
void SetAutoTurboEnabled(bool on);
/// Highest auto speed level (below 2 becomes 2).
int GetAutoMaxSpeed();
void SetAutoMaxSpeed(int level);
/// Current auto speed level, 1 = none (kept within 1..max).
int GetAutoSpeedLevel();
void SetAutoSpeedLevel(int level);
/// Ms waited per step in skip mode (0 or more).
int GetSkipDelay();
void SetSkipDelay(int ms);
/// Shows the text in the message window (x, y 0: the auto path).
bool ShowText(const std::string& text, int x, int y);
/// Pauses at the glyphs that follow each (text before the mark, ms).
void SetTextWaitMarks(const std::vector<std::pair<std::string, int>>& marks);
void StopVoice();
/// Shows the choice list and waits for a pick; `label` empty when none.
void ShowSelect(std::string& label);
/// Time limit and default entry of the next ShowSelect (0: none).
void SetSelectTimeLimit(std::int64_t ms, std::int64_t default_index);
// Advance the animations by `ms` (100000 finishes them).
void TickBgLayers(float ms);
void TickCharaLayers(float ms);
void TickImageFades(float ms);
void TickTimedEffects(float ms);
void TickParticles(float ms);
void TickMenuBarFade(float ms);
/// Ends a running colour adjustment at its target.
void FinishColorAdjust();

/// True while a scene replay runs (System.beginReplay until endReplay).
bool IsSceneReplayActive();

}  // namespace torvex
