#include "runtime/api/host/screen_fade.h"

#include <cstdio>

#include "runtime/core/diag_log.h"
#include "runtime/render/render_core.h"

namespace torvex {

int ShowScreenFade(int r, int g, int b, int fade_in_ms, int hold_ms, int fade_out_ms) {
  RenderCore& core = GetRenderCore();
  // A second fade to a colour must not flash back to clear.
  if (fade_out_ms == 0 && fade_in_ms > 0 && core.GetScreenFadeOpacity() >= 0.999f) fade_in_ms = 0;
  core.StartScreenFade(r, g, b, fade_in_ms, hold_ms, fade_out_ms);
  char line[200];
  std::snprintf(line, sizeof line, "[Fade] 画面のフェード（メッセージ枠の上）: in=%d hold=%d out=%d rgb=%d,%d,%d\n",
                fade_in_ms, hold_ms, fade_out_ms, r, g, b);
  DiagLog::Write(line);
  return fade_in_ms;
}

}  // namespace torvex
