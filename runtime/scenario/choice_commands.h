// Shared by the message and choice commands: the auto-save history, the
// scene-back points, the one-shot choice layout, the time limit settings
// and the choice stand shift. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/scenario/scenario_engine.h"
#include "runtime/text/choice_settings.h"

namespace torvex {

/// Set by voice commands; the next message reads and clears it.
extern bool voicePlayedForLine;

/// True while the player skips: skip mode, fast-forward, or Ctrl on a line
/// Ctrl may pass.
bool IsCtrlSkipActive(bool skip_mode, bool line_read);
/// Removes the "<wait=N>" tags (1 to 8 digits, N > 0) and lists each as
/// (text before it, ms).
std::string ExtractWaitTags(const std::string& text, std::vector<std::pair<std::string, int>>* marks);

/// At most one "autosave" series entry per two consecutive commands.
void AddAutosaveHistory(ScenarioScriptEngine& engine, const std::string& reason);
void PushSceneBackPoint(ScenarioScriptEngine& engine, std::size_t index, bool with_visual_state);

bool ParseChoiceAnchor(const std::string& word, int* anchor);
std::string SelectLayoutAnchorName(const ChoiceAnchor& anchor);
/// The limit a scenario's select_timeout gives its choice under the scale
/// and the switch the script sets (ChoiceTimeLimit): 0 when off.
std::int64_t EffectiveChoiceTimeLimit(std::int64_t limit_ms);
/// Moves the stand-shift progress to 1000 (down) or 0 in 16 ms steps over
/// the set time, recomposing the screen at each step; at once when asked,
/// without a shift or a time, or while skipping.
void StandShiftForChoice(bool down, bool immediate);

}  // namespace torvex
