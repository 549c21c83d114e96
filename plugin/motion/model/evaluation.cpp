#include "plugin/motion/model/evaluation.h"

#include <algorithm>
#include <cmath>

namespace velmotion {
namespace {

constexpr float kEqual = 1e-5f;
constexpr int kMaxChain = 32;

bool Same(float a, float b) { return std::fabs(a - b) < kEqual; }

float ValueOf(const ParameterValues& values, const std::string& id) {
  if (id.empty()) return 0.0f;
  const auto it = values.find(id);
  return it == values.end() ? 0.0f : it->second;
}

struct Located {
  std::size_t lower = 0;
  std::size_t upper = 0;
  float fraction = 0.0f;
};

// The distinct keys (within kEqual), ascending, and where `value` lies among them.
template <typename Form, typename Get>
std::vector<float> DistinctKeys(const std::vector<Form>& forms, Get get) {
  std::vector<float> keys;
  for (const Form& f : forms) {
    const float k = get(f);
    if (std::none_of(keys.begin(), keys.end(), [&](float e) { return Same(e, k); })) keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

Located Locate(const std::vector<float>& keys, float value) {
  Located at;
  const std::size_t m = keys.size();
  if (value <= keys[0]) return at;
  if (value >= keys[m - 1]) {
    at.lower = at.upper = m - 1;
    return at;
  }
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (keys[i] <= value && value <= keys[i + 1]) {
      at.lower = i;
      at.upper = i + 1;
      const float span = keys[i + 1] - keys[i];
      at.fraction = span > 1e-4f ? (value - keys[i]) / span : 0.0f;
      break;
    }
  }
  return at;
}

template <typename Form>
std::size_t FirstWithValue(const std::vector<Form>& forms, float key) {
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (Same(forms[i].value, key)) return i;
  }
  return forms.size();
}

void ApplyChain(const Drawable& drawable,
                const std::unordered_map<std::string, const Deformer*>& by_name,
                const std::unordered_map<std::string, DeformerState>& states, const ParameterValues& values,
                float depth, float perspective, EvaluatedMesh* positions) {
  std::vector<float> depths;
  std::string name = drawable.deformer;
  for (int step = 0; step < kMaxChain && !name.empty(); ++step) {
    const auto found = by_name.find(name);
    if (found == by_name.end()) break;
    const Deformer& d = *found->second;
    const auto state_it = states.find(d.name);
    const DeformerState* state = state_it == states.end() ? nullptr : &state_it->second;
    if (d.type == DeformerType::warp) {
      if (state != nullptr && !state->grid.empty()) {
        for (Vec2& p : *positions) p = WarpPoint(p, d, state->grid);
      }
    } else if (d.type == DeformerType::rotation) {
      const auto& r = d.rotation;
      const float angle = r.baseAngle + (state != nullptr ? state->angle : 0.0f);
      const float scale = r.baseScale * (state != nullptr ? state->scale : 1.0f);
      const bool rotates = std::fabs(angle) >= kEqual;
      if (rotates || std::fabs(scale - 1.0f) >= kEqual || r.reflectX || r.reflectY) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        for (Vec2& p : *positions) {
          float dx = p.x - r.pivotX;
          float dy = p.y - r.pivotY;
          if (r.reflectX) dx = -dx;
          if (r.reflectY) dy = -dy;
          dx *= scale;
          dy *= scale;
          if (rotates) {
            p = {r.pivotX + c * dx - s * dy, r.pivotY + s * dx + c * dy};
          } else {
            p = {r.pivotX + dx, r.pivotY + dy};
          }
        }
      }
    } else if (d.type == DeformerType::rotate3d) {
      if (depths.empty()) {
        depths.assign(positions->size(), drawable.depth);
        const std::size_t n = std::min(depths.size(), drawable.vertexDepth.size());
        for (std::size_t i = 0; i < n; ++i) depths[i] += drawable.vertexDepth[i];
      }
      const auto& r = d.rotate3d;
      ApplyRotate3d(d, ValueOf(values, r.yawParam) * r.yawScale, ValueOf(values, r.pitchParam) * r.pitchScale,
                    ValueOf(values, r.rollParam) * r.rollScale, depth, perspective, positions, &depths);
    }
    name = d.parent;
  }
}

}  // namespace

