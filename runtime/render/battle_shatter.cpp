/*
 * Turns a screen snapshot into triangular shards that fall, spin and fade, and appends the sprites
 * showing them at a given time to a list. BuildShatterShards cuts the 1280 by 720 design area
 * around an impact point, drawing from a seeded generator so that equal input gives equal shards.
 * ComposeBattleShatterAt reads the shared screen state, has ComputeShards work out each shard from
 * the elapsed time alone, scales the result to the screen and draws it as clipped copies of the
 * whole snapshot. EndBattleShatter releases the snapshot texture, while ForgetBattleShatter merely
 * drops the ids.
 */
#include "runtime/render/battle_shatter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/render/texture_registry.h"
#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

// The normal has unit length, so nx * x + ny * y + c is the signed distance in pixels from the
// edge, positive on the kept side. An edge too short to have a direction stays invalid.
struct Line {
  bool valid = false;
  float nx = 0, ny = 0, c = 0;
};

// The half-plane of the edge P0-P1 that holds the reference point.
Line EdgeHalfPlane(float x0, float y0, float x1, float y1, float rx, float ry) {
  Line l;
  const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  if (len <= 0.0001f) return l;
  l.valid = true;
  l.nx = -dy / len;
  l.ny = dx / len;
  l.c = -(l.nx * x0 + l.ny * y0);
  // The normal's side depends on the order of the end points. Flipping all three terms keeps the
  // same line but makes the reference point count as inside, so callers may pass the points in
  // either order.
  if (l.nx * rx + l.ny * ry + l.c < 0) {
    l.nx = -l.nx;
    l.ny = -l.ny;
    l.c = -l.c;
  }
  return l;
}

// One part of a triangle split at its middle vertex. Its horizontal side is cut by the row range,
// which excludes rowEnd, so two half-planes are enough for the rest.
struct Band {
  float px[3], py[3];  // triangle
  int rowBegin, rowEnd;
  int e0a, e0b, e1a, e1b;  // vertex indices of the two edges
};

void DrawBand(std::vector<SystemUiSprite>* list, const SystemUiSprite& base, const Band& b, int width,
              int height) {
  const float minx = std::min({b.px[0], b.px[1], b.px[2]}), maxx = std::max({b.px[0], b.px[1], b.px[2]});
  SystemUiSprite s = base;
  // The columns get a pixel of slack on both sides because the half-planes do the exact cut there.
  // The rows get none, or the two bands of a shard would overlap and blend twice at the seam.
  s.clipLeft = std::max(0, static_cast<int>(std::floor(minx)) - 1);
  s.clipRight = std::min(width, static_cast<int>(std::ceil(maxx)) + 1);
  s.clipTop = std::max(0, b.rowBegin);
  s.clipBottom = std::min(height, b.rowEnd);
  if (s.clipLeft >= s.clipRight || s.clipTop >= s.clipBottom) return;
  // The centroid lies inside the triangle whatever the vertex order, which makes it a fit
  // reference point for both edges.
  const float cx = (b.px[0] + b.px[1] + b.px[2]) / 3.0f, cy = (b.py[0] + b.py[1] + b.py[2]) / 3.0f;
  for (const auto& [a, c] : {std::pair{b.e0a, b.e0b}, std::pair{b.e1a, b.e1b}}) {
    const Line l = EdgeHalfPlane(b.px[a], b.py[a], b.px[c], b.py[c], cx, cy);
    if (!l.valid) continue;
    float* e = s.edges + s.edgeCount * 3;
    e[0] = l.nx;
    e[1] = l.ny;
    e[2] = l.c;
    ++s.edgeCount;
  }
  list->push_back(s);
}

