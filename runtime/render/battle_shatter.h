// The battle-effect flash and shatter in the composed frame: a snapshot of
// the screen broken into triangular shards that shrink, spin, drift and
// fade while coloured cracks flash along their edges, over an optional
// full-screen flash. The battle-effect commands fill the state; composition
// draws it near the top of every frame. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

struct ShatterShard {
  float x[3] = {}, y[3] = {};  ///< source triangle, design pixels
  float driftX = 0, driftY = 0;
  float spin = 0;   ///< degrees per second
  float delay = 0;  ///< ms after the effect start
};

struct BattleFxScreenState {
  bool active = false;
  std::int32_t snapshotTexture = 0;
  bool flash = false;
  std::uint32_t flashColour = 0;  ///< 0xRRGGBB
  std::uint32_t edgeColour = 0;   ///< 0xAARRGGBB: the alpha byte scales the cracks
  double startMs = 0, endMs = 0;  ///< freeze-aware milliseconds
  float shardDurationMs = 0;
  std::vector<ShatterShard> shards;
};
BattleFxScreenState& GetBattleFxScreenState();
/// Packed ARGB to a 1x1 texture.
std::map<std::uint32_t, std::int32_t>& GetBattleFxScreenMap();

struct ComputedShard {
  float dx[3] = {}, dy[3] = {};
  float sx[3] = {}, sy[3] = {};
  float opacity = 0, edgeAlpha = 0;
};
ComputedShard ComputeShardState(const ShatterShard& shard, double t, float duration_ms);
/// The shards still visible (opacity above 0.002) at `now_ms`.
void ComputeShards(const BattleFxScreenState& state, double now_ms, std::vector<ComputedShard>* out);

/// The 1x1 texture of a colour; above 16 colours the map is emptied first.
std::int32_t GetShatterColourTexture(std::uint32_t argb);

/// The shatter at `now_ms` on the clock its start was taken from (the
/// freeze-aware effect clock).
void ComposeBattleShatterAt(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode, double now_ms);

/// Cuts the screen into 4..24 pieces (the count clamped) fanned around the
/// impact point (x clamped to -200..1480, y to -200..920, NaN as -200), each
/// with its drift, spin and start delay; the same seed gives the same pieces.
void BuildShatterPieces(float impact_x, float impact_y, int count, int seed, std::vector<ShatterShard>* pieces);

/// Ends the effect: the snapshot is released and untracked, the shards emptied.
/// Answers whether a snapshot was held.
bool EndBattleShatter();
/// Device recovery: forgets everything without releasing.
void ForgetBattleShatter();

}  // namespace torvex
