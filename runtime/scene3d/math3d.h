// The 3D math every piece of the 3D scene shares: column-major 4 x 4
// matrices for column vectors (element (r, c) at index 4c + r, p' = M p),
// right-handed view space looking down -Z, the camera and its projection,
// frustum planes and axis-aligned boxes. Single precision throughout; the
// GPU receives every matrix transposed.
#pragma once

#include <array>

namespace vk3d {

struct NodeTransform;

struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& At(int row, int column) { return m[static_cast<std::size_t>(4 * column + row)]; }
  float At(int row, int column) const { return m[static_cast<std::size_t>(4 * column + row)]; }

  static Matrix4 Identity() { return Matrix4{}; }
  /// *destination = this · b (b applies first); destination is neither input.
  Matrix4* Multiply(Matrix4* destination, const Matrix4& b) const;
  static void Transpose(const Matrix4& source, Matrix4* destination);
  /// The inverse, or the identity for a determinant below 1e-12 in magnitude.
  static void Inverse(const Matrix4& source, Matrix4* destination);
  /// View matrix of an eye looking at the target; the identity when they meet.
  static void LookAt(Matrix4* destination, const float eye[3], const float target[3], const float up[3]);
  /// Orthographic projection with depth 0..1.
  static void Orthographic(Matrix4* destination, float left, float right, float bottom, float top, float near_plane,
                           float far_plane);
  /// Left, right, bottom, top, near, far planes (a, b, c, d) of a view-projection,
  /// each normalised when |(a, b, c)| > 1e-6; a point p lies inside when a px + b py + c pz + d >= 0.
  static void FrustumPlanes(std::array<std::array<float, 4>, 6>* planes, const Matrix4& view_projection,
                            bool zero_to_one);
  /// Splits an affine matrix into translation, rotation and scale; a
  /// mirroring matrix (negative determinant) gets a negative x scale.
  static NodeTransform DecomposeTrs(const Matrix4& matrix);
};

using FrustumPlanes = std::array<std::array<float, 4>, 6>;

/// A rotation as x, y, z and the scalar part w; (0, 0, 0, 1) turns nothing.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  /// Turns about Z first, then X, then Y (qY a qX a qZ), angles in radians.
  static Quaternion FromEuler(float rx, float ry, float rz);
  /// The Hamilton product a b.
  static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
  /// The unit quaternion; the identity for a length of 1e-6 or less.
  static Quaternion Normalize(const Quaternion& q);
  /// The rotation matrix of the normalised quaternion.
  static Matrix4 ToMatrix(const Quaternion& q);
  /// Spherical blend from a (t 0) to b (t 1) along the shorter way: b is
  /// negated when the two point apart, and a nearly equal pair blends
  /// linearly and normalises.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
};

/// Where one node of a model is relative to its parent.
struct NodeTransform {
  float translation[3] = {0, 0, 0};
  Quaternion rotation;
  float scale[3] = {1, 1, 1};
};

/// translation x rotation x scale, column-major.
Matrix4 ComposeTrs(const float position[3], const Quaternion& rotation, const float scale[3]);

struct Camera3D {
  float eye[3] = {0, 1.4f, 3};
  float target[3] = {0, 1, 0};
  float up[3] = {0, 1, 0};
  float fovDegrees = 40;
  float nearPlane = 0.05f;
  float farPlane = 500;
  bool orthographic = false;
  float orthoHeight = 4;

  /// The projection for the aspect (width / height; 1e-6 or less counts as 1).
  void Projection(Matrix4* destination, float aspect, bool zero_to_one) const;
};

/// Minimum x, y, z then maximum x, y, z; valid when min <= max on every axis.
struct Aabb3 {
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};

  static Aabb3 Empty() { return Aabb3{}; }
  bool IsValid() const;
  /// Grows the box to hold the point (an empty box becomes the point).
  void Expand(const float point[3]);
};

/// M · (p, 1), divided by w unless w lies within 1e-6 of 0 or of 1.
void TransformPointProjective(const Matrix4& matrix, const float point[3], float out[3]);
/// The box around the eight moved corners; an invalid box gives the empty box.
Aabb3 TransformAabb(const Aabb3& box, const Matrix4& matrix);
/// False when the box lies wholly outside one plane; an invalid box is inside.
bool AabbInFrustum(const FrustumPlanes& planes, const Aabb3& box);
/// True when the local box moved by the world matrix lies outside the
/// frustum; a skinned box is first widened (each half extent h to 2h + 1).
/// An invalid box is never culled.
bool IsAabbCulled(const FrustumPlanes& planes, const Aabb3& local, const Matrix4& world, bool skinned);
/// The unit vector, or zero for a length of 1e-6 or less.
void NormalizeVec3(float out[3], const float v[3]);

/// A point or direction in world units; the collision, movement and
/// physics code share it. Plain arithmetic, no hidden normalising.
struct Vec3 {
  float x = 0, y = 0, z = 0;

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vec3& o) const = default;
  /// Component 0, 1 or 2.
  float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
  float& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vec3& v) { return Dot(v, v); }
float Length(const Vec3& v);
/// The unit vector, or zero for a length of 1e-6 or less (as NormalizeVec3).
Vec3 Normalized(const Vec3& v);
inline Vec3 MinVec(const Vec3& a, const Vec3& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vec3 MaxVec(const Vec3& a, const Vec3& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

}  // namespace vk3d
