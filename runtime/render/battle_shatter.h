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

/// One glass shard: its triangle in the 1280x720 design space, where it has
/// moved by the end of the effect (reached with the square of the progress),
/// its turn and when it starts to move.
struct ShatterShard {
  float x0 = 0, x1 = 0, x2 = 0;
  float y0 = 0, y1 = 0, y2 = 0;
  float vx = 0, vy = 0;
  float spin = 0;             ///< degrees per second
  std::int32_t delayMs = 0;   ///< after the effect start
};
static_assert(sizeof(ShatterShard) == 40);

/// The shatter's 32-bit xorshift generator: every draw of one break comes
/// from one state, so the same seed repeats geometry, motion and timing.
class ShatterRandom final {
 public:
  /// 1 - seed x 1640531535 (so seed 0 starts from 1), 625341585 where that is 0.
  explicit ShatterRandom(std::uint32_t seed);
  /// Uniform in [0, 1) from the low 24 bits of the next state.
  float Next();
  std::uint32_t State() const { return m_state; }

 private:
  std::uint32_t m_state;
};

struct ShatterPoint {
  float x = 0, y = 0;
};

/// Appends the shard A, B, C flying from the impact point: pushed outward by
/// (20..70) x weight pixels, falling 260..620 pixels, turning -70..70 degrees
/// a second and starting 120 + (0..220) x weight ms in. Four draws.
void AddShard(ShatterRandom* random, ShatterPoint impact, std::vector<ShatterShard>* shards, ShatterPoint a,
              ShatterPoint b, ShatterPoint c, float weight);
/// Cuts the design area into triangles radiating from the impact point (x
/// clamped to -200..1480, y to -200..920, NaN as -200): 4..24 jittered rays
/// (the count clamped), per wedge an inner piece, two edge pieces and a fan
/// over each screen corner inside it. Answers the shard count.
int BuildShatterShards(float impact_x, float impact_y, int pieces, int seed, std::vector<ShatterShard>* shards);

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

/// Ends the effect: the snapshot is released and untracked, the shards emptied.
/// Answers whether a snapshot was held.
bool EndBattleShatter();
/// Device recovery: forgets everything without releasing.
void ForgetBattleShatter();

}  // namespace torvex
