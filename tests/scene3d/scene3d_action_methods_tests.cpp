// The action host's script rows on a view with a stand-in renderer: static
// boxes and items with their colliders, bodies and what shows them, the
// actors' values, groups, the walk grid, the player and weapon values, the
// reset and the host's file reads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/hill_walk_scene.h"
#include "tests/scene3d/scene3d_rows.h"

namespace torvex {
namespace {


// Calls script rows by name, through Scene3DQuery for a row's number and Scene3DCall for its text,
// then looks for the effect in the view and the action host. Both are reached through global
// accessors and outlive a test, so set-up and teardown empty them. During a test the view draws
// through the fixture's fake renderer, and gets its own back before the fake is destroyed. Ids
// start at 1 while the tables are indexed from 0, so item 1 is items[0] and actor 1 is actors[0].
class ActionMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view.renderer = &m_fake;
    m_fake.ready = true;
    m_fake.meshesSucceed = true;
    m_view.ClearItems();
    m_host.Reset();
  }
  void TearDown() override {
    m_view.ClearItems();
    m_view.meshData.clear();
    m_host.Reset();
    // The view outlives m_fake, which dies with the fixture; leaving the pointer as it was would
    // make it dangle in the next use of the view.
    m_view.renderer = &m_view.ownRenderer;
  }
  // A static floor box of 20 x 1 x 20 whose top is at y = 0.
  int Floor() { return static_cast<int>(test::Scene3DQuery("addStaticBox", {0, -0.5, 0, 20, 1, 20})); }

  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
  test::FakeRenderer3D m_fake;
};

// The largest u and v of one face of the box (four vertices from `first`).
std::vector<float> FaceUvMax(const vk3d::MeshData3D& mesh, std::size_t first) {
  float u = 0, v = 0;
  // Both maxima start at 0, so this fits faces whose uvs run upwards from 0, as those of the boxes
  // checked here do.
  for (std::size_t i = first; i < first + 4; ++i) {
    u = std::max(u, mesh.vertices[i].uv[0]);
    v = std::max(v, mesh.vertices[i].uv[1]);
  }
  return {u, v};
}

TEST_F(ActionMethodsTest, StaticBoxIsAnItemWithAColliderAndRepeatsItsTexturePerMetre) {
  // Centre (1, 2, 3), size (2, 1, 4) and, as the last value, 0.5 repeats a metre: the 2 x 1 face
  // runs to uv (1, 0.5) and the 2 x 4 top to (1, 2).
  const int item = static_cast<int>(test::Scene3DQuery("addStaticBox", {1, 2, 3, 2, 1, 4, 0, 0.5}));
  ASSERT_EQ(item, 1);
  const vk3d::MeshData3D* mesh = m_view.FindMeshData(m_view.items[0].mesh);
  ASSERT_NE(mesh, nullptr) << "the box keeps its CPU data";
  // Six faces with four vertices of their own each, which is why the top, the fifth face, begins
  // at vertex 16 below.
  ASSERT_EQ(mesh->vertices.size(), 24u);
  EXPECT_EQ(mesh->indices.size(), 36u);
  EXPECT_EQ(FaceUvMax(*mesh, 0), (std::vector<float>{1, 0.5f})) << "+Z face: 2 x 1";
  EXPECT_EQ(FaceUvMax(*mesh, 16), (std::vector<float>{1, 2})) << "top face: 2 x 4";
  EXPECT_EQ(FaceUvMax(vk3d::MakeBoxMesh(2, 1, 4, 0), 16), (std::vector<float>{1, 1})) << "no repeat: once";
  // The mesh's bounds are about its own centre, half of 2 and half of 4; the place (1, 2, 3) is
  // only in the item's world matrix.
  EXPECT_EQ((std::vector<float>{mesh->boundsMin[0], mesh->boundsMax[2]}), (std::vector<float>{-1, 2}));

  ASSERT_EQ(m_host.staticItemColliders.count(item), 1u);
  const vk3d::Collider3D* collider = m_host.world.colliders.Get(m_host.staticItemColliders.at(item));
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->tag, "item1");
  // The collider's box is in world space: centre y 2 plus half the height of 1.
  EXPECT_FLOAT_EQ(collider->worldBox.max[1], 2.5f) << "placed where the item is";
  // The translation sits in m[12], m[13] and m[14]; the body tests below read y and z from there
  // too.
  EXPECT_FLOAT_EQ(m_view.items[0].world.m[12], 1);

  // Sizes not above 0 and an unready renderer add nothing, with the same text.
  EXPECT_EQ(test::Scene3DCall("addStaticBox", {"0", "0", "0", "0"}), "Scene3D.addStaticBox ok");
  EXPECT_EQ(test::Scene3DQuery("addStaticBox", {0, 0, 0, 1, -1, 1}), 0);
  m_fake.ready = false;
  // With no arguments the row's defaults do make a box, as the cap test relies on, so this 0 comes
  // from the renderer not being ready.
  EXPECT_EQ(test::Scene3DQuery("addStaticBox"), 0);
  EXPECT_EQ(m_view.items.size(), 1u);
}

