// Contacts between two bodies: the six pairings of sphere, box and
// capsule, with a separating-axis test and face clipping for two boxes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

namespace {

// Pairs of corner indices in the numbering of BoxCorners, where bits 0, 1 and 2 choose the sign
// along x, y and z. The two ends of an edge differ in one bit: the first four pairs in bit 0, the
// next four in bit 1, the last four in bit 2.
constexpr int kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};


// Two spheres, or a sphere and the nearest point of a capsule's axis;
// normal from a toward b.
bool SpherePairContact(const Vec3& centre_a, float ra, const Vec3& centre_b, float rb, const Vec3& fallback,
                       Vec3* point, Vec3* normal, float* depth) {
  const Vec3 d = centre_b - centre_a;
  const float reach = ra + rb;
  if (LengthSquared(d) >= reach * reach) return false;
  // Coincident centres give no direction, so the caller's fallback is used. With radii 1 and 0.5
  // and centres 1.2 apart, the depth is 1.5 - 1.2 = 0.3 and the point lies on a's surface, 1 from
  // its centre.
  const float dist = Length(d);
  *normal = dist > 1e-6f ? d / dist : fallback;
  *point = centre_a + *normal * ra;
  *depth = reach - dist;
  return true;
}

}  // namespace

// Boxes that just touch count as overlapping, so the exact tests decide those cases.
bool BodyBoundsOverlap(const RigidBody3D& a, const RigidBody3D& b) {
  for (int k = 0; k < 3; ++k) {
    if (b.aabbMax[k] < a.aabbMin[k] || a.aabbMax[k] < b.aabbMin[k]) return false;
  }
  return true;
}

void BoxAxes(const RigidBody3D& body, Vec3 axes[3]) {
  axes[0] = RotateByQuaternion({1, 0, 0}, body.orientation);
  axes[1] = RotateByQuaternion({0, 1, 0}, body.orientation);
  axes[2] = RotateByQuaternion({0, 0, 1}, body.orientation);
}

void BoxCorners(const RigidBody3D& body, Vec3 corners[8]) {
  Vec3 axes[3];
  BoxAxes(body, axes);
  const Vec3& h = body.desc.halfExtents;
  // The bits of k choose the signs: corner 5 is binary 101, so +x, -y, +z. kBoxEdges depends on
  // this numbering.
  for (int k = 0; k < 8; ++k) {
    corners[k] = body.position + axes[0] * ((k & 1) ? h.x : -h.x) + axes[1] * ((k & 2) ? h.y : -h.y) +
                 axes[2] * ((k & 4) ? h.z : -h.z);
  }
}

void CapsuleSegment(const RigidBody3D& body, Vec3* p0, Vec3* p1, float* radius) {
  const Vec3 u = RotateByQuaternion({0, 1, 0}, body.orientation);
  // The height includes both caps, so 1.8 with radius 0.5 leaves a half segment of 0.4 along local
  // Y. AddBody raises the height to at least two radii, which keeps this from going negative.
  const float e = body.desc.height / 2 - body.desc.radius;
  *p0 = body.position - u * e;
  *p1 = body.position + u * e;
  *radius = body.desc.radius;
}

Vec3 ClosestPointOnBox(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half) {
  Vec3 result = centre;
  const Vec3 d = point - centre;
  // Clamps the offset along each box axis. A point already inside is returned unchanged apart from
  // rounding, which is why SphereBoxContact treats that case separately.
  for (int k = 0; k < 3; ++k) result += axes[k] * std::clamp(Dot(d, axes[k]), -half[k], half[k]);
  return result;
}

bool PointInBox(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half, float margin) {
  const Vec3 d = point - centre;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(Dot(d, axes[k])) > half[k] + margin) return false;
  }
  return true;
}

// For a point inside the box, finds the nearest face, its distance and its outward normal. With
// half extents of 1 and a point at (0.8, 0, 0), it returns 0.2 with normal +x. On a tie the face
// tested first wins.
float BoxFacePenetration(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half, Vec3* normal) {
  const Vec3 d = point - centre;
  float best = 0;
  for (int k = 0; k < 3; ++k) {
    const float along = Dot(d, axes[k]);
    const float plus = half[k] - along;
    const float minus = half[k] + along;
    if (k == 0 || plus < best) {
      best = plus;
      *normal = axes[k];
    }
    if (minus < best) {
      best = minus;
      *normal = -axes[k];
    }
  }
  return best;
}

