// The collider table and its queries: ids that are never given twice, the
// world forms of boxes, spheres and capsules, the tree over mesh
// triangles, and the capsule, trigger and ray questions with their ties.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "collision_fixture.h"
#include "runtime/scene3d/collision/collision_scene.h"

namespace vk3d {
namespace {

using collision_test::AddBlock;
using collision_test::AddFloor;

ColliderDesc3D SphereAt(const Vec3& centre, float radius) {
  ColliderDesc3D desc;
  desc.kind = ColliderKind::Sphere;
  desc.position = centre;
  desc.radius = radius;
  return desc;
}

Capsule3D Upright(const Vec3& feet, float radius, float height) {
  return Capsule3D{feet + Vec3{0, radius, 0}, feet + Vec3{0, height - radius, 0}, radius};
}

TEST(CollisionSceneTest, RemovedIdsAreNeverGivenAgainAndSkippedByEveryQuery) {
  CollisionScene3D scene;
  ASSERT_EQ(AddBlock(&scene, {-5, -1, -5}, {5, 0, 5}), 1);
  ASSERT_EQ(scene.AddShape(SphereAt({3, 1, 0}, 0.5f)), 2);
  ColliderDesc3D trigger = SphereAt({0, 1, 0}, 1);
  trigger.trigger = true;
  ASSERT_EQ(scene.AddShape(trigger), 3);

  // Before removal the trigger is found and a ray may hit it.
  const Capsule3D capsule = Upright({0, -0.1f, 0}, 0.3f, 1.8f);
  std::vector<int> triggers;
  scene.OverlapTriggers(capsule, -1, &triggers);
  EXPECT_EQ(triggers, std::vector<int>{3});
  RayHit3D hit;
  ASSERT_TRUE(scene.RayCast(Ray3D{{0, 5, 0}, {0, -1, 0}}, 10, -1, &hit, 0, true));
  EXPECT_EQ(hit.collider, 3);

  EXPECT_TRUE(scene.Remove(3));
  EXPECT_FALSE(scene.Remove(4));
  EXPECT_FALSE(scene.Remove(0));
  EXPECT_EQ(scene.Get(3), nullptr);
  EXPECT_EQ(scene.AddShape(trigger), 4);
  EXPECT_TRUE(scene.Remove(4));

  triggers.clear();
  scene.OverlapTriggers(capsule, -1, &triggers);
  EXPECT_TRUE(triggers.empty());
  ASSERT_TRUE(scene.RayCast(Ray3D{{0, 5, 0}, {0, -1, 0}}, 10, -1, &hit, 0, true));
  EXPECT_EQ(hit.collider, 1);
  std::vector<OverlapContact3D> contacts;
  scene.OverlapCapsule(capsule, -1, &contacts);
  for (const OverlapContact3D& contact : contacts) EXPECT_EQ(contact.collider, 1);
  EXPECT_FALSE(contacts.empty());
  // Moving or enabling a removed collider does nothing.
  scene.SetTransform(3, {0, 0, 0}, Quaternion{}, {1, 1, 1});
  scene.SetEnabled(3, true);
  EXPECT_EQ(scene.Get(3), nullptr);
}

TEST(CollisionSceneTest, CapsuleWorldForm) {
  const struct {
    const char* what;
    float radius, height;
    bool rotated;
    Quaternion rotation;
    Vec3 a, b;
  } cases[] = {
      {"upright", 0.5f, 2, false, Quaternion{}, {1, 2.5f, 3}, {1, 3.5f, 3}},
      // Lower than two radii: a sphere resting on the feet.
      {"short", 0.5f, 0.6f, false, Quaternion{}, {1, 2.5f, 3}, {1, 2.5f, 3}},
      // Turned a quarter about z about its centre: the axis lies along x.
      {"rotated", 0.5f, 3, true, Quaternion{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, {2, 2, 3}, {0, 2, 3}},
  };
  for (const auto& c : cases) {
    CollisionScene3D scene;
    ColliderDesc3D desc;
    desc.kind = ColliderKind::Capsule;
    desc.position = {1, 2, 3};
    desc.radius = c.radius;
    desc.height = c.height;
    desc.rotated = c.rotated;
    desc.rotation = c.rotation;
    const Collider3D* collider = scene.Get(scene.AddShape(desc));
    ASSERT_NE(collider, nullptr);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(collider->capsule.a[i], c.a[i], 1e-5f) << c.what << " a" << i;
      EXPECT_NEAR(collider->capsule.b[i], c.b[i], 1e-5f) << c.what << " b" << i;
      EXPECT_NEAR(collider->worldBox.min[i], std::min(c.a[i], c.b[i]) - c.radius, 1e-5f) << c.what;
      EXPECT_NEAR(collider->worldBox.max[i], std::max(c.a[i], c.b[i]) + c.radius, 1e-5f) << c.what;
    }
  }
}

TEST(CollisionSceneTest, BoxWorldFormFollowsItsTransform) {
  CollisionScene3D scene;
  ColliderDesc3D desc;
  desc.kind = ColliderKind::Mesh;  // taken as a box
  desc.position = {1, 2, 3};
  desc.halfExtents = {1, 0.5f, 0.25f};
  desc.scale = {2, 1, 1};
  desc.rotation = Quaternion::FromEuler(0.3f, 0.7f, 0.2f);
  const int id = scene.AddShape(desc);
  const Collider3D* box = scene.Get(id);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, ColliderKind::Box);
  EXPECT_EQ(box->mesh.triangles.size(), 12u);
  ASSERT_EQ(box->mesh.vertices.size(), 8u);
  // Every turned corner lies in the world box and each face of the box
  // touches a corner.
  const float pos[3] = {1, 2, 3};
  const float scale[3] = {2, 1, 1};
  const Matrix4 m = ComposeTrs(pos, desc.rotation, scale);
  float lo[3] = {1e30f, 1e30f, 1e30f};
  float hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 8; ++i) {
    const float local[3] = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.25f : -0.25f};
    float world[3];
    TransformPointProjective(m, local, world);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(world[k], box->worldBox.min[k] - 1e-5f);
      EXPECT_LE(world[k], box->worldBox.max[k] + 1e-5f);
      lo[k] = std::min(lo[k], world[k]);
      hi[k] = std::max(hi[k], world[k]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(box->worldBox.min[k], lo[k], 1e-5f);
    EXPECT_NEAR(box->worldBox.max[k], hi[k], 1e-5f);
  }

