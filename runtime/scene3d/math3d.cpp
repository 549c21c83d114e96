/*
 * Builds view and projection matrices, inverts and splits transforms, blends rotations and decides
 * which boxes lie outside the view. The pieces chain: a matrix from LookAt and one from
 * Camera3D::Projection, joined by Multiply, form the view-projection that FrustumPlanes cuts into
 * planes, and IsAabbCulled tests a box against those after TransformAabb has moved it. ComposeTrs
 * and DecomposeTrs convert between a matrix and its translation, rotation and scale, with
 * Quaternion carrying the rotation. No state is kept between calls; results go into the caller's
 * storage or come back by value.
 */
#include "runtime/scene3d/math3d.h"

#include <algorithm>
#include <cmath>

namespace vk3d {
namespace {

// Writes out[0] before a[0] and b[0] are read for the other components, so out must be a different
// array from both inputs.
void Cross3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

Matrix4* Matrix4::Multiply(Matrix4* destination, const Matrix4& b) const {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      // Row i of this matrix meets column j of b. Each result is stored at once while later ones
      // still read both inputs, so a destination shared with either would spoil the product.
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[static_cast<std::size_t>(4 * k + i)] * b.m[static_cast<std::size_t>(4 * j + k)];
      destination->m[static_cast<std::size_t>(4 * j + i)] = sum;
    }
  }
  return destination;
}

void Matrix4::Transpose(const Matrix4& source, Matrix4* destination) {
  for (int r = 0; r < 4; ++r) {
    // Transposing in place would lose values: (0, 1) is overwritten with (1, 0) before (1, 0)
    // comes to read it.
    for (int c = 0; c < 4; ++c) destination->At(r, c) = source.At(c, r);
  }
}

void Matrix4::Inverse(const Matrix4& source, Matrix4* destination) {
  const auto& a = source.m;
  // Holds the adjugate (the transposed cofactors) in the same column-major order as the source. It
  // is filled completely before destination is written, so both arguments may be the same matrix.
  std::array<float, 16> inv;
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Row 0 of the adjugate times column 0 of the source is the determinant, which reuses cofactors
  // already worked out.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The negated comparison also sends a NaN determinant to the identity. The limit is absolute, so
  // scale counts: a uniform scale of 0.00001 has determinant 1e-15 and yields the identity as
  // well.
  if (!(std::fabs(det) >= 1e-12f)) {
    *destination = Matrix4::Identity();
    return;
  }
  const float scale = 1.0f / det;
  for (std::size_t i = 0; i < 16; ++i) destination->m[i] = inv[i] * scale;
}

void Matrix4::LookAt(Matrix4* destination, const float eye[3], const float target[3], const float up[3]) {
  float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float length = std::sqrt(Dot3(f, f));
  if (length > 1e-6f) {
    for (float& v : f) v /= length;
  } else {
    f[0] = f[1] = f[2] = 0;
  }
  // Catches the zero vector set just above, which marks an eye on its target or a NaN length.
  if (Dot3(f, f) < 1e-6f) {
    *destination = Matrix4::Identity();
    return;
  }
  float s[3];
  Cross3(f, up, s);
  // The view direction is parallel to up, so no sideways axis follows from them; Z stands in for
  // up, and X if the view runs along Z too. Looking straight down with up (0, 1, 0), f = (0, -1,
  // 0) crossed with Z gives s = (-1, 0, 0), and u becomes (0, 0, 1).
  if (Dot3(s, s) < 1e-6f) {
    const float z[3] = {0, 0, 1};
    Cross3(f, z, s);
    if (Dot3(s, s) < 1e-6f) {
      const float x[3] = {1, 0, 0};
      Cross3(f, x, s);
    }
  }
  NormalizeVec3(s, s);
  float u[3];
  Cross3(s, f, u);
  Matrix4& r = *destination;
  r = Matrix4::Identity();
  // The rows are the camera's right, up and backward axes; negating f puts the target on the
  // negative Z axis.
  for (int c = 0; c < 3; ++c) {
    r.At(0, c) = s[c];
    r.At(1, c) = u[c];
    r.At(2, c) = -f[c];
  }
  // The translation is the rotated eye negated, so the eye itself maps to the origin. The third
  // entry is positive because its row already holds -f.
  r.At(0, 3) = -Dot3(s, eye);
  r.At(1, 3) = -Dot3(u, eye);
  r.At(2, 3) = Dot3(f, eye);
}