template <typename Form>
std::size_t FindKeyForm(const std::vector<Form>& forms, float a, float b) {
  std::size_t best = forms.size();
  float best_distance = 0.0f;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (!Same(forms[i].value, a)) continue;
    const float distance = std::fabs(forms[i].value2 - b);
    if (best == forms.size() || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

template <typename Form>
std::vector<KeyFormWeight> ComputeKeyFormWeights(const std::vector<Form>& forms, bool two_params, float value,
                                                 float value2) {
  const std::size_t n = forms.size();
  if (n == 0) return {};
  if (n == 1) return {{0, 1.0f}};
  const std::vector<float> keys = DistinctKeys(forms, [](const Form& f) { return f.value; });
  const Located at = Locate(keys, value);
  if (!two_params) {
    const std::size_t j = FirstWithValue(forms, keys[at.lower]);
    const std::size_t g = FirstWithValue(forms, keys[at.upper]);
    if (at.lower == at.upper || j == g) return j < n ? std::vector<KeyFormWeight>{{j, 1.0f}} : std::vector<KeyFormWeight>{};
    std::vector<KeyFormWeight> result;
    if (j < n) result.push_back({j, 1.0f - at.fraction});
    if (g < n) result.push_back({g, at.fraction});
    return result;
  }
  const std::vector<float> keys2 = DistinctKeys(forms, [](const Form& f) { return f.value2; });
  const Located at2 = Locate(keys2, value2);
  const float f = at.fraction;
  const float f2 = at2.fraction;
  struct Corner {
    std::size_t k;
    std::size_t k2;
    float weight;
  };
  const Corner corners[4] = {{at.lower, at2.lower, (1.0f - f2) * (1.0f - f)},
                             {at.upper, at2.lower, (1.0f - f2) * f},
                             {at.lower, at2.upper, (1.0f - f) * f2},
                             {at.upper, at2.upper, f2 * f}};
  std::vector<KeyFormWeight> result;
  float sum = 0.0f;
  for (const Corner& c : corners) {
    if (c.weight <= 0.0f) continue;
    const std::size_t index = FindKeyForm(forms, keys[c.k], keys2[c.k2]);
    if (index >= n) continue;
    const auto it = std::find_if(result.begin(), result.end(), [&](const KeyFormWeight& w) { return w.index == index; });
    if (it == result.end()) {
      result.push_back({index, c.weight});
    } else {
      it->weight += c.weight;
    }
    sum += c.weight;
  }
  if (sum > 1e-6f && std::fabs(sum - 1.0f) > 1e-6f) {
    for (KeyFormWeight& w : result) w.weight /= sum;
  }
  return result;
}

template std::vector<KeyFormWeight> ComputeKeyFormWeights(const std::vector<KeyForm>&, bool, float, float);
template std::vector<KeyFormWeight> ComputeKeyFormWeights(const std::vector<RotationKeyForm>&, bool, float, float);
template std::size_t FindKeyForm(const std::vector<KeyForm>&, float, float);
template std::size_t FindKeyForm(const std::vector<RotationKeyForm>&, float, float);

Vec2 WarpPoint(Vec2 point, const Deformer& deformer, const std::vector<Vec2>& grid) {
  const auto& w = deformer.warp;
  const std::int32_t rows = w.gridRows;
  const std::int32_t cols = w.gridCols;
  if (w.width < 0.001f || w.height < 0.001f || cols < 2 || rows < 2) return point;
  const float u = (point.x - w.originX) / w.width;
  const float v = (point.y - w.originY) / w.height;
  if (std::isnan(u) || std::isnan(v)) return point;  // no grid cell to index
  const float cu = std::clamp(u, 0.0f, 1.0f);
  const float cv = std::clamp(v, 0.0f, 1.0f);
  const float fx = static_cast<float>(cols - 1) * cu;
  const float fy = static_cast<float>(rows - 1) * cv;
  const std::int64_t i = std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(fx), cols - 2));
  const std::int64_t j = std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(fy), rows - 2));
  const float tx = fx - static_cast<float>(i);
  const float ty = fy - static_cast<float>(j);
  const auto at = [&](std::int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < grid.size() ? grid[static_cast<std::size_t>(index)] : Vec2{};
  };
  const Vec2 p00 = at(j * cols + i);
  const Vec2 p10 = at(j * cols + i + 1);
  const Vec2 p01 = at((j + 1) * cols + i);
  const Vec2 p11 = at((j + 1) * cols + i + 1);
  const Vec2 top{p00.x + (p10.x - p00.x) * tx, p00.y + (p10.y - p00.y) * tx};
  const Vec2 bottom{p01.x + (p11.x - p01.x) * tx, p01.y + (p11.y - p01.y) * tx};
  const Vec2 d{top.x + (bottom.x - top.x) * ty, top.y + (bottom.y - top.y) * ty};
  if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) return {point.x + d.x, point.y + d.y};
  const float ex = u < 0.0f ? -u : (u > 1.0f ? u - 1.0f : 0.0f);
  const float ey = v < 0.0f ? -v : (v > 1.0f ? v - 1.0f : 0.0f);
  const float weight = std::clamp(1.0f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
  const float fade = (3.0f - 2.0f * weight) * weight * weight;
  return {point.x + d.x * fade, point.y + d.y * fade};
}

