// Ragdolls: the bones laid out from a skeleton, the capsule of each bone,
// the script's add, impulse and remove on hand-made skinned models, the
// model posed from the bodies, and the colliders of instanced items.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/scene3d/action/ragdoll_bones.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/scene3d_rows.h"

namespace torvex {
namespace {

using vk3d::Vec3;

// Nodes with these parents (-1 a root) whose first skin lists `joints`.
GltfDocument SkeletonOf(const std::vector<int>& parents, const std::vector<int>& joints) {
  // Parent and child links are both written from one list, so they cannot disagree. Each entry of
  // `parents` must be negative or a valid node number, since it is used as an index unchecked.
  GltfDocument document;
  document.nodes.resize(parents.size());
  // Children are appended in node order, so {-1, 0, 0} gives node 0 the children 1 and 2, in that
  // order.
  for (std::size_t n = 0; n < parents.size(); ++n) {
    document.nodes[n].parent = parents[n];
    if (parents[n] < 0) {
      document.sceneRoots.push_back(static_cast<int>(n));
    } else {
      document.nodes[static_cast<std::size_t>(parents[n])].children.push_back(static_cast<int>(n));
    }
  }
  // There is one skin even when `joints` is empty. A document without any skin is a different
  // case, which tests make by clearing `skins` afterwards.
  document.skins.resize(1);
  document.skins[0].joints = joints;
  return document;
}

// The tolerance is absolute and applies to each component, because most of these positions have
// been through a rotation or a square root and need not match to the bit.
void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

TEST(RagdollBones, ALeafContinuesItsParentAndShortBonesAreLeftOut) {
  // hip -> spine -> neck (no joint) -> head, the head 0.4 above the spine.
  const GltfDocument document = SkeletonOf({-1, 0, 1, 2}, {0, 1, 3});
  // The positions are indexed by node, not by joint, so the neck has an entry although the skin
  // does not list it.
  const std::vector<Vec3> at = {{0, 1, 0}, {0, 1.5f, 0}, {0, 1.7f, 0}, {0, 1.9f, 0}};

  // With a shortest length of 0.15 all three bones stay: hip 0.5, spine 1.9 - 1.5 = 0.4 and head
  // 0.24.
  const std::vector<RagdollBoneSpan> bones = PlanRagdollBones(document, at, 0.15f);
  ASSERT_EQ(bones.size(), 3u);
  EXPECT_EQ((std::vector<int>{bones[0].node, bones[1].node, bones[2].node}), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ((std::vector<int>{bones[0].parent, bones[1].parent, bones[2].parent}), (std::vector<int>{-1, 0, 1}))
      << "the head's nearest joint ancestor is the spine, past the neck";
  ExpectNear(bones[1].end, Vec3{0, 1.9f, 0}, "the spine ends at the head");
  ExpectNear(bones[2].start, Vec3{0, 1.9f, 0}, "head start");
  ExpectNear(bones[2].end, Vec3{0, 2.14f, 0}, "the head: 0.6 x 0.4 on along the spine");

  // Raising the shortest length to 0.3 drops only the head; hip (0.5) and spine (0.4) are still
  // long enough.
  const std::vector<RagdollBoneSpan> longer = PlanRagdollBones(document, at, 0.3f);
  ASSERT_EQ(longer.size(), 2u);
  EXPECT_EQ(longer[1].node, 1) << "no bone of 0.24 for the head";

  // An empty joint list and a missing skin both have to give an empty plan.
  EXPECT_TRUE(PlanRagdollBones(SkeletonOf({-1}, {}), {{0, 0, 0}}, 0.15f).empty());
  GltfDocument no_skin = document;
  no_skin.skins.clear();
  EXPECT_TRUE(PlanRagdollBones(no_skin, at, 0.15f).empty());
}

TEST(RagdollBones, TwoChildrenInOppositeDirections) {
  // The second child lies a little off the line, so that the mean direction
  // and the farther child's are told apart.
  struct Case {
    float nearer;      // the second child's distance along -X
    Vec3 expected_end;
  };
  const Case cases[] = {
      // Offsets sum to (0.2, 0, 0.1): above 0.2 x 0.5, so 0.5 along the sum.
      {0.3f, Vec3{0.5f * 0.2f / std::sqrt(0.05f), 0, 0.5f * 0.1f / std::sqrt(0.05f)}},
      // (0.05, 0, 0.1 - 0.1 ...): the sum nearly cancels, the bone ends at the farther child.
      {0.45f, Vec3{0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    const GltfDocument document = SkeletonOf({-1, 0, 0}, {0, 1, 2});
    // The sideways offset decides the branch together with `nearer`. The sum is (0.2, 0, 0.1),
    // about 0.224 long, in the first case and (0.05, 0, 0.02), about 0.054 long, in the second, on
    // either side of the limit 0.2 x 0.5 = 0.1. Comparing floats exactly works here because both
    // sides come from the same literal.
    const float off = c.nearer == 0.3f ? 0.1f : 0.02f;
    const std::vector<Vec3> at = {{0, 0, 0}, {0.5f, 0, 0}, {-c.nearer, 0, off}};
    const std::vector<RagdollBoneSpan> bones = PlanRagdollBones(document, at, 0.15f);
    ASSERT_FALSE(bones.empty());
    ExpectNear(bones[0].end, c.expected_end, "children at 0.5 and " + std::to_string(c.nearer));
  }
}

TEST(RagdollBones, CapsulesRunAlongTheirBones) {
  // A bone of 0.1 with factor 0.22 would get a radius of 0.022, so the lower bound of 0.03
  // applies. The expected height is the bone plus a radius at each end: 0.1 + 2 x 0.03 = 0.16.
  const vk3d::BodyDesc3D shortest = RagdollBoneBody(RagdollBoneSpan{0, -1, {0, 0, 0}, {0, 0.1f, 0}}, 5, 0.22f);
  EXPECT_EQ(shortest.kind, vk3d::BodyShape3D::Capsule);
  EXPECT_FLOAT_EQ(shortest.radius, 0.03f) << "max(0.03, 0.022)";
  EXPECT_FLOAT_EQ(shortest.height, 0.16f);
  ExpectNear(shortest.position, Vec3{0, 0.05f, 0}, "centred between the ends");
  EXPECT_EQ((std::vector<float>{shortest.mass, shortest.restitution, shortest.friction, shortest.linearDamping,
                                shortest.angularDamping}),
            (std::vector<float>{5, 0.05f, 0.8f, 0.1f, 0.5f}));
  EXPECT_EQ(shortest.layerBits, 64);
  EXPECT_FLOAT_EQ(RagdollBoneBody(RagdollBoneSpan{0, -1, {0, 0, 0}, {1, 0, 0}}, 1, 0).radius, 0.22f)
      << "a factor of 0 takes 0.22";

  // Straight down is the special case: it is opposite to +Y, so the two directions define no
  // turning axis and a fixed one has to be chosen.
  const vk3d::Quaternion down = RagdollBoneOrientation(Vec3{0, -1, 0});
  EXPECT_EQ((std::vector<float>{down.x, down.y, down.z, down.w}), (std::vector<float>{1, 0, 0, 0}))
      << "a half turn about +X";
  const vk3d::Quaternion up = RagdollBoneOrientation(Vec3{0, 1, 0});
  EXPECT_EQ((std::vector<float>{up.x, up.y, up.z, up.w}), (std::vector<float>{0, 0, 0, 1}));
  // Only the direction is checked, not the twist about the bone. The directions must have unit
  // length, because a rotated +Y has unit length too.
  for (const Vec3& dir : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, vk3d::Normalized(Vec3{1, -2, 3})}) {
    ExpectNear(vk3d::RotateByQuaternion(Vec3{0, 1, 0}, RagdollBoneOrientation(dir)), dir, "+Y turned onto the bone");
  }
}

// The host's ragdolls on hand-made skinned models in the view.
class RagdollHostTest : public ::testing::Test {
 protected:
  // The view and the host are held by reference and outlive the fixture, so the number of models
  // already there is noted for TearDown to return to.
  void SetUp() override {
    m_models = m_view.models.size();
    m_host.Reset();
  }
  void TearDown() override {
    m_host.Reset();
    m_view.ClearItems();
    m_view.meshData.clear();
    // `m_fake` is a member of the fixture and dies with it, so the view must not keep pointing to
    // it after the test.
    m_view.renderer = &m_view.ownRenderer;
    // Shrinking to the noted count drops only the models this test added.
    m_view.models.resize(m_models);
  }
  // Meshes and boxes need a renderer that takes them.
  void UseFakeRenderer() {
    m_fake.ready = m_fake.meshesSucceed = true;
    m_view.renderer = &m_fake;
  }
  // A chain of `count` joints 0.5 apart going up from (0, 1, 0), placed at
  // x = 2; its model id.
  int Chain(int count) {
    std::vector<int> parents, joints;
    for (int i = 0; i < count; ++i) {
      // Joint 0 gets the parent -1 and so becomes the root.
      parents.push_back(i - 1);
      joints.push_back(i);
    }
    auto model = std::make_shared<Scene3DModel>(&m_view);
    model->document = SkeletonOf(parents, joints);
    // Translations are relative to the parent: 1 for the root and 0.5 for each further joint put
    // node i at y = 1 + 0.5 i, for example node 3 at 2.5.
    for (int i = 0; i < count; ++i) model->document.nodes[static_cast<std::size_t>(i)].local.translation[1] = i == 0 ? 1 : 0.5f;
    model->restPose.clear();
    for (const GltfNode& node : model->document.nodes) model->restPose.push_back(node.local);
    // The pose starts as a copy of the rest pose, so both must be filled before ApplyPose is
    // called.
    model->pose = model->restPose;
    model->placement.translation[0] = 2;
    model->loaded = true;
    model->ApplyPose();
    m_view.models.push_back(model);
    // Ids are 1-based places in the model list, so the size after the push is the id of the new
    // model.
    return static_cast<int>(m_view.models.size());
  }
  // The world position of a node of a model.
  Vec3 NodeAt(int model_id, int node) {
    // Only the placement's translation is added, not its rotation or scale. That is enough for
    // models from Chain, which sets nothing else; the id must belong to an existing model.
    Scene3DModel* model = m_view.FindModel(model_id);
    const vk3d::Matrix4& g = model->globalMatrices[static_cast<std::size_t>(node)];
    const vk3d::NodeTransform& p = model->placement;
    return Vec3{g.At(0, 3) + p.translation[0], g.At(1, 3) + p.translation[1], g.At(2, 3) + p.translation[2]};
  }
  // The ids come ragdoll by ragdoll and bone by bone. With two ragdolls of three bones, places 0
  // to 2 are the first one's and 3 to 5 the second one's.
  std::vector<int> BodiesOf(int model_id) {
    std::vector<int> ids;
    for (const Ragdoll& r : m_host.ragdolls) {
      if (r.model != model_id) continue;
      for (const RagdollBone& b : r.bones) ids.push_back(b.body);
    }
    return ids;
  }

  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
  std::size_t m_models = 0;
  test::FakeRenderer3D m_fake;
};

TEST_F(RagdollHostTest, MassIsSpreadOverTheBonesAndBonesAreJoinedToTheirParents) {
  const int model = Chain(12);
  // A mass of 0 selects the default of 60 kg, so each bone weighs 60 / 12 = 5 kg and has an
  // inverse mass of 0.2.
  EXPECT_EQ(test::Scene3DQuery("addRagdoll", {double(model), 0}), 12) << "the top joint continues the chain";
  ASSERT_EQ(m_host.ragdolls.size(), 1u);
  const Ragdoll& ragdoll = m_host.ragdolls[0];
  for (const RagdollBone& bone : ragdoll.bones) {
    const vk3d::RigidBody3D* body = m_host.world.physics.FindBody(bone.body);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->inverseMass, 0.2f) << "60 kg over 12 bones";
  }
  // Each bone except the root is joined to its parent, which makes 11 joints for 12 bones.
  ASSERT_EQ(ragdoll.joints.size(), 11u);
  // Joint ids are 1-based, hence the subtraction to reach the table entry.
  const vk3d::JointDesc3D& joint = m_host.world.physics.joints[static_cast<std::size_t>(ragdoll.joints[0] - 1)].desc;
  EXPECT_EQ(joint.type, vk3d::JointType3D::Ball);
  EXPECT_EQ((std::vector<int>{joint.bodyA, joint.bodyB}), (std::vector<int>{ragdoll.bones[0].body, ragdoll.bones[1].body}));
  EXPECT_EQ(joint.coneDegrees, 50) << "the default cone";
  // A body sits at the middle of its bone, here at y = 1.25 and 1.75 for bones of 0.5. The shared
  // point at 1.5 is therefore 0.25 above one centre and 0.25 below the other.
  ExpectNear(joint.anchorA, Vec3{0, 0.25f, 0}, "the child's start is the parent bone's top");
  ExpectNear(joint.anchorB, Vec3{0, -0.25f, 0}, "and its own bottom");
  ExpectNear(joint.axis, Vec3{0, 1, 0}, "the bone's direction in the parent's frame");
  ExpectNear(NodeAt(model, 3), Vec3{2, 2.5f, 0}, "the pose taken from the bodies at once keeps the model where it was");
}

TEST_F(RagdollHostTest, ModelsThatCannotBeRagdollsChangeNothing) {
  const int chain = Chain(1);  // one joint: no child and no parent, so no bone
  auto bare = std::make_shared<Scene3DModel>(&m_view);
  bare->document = SkeletonOf({-1}, {0});
  bare->document.skins.clear();
  m_view.models.push_back(bare);
  const int no_skin = static_cast<int>(m_view.models.size());
  for (const int model : {0, 99, no_skin, chain}) {
    EXPECT_EQ(test::Scene3DQuery("addRagdoll", {double(model)}), 0) << model;
  }
  // The bones of this chain are 0.5, 0.5 and 0.6 x 0.5 = 0.3 long, all under the shortest length
  // of 2 given as the third argument.
  EXPECT_EQ(test::Scene3DQuery("addRagdoll", {double(Chain(3)), 60, 2}), 0) << "every bone shorter than 2";
  EXPECT_TRUE(m_host.ragdolls.empty());
  // A refused ragdoll must not leave bodies behind, so the body table is checked as well as the
  // ragdoll list.
  EXPECT_TRUE(m_host.world.physics.bodies.empty());
  EXPECT_EQ(test::Scene3DQuery("removeRagdoll", {double(chain)}), 0);
}

TEST_F(RagdollHostTest, ImpulseMovesEveryBoneOfTheModelAndRemoveTakesThemAllApart) {
  const int model = Chain(3);
  const int other = Chain(3);
  ASSERT_EQ(test::Scene3DQuery("addRagdoll", {double(model)}), 3);
  // This shortest length of 0.2 still keeps the top bone of 0.3, so the count is 3 again.
  ASSERT_EQ(test::Scene3DQuery("addRagdoll", {double(model), 30, 0.2}), 3);
  ASSERT_EQ(test::Scene3DQuery("addRagdoll", {double(other)}), 3);
  EXPECT_EQ(m_host.ragdolls.size(), 3u) << "two ragdolls of one model";
  const int loose = static_cast<int>(test::Scene3DQuery("addBody", {1, 5, 5, 5}));

  EXPECT_EQ(test::Scene3DCall("impulseRagdoll", {std::to_string(model), "0", "5", "0"}), "Scene3D.impulseRagdoll ok");
  const std::vector<int> bodies = BodiesOf(model);
  ASSERT_EQ(bodies.size(), 6u);
  // No step has run since the impulse, so gravity has not acted yet and the bodies that were not
  // addressed must still have a speed of exactly 0.
  for (const int id : bodies) EXPECT_GT(m_host.world.physics.FindBody(id)->linearVelocity.y, 0) << id;
  for (const int id : BodiesOf(other)) EXPECT_EQ(m_host.world.physics.FindBody(id)->linearVelocity.y, 0) << id;
  EXPECT_EQ(m_host.world.physics.FindBody(loose)->linearVelocity.y, 0);
  // The call form answers ok for an unknown model too; only the query form returns a count that
  // tells the difference.
  EXPECT_EQ(test::Scene3DCall("impulseRagdoll", {"99", "0", "5", "0"}), "Scene3D.impulseRagdoll ok");

  // Fallen: the bodies moved the pose away from the rest pose.
  for (const int id : bodies) m_host.world.physics.SetBodyTransform(id, Vec3{9, 0.2f, 9}, vk3d::Quaternion{});
  // Moving bodies does not move the model by itself; this call carries their transforms over to
  // the pose. All six bodies share one transform, so both ragdolls ask for the same pose.
  m_host.SyncBodyVisuals();
  EXPECT_GT(vk3d::Length(NodeAt(model, 1) - Vec3{2, 1.5f, 0}), 1) << "the model follows its bodies";

  // The joint ids are collected now because removal deletes the ragdoll records that hold them.
  std::vector<int> joints;
  for (const Ragdoll& r : m_host.ragdolls) {
    if (r.model == model) joints.insert(joints.end(), r.joints.begin(), r.joints.end());
  }
  ASSERT_EQ(joints.size(), 4u);
  // Place 4 is the middle bone of the second ragdoll. Lifting it to 0.7 while the first ragdoll
  // stays at 0.2 makes the two reported heights differ.
  m_host.world.physics.SetBodyTransform(bodies[4], Vec3{9, 0.7f, 9}, vk3d::Quaternion{});
  // The capture has to exist before the removal, whose output it collects.
  DebugCapture capture;
  EXPECT_EQ(test::Scene3DQuery("removeRagdoll", {double(model)}), 6) << "both ragdolls' bones";
  // Each says how high its highest bone was over the ground (no terrain: y = 0).
  const std::string apart = "[3D action] ラグドール（モデル " + std::to_string(model) + "）を外した: 骨 3 本、地面から最も高い骨 ";
  EXPECT_TRUE(capture.Contains(apart + "0.20 m\n")) << capture.Text();
  EXPECT_TRUE(capture.Contains(apart + "0.70 m\n")) << capture.Text();
  for (const int id : bodies) EXPECT_EQ(m_host.world.physics.FindBody(id), nullptr) << id;
  ASSERT_EQ(m_host.ragdolls.size(), 1u);
  EXPECT_EQ(m_host.ragdolls[0].model, other);
  // Removed bodies are no longer found, but their joints keep their table entries and are only
  // disabled, so the ids still index the table.
  for (const int id : joints) EXPECT_FALSE(m_host.world.physics.joints[static_cast<std::size_t>(id - 1)].enabled) << id;
  for (int node = 0; node < 3; ++node) {
    ExpectNear(NodeAt(model, node), Vec3{2, 1 + 0.5f * float(node), 0}, "the rest pose, node " + std::to_string(node));
  }
  EXPECT_EQ(test::Scene3DCall("removeRagdoll", {std::to_string(model)}), "Scene3D.removeRagdoll ok");
  EXPECT_EQ(test::Scene3DQuery("removeRagdoll", {double(model)}), 0);
}

TEST_F(RagdollHostTest, APushedRagdollFallsAndLiesOnTheFloorInOnePiece) {
  UseFakeRenderer();
  ASSERT_GT(test::Scene3DQuery("addStaticBox", {2, -0.5, 0, 20, 1, 20}), 0);  // top at y = 0
  const int model = Chain(4);  // standing from y = 1 to 2.8
  ASSERT_EQ(test::Scene3DQuery("addRagdoll", {double(model)}), 4);
  test::Scene3DCall("impulseRagdoll", {std::to_string(model), "20", "0", "0"});
  vk3d::PhysicsWorld3D& physics = m_host.world.physics;
  // 120 frames of 1/60 s make 2 s. Physics is stepped directly, so the model is posed once
  // afterwards by SyncBodyVisuals.
  for (int frame = 0; frame < 120; ++frame) physics.Step(1.0f / 60);
  m_host.SyncBodyVisuals();

  for (const int id : BodiesOf(model)) {
    const vk3d::RigidBody3D* body = physics.FindBody(id);
    EXPECT_LT(body->position.y, 0.4f) << "bone " << id << " lies on the floor";
    EXPECT_GT(body->position.y, -0.05f) << "bone " << id << " stays above it";
  }
  for (const vk3d::Joint3D& joint : physics.joints) {
    const vk3d::RigidBody3D* a = physics.FindBody(joint.desc.bodyA);
    const vk3d::RigidBody3D* b = physics.FindBody(joint.desc.bodyB);
    // Anchors are in the frame of their body, so each is rotated and then moved to the body's
    // position. On an intact joint both give the same world point; 0.05 is a tenth of a 0.5 bone.
    const Vec3 pa = vk3d::RotateByQuaternion(joint.desc.anchorA, a->orientation) + a->position;
    const Vec3 pb = vk3d::RotateByQuaternion(joint.desc.anchorB, b->orientation) + b->position;
    EXPECT_LT(vk3d::Length(pa - pb), 0.05f) << "the bones stay joined";
  }
  EXPECT_LT(NodeAt(model, 3).y, 0.5f) << "the model lies with its bodies";
}

TEST_F(RagdollHostTest, ResetForgetsTheRagdolls) {
  ASSERT_EQ(test::Scene3DQuery("addRagdoll", {double(Chain(2))}), 2);
  test::Scene3DCall("actionReset");
  // Ragdolls and bodies must go together, since a ragdoll refers to its bodies by id.
  EXPECT_TRUE(m_host.ragdolls.empty());
  EXPECT_TRUE(m_host.world.physics.bodies.empty());
}

TEST_F(RagdollHostTest, InstanceCollidersAreBoxesAroundTheMeshOrScaledCapsules) {
  UseFakeRenderer();
  m_view.ClearItems();
  const int mesh = m_view.AddMesh(vk3d::MakeBoxMesh(1));
  // The item is created for 4 instances but only 2 are set below, and only those 2 get colliders.
  const int item = m_view.CreateInstances(mesh, 0, 4);
  ASSERT_GT(item, 0);
  const float at[2][3] = {{4, 0, 0}, {0, 0, 6}};
  const float turn[3] = {0, 0, 0};
  ASSERT_TRUE(m_view.SetInstance(item, 0, at[0], turn, 1));
  ASSERT_TRUE(m_view.SetInstance(item, 1, at[1], turn, 2));

  vk3d::CollisionScene3D& colliders = m_host.world.colliders;
  const int before = colliders.Size();  // ids are 1-based places in the table
  // The second argument chooses the shape, 1 for boxes and 0 for capsules. The boxes take ids
  // before + 1 and + 2, the capsules + 3 and + 4, so + 2 and + 4 both belong to the instance with
  // scale 2.
  EXPECT_EQ(test::Scene3DQuery("addInstanceColliders", {double(item), 1}), 2);
  EXPECT_EQ(test::Scene3DQuery("addInstanceColliders", {double(item), 0, 0.5}), 2);
  ASSERT_EQ(colliders.Size(), before + 4);
  const vk3d::Collider3D* scaled_box = colliders.Get(before + 2);
  EXPECT_EQ(scaled_box->kind, vk3d::ColliderKind::Box);
  ExpectNear(scaled_box->position, Vec3{0, 0, 6}, "box centre");
  // The unit box has half extents of 0.5, and 0.5 x 2 = 1.
  ExpectNear(scaled_box->halfExtents, Vec3{1, 1, 1}, "the unit box scaled by 2");
  EXPECT_EQ(scaled_box->layer, vk3d::kLayerStatic);
  const vk3d::Collider3D* capsule = colliders.Get(before + 4);
  EXPECT_EQ(capsule->kind, vk3d::ColliderKind::Capsule);
  EXPECT_FLOAT_EQ(capsule->radius, 1.0f) << "0.5 x scale 2";
  EXPECT_FLOAT_EQ(capsule->height, 4.0f) << "the default 2 x scale 2";
  ExpectNear(capsule->position, Vec3{0, 0, 6}, "standing on the instance");

  EXPECT_EQ(test::Scene3DQuery("addInstanceColliders", {99, 1}), 0);
  EXPECT_EQ(test::Scene3DCall("addInstanceColliders", {"99"}), "Scene3D.addInstanceColliders ok");
}

}  // namespace
}  // namespace torvex
