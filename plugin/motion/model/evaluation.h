// Evaluation of one model with one instance's parameter values: key forms,
// deformer chains (warp, rotation, 3D) and glues give each drawable's canvas
// positions; the draw list gives the visible drawables in draw order. Keeps
// no state between calls.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/motion/model/model_data.h"

namespace velmotion {

using ParameterValues = std::unordered_map<std::string, float>;
using EvaluatedMeshes = std::unordered_map<std::string, EvaluatedMesh>;

struct KeyFormWeight {
  std::size_t index = 0;
  float weight = 0.0f;
};

struct DrawListEntry {
  std::int32_t order = 0;
  const Drawable* drawable = nullptr;
};

struct DeformerState {
  std::vector<Vec2> grid;
  float angle = 0.0f;
  float scale = 1.0f;
};

/// Fills `meshes` with one entry per drawable name.
void EvaluateModel(const MotionModel& model, const ParameterValues& values, float depth, float perspective,
                   EvaluatedMeshes* meshes);
/// The visible drawables, stably sorted by their (parameter-driven) order.
std::vector<DrawListEntry> BuildDrawList(const MotionModel& model, const ParameterValues& values);

/// Weights of the forms for one or two parameter values; only `value` and
/// `value2` of the forms are read.
template <typename Form>
std::vector<KeyFormWeight> ComputeKeyFormWeights(const std::vector<Form>& forms, bool two_params, float value,
                                                 float value2);
/// The form with `value` == a whose `value2` is nearest b, else forms.size().
template <typename Form>
std::size_t FindKeyForm(const std::vector<Form>& forms, float a, float b);

Vec2 WarpPoint(Vec2 point, const Deformer& deformer, const std::vector<Vec2>& grid);
void ApplyRotate3d(const Deformer& deformer, float yaw, float pitch, float roll, float depth, float perspective,
                   EvaluatedMesh* positions, std::vector<float>* depths);
void ApplyGlues(const MotionModel& model, EvaluatedMeshes* meshes);

}  // namespace velmotion
