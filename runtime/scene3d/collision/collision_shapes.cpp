/*
 * Computes closest points, ray distances and penetrations for capsules, spheres, boxes and
 * triangles, keeping no state between calls. The overlap tests share one path: they reduce a pair
 * to its two nearest points, compare the squared distance with the reach of the radii, and take
 * the square root only once contact is certain. The ray tests solve for a distance along a unit
 * direction, the capsule test building on the sphere test. A test that answers false leaves its
 * outputs untouched.
 */
#include "runtime/scene3d/collision/collision_shapes.h"

#include <algorithm>
#include <cmath>

namespace vk3d {

namespace {

float ClampUnit(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace

Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) { return Normalized(Cross(b - a, c - a)); }

// The box around both end points grown by the radius: ends at y 0.3 and 1.5 with radius 0.3 give y
// from 0 to 1.8.
Aabb3 CapsuleBounds(const Capsule3D& capsule) {
  const Vec3 r{capsule.radius, capsule.radius, capsule.radius};
  const Vec3 lo = MinVec(capsule.a, capsule.b) - r;
  const Vec3 hi = MaxVec(capsule.a, capsule.b) + r;
  Aabb3 box;
  for (int i = 0; i < 3; ++i) {
    box.min[i] = lo[i];
    box.max[i] = hi[i];
  }
  return box;
}

// Expands q v q* without building a matrix. A quarter turn about y, q = (0, 0.7071, 0, 0.7071),
// leaves only the cross term for (0, 0, 1) and gives (1, 0, 0). A q that is not unit also scales
// the result by its squared length.
Vec3 RotateByQuaternion(const Vec3& v, const Quaternion& q) {
  const Vec3 u{q.x, q.y, q.z};
  return v * (q.w * q.w - Dot(u, u)) + u * (2.0f * Dot(u, v)) + Cross(u, v) * (2.0f * q.w);
}

bool AabbOverlap(const Aabb3& a, const Aabb3& b) {
  for (int i = 0; i < 3; ++i) {
    if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) return false;
  }
  return true;
}

bool AabbContains(const Aabb3& box, const Vec3& point) {
  for (int i = 0; i < 3; ++i) {
    if (point[i] < box.min[i] || point[i] > box.max[i]) return false;
  }
  return true;
}

void AabbExpand(Aabb3* box, const Vec3& point) {
  for (int i = 0; i < 3; ++i) {
    box->min[i] = std::min(box->min[i], point[i]);
    box->max[i] = std::max(box->max[i], point[i]);
  }
}

Vec3 ClosestPointOnSegment(const Vec3& point, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float e = Dot(ab, ab);
  // A segment shorter than about 0.001 counts as the point a, which keeps the division below away
  // from zero.
  if (e <= 1e-6f) return a;
  return a + ab * ClampUnit(Dot(point - a, ab) / e);
}

// Voronoi regions in the order vertex A, vertex B, edge AB, vertex C,
// edge AC, edge BC, then the inside.
Vec3 ClosestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a;
  const Vec3 ac = c - a;
  const Vec3 ap = p - a;
  const float d1 = Dot(ab, ap);
  const float d2 = Dot(ac, ap);
  // d1 and d2 measure p along both edges from a; when neither is positive, p lies behind the
  // corner.
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3 bp = p - b;
  const float d3 = Dot(ab, bp);
  const float d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight of zero or less
  // puts p on or beyond the opposite edge, and the sign tests beside it confirm that p projects
  // between that edge's ends.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    // d1 - d3 equals the squared length of ab, so it is zero when the two corners coincide.
    const float den = d1 - d3;
    return den != 0 ? a + ab * (d1 / den) : a;
  }
  const Vec3 cp = p - c;
  const float d5 = Dot(ab, cp);
  const float d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const float den = d2 - d6;
    return den != 0 ? a + ac * (d2 / den) : a;
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const float den = (d4 - d3) + (d5 - d6);
    return den != 0 ? b + (c - b) * ((d4 - d3) / den) : b;
  }
  // The projection falls inside. For a (0,0,0), b (4,0,0), c (0,4,0) and p (1,1,5) the weights va,
  // vb, vc are 128, 64, 64, so v = w = 0.25 and the answer is (1,1,0).
  const float sum = va + vb + vc;
  if (sum == 0) return a;
  const float v = vb / sum;
  const float w = vc / sum;
  return a + ab * v + ac * w;
}