TEST_F(ActionMethodsTest, StaticItemNeedsARegisteredMesh) {
  m_fake.meshesCreated = 0;
  EXPECT_EQ(test::Scene3DQuery("addStaticItem", {5}), 0) << "a mesh without CPU data";
  EXPECT_TRUE(m_view.items.empty());
  const int mesh = m_view.AddMesh(vk3d::MakeBoxMesh(1));
  // After the mesh and a 0 come the position (0, 0, 5), the rotation in degrees (0, 90, 0) and the
  // scale (2, 2, 2).
  const int item = static_cast<int>(test::Scene3DQuery("addStaticItem", {double(mesh), 0, 0, 0, 5, 0, 90, 0, 2, 2, 2}));
  ASSERT_EQ(item, 1);
  const Scene3DItemTransform* t = m_view.FindTransform(item);
  EXPECT_EQ((std::vector<float>{t->position[2], t->rotation[1], t->scale[0]}), (std::vector<float>{5, 90, 2}));
  const vk3d::Collider3D* collider = m_host.world.colliders.Get(m_host.staticItemColliders.at(item));
  ASSERT_NE(collider, nullptr);
  // The unit cube's half side of 0.5 doubles to 1, so the far side is at 5 + 1. The quarter turn
  // leaves a cube's extents alone except for rounding, hence the tolerance.
  EXPECT_NEAR(collider->worldBox.max[2], 6, 1e-4) << "scaled by 2 about z = 5";
}

TEST_F(ActionMethodsTest, ActorRowsKeepTheirDefaults) {
  EXPECT_EQ(test::Scene3DCall("addActor", {"enemy", "Goblin", "1", "0", "2"}), "Scene3D.addActor ok");
  // An empty argument list still makes an actor; it gets id 2 and serves for the pickup values
  // further down.
  const int pickup = static_cast<int>(test::Scene3DQuery("addActor", {}));
  ASSERT_EQ(pickup, 2);
  // This refers into the world's table, so both actors are added before it is taken: a later add
  // could move the entries.
  vk3d::ActionActor3D& enemy = m_host.world.actors[0];
  EXPECT_EQ(enemy.kind, vk3d::ActorKind::Enemy);
  EXPECT_EQ(test::Scene3DQuery("actorX", {1}), 1);
  EXPECT_EQ(test::Scene3DQuery("actorZ", {1}), 2);

  const float speed = enemy.speed;
  // The one health value fills both hp and maxHp.
  EXPECT_EQ(test::Scene3DQuery("setActorParams", {1, 5}), 1);
  EXPECT_EQ((std::vector<int>{enemy.hp, enemy.maxHp}), (std::vector<int>{5, 5}));
  EXPECT_EQ(enemy.speed, speed) << "the speed's default -1 keeps it";
  EXPECT_EQ(test::Scene3DQuery("actorHp", {1}), 5);
  // Here the speed is given as 0, which is a value of its own and is stored, unlike the default -1
  // that means keep.
  EXPECT_EQ(test::Scene3DQuery("setActorParams", {1, 0, 0, 0, 0, -1, 0, 0.8, 2.5}), 1);
  EXPECT_EQ(enemy.speed, 0);
  EXPECT_EQ((std::vector<float>{enemy.controller.radius, enemy.controller.height}),
            (std::vector<float>{0.8f, 2.5f}))
      << "an enemy walks with its new size";
  // The walking controller and the collider each hold a radius, so the row has to change both;
  // this checks the second.
  EXPECT_FLOAT_EQ(m_host.world.colliders.Get(enemy.collider)->radius, 0.8f);

  // Seeded with 9 so that the zeros below show the row writing its defaults over old values, where
  // setActorParams keeps the speed it is not given.
  m_host.world.actors[1].score = 9;
  m_host.world.actors[1].heal = 9;
  EXPECT_EQ(test::Scene3DQuery("setActorPickup", {2}), 1);
  EXPECT_EQ((std::vector<int>{m_host.world.actors[1].score, m_host.world.actors[1].heal, m_host.world.actors[1].ammo}),
            (std::vector<int>{0, 0, 0}));
  // The 0 turns endsRun off; once is not passed and comes out true by default.
  EXPECT_EQ(test::Scene3DCall("setActorEvent", {"1", "boss", "0"}), "Scene3D.setActorEvent ok");
  EXPECT_EQ(enemy.tag, "boss");
  EXPECT_FALSE(enemy.endsRun);
  EXPECT_TRUE(enemy.once);
  EXPECT_EQ(test::Scene3DQuery("setActorActive", {1, 0}), 1);
  EXPECT_EQ(test::Scene3DQuery("actorActive", {1}), 0);
  EXPECT_EQ(test::Scene3DQuery("setActorPosition", {1, 4, 0, 6, 90}), 1);
  EXPECT_EQ(enemy.yawDegrees, 90);

  // Only actors 1 and 2 exist, so id 3 must be answered with 0 by the setting rows and the reading
  // rows alike.
  for (const char* method : {"setActorParams", "setActorPickup", "setActorEvent", "setActorActive",
                             "setActorPosition", "setActorVisual", "actorHp", "actorAlive", "actorY"}) {
    EXPECT_EQ(test::Scene3DQuery(method, {3, 1}), 0) << method << " of an actor that does not exist";
  }
}

