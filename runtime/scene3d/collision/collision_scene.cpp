/*
 * Stores colliders in a list and answers capsule overlap, trigger and ray queries against them. An
 * id is the list index plus one, and removal only marks the slot dead, so ids stay stable. Adding
 * or moving a collider runs UpdateShape, which derives the world shape and worldBox that the
 * queries read. Each query walks the whole list, filters by flags, layer and worldBox, then runs
 * the exact shape test; boxes are turned into triangles and share the mesh path.
 */
#include "runtime/scene3d/collision/collision_scene.h"

#include <algorithm>
#include <utility>

#include "runtime/scene3d/renderer3d.h"

namespace vk3d {

namespace {

// The twelve triangles of a box as corner numbers; corner i takes +h on x,
// y, z when bit 0, 1, 2 of i is set.
constexpr std::uint32_t kBoxCornerTriangles[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                                   2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};

Vec3 MovedPoint(const Matrix4& matrix, const Vec3& p) {
  const float in[3] = {p.x, p.y, p.z};
  float out[3];
  TransformPointProjective(matrix, in, out);
  return {out[0], out[1], out[2]};
}

// Ids start at 1, so an exclude_id of 0 leaves nothing out, and an exclude_owner of 0 turns the
// owner test off. Triggers are not judged here; each caller decides about them.
bool ColliderPassesQuery(const Collider3D& c, int id, int layer_mask, int exclude_id, int exclude_owner) {
  return c.alive && c.enabled && id != exclude_id && (exclude_owner == 0 || c.owner != exclude_owner) &&
         (c.layer & layer_mask) != 0;
}

}  // namespace

bool CollisionScene3D::HasRoom(std::size_t count) {
  return !m_cap.Full(m_colliders.size(), count, kMaxColliders, "[3D action] 当たりの数");
}

// The id is the size after the push, so the first collider gets 1 and 0 is free to mean that the
// scene is full.
int CollisionScene3D::Append(Collider3D collider) {
  if (!HasRoom(1)) return 0;
  m_colliders.push_back(std::move(collider));
  return static_cast<int>(m_colliders.size());
}

int CollisionScene3D::AddShape(const ColliderDesc3D& desc) {
  Collider3D collider;
  // Copies only the description part; the derived shapes are filled in by UpdateShape.
  static_cast<ColliderDesc3D&>(collider) = desc;
  // No triangles are passed in here, so a mesh kind is treated as a box.
  if (collider.kind == ColliderKind::Mesh) collider.kind = ColliderKind::Box;
  UpdateShape(&collider);
  return Append(std::move(collider));
}

int CollisionScene3D::AddMesh(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices,
                              int layer, int user_value, int owner, const std::string& tag) {
  Collider3D collider;
  collider.kind = ColliderKind::Mesh;
  collider.layer = layer;
  collider.userValue = user_value;
  collider.owner = owner;
  collider.tag = tag;
  // The positions are taken as world coordinates: UpdateShape applies no transform to a mesh, it
  // only copies the bounds. Build must therefore come first.
  collider.mesh.Build(positions, indices);
  UpdateShape(&collider);
  return Append(std::move(collider));
}

int CollisionScene3D::AddTransformedMesh(const MeshData3D& mesh, const Matrix4& matrix, int layer, int user_value,
                                         int owner, const std::string& tag) {
  std::vector<Vec3> positions;
  positions.reserve(mesh.vertices.size());
  for (const Vertex3D& vertex : mesh.vertices) {
    // The matrix is baked into the points, because SetTransform leaves mesh colliders where they
    // are.
    positions.push_back(MovedPoint(matrix, {vertex.position[0], vertex.position[1], vertex.position[2]}));
  }
  return AddMesh(positions, mesh.indices, layer, user_value, owner, tag);
}

// Must run after any change to position, rotation, scale or size, or queries go on using the old
// shape and worldBox. Layer, owner and the enabled flag are read directly and need no update.
void CollisionScene3D::UpdateShape(Collider3D* c) {
  switch (c->kind) {
    case ColliderKind::Box: {
      const float position[3] = {c->position.x, c->position.y, c->position.z};
      const float scale[3] = {c->scale.x, c->scale.y, c->scale.z};
      const Matrix4 matrix = ComposeTrs(position, c->rotation, scale);
      std::vector<Vec3> corners;
      corners.reserve(8);
      for (int i = 0; i < 8; ++i) {
        // Corner 5 is binary 101: +x, -y, +z. The order must match kBoxCornerTriangles.
        const Vec3 local{(i & 1) ? c->halfExtents.x : -c->halfExtents.x, (i & 2) ? c->halfExtents.y : -c->halfExtents.y,
                         (i & 4) ? c->halfExtents.z : -c->halfExtents.z};
        corners.push_back(MovedPoint(matrix, local));
      }
      c->mesh.Build(corners, std::vector<std::uint32_t>(std::begin(kBoxCornerTriangles), std::end(kBoxCornerTriangles)));
      c->worldBox = c->mesh.bounds;
      break;
    }
    case ColliderKind::Sphere: {
      c->sphere.centre = c->position;
      // A sphere cannot stretch, so the largest scale wins: radius 0.5 with scale (1, 2, 1) gives
      // 1.
      c->sphere.radius = std::max({c->scale.x, c->scale.y, c->scale.z}) * c->radius;
      const float r = c->sphere.radius;
      for (int i = 0; i < 3; ++i) {
        c->worldBox.min[i] = c->sphere.centre[i] - r;
        c->worldBox.max[i] = c->sphere.centre[i] + r;
      }
      break;
    }
    case ColliderKind::Capsule: {
      const float r = c->radius;
      const float span = std::max(2.0f * r, c->height);
      c->capsule.radius = r;
      // The two cases place the capsule differently: unrotated, position is the feet; rotated, it
      // is the middle. Radius 0.35 and height 1.75 put the sphere centres at +0.35 and +1.40, or
      // at 0.525 either side of the middle. Scale is not used in either case.
      if (!c->rotated) {
        c->capsule.a = c->position + Vec3{0, r, 0};
        c->capsule.b = c->position + Vec3{0, span - r, 0};
      } else {
        const Vec3 v = RotateByQuaternion(Vec3{0, span / 2 - r, 0}, c->rotation);
        c->capsule.a = c->position - v;
        c->capsule.b = c->position + v;
      }
      c->worldBox = CapsuleBounds(c->capsule);
      break;
    }
    case ColliderKind::Mesh:
      c->worldBox = c->mesh.bounds;
      break;
  }
}

void CollisionScene3D::SetTransform(int id, const Vec3& position, const Quaternion& rotation, const Vec3& scale) {
  Collider3D* c = Get(id);
  if (c == nullptr || c->kind == ColliderKind::Mesh) return;
  c->position = position;
  c->rotation = rotation;
  c->scale = scale;
  UpdateShape(c);
}

void CollisionScene3D::SetEnabled(int id, bool enabled) {
  if (Collider3D* c = Get(id)) c->enabled = enabled;
}

// The slot is kept, since erasing it would shift every later id. It still counts towards
// kMaxColliders, and removing the same id again also answers true.
bool CollisionScene3D::Remove(int id) {
  if (id < 1 || id > Size()) return false;
  Collider3D& c = m_colliders[static_cast<std::size_t>(id - 1)];
  c.alive = false;
  c.mesh.Clear();
  return true;
}

// The pointer goes into the list, so adding a collider may invalidate it; keep the id instead.
Collider3D* CollisionScene3D::Get(int id) {
  if (id < 1 || id > Size()) return nullptr;
  Collider3D& c = m_colliders[static_cast<std::size_t>(id - 1)];
  return c.alive ? &c : nullptr;
}

const Collider3D* CollisionScene3D::Get(int id) const {
  // The cast is sound because the other overload only reads.
  return const_cast<CollisionScene3D*>(this)->Get(id);
}

// Adds to the caller's list without clearing it. A mesh or box gives one contact for each triangle
// touched, so a single collider can appear several times.
void CollisionScene3D::OverlapCapsule(const Capsule3D& capsule, int layer_mask, std::vector<OverlapContact3D>* contacts,
                                      int exclude_id, int exclude_owner) const {
  const Aabb3 bounds = CapsuleBounds(capsule);
  for (int id = 1; id <= Size(); ++id) {
    const Collider3D& c = m_colliders[static_cast<std::size_t>(id - 1)];
    if (!ColliderPassesQuery(c, id, layer_mask, exclude_id, exclude_owner) || c.trigger) continue;
    if (!AabbOverlap(c.worldBox, bounds)) continue;
    const auto append = [&](OverlapContact3D contact) {
      contact.collider = id;
      contact.userValue = c.userValue;
      contact.owner = c.owner;
      contacts->push_back(contact);
    };
    OverlapContact3D contact;
    switch (c.kind) {
      case ColliderKind::Mesh:
      case ColliderKind::Box:
        m_candidates.clear();
        // Triangles are in world space, so the capsule's own bounds can narrow them down directly.
        c.mesh.QueryBox(bounds, &m_candidates);
        for (const int t : m_candidates) {
          const MeshTriangle3D& tri = c.mesh.triangles[static_cast<std::size_t>(t)];
          // Starts each triangle from a fresh contact so nothing carries over from the one before.
          contact = OverlapContact3D{};
          if (CapsuleVsTriangle(capsule, c.mesh.vertices[tri.index[0]], c.mesh.vertices[tri.index[1]],
                                c.mesh.vertices[tri.index[2]], &contact)) {
            append(contact);
          }
        }
        break;
      case ColliderKind::Sphere:
        if (CapsuleVsSphere(capsule, c.sphere, &contact)) append(contact);
        break;
      case ColliderKind::Capsule:
        if (CapsuleVsCapsule(capsule, c.capsule, &contact)) append(contact);
        break;
    }
  }
}

void CollisionScene3D::OverlapTriggers(const Capsule3D& capsule, int layer_mask, std::vector<int>* ids) const {
  const Aabb3 bounds = CapsuleBounds(capsule);
  for (int id = 1; id <= Size(); ++id) {
    const Collider3D& c = m_colliders[static_cast<std::size_t>(id - 1)];
    if (!c.alive || !c.enabled || !c.trigger || (c.layer & layer_mask) == 0) continue;
    if (!AabbOverlap(c.worldBox, bounds)) continue;
    bool touched = false;
    OverlapContact3D contact;
    switch (c.kind) {
      case ColliderKind::Mesh:
      case ColliderKind::Box: {
        // A capsule wholly inside a closed trigger touches none of its triangles, so both sphere
        // centres and the middle are first looked up in worldBox. The triangle test then catches a
        // capsule that only crosses the surface.
        const Vec3 middle = (capsule.a + capsule.b) * 0.5f;
        touched = AabbContains(c.worldBox, capsule.a) || AabbContains(c.worldBox, capsule.b) ||
                  AabbContains(c.worldBox, middle);
        if (!touched) {
          m_candidates.clear();
          c.mesh.QueryBox(bounds, &m_candidates);
          for (const int t : m_candidates) {
            const MeshTriangle3D& tri = c.mesh.triangles[static_cast<std::size_t>(t)];
            if (CapsuleVsTriangle(capsule, c.mesh.vertices[tri.index[0]], c.mesh.vertices[tri.index[1]],
                                  c.mesh.vertices[tri.index[2]], &contact)) {
              touched = true;
              // One touch is enough: each trigger is listed at most once, in ascending id order.
              break;
            }
          }
        }
        break;
      }
      case ColliderKind::Sphere:
        touched = CapsuleVsSphere(capsule, c.sphere, &contact);
        break;
      case ColliderKind::Capsule:
        touched = CapsuleVsCapsule(capsule, c.capsule, &contact);
        break;
    }
    if (touched) ids->push_back(id);
  }
}

bool CollisionScene3D::RayCast(const Ray3D& ray, float max_distance, int layer_mask, RayHit3D* hit, int exclude_id,
                               bool include_triggers, int exclude_owner) const {
  // Zero, negative and NaN distances all end here, with hit left untouched.
  if (!(max_distance > 0)) return false;
  // The nearest hit so far, which shrinks as the scan goes on. After a hit at 4, a collider whose
  // box is entered at 6 is skipped without an exact test.
  float best = max_distance;
  bool found_any = false;
  for (int id = 1; id <= Size(); ++id) {
    const Collider3D& c = m_colliders[static_cast<std::size_t>(id - 1)];
    if (!ColliderPassesQuery(c, id, layer_mask, exclude_id, exclude_owner)) continue;
    if (c.trigger && !include_triggers) continue;
    float entry = 0;
    float exit = 0;
    if (!RayVsAabb(ray, c.worldBox, &entry, &exit) || entry > best) continue;
    RayHit3D candidate;
    bool found = false;
    switch (c.kind) {
      case ColliderKind::Mesh:
      case ColliderKind::Box:
        // The walk starts at node 0, so a mesh without nodes has to be passed over.
        if (!c.mesh.nodes.empty()) c.mesh.RayCast(0, ray, &best, &candidate, &found);
        break;
      case ColliderKind::Sphere: {
        float distance = 0;
        // The strict comparison means a sphere at exactly the same distance as an earlier hit does
        // not replace it.
        if (RayVsSphere(ray, c.sphere.centre, c.sphere.radius, &distance) && distance < best) {
          best = distance;
          candidate.distance = distance;
          // Distance counts in lengths of ray.direction, so it is a world distance only when the
          // direction has unit length.
          candidate.point = ray.origin + ray.direction * distance;
          candidate.normal = Normalized(candidate.point - c.sphere.centre);
          found = true;
        }
        break;
      }
      case ColliderKind::Capsule: {
        float distance = 0;
        Vec3 normal;
        if (RayVsCapsule(ray, c.capsule, &distance, &normal) && distance < best) {
          best = distance;
          candidate.distance = distance;
          candidate.point = ray.origin + ray.direction * distance;
          candidate.normal = normal;
          found = true;
        }
        break;
      }
    }
    // The shape tests know nothing of the collider, so its id, user value and owner are added
    // here. A later collider gets this far only with a hit that replaces the earlier one.
    if (found) {
      candidate.collider = id;
      candidate.userValue = c.userValue;
      candidate.owner = c.owner;
      *hit = candidate;
      found_any = true;
    }
  }
  return found_any;
}

}  // namespace vk3d