// Solves for the nearest pair on the two infinite lines, clamps s to the first segment, derives t
// from it, and solves s again if t had to be clamped. For (0,0,0)-(4,0,0) and (6,0,3)-(6,0,1) both
// s and t come out as 1.5 and are clamped to 1, a squared distance of 5.
float ClosestPointsOfSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3* on_first,
                              Vec3* on_second) {
  const Vec3 d1 = q1 - p1;
  const Vec3 d2 = q2 - p2;
  const Vec3 r = p1 - p2;
  const float a = Dot(d1, d1);
  const float e = Dot(d2, d2);
  const float f = Dot(d2, r);
  float s = 0;
  float t = 0;
  if (a <= 1e-6f && e <= 1e-6f) {
    // Both segments are points.
  } else if (a <= 1e-6f) {
    t = ClampUnit(f / e);
  } else {
    const float c = Dot(d1, r);
    if (e <= 1e-6f) {
      s = ClampUnit(-c / a);
    } else {
      const float b = Dot(d1, d2);
      const float denominator = a * e - b * b;
      // Parallel segments have no single nearest pair, so s starts at 0 and t follows from it.
      s = denominator != 0 ? ClampUnit((b * f - c * e) / denominator) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        // Moving t to an end changes which point of the first segment is nearest, so s must be
        // worked out again.
        t = 0;
        s = ClampUnit(-c / a);
      } else if (t > 1) {
        t = 1;
        s = ClampUnit((b - c) / a);
      }
    }
  }
  *on_first = p1 + d1 * s;
  *on_second = p2 + d2 * t;
  return LengthSquared(*on_first - *on_second);
}

bool RayVsAabb(const Ray3D& ray, const Aabb3& box, float* entry, float* exit) {
  // Starting at 0 discards the part of the line behind the origin, so a box wholly behind it ends
  // with t_out below t_in.
  float t_in = 0;
  float t_out = 1e30f;
  for (int i = 0; i < 3; ++i) {
    const float o = ray.origin[i];
    const float d = ray.direction[i];
    // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
    // them, otherwise the axis sets no limit.
    if (std::fabs(d) < 1e-9f) {
      if (o < box.min[i] || o > box.max[i]) return false;
      continue;
    }
    float t1 = (box.min[i] - o) / d;
    float t2 = (box.max[i] - o) / d;
    // A negative direction meets the max face first.
    if (t1 > t2) std::swap(t1, t2);
    t_in = std::max(t_in, t1);
    t_out = std::min(t_out, t2);
    if (t_out < t_in) return false;
  }
  *entry = t_in;
  *exit = t_out;
  return true;
}