void ApplyRotate3d(const Deformer& deformer, float yaw, float pitch, float roll, float depth, float perspective,
                   EvaluatedMesh* positions, std::vector<float>* depths) {
  constexpr float kRadians = 3.14159265358979f / 180.0f;
  yaw *= kRadians;
  pitch *= kRadians;
  roll *= kRadians;
  if (std::fabs(yaw) < 1e-6f && std::fabs(pitch) < 1e-6f && std::fabs(roll) < 1e-6f) return;
  const auto& r = deformer.rotate3d;
  const float d_scale = std::clamp(r.depthScale, 0.0f, 10.0f) * std::clamp(depth, 0.0f, 10.0f);
  float p = 0.0f;
  const float persp = std::min(perspective, 4.0f);
  if (!(perspective < 0.0f) && persp > 1e-4f) p = std::max(50.0f, r.focal) / persp;
  const float rx2 = r.curveRadius * r.curveRadius;
  const float ry2 = r.curveRadiusY * r.curveRadiusY;
  for (std::size_t i = 0; i < positions->size(); ++i) {
    Vec2& pos = (*positions)[i];
    const float dx = pos.x - r.pivotX;
    const float dy = pos.y - r.pivotY;
    float z = (i < depths->size() ? (*depths)[i] : 0.0f) - r.pivotZ;
    if (r.curveRadius > 1.0f) z += rx2 > dx * dx ? std::sqrt(rx2 - dx * dx) - r.curveRadius : -r.curveRadius;
    if (r.curveRadiusY > 1.0f) z += ry2 > dy * dy ? std::sqrt(ry2 - dy * dy) - r.curveRadiusY : -r.curveRadiusY;
    const float zs = z * d_scale;
    const float x1 = dx * std::cos(roll) - dy * std::sin(roll);
    const float y1 = dx * std::sin(roll) + dy * std::cos(roll);
    const float y2 = y1 * std::cos(pitch) - zs * std::sin(pitch);
    const float z2 = y1 * std::sin(pitch) + zs * std::cos(pitch);
    const float x3 = z2 * std::sin(yaw) + x1 * std::cos(yaw);
    const float z3 = z2 * std::cos(yaw) - x1 * std::sin(yaw);
    float s = 1.0f;
    if (p != 0.0f) s = (p / std::max(p - z3, 1.0f)) / (p / std::max(p - zs, 1.0f));
    pos = {r.pivotX + s * x3, r.pivotY + s * y2};
    if (i < depths->size()) (*depths)[i] = r.pivotZ + z3;
  }
}

void ApplyGlues(const MotionModel& model, EvaluatedMeshes* meshes) {
  for (const Glue& glue : model.glues) {
    const auto a_it = meshes->find(glue.a);
    const auto b_it = meshes->find(glue.b);
    if (a_it == meshes->end() || b_it == meshes->end()) continue;
    EvaluatedMesh& a = a_it->second;
    EvaluatedMesh& b = b_it->second;
    for (const GluePair& pair : glue.pairs) {
      if (pair.ia >= a.size() || pair.ib >= b.size()) continue;
      const float w = std::clamp(pair.weight, 0.0f, 1.0f);
      const Vec2 pa = a[pair.ia];
      const Vec2 pb = b[pair.ib];
      const Vec2 joined{pa.x + (pb.x - pa.x) * w, pa.y + (pb.y - pa.y) * w};
      a[pair.ia] = joined;
      b[pair.ib] = joined;
    }
  }
}

