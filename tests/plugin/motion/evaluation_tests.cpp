// Key-form weights, deformers, glues and the draw list.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/motion/model/evaluation.h"

namespace velmotion {
namespace {

// Checks model evaluation from the inside out: key-form weights first, then single warped points,
// then whole models through EvaluateModel, and last the draw order. The helpers build tiny inputs,
// so each expected number can be worked out by hand. EvaluateModel reads a model and a map of
// parameter values and fills a map of vertex lists keyed by drawable name; several tests change
// the model between calls and evaluate again into the same map.
std::vector<KeyForm> Forms(std::initializer_list<std::pair<float, float>> values) {
  std::vector<KeyForm> forms;
  for (const auto& [a, b] : values) forms.push_back({a, b, {}});
  return forms;
}

// The order of the entries counts as well as their weights, and a size mismatch ends the check
// before anything is indexed.
void ExpectWeights(const std::vector<KeyFormWeight>& got, std::vector<std::pair<std::size_t, float>> want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].index, want[i].first) << i;
    EXPECT_NEAR(got[i].weight, want[i].second, 1e-6f) << i;
  }
}

TEST(KeyFormWeights, OneParameter) {
  const auto three = Forms({{-30, 0}, {0, 0}, {30, 0}});
  struct Case {
    float value;
    std::vector<std::pair<std::size_t, float>> want;
  };
  // 15 lies halfway between the keys 0 and 30, so both get 0.5. Outside the keys the end form
  // applies alone. A value exactly on an inner key, such as 0, still yields the lower neighbour
  // with weight 0.
  const Case cases[] = {{15, {{1, 0.5f}, {2, 0.5f}}}, {45, {{2, 1}}}, {-30, {{0, 1}}}, {-99, {{0, 1}}},
                        {-15, {{0, 0.5f}, {1, 0.5f}}}, {0, {{0, 0}, {1, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectWeights(ComputeKeyFormWeights(three, false, c.value, 0), c.want);
  }
  // A single form applies fully, however far the value is from its key.
  ExpectWeights(ComputeKeyFormWeights(Forms({{5, 0}}), false, -100, 0), {{0, 1}});
  EXPECT_TRUE(ComputeKeyFormWeights(std::vector<KeyForm>{}, false, 0, 0).empty());
  // Values within 1e-5 are one key; the earlier form supplies it.
  ExpectWeights(ComputeKeyFormWeights(Forms({{0, 0}, {0.000001f, 0}, {1, 0}}), false, 0.25f, 0),
                {{0, 0.75f}, {2, 0.25f}});
}

TEST(KeyFormWeights, TwoParametersVisitTheFourCorners) {
  const auto grid = Forms({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // Each weight is the product of both axes: for form 0, 0.75 * 0.5 = 0.375, and for form 1, 0.25
  // * 0.5 = 0.125.
  ExpectWeights(ComputeKeyFormWeights(grid, true, 0.25f, 0.5f), {{0, 0.375f}, {1, 0.125f}, {2, 0.375f}, {3, 0.125f}});
  // A missing corner borrows the nearest value2 of the same value, and the sum is renormalised.
  const auto gap = Forms({{0, 0}, {1, 0}, {0, 1}});
  EXPECT_EQ(FindKeyForm(gap, 1, 1), 1u);
  // No form has the value 2, and the result is the number of forms, 3, meaning not found.
  EXPECT_EQ(FindKeyForm(gap, 2, 1), 3u);
  // Form 1 also stands in for the missing corner (1, 1), so its two shares of 0.25 merge into one
  // entry of 0.5.
  ExpectWeights(ComputeKeyFormWeights(gap, true, 0.5f, 0.5f), {{0, 0.25f}, {1, 0.5f}, {2, 0.25f}});
}

Deformer Warp() {
  Deformer d;
  d.name = "w";
  d.warp = {2, 2, 0, 0, 100, 100};
  return d;
}

TEST(Deformers, WarpFadesOutsideItsRectangle) {
  const Deformer d = Warp();
  const std::vector<Vec2> grid(4, Vec2{10, 0});
  struct Case {
    float x;
    float moved;
  };
  // The shift fades over one rectangle width beyond the edge: at 150, 50 past an edge of a 100
  // wide rectangle, half of the 10 remains, and at 200 nothing.
  for (const Case& c : {Case{50, 10}, Case{100, 10}, Case{150, 5}, Case{200, 0}, Case{400, 0}, Case{-50, 5}}) {
    EXPECT_NEAR(WarpPoint({c.x, 50}, d, grid).x - c.x, c.moved, 1e-4f) << c.x;
  }
  Deformer flat = d;
  // A rectangle without width has no grid position to compute, so the point must come back
  // unchanged.
  flat.warp.width = 0;
  EXPECT_EQ(WarpPoint({50, 50}, flat, grid).x, 50.0f);
  // A short grid counts its missing points as zero.
  EXPECT_NEAR(WarpPoint({100, 100}, d, {{10, 0}}).x, 100.0f, 1e-4f);
}

// Two vertices and no triangles are enough here, as the tests read positions and never draw.
MotionModel OneQuad() {
  MotionModel m;
  Drawable d;
  d.name = "q";
  d.vertices = {{10, 0, 0, 0}, {20, 5, 0, 0}};
  m.drawables.push_back(d);
  return m;
}

TEST(Deformers, RotationReflectsAndRotatesAboutItsPivot) {
  MotionModel m = OneQuad();
  Deformer r;
  r.name = "r";
  r.type = DeformerType::rotation;
  r.rotation.pivotX = 15;
  r.rotation.reflectX = true;
  m.deformers.push_back(r);
  m.drawables[0].deformer = "r";
  EvaluatedMeshes meshes;
  EvaluateModel(m, {}, 1, 1, &meshes);
  // Reflecting about x = 15 swaps 10 and 20 and leaves y alone.
  EXPECT_NEAR(meshes["q"][0].x, 20.0f, 1e-4f);
  EXPECT_NEAR(meshes["q"][1].x, 10.0f, 1e-4f);
  EXPECT_NEAR(meshes["q"][1].y, 5.0f, 1e-4f);
  // A binding turns it by a quarter: (dx, dy) = (-5, 0) becomes (0, -5).
  m.deformers[0].rotation.reflectX = false;
  m.deformerBindings.push_back({"P", "", "r", {}, {{0, 0, 0, 1}, {1, 0, 1.5707963f, 1}}});
  EvaluateModel(m, {{"P", 1.0f}}, 1, 1, &meshes);
  EXPECT_NEAR(meshes["q"][0].x, 15.0f, 1e-4f);
  EXPECT_NEAR(meshes["q"][0].y, -5.0f, 1e-4f);
}

TEST(Deformers, ChainsEndAfterThirtyTwoAndThreeDAtRestMovesNothing) {
  MotionModel m = OneQuad();
  Deformer a;
  a.name = "a";
  a.type = DeformerType::rotation;
  a.parent = "b";
  a.rotation.baseAngle = 0.0f;
  a.rotation.baseScale = 2.0f;
  Deformer b = a;
  b.name = "b";
  b.parent = "a";
  // The two deformers are each other's parent. Only the limit of 32 steps ends the walk, and each
  // step doubles x, giving 10 * 2^32; the wide tolerance suits floats of that size.
  m.deformers = {a, b};
  m.drawables[0].deformer = "a";
  EvaluatedMeshes meshes;
  EvaluateModel(m, {}, 1, 1, &meshes);
  EXPECT_NEAR(meshes["q"][0].x, 10.0f * std::pow(2.0f, 32.0f), 1e6f);
  Deformer d3;
  d3.name = "d";
  d3.type = DeformerType::rotate3d;
  d3.rotate3d.curveRadius = 50;
  d3.rotate3d.yawParam = "Y";
  m.deformers = {d3};
  m.drawables[0].deformer = "d";
  EvaluateModel(m, {}, 1, 4, &meshes);
  EXPECT_EQ(meshes["q"][0].x, 10.0f);
  EXPECT_EQ(meshes["q"][1].y, 5.0f);
  EvaluateModel(m, {{"Y", 90.0f}}, 1, 0, &meshes);  // a quarter turn without perspective shows the depth as x
  // At x = 10 on a radius of 50 the depth is sqrt(2500 - 100) - 50, about -1.01.
  EXPECT_NEAR(meshes["q"][0].x, std::sqrt(2400.0f) - 50.0f, 1e-3f);  // the curved depth
}

TEST(Evaluation, KeyFormsMoveOnlyCoveredVerticesAndGluesPin) {
  MotionModel m = OneQuad();
  m.paramBindings.push_back({"P", "", "q", {{0, 0, {{4, 4}}}}});
  Drawable other;
  other.name = "o";
  other.vertices = {{100, 100, 0, 0}};
  m.drawables.push_back(other);
  // The first pair joins vertex 1 of q, (20, 5), with (100, 100) at their midpoint (60, 52.5). The
  // second names vertex 9, which q does not have, and must be passed over.
  m.glues.push_back({"q", "o", {{1, 0, 0.5f}, {9, 0, 1.0f}}});
  EvaluatedMeshes meshes;
  EvaluateModel(m, {{"P", 7.0f}}, 1, 1, &meshes);
  EXPECT_EQ(meshes["q"][0].x, 14.0f);  // a single form applies fully
  EXPECT_EQ(meshes["q"][1].x, 60.0f);  // halfway to (100, 100)
  EXPECT_EQ(meshes["o"][0].y, 52.5f);
}

TEST(Evaluation, DrawListOrder) {
  MotionModel m;
  for (const char* name : {"a", "b", "c", "hidden"}) {
    Drawable d;
    d.name = name;
    d.drawOrder = 5;
    m.drawables.push_back(d);
  }
  m.drawables[0].orderParam = "P";
  m.drawables[0].orderKeys = {{1, 9}, {2, 1}};
  m.drawables[2].drawOrder = 3;
  m.drawables[3].visible = false;
  auto names = [&](float p) {
    std::string out;
    for (const DrawListEntry& e : BuildDrawList(m, {{"P", p}})) out += e.drawable->name;
    return out;
  };
  // Below its first order key, a keeps its own order 5 and ties with b, and ties stay in model
  // order. At 1 it moves to 9, behind b. At 2.5 the key at 2 still holds, so order 1 puts it
  // first.
  EXPECT_EQ(names(0), "cab");
  EXPECT_EQ(names(1), "cba");
  EXPECT_EQ(names(2.5f), "acb");
}

}  // namespace
}  // namespace velmotion