// Solves the quadratic with its leading term taken as 1, hence the need for a unit direction. A
// sphere of radius 2 centred 10 ahead gives b = -10, c = 96, disc = 4 and distance 8.
bool RayVsSphere(const Ray3D& ray, const Vec3& centre, float radius, float* distance) {
  const Vec3 m = ray.origin - centre;
  const float b = Dot(m, ray.direction);
  const float c = Dot(m, m) - radius * radius;
  // The origin is outside and the ray is heading away.
  if (c > 0 && b > 0) return false;
  const float disc = b * b - c;
  if (disc < 0) return false;
  *distance = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

// Treats the capsule as two end spheres and an open cylinder, and keeps the nearest hit.
bool RayVsCapsule(const Ray3D& ray, const Capsule3D& capsule, float* distance, Vec3* normal) {
  const float r = capsule.radius;
  float best = 1e30f;
  bool sphere_hit = false;
  float t = 0;
  if (RayVsSphere(ray, capsule.a, r, &t)) {
    best = t;
    sphere_hit = true;
  }
  if (RayVsSphere(ray, capsule.b, r, &t) && t < best) {
    best = t;
    sphere_hit = true;
  }
  bool side_hit = false;
  float side_t = 0;
  const Vec3 axis = capsule.b - capsule.a;
  const float axis_sq = LengthSquared(axis);
  if (axis_sq > 1e-6f) {
    const float axis_length = std::sqrt(axis_sq);
    const Vec3 u = axis / axis_length;
    // Removing the part along the axis turns the cylinder into a circle in a flat problem. m is
    // not unit, so mm stays in the quadratic.
    const Vec3 m = ray.direction - u * Dot(ray.direction, u);
    const float mm = Dot(m, m);
    // A ray along the axis cannot cross the side; the end spheres alone decide.
    if (mm > 1e-9f) {
      const Vec3 oa = ray.origin - capsule.a;
      const Vec3 w = oa - u * Dot(oa, u);
      const float qb = Dot(m, w);
      const float qc = Dot(w, w) - r * r;
      const float disc = qb * qb - mm * qc;
      if (disc >= 0) {
        const float root = std::sqrt(disc);
        float candidate = (-qb - root) / mm;
        if (candidate < 0) candidate = (-qb + root) / mm;
        if (candidate >= 0 && candidate < best) {
          const Vec3 point = ray.origin + ray.direction * candidate;
          const float along = Dot(point - capsule.a, u);
          // The cylinder solved for is endless; beyond the segment's ends the spheres are the
          // surface.
          if (along >= 0 && along <= axis_length) {
            side_hit = true;
            side_t = candidate;
          }
        }
      }
    }
  }
  if (!side_hit && !sphere_hit) return false;
  *distance = side_hit ? side_t : best;
  const Vec3 point = ray.origin + ray.direction * *distance;
  *normal = Normalized(point - ClosestPointOnSegment(point, capsule.a, capsule.b));
  return true;
}

bool CapsuleVsCapsule(const Capsule3D& query, const Capsule3D& other, OverlapContact3D* contact) {
  Vec3 pa;
  Vec3 pb;
  const float dist_sq = ClosestPointsOfSegments(query.a, query.b, other.a, other.b, &pa, &pb);
  const float reach = query.radius + other.radius;
  if (dist_sq >= reach * reach) return false;
  const float d = std::sqrt(dist_sq);
  // Crossing axes leave no direction to push along, so a fixed one keeps the normal unit and free
  // of a division by zero.
  contact->normal = d > 1e-5f ? (pa - pb) / d : Vec3{1, 0, 0};
  contact->surfaceNormal = contact->normal;
  // Radii 0.3 and 0.5 with axes 0.6 apart give a depth of 0.2.
  contact->depth = reach - d;
  contact->point = pb + contact->normal * other.radius;
  return true;
}

bool CapsuleVsSphere(const Capsule3D& capsule, const Sphere3D& sphere, OverlapContact3D* contact) {
  const Vec3 c = ClosestPointOnSegment(sphere.centre, capsule.a, capsule.b);
  const float dist_sq = LengthSquared(c - sphere.centre);
  const float reach = capsule.radius + sphere.radius;
  if (dist_sq >= reach * reach) return false;
  const float d = std::sqrt(dist_sq);
  contact->normal = d > 1e-5f ? (c - sphere.centre) / d : Vec3{0, 1, 0};
  contact->surfaceNormal = contact->normal;
  contact->depth = reach - d;
  contact->point = sphere.centre + contact->normal * sphere.radius;
  return true;
}

// Picks a starting point on the axis, then goes from axis to triangle, back to the axis and to the
// triangle again; the last two points give the gap.
bool CapsuleVsTriangle(const Capsule3D& capsule, const Vec3& ta, const Vec3& tb, const Vec3& tc,
                       OverlapContact3D* contact) {
  const Vec3 n = TriangleNormal(ta, tb, tc);
  // Without a normal there is neither a plane to cross nor a face to report.
  if (LengthSquared(n) < 1e-6f) return false;
  const Vec3 axis = capsule.b - capsule.a;
  const float den = Dot(axis, n);
  Vec3 q;
  if (std::fabs(den) > 1e-6f) {
    // Where the axis meets the plane, held to the segment. An axis from y 0.3 to 1.5 over a floor
    // at 0 gives -0.25, clamped to 0, so the lower end is used.
    q = capsule.a + axis * ClampUnit(Dot(ta - capsule.a, n) / den);
  } else {
    // The axis lies parallel to the plane: its middle stands for it.
    q = (capsule.a + capsule.b) * 0.5f;
  }
  const Vec3 c1 = ClosestPointOnTriangle(q, ta, tb, tc);
  const Vec3 s = ClosestPointOnSegment(c1, capsule.a, capsule.b);
  const Vec3 c2 = ClosestPointOnTriangle(s, ta, tb, tc);
  const Vec3 gap = s - c2;
  const float dist_sq = LengthSquared(gap);
  if (dist_sq >= capsule.radius * capsule.radius) return false;
  const float d = std::sqrt(dist_sq);
  if (d > 1e-5f) {
    contact->normal = gap / d;
  } else {
    // The axis passes through the triangle, so the gap has no usable direction; the face normal on
    // the axis point's side replaces it.
    contact->normal = Dot(s - ta, n) >= 0 ? n : -n;
  }
  // Off an edge the push direction leans away from the face, so the face is reported separately;
  // NavGrid3D::Build judges slope by this one.
  contact->surfaceNormal = Dot(gap, n) >= 0 ? n : -n;
  contact->depth = capsule.radius - d;
  contact->point = c2;
  return true;
}

bool SphereVsTriangle(const Sphere3D& sphere, const Vec3& ta, const Vec3& tb, const Vec3& tc,
                      OverlapContact3D* contact) {
  // The centre is a single point, so one closest-point step settles it without the capsule test's
  // refinement.
  const Vec3 c = ClosestPointOnTriangle(sphere.centre, ta, tb, tc);
  const Vec3 gap = sphere.centre - c;
  const float dist_sq = LengthSquared(gap);
  if (dist_sq >= sphere.radius * sphere.radius) return false;
  const Vec3 n = TriangleNormal(ta, tb, tc);
  const float d = std::sqrt(dist_sq);
  if (d > 1e-5f) {
    contact->normal = gap / d;
  } else {
    contact->normal = Dot(sphere.centre - ta, n) >= 0 ? n : -n;
  }
  contact->surfaceNormal = Dot(gap, n) >= 0 ? n : -n;
  contact->depth = sphere.radius - d;
  contact->point = c;
  return true;
}

}  // namespace vk3d