// Approximates the segment point nearest the box by projecting back and forth: it starts from the
// point nearest the box centre, then goes to the box and back to the segment twice.
Vec3 SegmentPointNearBox(const Vec3& p0, const Vec3& p1, const Vec3& centre, const Vec3 axes[3], const Vec3& half) {
  Vec3 s = ClosestPointOnSegment(centre, p0, p1);
  for (int i = 0; i < 2; ++i) s = ClosestPointOnSegment(ClosestPointOnBox(s, centre, axes, half), p0, p1);
  return s;
}

bool SphereBoxContact(const Vec3& sphere_centre, float radius, const Vec3& centre, const Vec3 axes[3], const Vec3& half,
                      Vec3* point, Vec3* normal, float* depth) {
  // The normal points from the box toward the sphere, so callers with the box as side B negate it.
  // A centre inside has no direction to its closest point and leaves through the nearest face
  // instead: 0.2 under that face with radius 0.5, the depth is 0.7.
  if (PointInBox(sphere_centre, centre, axes, half, 0)) {
    Vec3 n;
    const float dist = BoxFacePenetration(sphere_centre, centre, axes, half, &n);
    *normal = n;
    *depth = dist + radius;
    *point = sphere_centre - n * dist;
    return true;
  }
  const Vec3 c = ClosestPointOnBox(sphere_centre, centre, axes, half);
  const float s = LengthSquared(sphere_centre - c);
  if (s >= radius * radius) return false;
  const float dist = std::sqrt(s);
  *normal = dist > 1e-6f ? (sphere_centre - c) / dist : Vec3{0, 1, 0};
  *depth = radius - dist;
  *point = c;
  return true;
}

void PhysicsWorld3D::CollidePair(int id_a, int id_b) {
  const RigidBody3D* a = FindBody(id_a);
  const RigidBody3D* b = FindBody(id_b);
  if (a == nullptr || b == nullptr || !BodyBoundsOverlap(*a, *b)) return;
  // Ordering the pair by shape kind lets six branches cover both orders. The ids are swapped along
  // with the pointers, so normals still run from id_a to id_b. The branches depend on the enum
  // order sphere, box, capsule.
  if (b->desc.kind < a->desc.kind) {
    std::swap(a, b);
    std::swap(id_a, id_b);
  }
  Vec3 point;
  Vec3 normal;
  float depth = 0;
  const BodyShape3D ka = a->desc.kind;
  const BodyShape3D kb = b->desc.kind;
  if (ka == BodyShape3D::Sphere && kb == BodyShape3D::Sphere) {
    if (SpherePairContact(a->position, a->desc.radius, b->position, b->desc.radius, {0, 1, 0}, &point, &normal,
                          &depth)) {
      AddContact(id_a, id_b, point, normal, depth, 0);
    }
  } else if (ka == BodyShape3D::Sphere && kb == BodyShape3D::Box) {
    Vec3 axes[3];
    BoxAxes(*b, axes);
    if (SphereBoxContact(a->position, a->desc.radius, b->position, axes, b->desc.halfExtents, &point, &normal,
                         &depth)) {
      // SphereBoxContact points its normal at the sphere, which is side A here, hence the sign. In
      // the box and capsule branch the capsule is side B and the normal is passed as it is.
      AddContact(id_a, id_b, point, -normal, depth, 0);
    }
  } else if (ka == BodyShape3D::Sphere && kb == BodyShape3D::Capsule) {
    Vec3 p0, p1;
    float r = 0;
    CapsuleSegment(*b, &p0, &p1, &r);
    const Vec3 s = ClosestPointOnSegment(a->position, p0, p1);
    if (SpherePairContact(a->position, a->desc.radius, s, r, {0, 1, 0}, &point, &normal, &depth)) {
      AddContact(id_a, id_b, point, normal, depth, 0);
    }
  } else if (ka == BodyShape3D::Box && kb == BodyShape3D::Box) {
    BoxBoxContacts(id_a, id_b);
  } else if (ka == BodyShape3D::Box && kb == BodyShape3D::Capsule) {
    Vec3 axes[3];
    BoxAxes(*a, axes);
    Vec3 p0, p1;
    float r = 0;
    CapsuleSegment(*b, &p0, &p1, &r);
    const Vec3 s = SegmentPointNearBox(p0, p1, a->position, axes, a->desc.halfExtents);
    // Testing both ends besides the nearest point gives a capsule lying on a face support along
    // its length; a single contact would leave it free to tip.
    for (const Vec3& centre : {s, p0, p1}) {
      if (SphereBoxContact(centre, r, a->position, axes, a->desc.halfExtents, &point, &normal, &depth)) {
        AddContact(id_a, id_b, point, normal, depth, 0);
      }
    }
  } else {
    Vec3 pa0, pa1, pb0, pb1;
    float ra = 0, rb = 0;
    CapsuleSegment(*a, &pa0, &pa1, &ra);
    CapsuleSegment(*b, &pb0, &pb1, &rb);
    Vec3 qa, qb;
    const float s = ClosestPointsOfSegments(pa0, pa1, pb0, pb1, &qa, &qb);
    const float reach = ra + rb;
    if (s >= reach * reach) return;
    const float dist = std::sqrt(s);
    // Segments that cross have no separating direction, so X is used as an arbitrary unit normal.
    normal = dist > 1e-6f ? (qb - qa) / dist : Vec3{1, 0, 0};
    AddContact(id_a, id_b, qa + normal * ra, normal, reach - dist, 0);
  }
}

