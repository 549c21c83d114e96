// The 3D math's edge cases, one table of checks: products in both orders,
// the degenerate view directions, the aspect fallback, boxes under moves,
// a box touching a plane, and the smallest vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "runtime/scene3d/math3d.h"

namespace vk3d {
namespace {

// Sets just the last column and relies on a default Matrix4 being the identity. At takes row then
// column, so points act as column vectors and the move sits in column 3.
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.At(0, 3) = x;
  m.At(1, 3) = y;
  m.At(2, 3) = z;
  return m;
}

// Entry (3, 3) keeps its default 1, so a scaled point still has w = 1. Scale(0) therefore clears
// only the upper 3x3 block, which is enough to make the determinant 0.
Matrix4 Scale(float s) {
  Matrix4 m;
  m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = s;
  return m;
}

// The tolerance is absolute, so it suits values around 1. A NaN on either side compares false and
// fails the check.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

bool SameMatrix(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) {
    if (!Near(a.m[static_cast<std::size_t>(i)], b.m[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

TEST(Math3DTest, EdgeCases) {
  const struct {
    const char* what;
    std::function<bool()> holds;
  } cases[] = {
      {"T S moves the scaled point", [] {
         Matrix4 ts;
         // Multiply writes this x argument into its first parameter, so the right-hand factor
         // reaches the point first: x = 1 * 2 + 1 = 3, while y and z just double.
         Translation(1, 0, 0).Multiply(&ts, Scale(2));
         const float p[3] = {1, 1, 1};
         float out[3];
         TransformPointProjective(ts, p, out);
         return Near(out[0], 3) && Near(out[1], 2) && Near(out[2], 2);
       }},
      {"S T scales the translation too", [] {
         Matrix4 st;
         // With the factors swapped the move comes first and is then scaled: x = (1 + 1) * 2 = 4.
         Scale(2).Multiply(&st, Translation(1, 0, 0));
         const float p[3] = {1, 1, 1};
         float out[3];
         TransformPointProjective(st, p, out);
         return Near(out[0], 4) && Near(out[1], 2);
       }},
      {"the inverse undoes a move and a scale", [] {
         Matrix4 ts, inv, product;
         Translation(1, -2, 3).Multiply(&ts, Scale(2));
         Matrix4::Inverse(ts, &inv);
         inv.Multiply(&product, ts);
         return SameMatrix(product, Matrix4::Identity());
       }},
      {"a singular matrix inverts to the identity", [] {
         Matrix4 inv;
         Matrix4::Inverse(Scale(0), &inv);
         return SameMatrix(inv, Matrix4::Identity());
       }},
      {"transpose swaps rows and columns", [] {
         Matrix4 t;
         Matrix4::Transpose(Translation(5, 6, 7), &t);
         // The move leaves column 3 for row 3, so (3, 0) holds 5 and (0, 3) holds the 0 that was
         // at (3, 0).
         return Near(t.At(3, 0), 5) && Near(t.At(3, 2), 7) && Near(t.At(0, 3), 0);
       }},
      {"looking straight down with up (0, 1, 0) takes f x (0, 0, 1) as the side", [] {
         Matrix4 v;
         const float eye[3] = {0, 10, 0}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
         // The view direction is parallel to up, so their cross product is zero and cannot give a
         // side vector; this is what forces the substitute axis.
         Matrix4::LookAt(&v, eye, target, up);
         // f = (0, -1, 0); s = f x z = (-1, 0, 0); the eye sits at the view origin.
         const float p[3] = {0, 10, 0};
         float out[3];
         TransformPointProjective(v, p, out);
         // Row 0 holds the side vector and row 2 holds -f = (0, 1, 0), hence +1 at (2, 1).
         return Near(v.At(0, 0), -1) && Near(v.At(2, 1), 1) && Near(out[0], 0) && Near(out[2], 0);
       }},
      {"eye at the target gives the identity", [] {
         Matrix4 v;
         const float eye[3] = {1, 2, 3}, up[3] = {0, 1, 0};
         // Passing eye twice makes the view direction zero length, so there is nothing to
         // normalise.
         Matrix4::LookAt(&v, eye, eye, up);
         return SameMatrix(v, Matrix4::Identity());
       }},
      {"aspect 0 behaves as aspect 1", [] {
         Camera3D camera;
         Matrix4 a, b;
         camera.Projection(&a, 0, true);
         camera.Projection(&b, 1, true);
         // The -1 at (3, 2) makes w = -z, which shows the default camera is a perspective one.
         return SameMatrix(a, b) && Near(a.At(3, 2), -1);
       }},
      {"zero-to-one depth puts near at 0 and far at 1", [] {
         Camera3D camera;
         Matrix4 p;
         camera.Projection(&p, 16.0f / 9, true);
         // The camera looks along -z, so points in front of it have negative z and both plane
         // distances are negated.
         const float near_point[3] = {0, 0, -camera.nearPlane}, far_point[3] = {0, 0, -camera.farPlane};
         float n[3], f[3];
         TransformPointProjective(p, near_point, n);
         TransformPointProjective(p, far_point, f);
         return Near(n[2], 0) && std::fabs(f[2] - 1) < 1e-4f;
       }},
      {"orthographic cameras map the view height to -1..1", [] {
         Camera3D camera;
         camera.orthographic = true;
         Matrix4 p;
         camera.Projection(&p, 2, false);
         // The default view reaches 2 above the centre; aspect 2 widens that to 4, so (4, 2) is
         // the top right corner. The near plane lands at depth 0 here even with false as the last
         // argument.
         const float top[3] = {4, 2, -camera.nearPlane};
         float out[3];
         TransformPointProjective(p, top, out);
         return Near(out[0], 1) && Near(out[1], 1) && Near(out[2], 0);
       }},
      {"the empty box transforms to the empty box", [] {
         const Aabb3 moved = TransformAabb(Aabb3::Empty(), Translation(1, 2, 3));
         // The comparison is exact because the sentinels must come through unchanged. Bounding the
         // eight moved corners instead would swap the extremes and yield a huge valid box.
         return !moved.IsValid() && moved.min[0] == 1e30f && moved.max[2] == -1e30f;
       }},
      {"a moved box is the same box moved", [] {
         Aabb3 box;
         const float a[3] = {-1, 0, 2}, b[3] = {1, 3, 4};
         box.Expand(a);
         box.Expand(b);
         const Aabb3 moved = TransformAabb(box, Translation(10, 0, -1));
         return Near(moved.min[0], 9) && Near(moved.max[0], 11) && Near(moved.min[2], 1) && Near(moved.max[1], 3);
       }},
      {"a NaN box counts as invalid: inside, never culled", [] {
         Aabb3 box;
         box.min[0] = std::nanf("");
         box.max[0] = box.max[1] = box.max[2] = 1;
         box.min[1] = box.min[2] = 0;
         FrustumPlanes planes{};
         // At the box's largest x this plane gives 1 - 100 = -99, so a valid box of this size
         // would be rejected; only the rule for invalid boxes keeps it.
         planes[0] = {1, 0, 0, -100};
         return !box.IsValid() && AabbInFrustum(planes, box) && !IsAabbCulled(planes, box, Matrix4{}, false);
       }},
      {"a box touching a plane from inside counts as inside", [] {
         Camera3D camera;
         Matrix4 proj;
         camera.orthographic = true;
         camera.Projection(&proj, 1, true);
         FrustumPlanes planes;
         Matrix4::FrustumPlanes(&planes, proj, true);
         // The right plane lies at x = 2; a box ending exactly there.
         Aabb3 touching, beyond;
         // Both boxes stay within the view in y and z, so the right plane alone decides: a
         // distance of exactly 0 passes, 0.001 beyond fails.
         const float a[3] = {1, 0, -1}, b[3] = {2, 1, -2}, c[3] = {2.001f, 0, -1}, d[3] = {3, 1, -2};
         touching.Expand(a);
         touching.Expand(b);
         beyond.Expand(c);
         beyond.Expand(d);
         return AabbInFrustum(planes, touching) && !AabbInFrustum(planes, beyond);
       }},
      {"a skinned box is widened before culling", [] {
         Camera3D camera;
         camera.orthographic = true;
         Matrix4 proj;
         camera.Projection(&proj, 1, true);
         FrustumPlanes planes;
         Matrix4::FrustumPlanes(&planes, proj, true);
         Aabb3 box;
         const float a[3] = {2.5f, 0, -1}, b[3] = {3.0f, 0.5f, -2};
         box.Expand(a);
         box.Expand(b);
         // The box starts at x = 2.5, half a unit past the right plane at x = 2. The last argument
         // turns on the widening, which must reach back at least that far.
         return IsAabbCulled(planes, box, Matrix4{}, false) && !IsAabbCulled(planes, box, Matrix4{}, true);
       }},
      {"expanding the empty box gives the point", [] {
         Aabb3 box;
         const float p[3] = {1, -2, 3};
         box.Expand(p);
         return box.IsValid() && box.min[1] == -2 && box.max[1] == -2 && box.max[2] == 3;
       }},
      {"a point is divided by w only away from 0 and 1", [] {
         Matrix4 m;
         m.At(3, 3) = 2;
         const float p[3] = {2, 4, 6};
         float out[3];
         TransformPointProjective(m, p, out);
         Matrix4 flat;
         // This is the next float above 1. Dividing 4 by it would give about 3.9999995, so the
         // exact comparison with 4 below proves the division was skipped; Near would accept either
         // result.
         flat.At(3, 3) = 1.0000001f;
         float same[3];
         TransformPointProjective(flat, p, same);
         return Near(out[0], 1) && Near(out[2], 3) && same[1] == 4;
       }},
      {"(0, 0, 1e-7) normalises to zero", [] {
         const float v[3] = {0, 0, 1e-7f};
         float out[3];
         NormalizeVec3(out, v);
         // The result must be exact zeros, neither a unit vector along z nor a NaN.
         return out[0] == 0 && out[1] == 0 && out[2] == 0;
       }},
      {"a vector normalises to unit length", [] {
         const float v[3] = {3, 0, 4};
         float out[3];
         NormalizeVec3(out, v);
         return Near(out[0], 0.6f) && Near(out[2], 0.8f);
       }},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the label names the
  // row that failed.
  for (const auto& c : cases) EXPECT_TRUE(c.holds()) << c.what;
}

// Compares components, not turns: q and -q rotate alike but do not match here, so sign checks stay
// meaningful.
bool SameQuaternion(const Quaternion& q, float x, float y, float z, float w) {
  return Near(q.x, x) && Near(q.y, y) && Near(q.z, z) && Near(q.w, w);
}

void RotateAxis(const Quaternion& q, const float axis[3], float out[3]) {
  TransformPointProjective(Quaternion::ToMatrix(q), axis, out);
}

TEST(QuaternionTest, EulerOrderNormalisingAndMatrices) {
  constexpr float kHalfPi = 1.57079633f;
  const float h = std::sqrt(0.5f);
  const float x_axis[3] = {1, 0, 0};
  float out[3];
  EXPECT_TRUE(SameQuaternion(Quaternion::FromEuler(0, 0, 0), 0, 0, 0, 1));
  const Quaternion yaw = Quaternion::FromEuler(0, kHalfPi, 0);
  // A turn by an angle stores the sine and cosine of its half, here 45 degrees, and both equal h.
  EXPECT_TRUE(SameQuaternion(yaw, 0, h, 0, h));
  RotateAxis(yaw, x_axis, out);
  EXPECT_TRUE(Near(out[0], 0) && Near(out[1], 0) && Near(out[2], -1)) << out[0] << " " << out[1] << " " << out[2];
  // Z turns first (x to y), then X (y to z).
  RotateAxis(Quaternion::FromEuler(kHalfPi, 0, kHalfPi), x_axis, out);
  // The opposite order would leave the x axis alone under X and then turn it to y, giving (0, 1,
  // 0), so this result pins the order.
  EXPECT_TRUE(Near(out[0], 0) && Near(out[1], 0) && Near(out[2], 1)) << out[0] << " " << out[1] << " " << out[2];

  EXPECT_TRUE(SameQuaternion(Quaternion::Normalize({0, 0, 0, 0}), 0, 0, 0, 1));
  EXPECT_TRUE(SameQuaternion(Quaternion::Normalize({1e-7f, 0, 0, 0}), 0, 0, 0, 1));
  // Only the length changes; w is not flipped to be positive.
  EXPECT_TRUE(SameQuaternion(Quaternion::Normalize({0, 0, 0, -2}), 0, 0, 0, -1));
  // (0, 3, 0, 3) is the yaw quaternion scaled by 3 * sqrt(2), so ToMatrix has to allow for inputs
  // that are not unit length.
  EXPECT_TRUE(SameMatrix(Quaternion::ToMatrix({0, 3, 0, 3}), Quaternion::ToMatrix(yaw)));

  // a b applies b first: a quarter turn about z after one about y.
  const Quaternion roll = Quaternion::FromEuler(0, 0, kHalfPi);
  RotateAxis(Quaternion::Multiply(roll, yaw), x_axis, out);
  EXPECT_TRUE(Near(out[0], 0) && Near(out[1], 0) && Near(out[2], -1));
  // Roll takes x to y, and yaw about y then leaves it there; the product above took x to -z, which
  // roll about z does not move.
  RotateAxis(Quaternion::Multiply(yaw, roll), x_axis, out);
  EXPECT_TRUE(Near(out[0], 0) && Near(out[1], 1) && Near(out[2], 0));
}

TEST(QuaternionTest, SlerpAndTrs) {
  const Quaternion identity;
  // Opposite signs describe the same turn: the blend stays on it.
  EXPECT_TRUE(SameQuaternion(Quaternion::Slerp(identity, {0, 0, 0, -1}, 0.5f), 0, 0, 0, 1));
  const float h = std::sqrt(0.5f);
  const Quaternion eighth = Quaternion::Slerp(identity, {0, 0, h, h}, 0.5f);
  // Halfway through a quarter turn is 45 degrees, whose half angle is pi / 8.
  EXPECT_TRUE(SameQuaternion(eighth, 0, 0, std::sin(3.14159265f / 8), std::cos(3.14159265f / 8)));
  // The two turns are so close that the sine of the angle between them is almost 0, a poor divisor
  // for the blend weights. The check asks only for unit length.
  const Quaternion close = Quaternion::Slerp(identity, {0, 0, 0.001f, 1}, 1.0f);
  EXPECT_NEAR(close.x * close.x + close.y * close.y + close.z * close.z + close.w * close.w, 1.0f, 1e-6);

  // translation x rotation x scale: the point is scaled, turned, then moved.
  const float position[3] = {10, 20, 30};
  const float scale[3] = {2, 3, 4};
  // Unequal scales expose a wrong order. Scaling gives (2, 3, 4), turning gives (4, 3, -2) and
  // moving gives (14, 23, 28); turning before scaling would end at (12, 23, 26).
  const Matrix4 trs = ComposeTrs(position, Quaternion::FromEuler(0, 1.57079633f, 0), scale);
  const float point[3] = {1, 1, 1};
  float out[3];
  TransformPointProjective(trs, point, out);
  // (2, 3, 4) turned about y: x to -z and z to x.
  EXPECT_TRUE(Near(out[0], 14) && Near(out[1], 23) && Near(out[2], 28)) << out[0] << " " << out[1] << " " << out[2];
}

}  // namespace
}  // namespace vk3d