// Draws the whole snapshot, moved so that the source triangle lands on the destination triangle,
// and clips it to that triangle. One vertex measured from the centroid gives scale and rotation,
// which is enough because ComputeShardState only turns, shrinks evenly and shifts a shard.
void DrawShatterTriangle(std::vector<SystemUiSprite>* list, int texture, int width, int height,
                         const float dx[3], const float dy[3], const float sx[3], const float sy[3],
                         float opacity) {
  const float scx = (sx[0] + sx[1] + sx[2]) / 3.0f, scy = (sy[0] + sy[1] + sy[2]) / 3.0f;
  const float dcx = (dx[0] + dx[1] + dx[2]) / 3.0f, dcy = (dy[0] + dy[1] + dy[2]) / 3.0f;
  const float svx = sx[0] - scx, svy = sy[0] - scy, dvx = dx[0] - dcx, dvy = dy[0] - dcy;
  const float slen = std::hypot(svx, svy);
  if (slen <= 0.001f) return;
  const float scale = std::hypot(dvx, dvy) / slen;
  const float rot = std::atan2(dvy, dvx) - std::atan2(svy, svx);
  const float c = std::cos(rot), s = std::sin(rot);
  // The sprite turns about its own centre, so the screen centre is carried through the same
  // transform as the shard: its offset from the source centroid is rotated, scaled and added to
  // the destination centroid.
  const float hx = static_cast<float>(width) / 2.0f - scx, hy = static_cast<float>(height) / 2.0f - scy;
  const float centreX = dcx + (c * hx - s * hy) * scale, centreY = dcy + (s * hx + c * hy) * scale;
  const float w = static_cast<float>(width) * scale, h = static_cast<float>(height) * scale;
  SystemUiSprite base;
  base.textureId = texture;
  const float left = centreX - w / 2.0f, top = centreY - h / 2.0f;
  base.x = static_cast<int>(std::floor(left));
  base.y = static_cast<int>(std::floor(top));
  base.offsetX = left - std::floor(left);
  base.offsetY = top - std::floor(top);
  base.width = RoundHalfUp(w);
  base.height = RoundHalfUp(h);
  base.rotation = rot;
  base.opacity = opacity;
  base.samplerMode = 1;
  int order[3] = {0, 1, 2};
  // Ordered from top to bottom, the triangle can be split at the height of its middle vertex into
  // two bands with a horizontal side each.
  std::sort(order, order + 3, [&](int a, int b) { return dy[a] < dy[b]; });
  const float tx = dx[order[0]], ty = dy[order[0]], mx = dx[order[1]], my = dy[order[1]];
  const float bx = dx[order[2]], by = dy[order[2]];
  // A nearly flat triangle is dropped, which also keeps the division below away from zero.
  if (by - ty <= 0.25f) return;
  // Share of the long side at which the middle height is reached. With heights 100, 150 and 300, k
  // is 0.25 and the split point lies a quarter of the way from top to bottom vertex.
  const float k = (my - ty) / (by - ty);
  const float spx = tx + (bx - tx) * k, spy = my;
  // Both bands use this one rounded row, as end of the upper and start of the lower, so no row is
  // drawn twice or left out.
  const int mid_row = static_cast<int>(std::floor(my + 0.5f));
  // Upper band: top, middle, split; edges top-middle and top-split.
  const Band upper{{tx, mx, spx}, {ty, my, spy}, static_cast<int>(std::floor(ty)), mid_row, 0, 1, 0, 2};
  DrawBand(list, base, upper, width, height);
  // Lower band: middle, split, bottom; edges middle-bottom and split-bottom.
  const Band lower{{mx, spx, bx}, {my, spy, by}, mid_row, static_cast<int>(std::ceil(by)), 0, 2, 1, 2};
  DrawBand(list, base, lower, width, height);
}

SystemUiSprite Quad(int texture, float cx, float cy, int w, int h, float rotation, float opacity, int sampler) {
  SystemUiSprite s;
  s.textureId = texture;
  // The position is split into a whole pixel and a fraction for smooth movement. Floor keeps the
  // fraction in 0..1 for negative positions too: -2.25 becomes -3 and 0.75.
  const float left = cx - static_cast<float>(w) / 2.0f, top = cy - static_cast<float>(h) / 2.0f;
  s.x = static_cast<int>(std::floor(left));
  s.y = static_cast<int>(std::floor(top));
  s.offsetX = left - std::floor(left);
  s.offsetY = top - std::floor(top);
  s.width = w;
  s.height = h;
  s.rotation = rotation;
  s.opacity = opacity;
  s.samplerMode = sampler;
  return s;
}

}  // namespace

BattleFxScreenState& GetBattleFxScreenState() {
  static BattleFxScreenState state;
  return state;
}

std::map<std::uint32_t, std::int32_t>& GetBattleFxScreenMap() {
  static std::map<std::uint32_t, std::int32_t> map;
  return map;
}