  // Moving the box rebuilds it; moving a mesh changes nothing.
  scene.SetTransform(id, {10, 0, 0}, Quaternion{}, {1, 1, 1});
  EXPECT_FLOAT_EQ(scene.Get(id)->worldBox.min[0], 9);
  EXPECT_FLOAT_EQ(scene.Get(id)->worldBox.max[1], 0.5f);
  const int floor = AddFloor(&scene, 2, 2);
  scene.SetTransform(floor, {5, 5, 5}, Quaternion{}, {3, 3, 3});
  EXPECT_FLOAT_EQ(scene.Get(floor)->worldBox.min[0], -1);
  EXPECT_FLOAT_EQ(scene.Get(floor)->worldBox.max[1], 0);
}

// Walks the tree: every triangle sits in exactly one leaf, leaves hold at
// most four, and every node's box holds its triangles.
void CheckTree(const TriangleMesh3D& mesh, int* leaves) {
  std::multiset<int> seen;
  std::function<void(int)> visit = [&](int index) {
    const BvhNode3D& node = mesh.nodes.at(static_cast<std::size_t>(index));
    if (node.left < 0) {
      ++*leaves;
      EXPECT_LE(node.count, 4);
      for (int i = node.first; i < node.first + node.count; ++i) {
        const int t = mesh.order.at(static_cast<std::size_t>(i));
        seen.insert(t);
        for (int k = 0; k < 3; ++k) {
          EXPECT_LE(node.box.min[k], mesh.triangles[static_cast<std::size_t>(t)].box.min[k]);
          EXPECT_GE(node.box.max[k], mesh.triangles[static_cast<std::size_t>(t)].box.max[k]);
        }
      }
      return;
    }
    EXPECT_EQ(node.count, 0);
    visit(node.left);
    visit(node.right);
  };
  visit(0);
  ASSERT_EQ(seen.size(), mesh.triangles.size());
  for (int t = 0; t < static_cast<int>(mesh.triangles.size()); ++t) EXPECT_EQ(seen.count(t), 1u) << t;
}