// Separating-axis test that keeps the axis of least overlap, then builds one contact for an edge
// pair or clips one face against the other. The ids index the array directly, so both bodies must
// exist, as CollidePair has checked.
void PhysicsWorld3D::BoxBoxContacts(int id_a, int id_b) {
  const RigidBody3D& a = bodies[static_cast<std::size_t>(id_a - 1)];
  const RigidBody3D& b = bodies[static_cast<std::size_t>(id_b - 1)];
  Vec3 axes_a[3];
  Vec3 axes_b[3];
  BoxAxes(a, axes_a);
  BoxAxes(b, axes_b);
  const Vec3& ha = a.desc.halfExtents;
  const Vec3& hb = b.desc.halfExtents;
  const Vec3 d = b.position - a.position;

  // Face axes of A, of B, then the edge cross products.
  Vec3 candidates[15];
  // Keeps the identity of each candidate: 0-2 for A's faces, 3-5 for B's and 6-14 for edge pairs.
  // Skipped edge pairs shift the array positions, so the position alone would not tell.
  int candidate_index[15];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    candidate_index[count] = i;
    candidates[count++] = axes_a[i];
  }
  for (int j = 0; j < 3; ++j) {
    candidate_index[count] = 3 + j;
    candidates[count++] = axes_b[j];
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Vec3 c = Cross(axes_a[i], axes_b[j]);
      // Nearly parallel edges give a cross product too short to normalise.
      if (LengthSquared(c) > 1e-6f) {
        candidate_index[count] = 6 + 3 * i + j;
        candidates[count++] = Normalized(c);
      }
    }
  }
  int best = -1;
  float best_overlap = 0;
  Vec3 n;
  for (int c = 0; c < count; ++c) {
    const Vec3& axis = candidates[c];
    // Overlap is the sum of both boxes' projected half sizes minus the centre distance along the
    // axis. Two aligned boxes with half extents of 1 and centres 1.5 apart on x overlap by 2 - 1.5
    // = 0.5 there.
    float overlap = -std::fabs(Dot(d, axis));
    for (int k = 0; k < 3; ++k) {
      overlap += std::fabs(Dot(axes_a[k], axis)) * ha[k] + std::fabs(Dot(axes_b[k], axis)) * hb[k];
    }
    // One axis with a gap, or with exact touching, proves that the boxes do not overlap.
    if (!(overlap > 0)) return;
    // Makes edge axes lose near ties: an overlap of 0.1 counts as 0.1021. Face contacts can give
    // several points and hold a stack steadier than a single edge point, and the choice flickers
    // less between substeps.
    if (candidate_index[c] >= 6) overlap = overlap * 1.02f + 1e-4f;
    if (best < 0 || overlap < best_overlap) {
      best = candidate_index[c];
      best_overlap = overlap;
      // Flipped where needed so that n points from A toward B, as AddContact is given it
      // throughout.
      n = Dot(d, axis) < 0 ? -axis : axis;
    }
  }

  if (best >= 6) {
    Vec3 corners_a[8];
    Vec3 corners_b[8];
    BoxCorners(a, corners_a);
    BoxCorners(b, corners_b);
    float nearest = 0;
    Vec3 middle;
    bool first = true;
    // The winning axis tells the edge directions but not which parallel edges touch, so the 144
    // pairs are searched for the closest two and the contact goes midway between them.
    for (const auto& ea : kBoxEdges) {
      for (const auto& eb : kBoxEdges) {
        Vec3 pa, pb;
        const float s = ClosestPointsOfSegments(corners_a[ea[0]], corners_a[ea[1]], corners_b[eb[0]], corners_b[eb[1]],
                                                &pa, &pb);
        if (first || s < nearest) {
          first = false;
          nearest = s;
          middle = (pa + pb) * 0.5f;
        }
      }
    }
    AddContact(id_a, id_b, middle, n, best_overlap, 0);
    return;
  }

  const bool reference_is_a = best < 3;
  const RigidBody3D& reference = reference_is_a ? a : b;
  const RigidBody3D& incident = reference_is_a ? b : a;
  const Vec3* ref_axes = reference_is_a ? axes_a : axes_b;
  const Vec3* inc_axes = reference_is_a ? axes_b : axes_a;
  const Vec3& ref_half = reference.desc.halfExtents;
  const Vec3& inc_half = incident.desc.halfExtents;
  // Points out of the reference box toward the incident one, whichever of A and B that is; n
  // itself keeps the A to B direction for the contacts.
  const Vec3 face_normal = reference_is_a ? n : -n;
  const int reference_axis = best % 3;

  int face_axis = 0;
  float face_sign = 1;
  float lowest = 0;
  for (int k = 0; k < 3; ++k) {
    for (const float sign : {1.0f, -1.0f}) {
      // Picks the incident face whose outward normal is most opposed to the reference normal. The
      // first candidate seeds the search, since lowest has no meaning before it.
      const float value = sign * Dot(face_normal, inc_axes[k]);
      if ((k == 0 && sign > 0) || value < lowest) {
        lowest = value;
        face_axis = k;
        face_sign = sign;
      }
    }
  }
  const Vec3 f = incident.position + inc_axes[face_axis] * (face_sign * inc_half[face_axis]);
  const int ku = (face_axis + 1) % 3;
  const int kv = (face_axis + 2) % 3;
  const Vec3 u = inc_axes[ku] * inc_half[ku];
  const Vec3 v = inc_axes[kv] * inc_half[kv];
  // The corners go round the face in order, because the clipping below treats neighbouring entries
  // as polygon edges.
  Vec3 polygon[8] = {f + u + v, f - u + v, f - u - v, f + u - v};
  int size = 4;

  const int p = (reference_axis + 1) % 3;
  const int q = (reference_axis + 2) % 3;
  const std::pair<Vec3, float> planes[4] = {{ref_axes[p], ref_half[p]},
                                            {-ref_axes[p], ref_half[p]},
                                            {ref_axes[q], ref_half[q]},
                                            {-ref_axes[q], ref_half[q]}};
  // Cuts the incident face by the four side planes of the reference face, feeding each result into
  // the next cut. Cutting a convex polygon with a plane adds at most one corner, so four corners
  // grow to eight at most, the size of the arrays.
  for (const auto& [plane, half] : planes) {
    if (size == 0) break;
    const float offset = Dot(plane, reference.position) + half;
    Vec3 clipped[8];
    int kept = 0;
    for (int i = 0; i < size; ++i) {
      const Vec3& x0 = polygon[i];
      const Vec3& x1 = polygon[(i + 1) % size];
      const float d0 = Dot(plane, x0) - offset;
      const float d1 = Dot(plane, x1) - offset;
      if (d0 <= 0 && kept < 8) clipped[kept++] = x0;
      // A crossing only between strictly opposite sides: a corner lying on
      // the plane is kept once, not again as a crossing.
      if (((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) && kept < 8) {
        // Interpolates to the plane: with d0 = -1 and d1 = 3 the crossing lies 0.25 of the way
        // from x0 to x1.
        clipped[kept++] = x0 + (x1 - x0) * (d0 / (d0 - d1));
      }
    }
    std::copy(clipped, clipped + kept, polygon);
    size = kept;
  }

  const Vec3 g = reference.position + face_normal * ref_half[reference_axis];
  bool any = false;
  for (int i = 0; i < size; ++i) {
    // Measures how far the corner lies beneath the reference face. Corners above it are dropped,
    // and the others are moved up onto the face to serve as contact points.
    const float depth = Dot(g - polygon[i], face_normal);
    if (depth > 0) {
      AddContact(id_a, id_b, polygon[i] + face_normal * depth, n, depth, 0);
      any = true;
    }
  }
  // The axis test has already proved an overlap, so if clipping leaves no corner beneath the face,
  // one contact at the incident face's centre keeps the pair from passing without response.
  if (!any) AddContact(id_a, id_b, f, n, best_overlap, 0);
}

}  // namespace vk3d