// t is in milliseconds since the shatter began. Nothing is accumulated between frames, so a
// skipped or repeated frame does not change the path.
ComputedShard ComputeShardState(const ShatterShard& shard, double t, float duration) {
  ComputedShard out;
  const float xs[3] = {shard.x0, shard.x1, shard.x2}, ys[3] = {shard.y0, shard.y1, shard.y2};
  const double since = t - shard.delayMs;
  double p = since / std::max(duration, 1.0f);
  // Clamping holds the shard at rest before its delay and at its full travel after the duration; a
  // NaN time counts as not started.
  p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
  // Squaring makes the fall accelerate: at half the duration a quarter of the travel is done. The
  // shard's vx and vy are therefore total distances in design pixels, not speeds.
  const double w = p * p;
  // Spin is in degrees per second and uses the unclamped time, so the shard keeps turning after
  // its travel has ended.
  const double angle = since > 0 ? since / 1000.0 * shard.spin * 0.01745329 : 0.0;
  const double cx = (xs[0] + xs[1] + xs[2]) / 3.0, cy = (ys[0] + ys[1] + ys[2]) / 3.0;
  const double c = std::cos(angle), s = std::sin(angle), shrink = 1.0 - 0.1 * w;
  for (int i = 0; i < 3; ++i) {
    const double vx = (xs[i] - cx) * shrink, vy = (ys[i] - cy) * shrink;
    out.dx[i] = static_cast<float>(cx + c * vx - s * vy + w * shard.vx);
    out.dy[i] = static_cast<float>(cy + s * vx + c * vy + w * shard.vy);
    out.sx[i] = xs[i];
    out.sy[i] = ys[i];
  }
  double opacity = 1.0;
  // The fade starts at 30 % of the duration and takes another 50 %. With a delay of 120 and a
  // duration of 1000, it starts at 420 ms, is half done at 670 and ends at 920.
  if (t > shard.delayMs + 0.3 * duration) {
    opacity = 1.0 - (t - shard.delayMs - 0.3 * duration) / std::max(0.5 * duration, 1.0);
  }
  out.opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
  // The edge glow follows the time of the whole shatter, not the shard's delay, so all edges light
  // up together: up over 90 ms, then down over 220. At 200 ms k is 0.5.
  double k = 0.0;
  if (t >= 0 && t < 90) {
    k = t / 90.0;
  } else if (t >= 90 && t < 310) {
    k = 1.0 - (t - 90.0) / 220.0;
  }
  out.edgeAlpha = static_cast<float>(out.opacity * k);
  return out;
}

void ComputeShards(const BattleFxScreenState& state, double now, std::vector<ComputedShard>* out) {
  out->clear();
  if (!state.active) return;
  const double t = now - state.startMs;
  for (const ShatterShard& shard : state.shards) {
    // Faded shards are left out of the result, so an index in it does not match an index in
    // state.shards.
    ComputedShard c = ComputeShardState(shard, t, state.shardDurationMs);
    if (c.opacity > 0.002f) out->push_back(c);
  }
}

std::int32_t GetShatterColourTexture(std::uint32_t argb) {
  auto& map = GetBattleFxScreenMap();
  if (auto it = map.find(argb); it != map.end()) return it->second;
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (map.size() > 16) {
    for (const auto& [colour, id] : map) target.ReleaseTexture(id);
    map.clear();
  }
  const int id = CreateColourTexture(target, argb);
  map[argb] = id;
  return id;
}