TEST(TriangleMeshTest, LeavesHoldAtMostFourTrianglesEvenWithOneCentre) {
  // Triangles of growing size whose boxes all have the centre (0, 0, 0).
  std::vector<Vec3> positions;
  std::vector<std::uint32_t> indices;
  for (int i = 0; i < 37; ++i) {
    const float k = 1.0f + 0.1f * static_cast<float>(i);
    const auto base = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), {{-k, -k, 0}, {k, -k, 0}, {0, k, 0}});
    indices.insert(indices.end(), {base, base + 1, base + 2});
  }
  TriangleMesh3D mesh;
  mesh.Build(positions, indices);
  ASSERT_EQ(mesh.triangles.size(), 37u);
  int leaves = 0;
  CheckTree(mesh, &leaves);
  EXPECT_GE(leaves, 10);
  EXPECT_LE(mesh.nodes.size(), 74u);

  // Four triangles make one leaf; a bad index, a zero-area triangle and a
  // trailing pair of indices are dropped.
  indices.resize(12);
  indices.insert(indices.end(), {0, 1, 999, 0, 0, 1, 2, 1});
  mesh.Build(positions, indices);
  EXPECT_EQ(mesh.triangles.size(), 4u);
  leaves = 0;
  CheckTree(mesh, &leaves);
  EXPECT_EQ(leaves, 1);
  mesh.Build(positions, {0, 0, 1});
  EXPECT_TRUE(mesh.nodes.empty());
  std::vector<int> found;
  mesh.QueryBox(CapsuleBounds(Capsule3D{{0, 0, 0}, {0, 1, 0}, 5}), &found);
  EXPECT_TRUE(found.empty());
}

TEST(CollisionQueryTest, CapsuleOnATwoTriangleFloorTouchesBothTriangles) {
  CollisionScene3D scene;
  const int floor = AddFloor(&scene, 4, 4, 0, 1, 0);
  scene.Get(floor)->userValue = 7;
  // The lower sphere's centre is 0.2 above the floor, on the shared diagonal.
  std::vector<OverlapContact3D> contacts;
  scene.OverlapCapsule(Upright({0, 1 - 0.1f, 0}, 0.3f, 1.8f), 1, &contacts);
  ASSERT_EQ(contacts.size(), 2u);
  for (const OverlapContact3D& contact : contacts) {
    EXPECT_NEAR(contact.depth, 0.3f - 0.2f, 1e-5f);
    EXPECT_NEAR(contact.normal.y, 1, 1e-5f);
    EXPECT_NEAR(contact.surfaceNormal.y, 1, 1e-5f);
    EXPECT_NEAR(contact.point.y, 1, 1e-5f);
    EXPECT_EQ(contact.collider, floor);
    EXPECT_EQ(contact.userValue, 7);
  }
  // A capsule lying flat in the floor's plane uses its middle and still
  // touches; the list is appended to, not cleared.
  scene.OverlapCapsule(Capsule3D{{-1, 1.1f, 0.5f}, {1, 1.1f, 0.5f}, 0.2f}, 1, &contacts);
  ASSERT_GE(contacts.size(), 3u);
  EXPECT_NEAR(contacts[2].depth, 0.1f, 1e-5f);
  EXPECT_NEAR(contacts[2].normal.y, 1, 1e-5f);
  // Masked out, excluded by id or by owner: nothing.
  const struct {
    int mask, exclude_id, exclude_owner, owner;
  } skipped[] = {{2, 0, 0, 0}, {1, floor, 0, 0}, {1, 0, 5, 5}};
  for (const auto& s : skipped) {
    scene.Get(floor)->owner = s.owner;
    std::vector<OverlapContact3D> none;
    scene.OverlapCapsule(Upright({0, 0.9f, 0}, 0.3f, 1.8f), s.mask, &none, s.exclude_id, s.exclude_owner);
    EXPECT_TRUE(none.empty()) << s.mask << " " << s.exclude_id << " " << s.exclude_owner;
  }
}

