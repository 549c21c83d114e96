/*
 * Starts colour fades on the render core and turns a copy of the composed frame into flying
 * shards. A capture ends the previous shatter, takes the copy, cuts it into shards and leaves the
 * result in the shared state behind GetBattleFxScreenState. The system UI sprites are rebuilt
 * after that state changes, so that the drawn list follows it.
 */
#include "runtime/api/host/screen_fade.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/texture_registry.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/render_core.h"
#include "runtime/core/debug_log.h"
#include "runtime/effects/battle/hit_stop.h"

namespace torvex {
// With the screen covered, in=500 and out=0 start as in=0, and 0 is returned; with out=300 the 500
// stays.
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

bool CaptureShatterScreen(const std::string& /*name*/, float impact_x, float impact_y, int pieces, std::uint32_t seed,
                          int duration_ms, bool backdrop, std::uint32_t backdrop_rgb, std::uint32_t crack_colour) {
  // The order matters: the old pieces leave the state, then the sprite list, and a frame can be
  // drawn before the copy is taken. Otherwise the copy could show them.
  EndBattleShatter();
  RebuildSystemUiSprites();
  KeepAliveIfStalled();
  const auto& snapshot = GetHostScreen().surroundings.shatterSnapshot;
  const int texture = snapshot ? snapshot() : GetRenderCore().SnapshotFrameToTexture();
  if (texture < 1) {
    DebugLog("[戦闘の演出] fx_shatter mode=screen: 画面の写しが取れない（場面の上に破片を重ねる形で出す）\n");
    return false;
  }
  std::uint32_t width = 0;
  std::int32_t height = 0;
  GetRenderCore().GetTextureResource(texture, &width, &height);
  TrackTextureResource(texture, "fx_shatter-screen", static_cast<int>(width), static_cast<int>(height));
  BattleFxScreenState& state = GetBattleFxScreenState();
  const int duration = std::clamp(duration_ms, 200, 5000);
  state.shardDurationMs = static_cast<float>(duration);
  BuildShatterShards(impact_x, impact_y, pieces, static_cast<int>(seed), &state.shards);
  state.snapshotTexture = texture;
  state.flash = backdrop;
  // Only the low 24 bits are kept: 0xFF102030 becomes 0x102030. The crack colour keeps all 32.
  state.flashColour = backdrop_rgb & 0xFFFFFFu;
  state.edgeColour = crack_colour;
  // A hit-stop holds the flying pieces too.
  state.startMs = battle::GetFreezeAwareClockMs();
  std::int32_t last_delay = 0;
  for (const ShatterShard& shard : state.shards) last_delay = std::max(last_delay, shard.delayMs);
  // For a duration of 1000 and a longest delay of 150, the end lies 800 + 150 + 16 = 966 ms after
  // the start.
  state.endMs = state.startMs + duration * 0.8 + last_delay + 16.0;
  // Without shards the state stays inactive, yet the answer is true: it tells that the copy was
  // made.
  state.active = !state.shards.empty();
  RebuildSystemUiSprites();
  return true;
}

void ClearShatterScreen() {
  if (EndBattleShatter()) RebuildSystemUiSprites();
}

}  // namespace torvex