void ComposeBattleShatterAt(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode,
                            double now) {
  const BattleFxScreenState& state = GetBattleFxScreenState();
  if (!state.active || state.snapshotTexture <= 0 || width <= 0 || height <= 0) return;
  const DesignArea area = ComputeDesignArea(width, height, scale_mode, true);
  const float s = area.scale;
  if (state.flash) {
    const double rise = (now - state.startMs) / 60.0, remain = (state.endMs - now) / 200.0;
    // The flash rises over 60 ms and sinks over the last 200 before endMs; in that last stretch
    // the smaller value wins, so a short effect never jumps up. Past endMs the value is negative
    // and clamps to 0.
    double f = (state.endMs - now < 200.0 && remain < rise) ? remain : rise;
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
    if (f > 0.001) {
      // The colour's own alpha byte is replaced by full opacity, since the strength goes into the
      // sprite's opacity. One texture then serves all steps of the flash.
      const int tex = GetShatterColourTexture(0xFF000000u | (state.flashColour & 0xFFFFFFu));
      if (tex != 0) {
        SystemUiSprite q = Quad(tex, 0, 0, width, height, 0, static_cast<float>(f), 0);
        q.x = q.y = 0;
        q.offsetX = q.offsetY = 0;
        list->push_back(q);
      }
    }
  }
  std::vector<ComputedShard> shards;
  ComputeShards(state, now, &shards);
  const std::int32_t edge_tex = shards.empty() ? 0 : GetShatterColourTexture(0xFF000000u | (state.edgeColour & 0xFFFFFFu));
  const float edge_factor = static_cast<float>((state.edgeColour >> 24) & 0xFF) / 255.0f;
  for (ComputedShard& c : shards) {
    // Source points are scaled like the destination points because the snapshot is drawn at screen
    // size, not design size.
    for (int i = 0; i < 3; ++i) {
      c.dx[i] = s * c.dx[i] + static_cast<float>(area.left);
      c.dy[i] = s * c.dy[i] + static_cast<float>(area.top);
      c.sx[i] = s * c.sx[i] + static_cast<float>(area.left);
      c.sy[i] = s * c.sy[i] + static_cast<float>(area.top);
    }
    DrawShatterTriangle(list, state.snapshotTexture, width, height, c.dx, c.dy, c.sx, c.sy, c.opacity);
    const float alpha = c.edgeAlpha * edge_factor;
    if (edge_tex == 0 || alpha <= 0.004f) continue;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const float ex = c.dx[j] - c.dx[i], ey = c.dy[j] - c.dy[i], len = std::hypot(ex, ey);
      if (len < 1.0f) continue;
      // Two design pixels thick, but no thinner than two screen pixels: a scale of 0.5 gives 1.5 +
      // 0.5 = 2, a scale of 1.5 gives 3.
      const int h = std::max(1, static_cast<int>(std::max(2.0f * s, 1.5f) + 0.5f));
      list->push_back(Quad(edge_tex, (c.dx[i] + c.dx[j]) / 2.0f, (c.dy[i] + c.dy[j]) / 2.0f,
                           static_cast<int>(len + 0.5f), h, std::atan2(ey, ex), alpha, 1));
    }
  }
}

ShatterRandom::ShatterRandom(std::uint32_t seed) : m_state(1u - seed * 1640531535u) {
  // A zero state would stay zero through all the shifts below, so it is replaced.
  if (m_state == 0) m_state = 625341585u;
}

float ShatterRandom::Next() {
  m_state ^= m_state << 13;
  m_state ^= m_state >> 17;
  m_state ^= m_state << 5;
  // The low 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return static_cast<float>(m_state & 0xFFFFFFu) / 16777216.0f;
}

void AddShard(ShatterRandom* random, ShatterPoint impact, std::vector<ShatterShard>* shards, ShatterPoint a,
              ShatterPoint b, ShatterPoint c, float weight) {
  ShatterShard s;
  s.x0 = a.x;
  s.x1 = b.x;
  s.x2 = c.x;
  s.y0 = a.y;
  s.y1 = b.y;
  s.y2 = c.y;
  const float dx = (a.x + b.x + c.x) / 3.0f - impact.x, dy = (a.y + b.y + c.y) / 3.0f - impact.y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  // Separate declarations fix the order of the four draws. Changing their order or number changes
  // this shard and those built after it for the same seed.
  const float u1 = random->Next(), u2 = random->Next(), u3 = random->Next(), u4 = random->Next();
  const float speed = (u1 * 50.0f + 20.0f) * weight;
  // The added 1 avoids a division by zero when the centroid sits on the impact point.
  s.vx = dx / (dist + 1.0f) * speed;
  // The downward part is at least 260 before the small outward share is added, so shards above the
  // impact fall as well.
  s.vy = u2 * 360.0f + 260.0f + dy / (dist + 1.0f) * speed * 0.4f;
  s.delayMs = static_cast<std::int32_t>(u3 * 220.0f * weight + 120.0f);
  s.spin = u4 * 140.0f - 70.0f;
  shards->push_back(s);
}

namespace {

constexpr float kTurn = 6.2831855f;

// How far the ray from p along (c, s) runs to the first edge of the design
// area; 0 when that is behind it or further than 4000 pixels.
float DistanceToScreenEdge(ShatterPoint p, float c, float s) {
  // Directions almost parallel to an axis skip that axis to avoid huge quotients. From (640, 360)
  // straight right, only the first test applies and gives 640.
  float d = 1e9f;
  if (c > 0.0001f) d = std::min(d, (1280.0f - p.x) / c);
  if (c < -0.0001f) d = std::min(d, (0.0f - p.x) / c);
  if (s > 0.0001f) d = std::min(d, (720.0f - p.y) / s);
  if (s < -0.0001f) d = std::min(d, (0.0f - p.y) / s);
  return d > 4000.0f || d < 0.0f ? 0.0f : d;
}

}  // namespace

