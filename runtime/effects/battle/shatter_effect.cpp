/*
 * Turns an impact point into glass shards and cracks, or passes the request to an installed screen
 * hook. ShatterOverlay lays rays around the centre, takes a near and a far point on each, and lets
 * ShardEmitter turn the triangles between neighbouring rays into items. One seeded generator
 * serves the angles, the radii and then the shards, so the order of draws decides the picture.
 * ShatterScreen draws no overlay itself; its false answer leaves that to the caller.
 */
#include "runtime/effects/battle/shatter_effect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/debug_log.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/fx_items.h"
#include "runtime/render/battle_shatter.h"

namespace torvex::battle {
namespace {

ScreenShatterHook g_screen_hook = nullptr;
ScreenShatterClearHook g_clear_hook = nullptr;

// One call's shard emitter: the shards and their motion come from the same
// generator and rule as the screen form's (battle_shatter.h); each becomes a
// glass triangle item timed by its motion.
class ShardEmitter {
 public:
  ShardEmitter(const std::string& id, ShatterPoint centre, std::uint32_t seed, std::uint32_t colour, int ms)
      : m_id(id), m_centre(centre), m_random(seed), m_colour(colour), m_ms(ms) {}

  float Draw() { return m_random.Next(); }

  void Shard(ShatterPoint a, ShatterPoint b, ShatterPoint c, float factor) {
    const std::string name = m_id + "_f" + std::to_string(m_count++);
    EmitFxShape("FxTri", name, {a.x, a.y, b.x, b.y, c.x, c.y, -2.5, static_cast<double>(m_colour), 0.3});
    // Emptied first, so that front() below is the shard just added and not an earlier one.
    m_shards.clear();
    AddShard(&m_random, m_centre, &m_shards, a, b, c, factor);
    const ShatterShard& s = m_shards.front();
    EmitFxShape("FxSetBlend", name, {0});
    // The shard's delay lengthens the middle time here and is also the last number of FxTransform:
    // ms 1000 with a delay of 100 gives 20, 400 and 500.
    EmitFxShape("FxSetAnim", name,
                {20, static_cast<double>(s.delayMs + (3 * m_ms) / 10), static_cast<double>(m_ms / 2), 1, 0});
    EmitFxShape("FxTransform", name, {1, 0.9, s.vx, s.vy, static_cast<double>(m_ms), 2, static_cast<double>(s.delayMs)});
    EmitFxShape("FxSpin", name, {s.spin, 0});
  }

 private:
  std::string m_id;
  ShatterPoint m_centre;
  ShatterRandom m_random;
  std::uint32_t m_colour;
  int m_ms;
  int m_count = 0;
  std::vector<ShatterShard> m_shards;
};

// std::clamp would hand a NaN back unchanged, so it is replaced first.
float ClampCentre(float value, float high) {
  return std::isnan(value) ? -200.0f : std::clamp(value, -200.0f, high);
}

// Where the ray from the centre at (c, d) leaves the margin box around the
// design area; 0 when it does not within 4000 pixels.
float RayToMarginBox(ShatterPoint centre, float c, float d) {
  // Each side the ray heads for offers a distance and the shortest wins: from (640, 360) with c 1
  // and d 0 it is 680. A centre outside the box can give a negative one, which becomes 0 and puts
  // the outer point on the centre.
  float t = 1000000000.0f;
  if (c > 0.0001f) t = std::min(t, (1320.0f - centre.x) / c);
  if (c < -0.0001f) t = std::min(t, (-40.0f - centre.x) / c);
  if (d > 0.0001f) t = std::min(t, (760.0f - centre.y) / d);
  if (d < -0.0001f) t = std::min(t, (-40.0f - centre.y) / d);
  return (t > 4000.0f || t < 0.0f) ? 0.0f : t;
}

}  // namespace

void ShatterOverlay(const std::string& id, float x, float y, int pieces, std::uint32_t seed, std::uint32_t colour,
                    int ms) {
  const int n = pieces < 4 ? 4 : std::min(pieces, 24);
  ms = std::clamp(ms, 200, 5000);
  const ShatterPoint centre{ClampCentre(x, 1480.0f), ClampCentre(y, 920.0f)};
  ShardEmitter emitter(id, centre, seed, colour, ms);
  const float step = 6.2831855f / static_cast<float>(n);
  const float offset = emitter.Draw() * step;
  std::vector<ShatterPoint> inner(static_cast<std::size_t>(n)), outer(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // For draws in 0..1 the jitter is at most 0.28 of a step either way, so neighbouring rays keep
    // at least 0.44 of a step between them and stay in order.
    const float a = (emitter.Draw() * 0.56f - 0.28f) * step + (static_cast<float>(i) * step + offset);
    const float r = emitter.Draw() * 100.0f + 70.0f;
    const float c = std::cos(a), d = std::sin(a);
    inner[static_cast<std::size_t>(i)] = {centre.x + r * c, centre.y + r * d};
    const float t = RayToMarginBox(centre, c, d);
    outer[static_cast<std::size_t>(i)] = {centre.x + t * c, centre.y + t * d};
  }
  FxBeginBatch();
  for (int i = 0; i < n; ++i) {
    // The modulo joins the last ray to the first. Each sector becomes one triangle at the centre
    // and two that split the area beyond it, so 10 pieces give _f0 to _f29.
    const auto pi = static_cast<std::size_t>(i), pj = static_cast<std::size_t>((i + 1) % n);
    emitter.Shard(centre, inner[pi], inner[pj], 0.5f);
    emitter.Shard(inner[pi], outer[pi], outer[pj], 1.0f);
    emitter.Shard(inner[pi], outer[pj], inner[pj], 1.0f);
    const std::string crack = id + "_c" + std::to_string(i);
    EmitFxShape("FxBolt", crack,
                {centre.x, centre.y, outer[pi].x, outer[pi].y, 7, 6,
                 static_cast<double>(seed + 7u * static_cast<std::uint32_t>(i)), 3, static_cast<double>(0xFFFFFFFFu),
                 0.4});
    EmitFxShape("FxSetBlend", crack, {2});
    EmitFxShape("FxSetAnim", crack, {0, 90, 220, 1, 0});
  }
  FxEndBatch();
}

bool ShatterScreen(const std::string& id, float x, float y, int pieces, std::uint32_t seed, int ms, bool backdrop,
                   std::uint32_t backdrop_rgb, std::uint32_t crack_colour) {
  // The arguments reach the hook as given, without the limits ShatterOverlay applies.
  if (g_screen_hook != nullptr && g_screen_hook(id, x, y, pieces, seed, ms, backdrop, backdrop_rgb, crack_colour)) {
    return true;
  }
  DebugLog("[battlefx] fx_shatter mode=screen: cannot capture the screen (falls back to overlay)\n");
  return false;
}

void ClearScreenShatter() {
  if (g_clear_hook != nullptr) g_clear_hook();
}

void SetScreenShatterHooks(ScreenShatterHook shatter, ScreenShatterClearHook clear) {
  g_screen_hook = shatter;
  g_clear_hook = clear;
}

}  // namespace torvex::battle
