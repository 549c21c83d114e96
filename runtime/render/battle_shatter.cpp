#include "runtime/render/battle_shatter.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "runtime/render/texture_registry.h"
#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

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
  if (l.nx * rx + l.ny * ry + l.c < 0) {
    l.nx = -l.nx;
    l.ny = -l.ny;
    l.c = -l.c;
  }
  return l;
}

struct Band {
  float px[3], py[3];  // triangle
  int rowBegin, rowEnd;
  int e0a, e0b, e1a, e1b;  // vertex indices of the two edges
};

void DrawBand(std::vector<SystemUiSprite>* list, const SystemUiSprite& base, const Band& b, int width,
              int height) {
  const float minx = std::min({b.px[0], b.px[1], b.px[2]}), maxx = std::max({b.px[0], b.px[1], b.px[2]});
  SystemUiSprite s = base;
  s.clipLeft = std::max(0, static_cast<int>(std::floor(minx)) - 1);
  s.clipRight = std::min(width, static_cast<int>(std::ceil(maxx)) + 1);
  s.clipTop = std::max(0, b.rowBegin);
  s.clipBottom = std::min(height, b.rowEnd);
  if (s.clipLeft >= s.clipRight || s.clipTop >= s.clipBottom) return;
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
  std::sort(order, order + 3, [&](int a, int b) { return dy[a] < dy[b]; });
  const float tx = dx[order[0]], ty = dy[order[0]], mx = dx[order[1]], my = dy[order[1]];
  const float bx = dx[order[2]], by = dy[order[2]];
  if (by - ty <= 0.25f) return;
  const float k = (my - ty) / (by - ty);
  const float spx = tx + (bx - tx) * k, spy = my;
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

ComputedShard ComputeShardState(const ShatterShard& shard, double t, float duration) {
  ComputedShard out;
  const double since = t - shard.delay;
  double p = since / std::max(duration, 1.0f);
  p = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
  const double w = p * p;
  const double angle = since > 0 ? since / 1000.0 * shard.spin * 0.01745329 : 0.0;
  const double cx = (shard.x[0] + shard.x[1] + shard.x[2]) / 3.0, cy = (shard.y[0] + shard.y[1] + shard.y[2]) / 3.0;
  const double c = std::cos(angle), s = std::sin(angle), shrink = 1.0 - 0.1 * w;
  for (int i = 0; i < 3; ++i) {
    const double vx = (shard.x[i] - cx) * shrink, vy = (shard.y[i] - cy) * shrink;
    out.dx[i] = static_cast<float>(cx + c * vx - s * vy + w * shard.driftX);
    out.dy[i] = static_cast<float>(cy + s * vx + c * vy + w * shard.driftY);
    out.sx[i] = shard.x[i];
    out.sy[i] = shard.y[i];
  }
  double opacity = 1.0;
  if (t > shard.delay + 0.3 * duration) {
    opacity = 1.0 - (t - shard.delay - 0.3 * duration) / std::max(0.5 * duration, 1.0);
  }
  out.opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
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
    double f = (state.endMs - now < 200.0 && remain < rise) ? remain : rise;
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
    if (f > 0.001) {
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
      const int h = std::max(1, static_cast<int>(std::max(2.0f * s, 1.5f) + 0.5f));
      list->push_back(Quad(edge_tex, (c.dx[i] + c.dx[j]) / 2.0f, (c.dy[i] + c.dy[j]) / 2.0f,
                           static_cast<int>(len + 0.5f), h, std::atan2(ey, ex), alpha, 1));
    }
  }
}

void BuildShatterPieces(float impact_x, float impact_y, int count, int seed, std::vector<ShatterShard>* pieces) {
  pieces->clear();
  count = std::clamp(count, 4, 24);
  const float x = std::isnan(impact_x) ? -200.0f : std::clamp(impact_x, -200.0f, 1480.0f);
  const float y = std::isnan(impact_y) ? -200.0f : std::clamp(impact_y, -200.0f, 920.0f);
  std::mt19937 random(static_cast<std::uint32_t>(seed));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  constexpr float kReach = 2400.0f;  // past every corner of the design area
  const float step = 6.2831855f / static_cast<float>(count);
  const float turn = unit(random) * step;
  for (int i = 0; i < count; ++i) {
    const float a0 = turn + step * static_cast<float>(i), a1 = a0 + step;
    ShatterShard shard;
    shard.x[0] = x;
    shard.y[0] = y;
    shard.x[1] = x + kReach * std::cos(a0);
    shard.y[1] = y + kReach * std::sin(a0);
    shard.x[2] = x + kReach * std::cos(a1);
    shard.y[2] = y + kReach * std::sin(a1);
    const float mid = (a0 + a1) / 2.0f, push = 160.0f + 320.0f * unit(random);
    shard.driftX = push * std::cos(mid);
    shard.driftY = push * std::sin(mid) + 120.0f;  // falls as it flies
    shard.spin = (unit(random) < 0.5f ? -1.0f : 1.0f) * (60.0f + 240.0f * unit(random));
    shard.delay = 120.0f * unit(random);
    pieces->push_back(shard);
  }
}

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

void ForgetBattleShatter() {
  BattleFxScreenState& state = GetBattleFxScreenState();
  state.active = false;
  state.snapshotTexture = 0;
  state.shards.clear();
  GetBattleFxScreenMap().clear();
}

}  // namespace torvex