// An actor's item follows it at once: offset, turned by both yaws, scaled;
// a dead enemy's lies on its side at its radius; an inactive actor's hides.
TEST_F(ActionMethodsTest, ActorItemsArePlacedFromTheActor) {
  Scene3DItem shown;
  shown.mesh = 1;
  const int item = m_view.AddItem(shown);
  const int enemy = static_cast<int>(test::Scene3DQuery("addActor", {}));
  m_host.world.actors[0].kind = vk3d::ActorKind::Enemy;
  ASSERT_EQ(test::Scene3DQuery("setActorPosition", {double(enemy), 1, 2, 3, 30}), 1);
  // Turn 15, offset (0, 0.5, 0) and scale 0: the item lands at y 2 + 0.5 = 2.5 with yaw 30 + 15 =
  // 45, without a sync call in between.
  ASSERT_EQ(test::Scene3DQuery("setActorVisual", {double(enemy), 0, double(item), 15, 0, 0.5, 0, 0}), 1);
  // The pointer is kept through the syncs below to read the new values; no item is added after
  // this, which could move the transforms.
  const Scene3DItemTransform* t = m_view.FindTransform(item);
  EXPECT_EQ((std::vector<float>{t->position[0], t->position[1], t->rotation[1], t->scale[0]}),
            (std::vector<float>{1, 2.5f, 45, 1}))
      << "a scale of 0 is 1";
  EXPECT_TRUE(m_view.items[0].visible);
  // Writing the field directly bypasses the rows, so the item changes only once SyncActorVisual is
  // called.
  m_host.world.actors[0].alive = false;
  m_host.SyncActorVisual(m_host.world.actors[0]);
  // Tipped by 90 degrees, the item rests at the actor's y of 2 plus its radius of 0.35; the 0.5
  // offset no longer counts.
  EXPECT_EQ((std::vector<float>{t->rotation[0], t->position[1]}), (std::vector<float>{90, 2.35f}));
  EXPECT_TRUE(m_view.items[0].visible) << "a dead enemy stays to be seen";
  // The actor is still dead here, so being inactive has to win over the rule that keeps a dead
  // enemy visible.
  m_host.world.actors[0].active = false;
  m_host.SyncActorVisual(m_host.world.actors[0]);
  EXPECT_FALSE(m_view.items[0].visible);
  EXPECT_TRUE(m_host.actorVisualCache.at(enemy).hidden);
}

TEST_F(ActionMethodsTest, GroupsCollectItemsCollidersAndActors) {
  // A static box has both an item and a collider, so the single setItemGroup below has to put an
  // entry into each of the group's lists.
  const int item = Floor();
  // Added straight to the world, with no row involved; it is the first actor and so has id 1.
  m_host.world.AddScriptActor("npc", "Guide", {}, 0, {});
  EXPECT_EQ(test::Scene3DQuery("setItemGroup", {double(item), 0}), 0) << "group 0";
  EXPECT_EQ(test::Scene3DQuery("setItemGroup", {7, 3}), 0) << "no such item";
  EXPECT_EQ(test::Scene3DQuery("setItemGroup", {double(item), 3}), 1);
  EXPECT_EQ(test::Scene3DQuery("setActorGroup", {1, 0}), 0);
  EXPECT_EQ(test::Scene3DQuery("setActorGroup", {1, 3}), 1);
  EXPECT_EQ(test::Scene3DCall("setActorGroup", {"1", "3"}), "Scene3D.setActorGroup ok");
  // The group already has members by now: setting its centre and radius must not drop them. The
  // 0.5 does not stand as the radius, which the check below finds to be 50.
  EXPECT_EQ(test::Scene3DCall("setGroup", {"3", "1", "2", "3", "0.5"}), "Scene3D.setGroup ok");
  const ActionGroup& group = m_host.groups.at(3);
  EXPECT_EQ(group.items, (std::vector<std::int32_t>{item}));
  EXPECT_EQ(group.colliders, (std::vector<std::int32_t>{m_host.staticItemColliders.at(item)}));
  EXPECT_EQ(group.actors, (std::vector<std::int32_t>{1, 1})) << "joining twice lists the actor twice";
  EXPECT_EQ((std::vector<float>{group.centre.y, group.radius}), (std::vector<float>{2, 50}));
  // Membership is recorded on both sides, in the group's list and on the actor itself.
  EXPECT_EQ(m_host.world.actors[0].group, 3);
}

