// Shared by the message and choice commands: the auto-save history, the
// scene-back points, the one-shot and persistent choice layouts, the time
// limit settings and the choice stand shift. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

/// Set by voice commands; the next message reads and clears it.
extern bool voicePlayedForLine;
/// "bl.confirmStyle" was "detail" at the last advance.
extern bool backlogDetailStyle;

/// True while the player skips: skip mode, fast-forward, or Ctrl on a line
/// Ctrl may pass.
bool IsCtrlSkipActive(bool skip_mode, bool line_read);
/// Removes the "<wait=N>" tags (1 to 8 digits, N > 0) and lists each as
/// (text before it, ms).
std::string ExtractWaitTags(const std::string& text, std::vector<std::pair<std::string, int>>* marks);

/// At most one "autosave" series entry per two consecutive commands.
void AddAutosaveHistory(ScenarioScriptEngine& engine, const std::string& reason);
void PushSceneBackPoint(ScenarioScriptEngine& engine, std::size_t index, bool with_visual_state);

struct ChoiceLayout {
  std::int32_t cols = 0;
  std::int32_t colgap = 0;
  std::int32_t rowgap = -1;
  std::int32_t width = -1;
  bool fit = false;
  std::int32_t minw = 40;
  bool last = true;
  bool hide = false;
  std::int32_t x = -1;
  std::int32_t y = -1;
};
struct SelectAnchorSetting {
  std::int32_t anchor = 0;  ///< 0 center, 1 bottom, 2 msgcenter, 3 top
  std::int32_t margin = 0;
  std::int32_t extra = 0;
};
/// The Select service's arrangement: persistent values and one-shot copies.
struct SelectArrangeSettings {
  ChoiceLayout layout;
  ChoiceLayout oneShotLayout;
  bool oneShotLayoutInForce = false;
  SelectAnchorSetting anchor;
  SelectAnchorSetting oneShotAnchor;
  bool oneShotAnchorInForce = false;
  double timeLimitScale = 1.0;
  bool timeLimitEnabled = true;
  std::int32_t standShiftPx = 0;      ///< -720..720
  std::int32_t standShiftMs = 200;    ///< 0..2000
  std::int32_t standShiftProgress = 0;  ///< 0..1000
};
SelectArrangeSettings& GetSelectArrangeSettings();

void ClampChoiceLayout(ChoiceLayout* layout);
bool ParseChoiceAnchor(const std::string& word, std::int32_t* anchor);
std::string SelectLayoutAnchorName(const SelectAnchorSetting& anchor);
std::int64_t EffectiveChoiceTimeLimit(std::int64_t limit_ms);
void StandShiftForChoice(bool down, bool immediate);

}  // namespace torvex