TEST(CollisionQueryTest, RaysFromInsideAndTies) {
  CollisionScene3D scene;
  const int sphere = scene.AddShape(SphereAt({0, 0, 0}, 1));
  RayHit3D hit;
  ASSERT_TRUE(scene.RayCast(Ray3D{{0.2f, 0, 0}, {1, 0, 0}}, 10, 1, &hit));
  EXPECT_EQ(hit.collider, sphere);
  EXPECT_FLOAT_EQ(hit.distance, 0);
  EXPECT_EQ(hit.triangle, -1);

  // Inside a box the far face is hit, its normal turned toward the ray.
  CollisionScene3D boxes;
  const int box = AddBlock(&boxes, {-1, -1, -1}, {1, 1, 1});
  ASSERT_TRUE(boxes.RayCast(Ray3D{{0, 0, 0.5f}, {0, 0, 1}}, 10, 1, &hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_FLOAT_EQ(hit.distance, 0.5f);
  EXPECT_FLOAT_EQ(hit.normal.z, -1);
  EXPECT_GE(hit.triangle, 0);

  // Two equal boxes: the lower id wins; excluding it leaves the other.
  const int twin = AddBlock(&boxes, {-1, -1, -1}, {1, 1, 1});
  ASSERT_TRUE(boxes.RayCast(Ray3D{{0, 5, 0}, {0, -1, 0}}, 10, 1, &hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_FLOAT_EQ(hit.distance, 4);
  ASSERT_TRUE(boxes.RayCast(Ray3D{{0, 5, 0}, {0, -1, 0}}, 10, 1, &hit, box));
  EXPECT_EQ(hit.collider, twin);

  // Two copies of one triangle: the first reached keeps the tie.
  CollisionScene3D doubled;
  doubled.AddMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 1}, 1, 0, 0, "");
  ASSERT_TRUE(doubled.RayCast(Ray3D{{0, 3, 0}, {0, -1, 0}}, 10, 1, &hit));
  EXPECT_EQ(hit.triangle, 0);
  EXPECT_FLOAT_EQ(hit.normal.y, 1);

  // No distance to travel: false, and the hit is left alone.
  for (const float limit : {0.0f, -1.0f}) {
    RayHit3D untouched;
    untouched.collider = 99;
    EXPECT_FALSE(boxes.RayCast(Ray3D{{0, 0, 0}, {0, 1, 0}}, limit, 1, &untouched)) << limit;
    EXPECT_EQ(untouched.collider, 99);
  }
  // Beyond the reach: no hit.
  EXPECT_FALSE(boxes.RayCast(Ray3D{{0, 5, 0}, {0, -1, 0}}, 3.99f, 1, &hit));
}

TEST(CollisionQueryTest, RayAgainstCapsuleSideAndEnds) {
  CollisionScene3D scene;
  ColliderDesc3D desc;
  desc.kind = ColliderKind::Capsule;
  desc.radius = 0.5f;
  desc.height = 2;
  scene.AddShape(desc);
  const struct {
    Ray3D ray;
    float distance;
    Vec3 normal;
  } cases[] = {
      {{{-3, 1, 0}, {1, 0, 0}}, 2.5f, {-1, 0, 0}},  // the side
      {{{0, 5, 0}, {0, -1, 0}}, 3.0f, {0, 1, 0}},   // the upper end
      {{{0, -3, 0}, {0, 1, 0}}, 3.0f, {0, -1, 0}},  // the lower end
  };
  for (const auto& c : cases) {
    RayHit3D hit;
    ASSERT_TRUE(scene.RayCast(c.ray, 10, 1, &hit));
    EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(hit.normal[k], c.normal[k], 1e-5f);
  }
}

TEST(CollisionQueryTest, TriggersMatchByTheirBoxOrTheirShape) {
  CollisionScene3D scene;
  ColliderDesc3D big;
  big.kind = ColliderKind::Box;
  big.halfExtents = {5, 5, 5};
  big.trigger = true;
  big.layer = 8;
  const int room = scene.AddShape(big);
  const int wall = AddBlock(&scene, {6, -5, -5}, {7, 5, 5}, 8);
  ColliderDesc3D orb = SphereAt({0, 0, 20}, 1);
  orb.trigger = true;
  orb.layer = 16;
  const int pickup = scene.AddShape(orb);

  // Inside the room, far from its faces: matched by the box alone. Solid
  // colliders are never triggers.
  std::vector<int> ids;
  scene.OverlapTriggers(Upright({0, -1, 0}, 0.3f, 1.8f), 24, &ids);
  EXPECT_EQ(ids, std::vector<int>{room});
  std::vector<OverlapContact3D> contacts;
  scene.OverlapCapsule(Upright({0, -1, 0}, 0.3f, 1.8f), 24, &contacts);
  EXPECT_TRUE(contacts.empty());
  // Outside the box but touching the sphere.
  ids.clear();
  scene.OverlapTriggers(Capsule3D{{0, 0, 21.2f}, {0, 0, 23}, 0.3f}, 24, &ids);
  EXPECT_EQ(ids, std::vector<int>{pickup});
  ids.clear();
  scene.OverlapTriggers(Capsule3D{{0, 0, 21.2f}, {0, 0, 23}, 0.3f}, 8, &ids);
  EXPECT_TRUE(ids.empty());
  // Rays pass triggers unless asked for them.
  RayHit3D hit;
  ASSERT_TRUE(scene.RayCast(Ray3D{{0, 0, 0}, {1, 0, 0}}, 20, 8, &hit));
  EXPECT_EQ(hit.collider, wall);
  ASSERT_TRUE(scene.RayCast(Ray3D{{0, 0, 0}, {1, 0, 0}}, 20, 8, &hit, 0, true));
  EXPECT_EQ(hit.collider, room);
  EXPECT_FLOAT_EQ(hit.distance, 5);
}

TEST(CollisionShapeTest, DegenerateCasesOfTheShapeTests) {
  OverlapContact3D contact;
  // Coincident spheres and capsules push along their fixed directions.
  ASSERT_TRUE(CapsuleVsSphere(Capsule3D{{0, 0, 0}, {0, 0, 0}, 1}, Sphere3D{{0, 0, 0}, 1}, &contact));
  EXPECT_EQ(contact.normal, (Vec3{0, 1, 0}));
  EXPECT_FLOAT_EQ(contact.depth, 2);
  ASSERT_TRUE(CapsuleVsCapsule(Capsule3D{{0, 0, 0}, {0, 1, 0}, 0.5f}, Capsule3D{{0, 0, 0}, {0, 1, 0}, 0.5f}, &contact));
  EXPECT_EQ(contact.normal, (Vec3{1, 0, 0}));
  // Exactly touching is no contact.
  EXPECT_FALSE(CapsuleVsSphere(Capsule3D{{0, 0, 0}, {0, 1, 0}, 0.5f}, Sphere3D{{0, 2, 0}, 0.5f}, &contact));
  // A sphere centred on a triangle takes the side its centre is on.
  ASSERT_TRUE(SphereVsTriangle(Sphere3D{{0.2f, 0, 0.2f}, 0.5f}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, &contact));
  EXPECT_EQ(contact.normal, (Vec3{0, 1, 0}));
  EXPECT_FLOAT_EQ(contact.depth, 0.5f);

  // The closest point on a triangle in each of its regions.
  const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
  const struct {
    Vec3 p, expected;
  } regions[] = {
      {{-1, 1, -1}, a}, {{3, 0, -1}, b}, {{-1, 0, 3}, c}, {{1, 0, -1}, {1, 0, 0}},
      {{-1, 0, 1}, {0, 0, 1}}, {{2, 0, 2}, {1, 0, 1}}, {{0.5f, 4, 0.5f}, {0.5f, 0, 0.5f}},
  };
  for (const auto& r : regions) {
    const Vec3 q = ClosestPointOnTriangle(r.p, a, b, c);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], r.expected[k], 1e-6f) << r.p.x << "," << r.p.z;
  }

  // A direction component of exactly 0 with the origin on a face: inside
  // on that axis.
  Aabb3 box;
  box.min[0] = box.min[1] = box.min[2] = -1;
  box.max[0] = box.max[1] = box.max[2] = 1;
  float entry = 0, exit = 0;
  EXPECT_TRUE(RayVsAabb(Ray3D{{1, 0, -5}, {0, 0, 1}}, box, &entry, &exit));
  EXPECT_FLOAT_EQ(entry, 4);
  EXPECT_FLOAT_EQ(exit, 6);
  EXPECT_FALSE(RayVsAabb(Ray3D{{1.001f, 0, -5}, {0, 0, 1}}, box, &entry, &exit));
}

}  // namespace
}  // namespace vk3d