TEST_F(ActionMethodsTest, NavGridRaisesATinyCellAndLogsItsCells) {
  Floor();
  DebugCapture capture;
  // The cell size of 0.01 is raised to 0.5, so the 4 metre region gives 4 / 0.5 = 8 columns rather
  // than 400.
  const double cells = test::Scene3DQuery("buildNavGrid", {0.01, -2, -2, 2, 2});
  ASSERT_NE(m_host.world.navGrid, nullptr);
  EXPECT_EQ(m_host.world.navGrid->params().cellSize, 0.5f);
  EXPECT_EQ(m_host.world.navGrid->columns(), 8);
  // The row answers the number of walkable cells, the same number the log line reports.
  EXPECT_EQ(cells, m_host.world.navGrid->walkableCount());
  EXPECT_GT(cells, 0);
  EXPECT_TRUE(capture.Contains("[3D action] 経路の地図: 歩ける升目 " + std::to_string(int(cells)) + "（"))
      << capture.Text();
  // Minimum and maximum are both 5 here. The grid built above must go as well, or paths would
  // still be looked up on a region no longer asked for.
  EXPECT_EQ(test::Scene3DCall("buildNavGrid", {"0.5", "5", "5", "5", "5"}), "Scene3D.buildNavGrid ok");
  EXPECT_EQ(m_host.world.navGrid, nullptr) << "an empty region leaves no grid";
}

// The sample's walk on the hill makes this terrain and walk grid.
TEST_F(ActionMethodsTest, TheHillWalkTerrainHasTheWalkGridTheSampleLogs) {
  DebugCapture capture;
  // The answer is the number of chunks: 64 metres in chunks of 16 make 4 each way, 16 in all.
  EXPECT_EQ(test::Scene3DQuery("createTerrainNoise", {17, 64, 64, 3, 4, 0, 0.25, 7, 0.5}), 16);
  EXPECT_TRUE(capture.Contains("[3D action] 地形: 4x4 区画（1 区画 16.0m）")) << capture.Text();
  // Two rocks half sunk into the ground.
  const double rock_a = test::Scene3DQuery("terrainHeight", {-6.3, -2.2}) + 0.4;
  const double rock_b = test::Scene3DQuery("terrainHeight", {8.4, 8.3}) + 0.4;
  // The box is 1.6 high with its centre 0.4 above the ground there, so it reaches 0.4 below that
  // ground height and 1.2 above it.
  ASSERT_GT(test::Scene3DQuery("addStaticBox", {-6.3, rock_a, -2.2, 2.3, 1.6, 2.1}), 0);
  ASSERT_GT(test::Scene3DQuery("addStaticBox", {8.4, rock_b, 8.3, 3.1, 1.6, 1.7}), 0);
  // The count depends on the terrain values, both rocks and this region together; changing any of
  // them here parts the test from the constant in hill_walk_scene.h.
  EXPECT_EQ(test::Scene3DQuery("buildNavGrid", {1, -30, -30, 30, 30, -5, 10}), test::kHillWalkWalkableCells);
}