void Matrix4::Orthographic(Matrix4* destination, float l, float r, float b, float t, float n, float f) {
  Matrix4& o = *destination;
  o.m.fill(0);
  o.At(0, 0) = 2 / (r - l);
  o.At(1, 1) = 2 / (t - b);
  // With the offset n / (n - f) below, view z = -n gives (-n + n) / (n - f) = 0 and z = -f gives
  // (n - f) / (n - f) = 1.
  o.At(2, 2) = 1 / (n - f);
  o.At(0, 3) = -(l + r) / (r - l);
  o.At(1, 3) = -(t + b) / (t - b);
  o.At(2, 3) = n / (n - f);
  o.At(3, 3) = 1;
}

void Matrix4::FrustumPlanes(std::array<std::array<float, 4>, 6>* planes, const Matrix4& vp, bool zero_to_one) {
  auto row = [&](int i) {
    return std::array<float, 4>{vp.m[static_cast<std::size_t>(i)], vp.m[static_cast<std::size_t>(4 + i)],
                                vp.m[static_cast<std::size_t>(8 + i)], vp.m[static_cast<std::size_t>(12 + i)]};
  };
  const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto combine = [](const std::array<float, 4>& a, const std::array<float, 4>& b, float sign) {
    return std::array<float, 4>{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
  };
  auto& p = *planes;
  // A clip-space point is inside on the left when x >= -w, that is (row 3 + row 0) · p >= 0; the
  // other sides follow by changing row and sign. With depth 0..1 the near test is z >= 0, so row 2
  // alone is the plane.
  p[0] = combine(r3, r0, 1);
  p[1] = combine(r3, r0, -1);
  p[2] = combine(r3, r1, 1);
  p[3] = combine(r3, r1, -1);
  p[4] = zero_to_one ? r2 : combine(r3, r2, 1);
  p[5] = combine(r3, r2, -1);
  // Dividing d along with the normal turns the plane value of a point into its signed distance. A
  // plane with almost no normal stays as it is, which avoids dividing by zero.
  for (auto& plane : p) {
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 1e-6f) {
      for (float& v : plane) v /= length;
    }
  }
}

void Camera3D::Projection(Matrix4* destination, float aspect, bool zero_to_one) const {
  // The negated test also catches a NaN aspect, such as 0 / 0 from an empty window.
  if (!(aspect > 1e-6f)) aspect = 1;
  if (orthographic) {
    // orthoHeight is the full visible height: 4 with aspect 2 spans -2..2 vertically and -4..4
    // across.
    const float c = orthoHeight * 0.5f, half_width = aspect * c;
    Matrix4::Orthographic(destination, -half_width, half_width, -c, c, nearPlane, farPlane);
    return;
  }
  // Cotangent of half the vertical field of view, converted from degrees; 90 degrees gives 1, and
  // a narrower angle gives a larger factor and so a bigger picture.
  const float g = 1.0f / std::tan(fovDegrees * 0.017453292f * 0.5f);
  Matrix4& p = *destination;
  p.m.fill(0);
  p.At(0, 0) = g / aspect;
  p.At(1, 1) = g;
  // Makes clip w equal to -z, the distance in front of the eye, so the later division by w shrinks
  // far things.
  p.At(3, 2) = -1;
  // Both forms map the far plane to depth 1 after the division by w; the near plane lands on 0 in
  // the first and on -1 in the second.
  if (zero_to_one) {
    p.At(2, 2) = farPlane / (nearPlane - farPlane);
    p.At(2, 3) = nearPlane * farPlane / (nearPlane - farPlane);
  } else {
    p.At(2, 2) = (nearPlane + farPlane) / (nearPlane - farPlane);
    p.At(2, 3) = 2 * nearPlane * farPlane / (nearPlane - farPlane);
  }
}

bool Aabb3::IsValid() const {
  for (int i = 0; i < 3; ++i) {
    // Negated so that a NaN bound makes the box invalid.
    if (!(min[i] <= max[i])) return false;
  }
  return true;
}

void Aabb3::Expand(const float point[3]) {
  for (int i = 0; i < 3; ++i) {
    // The two tests must stay independent: the first point put into an empty box, say x = 5, has
    // to replace both 1e30 in min and -1e30 in max.
    if (point[i] < min[i]) min[i] = point[i];
    if (point[i] > max[i]) max[i] = point[i];
  }
}

void TransformPointProjective(const Matrix4& matrix, const float point[3], float out[3]) {
  // All four sums are finished before out is written, so out may be the same array as point.
  float r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = matrix.At(i, 0) * point[0] + matrix.At(i, 1) * point[1] + matrix.At(i, 2) * point[2] + matrix.At(i, 3);
  }
  const float w = r[3];
  const bool divide = std::fabs(w) > 1e-6f && std::fabs(w - 1) > 1e-6f;
  for (int i = 0; i < 3; ++i) out[i] = divide ? r[i] / w : r[i];
}