int BuildShatterShards(float impact_x, float impact_y, int pieces, int seed, std::vector<ShatterShard>* shards) {
  shards->clear();
  const int n = std::clamp(pieces, 4, 24);
  // NaN is caught first because clamp would pass it on. The impact may lie up to 200 pixels
  // outside the design area.
  const ShatterPoint p{std::isnan(impact_x) ? -200.0f : std::clamp(impact_x, -200.0f, 1480.0f),
                       std::isnan(impact_y) ? -200.0f : std::clamp(impact_y, -200.0f, 920.0f)};
  ShatterRandom random(static_cast<std::uint32_t>(seed));
  const float step = kTurn / static_cast<float>(n);
  const float base = random.Next() * step;
  std::vector<float> angle(static_cast<std::size_t>(n));
  std::vector<ShatterPoint> inner(angle.size()), edge(angle.size());
  for (std::size_t i = 0; i < angle.size(); ++i) {
    // Each ray jitters by at most 28 % of a step.
    const float a = (random.Next() * 0.56f - 0.28f) * step + static_cast<float>(i) * step + base;
    const float r = random.Next() * 100.0f + 70.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float d = DistanceToScreenEdge(p, c, s);
    angle[i] = a;
    inner[i] = {p.x + r * c, p.y + r * s};
    edge[i] = {p.x + d * c, p.y + d * s};
  }
  const ShatterPoint corners[4] = {{1280, 720}, {0, 720}, {0, 0}, {1280, 0}};
  float corner_angle[4];
  for (int k = 0; k < 4; ++k) corner_angle[k] = std::atan2(corners[k].y - p.y, corners[k].x - p.x);
  for (std::size_t i = 0; i < angle.size(); ++i) {
    const std::size_t j = (i + 1) % angle.size();
    // The last wedge closes on the first ray one full turn later, which keeps to above from.
    // Neighbouring rays cannot cross, since two jitters take at most 56 % of the step between
    // them.
    const float from = angle[i], to = j == 0 ? angle[0] + kTurn : angle[j];
    // Each wedge gives an inner triangle, whose half weight makes it slower and quicker to start,
    // and an outer four-sided piece split into two triangles along inner[i] to edge[j].
    AddShard(&random, p, shards, p, inner[i], inner[j], 0.5f);
    AddShard(&random, p, shards, inner[i], edge[i], edge[j], 1.0f);
    AddShard(&random, p, shards, inner[i], edge[j], inner[j], 1.0f);
    // The corners inside the wedge close the gap between its two edge points.
    std::vector<std::pair<float, ShatterPoint>> inside;
    // Corner angles come from atan2 and are shifted by whole turns to begin at from. For a wedge
    // from 6.0 to 7.0, a corner at 0.5 becomes about 6.78 and counts as inside.
    for (int k = 0; k < 4; ++k) {
      float a = corner_angle[k];
      while (a < from) a += kTurn;
      while (a >= from + kTurn) a -= kTurn;
      if (a > from && a < to) inside.emplace_back(a, corners[k]);
    }
    std::sort(inside.begin(), inside.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    // A fan from edge[i]: with corners A and B inside, it adds edge[i]-A-B and edge[i]-B-edge[j].
    // This needs the corners sorted by angle.
    for (std::size_t k = 0; k < inside.size(); ++k) {
      const ShatterPoint next = k + 1 < inside.size() ? inside[k + 1].second : edge[j];
      AddShard(&random, p, shards, edge[i], inside[k].second, next, 1.0f);
    }
  }
  return static_cast<int>(shards->size());
}

// True when a snapshot was released. The id is cleared first, so a second call finds none and
// returns false. The cached colour textures stay for the next shatter.
bool EndBattleShatter() {
  BattleFxScreenState& state = GetBattleFxScreenState();
  const std::int32_t texture = state.snapshotTexture;
  state.snapshotTexture = 0;
  state.active = false;
  state.shards.clear();
  if (texture <= 0) return false;
  // Untracked before it is released, so the record never names a texture that is gone.
  UntrackTextureResource(texture);
  GetComposedFrameTarget().ReleaseTexture(texture);
  return true;
}

// Releases nothing, so it fits only when the textures are already gone: the snapshot and colour
// ids held here are lost afterwards.
void ForgetBattleShatter() {
  BattleFxScreenState& state = GetBattleFxScreenState();
  state.active = false;
  state.snapshotTexture = 0;
  state.shards.clear();
  GetBattleFxScreenMap().clear();
}

}  // namespace torvex