TEST_F(ActionMethodsTest, BodiesMoveTheirItemsAndAnswerTheirState) {
  // The first value is the shape and the next three the position; a shape number that is not known
  // falls back to a box instead of being refused.
  const int body = static_cast<int>(test::Scene3DQuery("addBody", {7, 1, 2, 3}));
  ASSERT_EQ(body, 1);
  EXPECT_EQ(m_host.world.physics.FindBody(body)->desc.kind, vk3d::BodyShape3D::Box) << "shape 7 is a box";
  // For shape 0 the value after the position, 0.25, is the radius.
  EXPECT_EQ(test::Scene3DQuery("addBody", {0, 0, 5, 0, 0.25}), 2);
  EXPECT_EQ(m_host.world.physics.FindBody(2)->desc.radius, 0.25f);
  EXPECT_EQ((std::vector<double>{test::Scene3DQuery("bodyX", {1}), test::Scene3DQuery("bodyY", {1}), test::Scene3DQuery("bodyZ", {1}), test::Scene3DQuery("bodyAwake", {1})}),
            (std::vector<double>{1, 2, 3, 1}));

  Scene3DItem shown;
  shown.mesh = 1;
  const int item = m_view.AddItem(shown);
  // The scale (2, 0, -1) is judged axis by axis: 2 is taken, and the two that are not above 0
  // become 1.
  EXPECT_EQ(test::Scene3DQuery("setBodyVisual", {1, double(item), 0, 2, 0, -1}), 1);
  const BodyVisual& visual = m_host.bodyVisuals.at(1);
  EXPECT_EQ((std::vector<float>{visual.scale.x, visual.scale.y, visual.scale.z}), (std::vector<float>{2, 1, 1}));
  // m[0] is the x scale and m[13] the body's y. Both are in place without a call to
  // SyncBodyVisuals.
  EXPECT_EQ((std::vector<float>{m_view.items[0].world.m[0], m_view.items[0].world.m[13]}),
            (std::vector<float>{2, 2}))
      << "placed at once";
  EXPECT_EQ(test::Scene3DQuery("setBodyPosition", {1, 4, 5, 6}), 1);
  EXPECT_EQ(test::Scene3DQuery("setBodyVelocity", {1, 0, 3, 0}), 1);
  EXPECT_EQ(m_host.world.physics.FindBody(1)->linearVelocity.y, 3);
  // An impulse adds to the velocity set just before, divided by the mass: 3 + 1 / 1 = 4.
  EXPECT_EQ(test::Scene3DQuery("applyImpulse", {1, 0, 1, 0}), 1);
  EXPECT_EQ(m_host.world.physics.FindBody(1)->linearVelocity.y, 4) << "mass 1";
  // This is the step that carries body poses over to their items, so the z of 6 set above is
  // looked for after it.
  m_host.SyncBodyVisuals();
  EXPECT_EQ(m_view.items[0].world.m[14], 6);

  // A body bound to an item that does not exist still binds and moves nothing.
  EXPECT_EQ(test::Scene3DQuery("setBodyVisual", {2, 99}), 1);
  // Nothing is checked after this call: with body 2 bound to item 99 it only has to return without
  // touching an item.
  m_host.SyncBodyVisuals();
  for (const char* method : {"setBodyVisual", "applyImpulse", "setBodyPosition", "setBodyVelocity", "bodyX",
                             "bodyAwake"}) {
    EXPECT_EQ(test::Scene3DQuery(method, {9}), 0) << method << " of a body that does not exist";
  }

  // Removing a body hides its item and drops the binding, but leaves the item in the view.
  EXPECT_EQ(test::Scene3DCall("removeBody", {"1"}), "Scene3D.removeBody ok");
  EXPECT_FALSE(m_view.items[0].visible);
  EXPECT_EQ(m_host.bodyVisuals.count(1), 0u);
  EXPECT_EQ(m_host.world.physics.FindBody(1), nullptr);
  m_host.world.lastShotBody = 2;
  EXPECT_EQ(test::Scene3DQuery("lastShotBody"), 2);

  // Type 1 between body 2 and body 0. Body ids start at 1, so 0 names no body, and the joint is
  // still made.
  const int joint = static_cast<int>(test::Scene3DQuery("addJoint", {1, 2, 0}));
  EXPECT_EQ(joint, 1);
  EXPECT_EQ(m_host.world.physics.joints[0].desc.type, vk3d::JointType3D::Distance);
  EXPECT_EQ(m_host.world.physics.joints[0].desc.maxDistance, 1) << "a limit of 0 is a rope of 1";
}

// Item ids freed by clearing the view's items are not followed afterwards:
// a new item with the old id is not moved by the old body.
TEST_F(ActionMethodsTest, ClearedItemsAreForgottenByTheBindings) {
  // The body is at y = 3, so an item still following it would show 3 in m[13] instead of the 0
  // expected below.
  const int body = static_cast<int>(test::Scene3DQuery("addBody", {1, 0, 3, 0}));
  Scene3DItem shown;
  shown.mesh = 1;
  ASSERT_EQ(test::Scene3DQuery("setBodyVisual", {double(body), double(m_view.AddItem(shown))}), 1);
  const int floor = Floor();
  ASSERT_EQ(test::Scene3DQuery("setItemGroup", {double(floor), 4}), 1);
  m_view.ClearItems();
  // Clearing restarts the item ids, so this new item gets the very id that the body was bound to.
  const int reused = m_view.AddItem(shown);
  ASSERT_EQ(reused, 1);
  m_host.SyncBodyVisuals();
  EXPECT_EQ(m_view.items[0].world.m[13], 0) << "the new item stays where it was put";
  // Only the members are forgotten; group 4 itself stays, or at(4) would throw.
  EXPECT_TRUE(m_host.groups.at(4).items.empty());
  EXPECT_TRUE(m_host.staticItemColliders.empty());
  EXPECT_EQ(test::Scene3DCall("removeBody", {"1"}), "Scene3D.removeBody ok");
  // Removing a body hides the item bound to it, so staying visible shows that the binding was gone
  // before the removal.
  EXPECT_TRUE(m_view.items[0].visible) << "removing the body leaves the new item alone";
}