Aabb3 TransformAabb(const Aabb3& box, const Matrix4& matrix) {
  Aabb3 result;
  if (!box.IsValid()) return result;
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the corner number choose max over min for x, y and z; corner 5 is max x,
    // min y, max z. The result stays axis-aligned, so a rotation can enlarge it: a unit cube
    // turned 45 degrees about Y becomes about 1.414 wide.
    const float p[3] = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                        (corner & 4) ? box.max[2] : box.min[2]};
    float moved[3];
    TransformPointProjective(matrix, p, moved);
    result.Expand(moved);
  }
  return result;
}

bool AabbInFrustum(const FrustumPlanes& planes, const Aabb3& box) {
  if (!box.IsValid()) return true;
  float centre[3], extent[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] = (box.min[i] + box.max[i]) * 0.5f;
    extent[i] = (box.max[i] - box.min[i]) * 0.5f;
  }
  for (const auto& p : planes) {
    // How far the box extends from its centre along the plane normal. For the plane x + 5 >= 0 and
    // a box with centre x -6 and half extent 2, 2 + (-6 + 5) = 1, so it still reaches inside. A
    // box beyond a frustum edge can pass every single plane, so true means possibly visible.
    const float reach = std::fabs(p[0]) * extent[0] + std::fabs(p[1]) * extent[1] + std::fabs(p[2]) * extent[2];
    if (reach + (p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3]) < 0) return false;
  }
  return true;
}

bool IsAabbCulled(const FrustumPlanes& planes, const Aabb3& local, const Matrix4& world, bool skinned) {
  // Has to come before the widening, which could make a slightly inverted box valid: min 0.5 and
  // max 0 would get a half extent of 0.5.
  if (!local.IsValid()) return false;
  Aabb3 box = local;
  if (skinned) {
    for (int i = 0; i < 3; ++i) {
      const float centre = (local.min[i] + local.max[i]) * 0.5f;
      // A side from 0 to 2 has centre 1 and half extent 1, so it becomes 1 * 2 + 1 = 3 and spans
      // -2..4. This happens in local space, so the world matrix scales the added margin too.
      const float half = (local.max[i] - local.min[i]) * 0.5f * 2 + 1;
      box.min[i] = centre - half;
      box.max[i] = centre + half;
    }
  }
  return !AabbInFrustum(planes, TransformAabb(box, world));
}

void NormalizeVec3(float out[3], const float v[3]) {
  // The length is taken before any write, which is what lets LookAt pass the same array as input
  // and output.
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const float scale = length > 1e-6f ? 1.0f / length : 0.0f;
  for (int i = 0; i < 3; ++i) out[i] = v[i] * scale;
}

