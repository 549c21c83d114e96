#include "runtime/api/scenario_host_services.h"

#include <algorithm>
#include <climits>

#include "platform/pump.h"

#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/fx_items.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/script/engine_queries.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window.h"

namespace torvex {
bool ShowScreen(std::string& answer, const std::string& name) {
  // Without a definition, a window or its pump the loop answers at once.
  const bool shown = FindScreen(name) != nullptr && HostHasMainWindow() && IsPumpReady();
  answer = ShowScreen(name);
  return shown;
}

// The auto state lives with the AutoSkip host (host/auto_skip.cpp).
void SetAutoDelay(int ms) { GetAutoSkipState().autoDelayMs = ms < 0 ? 0 : ms; }
// The player's config.waitVoiceOnAuto: one switch for the settings screen and AutoSkip.setAutoWaitVoice.
bool GetAutoWaitVoice() { return UserConfig::Instance().waitVoiceOnAuto; }
void SetAutoWaitVoice(bool on) { UserConfig::Instance().waitVoiceOnAuto = on; }
bool GetAutoTurboEnabled() { return GetAutoSkipState().autoTurboEnabled; }
void SetAutoTurboEnabled(bool on) { GetAutoSkipState().autoTurboEnabled = on; }
int GetAutoMaxSpeed() { return GetAutoSkipState().autoMaxSpeed; }
void SetAutoMaxSpeed(int level) { GetAutoSkipState().autoMaxSpeed = level < 2 ? 2 : level; }
int GetAutoSpeedLevel() { return GetAutoSkipState().autoSpeedLevel; }
void SetAutoSpeedLevel(int level) {
  AutoSkipState& s = GetAutoSkipState();
  s.autoSpeedLevel = level < 1 ? 1 : (level > s.autoMaxSpeed ? s.autoMaxSpeed : level);
}
int GetSkipDelay() { return GetAutoSkipState().skipDelayMs; }
void SetSkipDelay(int ms) { GetAutoSkipState().skipDelayMs = ms < 0 ? 0 : ms; }

bool ShowText(const std::string& text, int x, int y) { return ShowTextInMessageWindow(text, x, y); }

void SetTextWaitMarks(const std::vector<std::pair<std::string, int>>& marks) { SetMessagePauseSegments(marks); }

void StopVoice() { StopVoicePlayer(); }

void ShowSelect(std::string& label) { label = ShowSelect(); }

void SetSelectTimeLimit(std::int64_t ms, std::int64_t default_index) {
  const auto clamp_int = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  GetChoiceTimeLimit().Arm(clamp_int(ms), clamp_int(default_index));
}
void TickBgLayers(float ms) {
  if (AdvanceBackgroundLayers(ms)) RebuildSystemUiSprites();
}
void TickCharaLayers(float ms) {
  if (AdvanceCharacterLayers(ms)) RebuildSystemUiSprites();
}
void TickImageFades(float ms) {
  if (TickEventCg(ms)) RebuildSystemUiSprites();
}
// The timed FX items run the step further (100000 ms ends every one that
// does not loop); those whose time is over go.
void TickTimedEffects(float ms) {
  if (FxItems().empty() || !(ms > 0)) return;
  AdvanceFxItemStarts(static_cast<std::uint32_t>(std::min(ms, 1.0e9f)));
  FxItemsExpire(FxTickNow());
  RebuildSystemUiSprites();
}
// The bar's slide keeps its own clock: a step of the others only lets it
// take its next step now.
void TickMenuBarFade(float /*ms*/) {
  if (TickMenuBarSlide()) RebuildSystemUiSprites();
}
void FinishColorAdjust() {
  const ColorAdjustState& s = GetColorAdjustState();
  if (s.animating && StepColorAdjust(s.startMs + s.durationMs)) RebuildSystemUiSprites();
}
bool IsSceneReplayActive() { return GetReplayState().active; }

}  // namespace torvex