TEST_F(ActionMethodsTest, PlayerAndWeaponValuesReachTheWorld) {
  vk3d::ActionWorld3D& world = m_host.world;
  // The radius 0.5 is taken as given, and the gravity is passed as a positive 3 and stored as -3.
  EXPECT_EQ(test::Scene3DCall("setPlayerParams", {"0.5", "-1", "-2", "0", "3"}), "Scene3D.setPlayerParams ok");
  EXPECT_EQ((std::vector<float>{world.player.radius, world.player.height, world.player.stepHeight,
                                world.player.gravity}),
            (std::vector<float>{0.5f, 1.75f, 0.35f, -3}))
      << "the height not above 0 and the negative step are kept; gravity pulls down";
  EXPECT_FLOAT_EQ(world.colliders.Get(world.playerCollider)->radius, 0.5f) << "the capsule is refitted";
  // Health 150 is cut to the maximum of 120 given beside it; a walk speed of 0 leaves the 4 in
  // place, and the run speed becomes 8.
  EXPECT_EQ(test::Scene3DCall("setPlayerStats", {"150", "120", "0", "8"}), "Scene3D.setPlayerStats ok");
  EXPECT_EQ((std::vector<double>{test::Scene3DQuery("playerHp"), double(world.maxHp), world.walkSpeed, world.runSpeed}),
            (std::vector<double>{120, 120, 4, 8}));
  // Damage 0 ends up as 1 and the negative spread as 0, while the range of 5 and the ammunition of
  // 12 are taken as they are.
  EXPECT_EQ(test::Scene3DCall("setWeapon", {"0", "5", "-1", "-4", "0", "12"}), "Scene3D.setWeapon ok");
  EXPECT_EQ((std::vector<double>{double(world.shotDamage), world.shotRange, world.spreadDegrees, double(world.ammo)}),
            (std::vector<double>{1, 5, 0, 12}));
  EXPECT_FALSE(world.autoFire);
  EXPECT_EQ(test::Scene3DCall("setPlayerStart", {"1", "2", "3", "90"}), "Scene3D.setPlayerStart ok");
  EXPECT_EQ((std::vector<double>{test::Scene3DQuery("playerX"), test::Scene3DQuery("playerY"), test::Scene3DQuery("playerZ")}),
            (std::vector<double>{1, 2, 3}));
  // Set to something other than the start's 90, so that the query's answer shows which of the two
  // yaws it reads.
  world.playerYaw = 10;
  EXPECT_NEAR(test::Scene3DQuery("playerYaw"), 90, 1e-4) << "the camera's yaw, not the model's facing";
  EXPECT_EQ(test::Scene3DCall("setPlayerModel", {"4", "180"}), "Scene3D.setPlayerModel ok");
  EXPECT_EQ(m_host.playerModel, 4);
  // Score and kills are plain counters set by hand here; the count of living enemies comes from
  // the actors, of which there are none.
  world.score = 7;
  world.kills = 2;
  EXPECT_EQ((std::vector<double>{test::Scene3DQuery("playerScore"), test::Scene3DQuery("playerKills"), test::Scene3DQuery("aliveEnemyCount")}),
            (std::vector<double>{7, 2, 0}));
}

TEST_F(ActionMethodsTest, CameraLookAndEventRowsKeepWhatIsNotAboveTheirLimits) {
  vk3d::ActionCameraRig3D& rig = m_host.world.camera;
  // Eye height 0 and target height -1 keep 1.6 and 1.4, the distance of 5 is taken, and the field
  // of view of 200 is lowered to 150.
  EXPECT_EQ(test::Scene3DCall("setCameraMode", {"1", "0", "5", "-1", "200"}), "Scene3D.setCameraMode ok");
  EXPECT_TRUE(rig.thirdPerson);
  EXPECT_EQ((std::vector<float>{rig.eyeHeight, rig.distance, rig.targetHeight, rig.fieldOfViewDegrees}),
            (std::vector<float>{1.6f, 5, 1.4f, 150}));
  // The 150 checked after this comes from the call before, so a refused value keeps the current
  // one and does not go back to a default.
  EXPECT_EQ(test::Scene3DCall("setCameraMode", {"2", "0", "0", "0", "1"}), "Scene3D.setCameraMode ok");
  EXPECT_FALSE(rig.thirdPerson) << "only mode 1 follows";
  EXPECT_EQ(rig.fieldOfViewDegrees, 150) << "a field of view of 1 is kept";
  // The two values are judged apart: sensitivity 0 is refused and 0.0025 stays, while the
  // inversion is still switched on.
  EXPECT_EQ(test::Scene3DCall("setLookSensitivity", {"0", "1"}), "Scene3D.setLookSensitivity ok");
  EXPECT_TRUE(rig.invertY);
  EXPECT_EQ(rig.lookSensitivity, 0.0025f);
  EXPECT_EQ(test::Scene3DCall("setClearedEvent", {"1", "0"}), "Scene3D.setClearedEvent ok");
  EXPECT_TRUE(m_host.world.clearedEnabled);
  EXPECT_FALSE(m_host.world.clearedEndsRun);
  // Without a second argument the event ends the run; the cap test passes 0 there to get the
  // opposite.
  EXPECT_EQ(test::Scene3DCall("pushActionEvent", {"door"}), "Scene3D.pushActionEvent ok");
  ASSERT_EQ(m_host.world.events.size(), 1u);
  EXPECT_EQ(m_host.world.events[0].tag, "door");
  EXPECT_TRUE(m_host.world.events[0].endsRun);
}