void EvaluateModel(const MotionModel& model, const ParameterValues& values, float depth, float perspective,
                   EvaluatedMeshes* meshes) {
  meshes->clear();
  for (const Drawable& d : model.drawables) {
    EvaluatedMesh mesh;
    mesh.reserve(d.vertices.size());
    for (const DrawableVertex& v : d.vertices) mesh.push_back({v.x, v.y});
    (*meshes)[d.name] = std::move(mesh);
  }
  for (const ParamBinding& binding : model.paramBindings) {
    const auto it = meshes->find(binding.drawable);
    if (it == meshes->end()) continue;
    EvaluatedMesh& mesh = it->second;
    std::vector<Vec2> shift(mesh.size());
    const auto weights = ComputeKeyFormWeights(binding.keyForms, !binding.param2.empty(),
                                               ValueOf(values, binding.param), ValueOf(values, binding.param2));
    for (const KeyFormWeight& w : weights) {
      const auto& offsets = binding.keyForms[w.index].offsets;
      const std::size_t n = std::min(mesh.size(), offsets.size());
      for (std::size_t i = 0; i < n; ++i) {
        shift[i].x += w.weight * offsets[i].x;
        shift[i].y += w.weight * offsets[i].y;
      }
    }
    for (std::size_t i = 0; i < mesh.size(); ++i) {
      mesh[i].x += shift[i].x;
      mesh[i].y += shift[i].y;
    }
  }
  std::unordered_map<std::string, const Deformer*> by_name;
  for (const Deformer& d : model.deformers) by_name[d.name] = &d;
  std::unordered_map<std::string, DeformerState> states;
  for (const DeformerBinding& binding : model.deformerBindings) {
    const auto found = by_name.find(binding.deformer);
    if (found == by_name.end()) continue;
    const Deformer& d = *found->second;
    const float value = ValueOf(values, binding.param);
    const float value2 = ValueOf(values, binding.param2);
    const bool two = !binding.param2.empty();
    DeformerState& state = states[binding.deformer];
    if (d.type == DeformerType::warp) {
      const std::int64_t n64 = static_cast<std::int64_t>(d.warp.gridRows) * d.warp.gridCols;
      if (n64 <= 0) continue;
      const auto n = static_cast<std::size_t>(n64);
      std::vector<Vec2> add(n);
      for (const KeyFormWeight& w : ComputeKeyFormWeights(binding.warpKeyForms, two, value, value2)) {
        const auto& offsets = binding.warpKeyForms[w.index].offsets;
        const std::size_t m = std::min(n, offsets.size());
        for (std::size_t i = 0; i < m; ++i) {
          add[i].x += w.weight * offsets[i].x;
          add[i].y += w.weight * offsets[i].y;
        }
      }
      state.grid.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        state.grid[i].x += add[i].x;
        state.grid[i].y += add[i].y;
      }
    } else if (d.type == DeformerType::rotation) {
      float angle = 0.0f;
      float scale = 1.0f;
      const auto weights = ComputeKeyFormWeights(binding.rotationKeyForms, two, value, value2);
      float total = 0.0f;
      for (const KeyFormWeight& w : weights) total += w.weight;
      if (!weights.empty() && total > 1e-6f) {
        float scaled = 0.0f;
        for (const KeyFormWeight& w : weights) {
          angle += w.weight * binding.rotationKeyForms[w.index].angle;
          scaled += w.weight * binding.rotationKeyForms[w.index].scale;
        }
        scale = scaled / total;
      }
      state.angle += angle;
      state.scale *= scale;
    }
  }
  for (const Drawable& d : model.drawables) {
    if (d.deformer.empty()) continue;
    const auto it = meshes->find(d.name);
    if (it == meshes->end()) continue;
    ApplyChain(d, by_name, states, values, depth, perspective, &it->second);
  }
  if (!model.glues.empty()) ApplyGlues(model, meshes);
}

std::vector<DrawListEntry> BuildDrawList(const MotionModel& model, const ParameterValues& values) {
  std::vector<DrawListEntry> list;
  for (const Drawable& d : model.drawables) {
    if (!d.visible) continue;
    std::int32_t order = d.drawOrder;
    if (!d.orderParam.empty() && !d.orderKeys.empty()) {
      const float t = ValueOf(values, d.orderParam);
      for (const OrderKey& key : d.orderKeys) {
        if (t < key.value) break;
        order = key.order;
      }
    }
    list.push_back({order, &d});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const DrawListEntry& a, const DrawListEntry& b) { return a.order < b.order; });
  return list;
}

}  // namespace velmotion