Quaternion Quaternion::FromEuler(float rx, float ry, float rz) {
  const Quaternion qx{std::sin(rx * 0.5f), 0, 0, std::cos(rx * 0.5f)};
  const Quaternion qy{0, std::sin(ry * 0.5f), 0, std::cos(ry * 0.5f)};
  const Quaternion qz{0, 0, std::sin(rz * 0.5f), std::cos(rz * 0.5f)};
  // The rightmost factor acts first, so swapping the operands changes the order of turns and thus
  // the resulting rotation.
  return Multiply(Multiply(qy, qx), qz);
}

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A NaN length fails this test as well and gives the identity.
  if (!(n > 1e-6f)) return Quaternion{};
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Matrix4 Quaternion::ToMatrix(const Quaternion& source) {
  // The formulas below give a pure rotation only for unit length. For a quarter turn about Z, z =
  // w = 0.707, so (0, 0) is 0 and (1, 0) is 1: the X axis turns onto Y. The last row and column
  // keep their identity values.
  const Quaternion q = Normalize(source);
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 m;
  m.At(0, 0) = 1 - 2 * (y * y + z * z);
  m.At(1, 0) = 2 * (x * y + w * z);
  m.At(2, 0) = 2 * (x * z - w * y);
  m.At(0, 1) = 2 * (x * y - w * z);
  m.At(1, 1) = 1 - 2 * (x * x + z * z);
  m.At(2, 1) = 2 * (y * z + w * x);
  m.At(0, 2) = 2 * (x * z + w * y);
  m.At(1, 2) = 2 * (y * z - w * x);
  m.At(2, 2) = 1 - 2 * (x * x + y * y);
  return m;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b_in, float t) {
  Quaternion b = b_in;
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q describe the same rotation, so negating b leaves the end pose alone and merely
  // shortens the path.
  if (dot < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // Near this limit theta is about 0.03 radians and shrinking, and sin_theta in the divisions
  // below would approach zero.
  if (dot > 0.9995f) {
    const Quaternion blend{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                           a.w + (b.w - a.w) * t};
    return Normalize(blend);
  }
  const float theta = std::acos(std::min(dot, 1.0f));
  const float sin_theta = std::sin(theta);
  // Unit inputs give a unit result, which is why this path does not normalise: for dot 0 and t 0.5
  // both weights are 0.707. t is not clamped, so values outside 0..1 run past the ends.
  const float wa = std::sin((1.0f - t) * theta) / sin_theta;
  const float wb = std::sin(t * theta) / sin_theta;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

NodeTransform Matrix4::DecomposeTrs(const Matrix4& matrix) {
  NodeTransform out;
  const auto& e = matrix.m;
  for (int i = 0; i < 3; ++i) out.translation[i] = e[static_cast<std::size_t>(12 + i)];
  float c[3][3];
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) c[column][row] = e[static_cast<std::size_t>(4 * column + row)];
  }
  float s[3];
  // Scale multiplies whole columns in ComposeTrs, so each column length is one scale factor. Shear
  // has no place in the result, and a sheared matrix cannot be rebuilt from it.
  for (int column = 0; column < 3; ++column) s[column] = std::sqrt(Dot3(c[column], c[column]));
  float c01[3];
  Cross3(c[0], c[1], c01);
  // A negative triple product means the matrix mirrors. Giving s[0] the sign flips column 0 in the
  // division below and leaves a proper rotation: diag(-2, 1, 1) yields scale x -2 and no turn. A
  // mirror along Y is also reported as negative x, combined with a half turn about Z.
  if (Dot3(c[2], c01) < 0) s[0] = -s[0];
  for (int column = 0; column < 3; ++column) {
    out.scale[column] = s[column];
    // Only s[0] can be negative, hence fabs for that column alone. A column scaled to nearly zero
    // is left undivided.
    const bool usable = column == 0 ? std::fabs(s[0]) > 1e-8f : s[column] > 1e-8f;
    if (!usable) continue;
    for (int row = 0; row < 3; ++row) c[column][row] /= s[column];
  }
  // r(row, column) of the normalised rotation.
  auto r = [&c](int row, int column) { return c[column][row]; };
  const float trace = r(0, 0) + r(1, 1) + r(2, 2);
  Quaternion q;
  // Each branch divides by four times the quaternion component it takes from the diagonal, and the
  // choice keeps that divisor away from zero. The identity has trace 3, so k = 4 and w = 1; a half
  // turn about Z has trace -1 and w = 0, and the last branch finds z = 1 instead.
  if (trace > 0) {
    const float k = 2 * std::sqrt(trace + 1);
    q = {(r(2, 1) - r(1, 2)) / k, (r(0, 2) - r(2, 0)) / k, (r(1, 0) - r(0, 1)) / k, k / 4};
  } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
    const float k = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
    q = {k / 4, (r(0, 1) + r(1, 0)) / k, (r(0, 2) + r(2, 0)) / k, (r(2, 1) - r(1, 2)) / k};
  } else if (r(1, 1) > r(2, 2)) {
    const float k = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
    q = {(r(0, 1) + r(1, 0)) / k, k / 4, (r(1, 2) + r(2, 1)) / k, (r(0, 2) - r(2, 0)) / k};
  } else {
    const float k = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
    q = {(r(0, 2) + r(2, 0)) / k, (r(1, 2) + r(2, 1)) / k, k / 4, (r(1, 0) - r(0, 1)) / k};
  }
  out.rotation = Quaternion::Normalize(q);
  return out;
}

Matrix4 ComposeTrs(const float position[3], const Quaternion& rotation, const float scale[3]) {
  Matrix4 m = Quaternion::ToMatrix(rotation);
  for (int column = 0; column < 3; ++column) {
    // Scaling columns applies the scale before the rotation; scaling rows would stretch the
    // already turned shape.
    for (int row = 0; row < 3; ++row) m.At(row, column) *= scale[column];
  }
  for (int row = 0; row < 3; ++row) m.At(row, 3) = position[row];
  return m;
}

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Vec3 Normalized(const Vec3& v) {
  const float length = Length(v);
  return length > 1e-6f ? v * (1.0f / length) : Vec3{};
}

}  // namespace vk3d