// Every table a script fills one entry at a time stops at its cap: the add
// past it answers the row's failure value, leaves the table as it was and
// is said in one line, which a second refusal does not repeat.
TEST_F(ActionMethodsTest, EveryTableAScriptFillsStopsAtItsCap) {
  // The fixture clears items and mesh data but not materials, so this test empties them itself,
  // here and at its end.
  m_view.materials.clear();
  const int box = static_cast<int>(test::Scene3DQuery("createBox"));
  ASSERT_GT(box, 0);
  int serial = 0;
  // Each HUD text needs a new key, k1, k2 and so on: a key already in use replaces its text, and
  // the table would not grow.
  const auto key = [&serial] { return "k" + std::to_string(++serial); };
  struct Cap {
    std::string line;  // its notice, before "が上限の <cap> に達したので足しません"
    std::size_t cap;
    std::function<void()> fill;  // to the cap, or empty to add one by one
    std::function<double()> add;
    std::function<std::size_t()> size;
    // The failure answer; none where the row answers "ok" either way.
    std::optional<double> refused;
  };
  vk3d::ActionWorld3D& world = m_host.world;
  // The order matters. The collider entry needs room for an instanced item, so the item table is
  // filled last. Rows that answer "ok" either way are turned into 1 or 0 and carry no failure
  // value.
  const std::vector<Cap> caps = {
      {"[3D action] 体の数", vk3d::PhysicsWorld3D::kMaxBodies, {}, [] { return test::Scene3DQuery("addBody"); },
       [&world] { return world.physics.bodies.size(); }, 0},
      {"[3D action] 関節の数", vk3d::PhysicsWorld3D::kMaxJoints, {},
       [] { return test::Scene3DQuery("addJoint", {0, 1, 2}); }, [&world] { return world.physics.joints.size(); }, 0},
      {"[3D action] アクターの数", vk3d::ActionWorld3D::kMaxActors, {},
       [] { return test::Scene3DQuery("addActor", {0, 0, 1, 0, 1}, "npc", 0); },
       [&world] { return world.actors.size(); }, 0},
      {"[3D action] 待っているイベントの数", vk3d::ActionWorld3D::kMaxEvents, {},
       [] { return test::Scene3DCall("pushActionEvent", {"e", "0"}) == "Scene3D.pushActionEvent ok" ? 1.0 : 0.0; },
       [&world] { return world.events.size(); }, std::nullopt},
      {"[3D action] ストリーミングのモデルの数", Scene3DActionHost::kMaxStreamedModels, {},
       [] { return test::Scene3DQuery("addStreamedModel", {0, 1, 2, 3}, "far.glb", 0); },
       [this] { return m_host.streamedModels.size(); }, 0},
      {"[3D action] HUD の文字の数", Scene3DActionHost::kMaxHudTexts, {},
       [&key] { return test::Scene3DCall("setHudText", {key(), "text"}) == "Scene3D.setHudText ok" ? 1.0 : 0.0; },
       [this] { return m_host.hudTexts.size(); }, std::nullopt},
      {"[3D] 材質の数", Scene3DView::kMaxMaterials, {}, [] { return test::Scene3DQuery("createMaterial"); },
       [this] { return m_view.materials.size(); }, 0},
      // The colliders fill from one instanced item with a copy for each
      // place left; a static box then finds no room for its collider.
      {"[3D action] 当たりの数", vk3d::CollisionScene3D::kMaxColliders,
       [this, box] {
         const int item = CreateSceneInstances(box, 0, 20000);
         // Other colliders, the player's among them, already take places, so the room left is
         // measured at this moment and not written as a number.
         const auto left =
             static_cast<std::int32_t>(vk3d::CollisionScene3D::kMaxColliders) - m_host.world.colliders.Size();
         // A failed assertion leaves only this lambda, not the test; the size check after the fill
         // then stops the test itself.
         ASSERT_TRUE(m_view.SetInstanceCount(item, left));
         // The row answers how many colliders it added, so all the places left are used up
         // exactly.
         EXPECT_EQ(test::Scene3DQuery("addInstanceColliders", {double(item), 1}), left);
       },
       [] { return test::Scene3DQuery("addStaticBox"); },
       [&world] { return static_cast<std::size_t>(world.colliders.Size()); }, 0},
      {"[3D] アイテムの数", Scene3DView::kMaxItems, {},
       [box] { return test::Scene3DQuery("addItem", {double(box)}); }, [this] { return m_view.items.size(); }, 0},
  };
  for (const Cap& cap : caps) {
    SCOPED_TRACE(cap.line);
    // A new capture for each table, so that a notice from an earlier one cannot be found here.
    DebugCapture capture;
    if (cap.fill) {
      cap.fill();
    } else {
      while (cap.size() < cap.cap) {
        const std::size_t before = cap.size();
        const double answer = cap.add();
        // It has to be fatal: if an add were refused below the cap the size would stop growing and
        // this loop would never end.
        ASSERT_EQ(cap.size(), before + 1) << "refused at " << before;
        if (cap.refused) ASSERT_NE(answer, *cap.refused);
      }
    }
    ASSERT_EQ(cap.size(), cap.cap);
    const std::string notice = cap.line + "が上限の " + std::to_string(cap.cap) + " に達したので足しません";
    EXPECT_FALSE(capture.Contains(notice)) << "said only when refused";
    // Rows without a failure value give 1 even when refused, so for them it is the size check that
    // shows nothing was added.
    EXPECT_EQ(cap.add(), cap.refused.value_or(1));
    EXPECT_EQ(cap.size(), cap.cap);
    EXPECT_TRUE(capture.Contains(notice)) << capture.Text();
    // Drops the first notice, so that the search below sees only what the second refusal writes.
    capture.Clear();
    EXPECT_EQ(cap.add(), cap.refused.value_or(1));
    EXPECT_EQ(cap.size(), cap.cap);
    EXPECT_FALSE(capture.Contains(notice)) << "said once";
  }
  // A full table still takes what replaces an entry, and a reset empties it.
  EXPECT_EQ(test::Scene3DCall("setHudText", {"k1", "other"}), "Scene3D.setHudText ok");
  // k1 was the first key made, so its entry is at the front, and replacing it has not moved it.
  EXPECT_EQ(m_host.hudTexts.front().text, "other");
  m_host.Reset();
  // The body table was full before the reset; id 1 shows that both its entries and its numbering
  // start over.
  EXPECT_EQ(test::Scene3DQuery("addBody"), 1);
  m_view.materials.clear();
  // The material table belongs to the view and not to the host, so it is emptied and its cap state
  // put back by hand for the tests that follow.
  m_view.materialCap = vk3d::TableCap3D{};
}

TEST_F(ActionMethodsTest, ResetEmptiesTheTablesAndTheEventLog) {
  Floor();
  test::Scene3DQuery("addBody");
  // Binds body 1 to item 1, the floor, so that the table of body visuals has an entry to lose.
  test::Scene3DQuery("setBodyVisual", {1, 1});
  // The id alone is enough to make a group; its centre and radius keep their defaults.
  test::Scene3DQuery("setGroup", {2});
  test::Scene3DQuery("addActor", {});
  m_host.playerModel = 3;
  m_host.crosshairEnabled = false;
  m_host.eventLog = {"kill", "trigger"};
  EXPECT_EQ(test::Scene3DQuery("lastActionEventCount"), 2);
  // The index counts from 0, so 1 asks for the second entry of the log.
  ModuleQueryArg index{1, 1, false, {}};
  // This row answers with text, so it is looked up in the table of rows and called directly, and
  // its text field is read.
  for (const ModuleQueryRow& row : test::Scene3DRowsObject().queries) {
    if (row.method == "lastActionEvent") {
      EXPECT_EQ(row.fn(ModuleQuery{"Scene3D", "lastActionEvent", {&index, 1}})->text, "trigger");
    }
  }
  EXPECT_EQ(test::Scene3DCall("actionReset"), "Scene3D.actionReset ok");
  EXPECT_TRUE(m_host.groups.empty());
  EXPECT_TRUE(m_host.staticItemColliders.empty());
  EXPECT_TRUE(m_host.bodyVisuals.empty());
  EXPECT_TRUE(m_host.world.actors.empty());
  EXPECT_TRUE(m_host.world.physics.bodies.empty());
  EXPECT_TRUE(m_host.eventLog.empty());
  // The two settings changed above go back to their defaults: no player model and the crosshair
  // shown.
  EXPECT_EQ(m_host.playerModel, 0);
  EXPECT_TRUE(m_host.crosshairEnabled);
  EXPECT_EQ(m_view.items.size(), 1u) << "scene items stay";
}

TEST(ActionHostFiles, StreamedModelFilesAreReadThroughTheResolver) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "action_host_files";
  std::filesystem::create_directories(folder);
  // Four bytes are enough, since the read hands back the contents without parsing them as a model.
  std::ofstream(folder / "tree.glb", std::ios::binary) << "glTF";
  // Opening the stream creates the file; nothing is written, so it exists with a length of 0.
  std::ofstream(folder / "empty.glb", std::ios::binary).flush();
  // The resolver is one instance for the whole program, so it is reset before use and again at the
  // end, or later tests would inherit this folder.
  StorageResolver::Instance().Reset();
  StorageResolver::Instance().SetBaseDir((folder.string() + "/"));
  // Starts with one byte so that the check after the failed read shows the buffer being emptied,
  // not merely left alone.
  std::vector<std::uint8_t> bytes = {1};
  EXPECT_FALSE(ReadResolvedModelBytes("", &bytes));
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(ReadResolvedModelBytes("TREE.glb", &bytes)) << "names match without regard to case";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "glTF");
  EXPECT_FALSE(ReadResolvedModelBytes("empty.glb", &bytes)) << "an empty file is not a model";
  EXPECT_FALSE(ReadResolvedModelBytes("missing.glb", &bytes));
  EXPECT_FALSE(ReadResolvedModelBytes("pack:///tree.glb", &bytes)) << "no packs are mounted";
  StorageResolver::Instance().Reset();
}

}  // namespace
}  // namespace torvex
