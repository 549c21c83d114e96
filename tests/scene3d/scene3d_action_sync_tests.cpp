// What the action host shows of its world on models, on a stand-in
// renderer: actors' models with the clip of their state, bodies' models,
// the player model, and colliders made from a placed model's triangles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/model_test_files.h"
#include "tests/scene3d/scene3d_rows.h"
#include "tests/tools/gltf_writer.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Models written to a temporary folder are loaded by script calls, tied to an actor, a body, the
// player or a collider, and read back to see where they stand and which clip they play. The view,
// the action host and the storage resolver are shared instances, so SetUp points them at the fake
// renderer and the folder, and TearDown undoes that. After Placed has loaded and placed a model, a
// test changes the host's world directly or by script and checks the model.
class ActionSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder; a
    // leftover under the same id is removed before writing.
    m_base = fs::temp_directory_path() / ("torvex_scene3d_sync_" + std::to_string(::getpid()));
    fs::remove_all(m_base);
    // The strip's clips are "idle" and "walk"; its copy names them "die" and "walk".
    torvex_test::GltfModel dying = torvex_test::SkinnedStripModel();
    dying.root.members["animations"].elements[0].members["name"].text = "die";
    test::WriteModelFile(m_base / "strip.glb", torvex_test::WriteGlbModel(torvex_test::SkinnedStripModel()));
    test::WriteModelFile(m_base / "dying.glb", torvex_test::WriteGlbModel(dying));
    const std::string box = torvex_test::WriteEmbeddedGltf(torvex_test::TexturedBoxModel());
    test::WriteModelFile(m_base / "box.gltf", test::TextBytes(box));
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(m_base.string() + "/");
    m_view.renderer = &m_fake;
    m_fake.initializeSucceeds = m_fake.meshesSucceed = m_fake.texturesSucceed = true;
    ASSERT_TRUE(m_view.Begin(64, 64));
    m_host.Reset();
  }
  void TearDown() override {
    m_host.Reset();
    m_view.End();
    // m_fake dies with the fixture while the view lives on, so the view must go back to its own
    // renderer here.
    m_view.renderer = &m_view.ownRenderer;
    StorageResolver::Instance().Reset();
    fs::remove_all(m_base);
  }
  // Loads and places a model file; its id.
  int Placed(const std::string& path) {
    const int id = static_cast<int>(test::Scene3DQuery("loadModel", {0}, path, 0));
    // EXPECT, since a failing ASSERT returns without a value and so does not compile in a function
    // that returns an int.
    EXPECT_GT(id, 0) << path;
    EXPECT_GT(test::Scene3DQuery("addModel", {double(id)}), 0) << path;
    return id;
  }

  fs::path m_base;
  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
  test::FakeRenderer3D m_fake;
};

TEST_F(ActionSyncTest, ActorModelsFollowTheActorAndPlayTheClipOfItsState) {
  const int model_id = Placed("dying.glb");
  Scene3DModel* model = m_view.FindModel(model_id);
  const int actor_id = static_cast<int>(test::Scene3DQuery("addActor", {}));
  ASSERT_EQ(test::Scene3DQuery("setActorPosition", {double(actor_id), 1, 0, 2, 30}), 1);
  // The actor stands at (1, 0, 2); the visual adds 0.5 to the height and 15 degrees to the turn,
  // which gives (1, 0.5, 2) at scale 2.
  ASSERT_EQ(test::Scene3DQuery("setActorVisual", {double(actor_id), double(model_id), 0, 15, 0, 0.5, 0, 2}), 1);
  const vk3d::NodeTransform& t = model->placement;
  EXPECT_EQ((std::vector<float>{t.translation[0], t.translation[1], t.translation[2], t.scale[1]}),
            (std::vector<float>{1, 0.5f, 2, 2}));
  // A quaternion holds the sine of half the angle: 45 / 2 = 22.5 degrees, in radians, gives about
  // 0.383.
  EXPECT_NEAR(t.rotation.y, std::sin(22.5f * 0.017453292f), 1e-6) << "a turn of 30 + 15 degrees";
  EXPECT_EQ(model->clip, -1) << "no clip of the idle names";

  vk3d::ActionActor3D& actor = m_host.world.actors[0];
  const std::int32_t die = model->FindAnimation("die"), walk = model->FindAnimation("walk");
  struct Step {
    vk3d::ActorAiState state;
    std::int32_t clip;
    bool loop;
  };
  // The order matters: Attack follows Chase so that there is a walk to go on with, and the second
  // Chase must find it still playing.
  const Step steps[] = {
      {vk3d::ActorAiState::Chase, walk, true},
      {vk3d::ActorAiState::Attack, walk, true},  // no attack clip: the walk goes on
      {vk3d::ActorAiState::Chase, walk, true},
      {vk3d::ActorAiState::Dead, die, false},  // death plays once
  };
  for (const Step& step : steps) {
    actor.aiState = step.state;
    m_host.SyncActorVisual(actor);
    EXPECT_EQ(model->clip, step.clip) << static_cast<int>(step.state);
    EXPECT_EQ(model->loop, step.loop) << static_cast<int>(step.state);
  }
  EXPECT_EQ(model->fadeDuration, 0.2f);
  model->time = 0.7f;
  m_host.SyncActorVisual(actor);
  EXPECT_EQ(model->time, 0.7f) << "an unchanged state does not start its clip again";

  EXPECT_TRUE(model->visible);
  actor.active = false;
  m_host.SyncActorVisuals();
  EXPECT_FALSE(model->visible);
}

TEST_F(ActionSyncTest, BodiesMoveTheirModelsEvenWithoutTheirItem) {
  const int model_id = Placed("box.gltf");
  Scene3DItem plain;
  plain.mesh = 1;
  const int item = m_view.AddItem(plain);
  const int body = static_cast<int>(test::Scene3DQuery("addBody", {1, 3, 4, 5}));
  // Item 99 was never added, so the model has to follow the body on its own. The placement is read
  // without a sync call in between.
  ASSERT_EQ(test::Scene3DQuery("setBodyVisual", {double(body), 99, double(model_id), 2, 2, 2}), 1);
  const vk3d::NodeTransform& t = m_view.FindModel(model_id)->placement;
  EXPECT_EQ((std::vector<float>{t.translation[0], t.translation[1], t.translation[2], t.scale[0]}),
            (std::vector<float>{3, 4, 5, 2}));
  // m[12] is the x translation; it would read 3 if the body had moved this item.
  EXPECT_EQ(m_view.FindItem(item)->world.m[12], 0) << "no other item moves";
  test::Scene3DCall("removeBody", {std::to_string(body)});
  EXPECT_FALSE(m_view.FindModel(model_id)->visible) << "the removed body's model is hidden";
}

TEST_F(ActionSyncTest, PlayerModelShowsInTheFollowViewAndWalksAboveItsSpeed) {
  const int model_id = Placed("strip.glb");
  Scene3DModel* model = m_view.FindModel(model_id);
  test::Scene3DCall("setPlayerModel", {std::to_string(model_id), "90"});
  m_host.world.player.position = vk3d::Vec3{2, 1, -3};
  m_host.world.camera.thirdPerson = false;
  m_host.SyncActorVisuals();
  EXPECT_FALSE(model->visible) << "first person";
  m_host.world.camera.thirdPerson = true;
  // The horizontal speed is hypot(0.2, 0.2) = 0.28, too slow for walking, and the 5 on the y axis
  // must not count. The 0.3 on both axes further down gives 0.42, which walks.
  m_host.world.player.velocity = vk3d::Vec3{0.2f, 5, 0.2f};
  m_host.SyncActorVisuals();
  EXPECT_TRUE(model->visible);
  EXPECT_EQ((std::vector<float>{model->placement.translation[0], model->placement.translation[2]}),
            (std::vector<float>{2, -3}));
  EXPECT_EQ(model->clip, model->FindAnimation("idle")) << "falling is not walking";
  m_host.world.player.velocity = vk3d::Vec3{0.3f, 0, 0.3f};
  m_host.SyncActorVisuals();
  EXPECT_EQ(model->clip, model->FindAnimation("walk"));
  EXPECT_TRUE(model->loop);
}

TEST_F(ActionSyncTest, ModelCollidersTakeTheCurrentPoseAndSkipMeshesTheFileLacks) {
  const int model_id = Placed("box.gltf");
  EXPECT_EQ(test::Scene3DCall("addModelCollider", {std::to_string(model_id)}), "Scene3D.addModelCollider ok");
  // The first collider was made at the old place; moving the model before the second one shows
  // that the pose is read at the time of the call.
  ASSERT_EQ(test::Scene3DCall("setModelTransform", {std::to_string(model_id), "5", "0", "0"}),
            "Scene3D.setModelTransform ok");
  const int before = m_host.world.colliders.Size();
  EXPECT_EQ(test::Scene3DQuery("addModelCollider", {double(model_id)}), 12) << "the box's triangles";
  ASSERT_EQ(m_host.world.colliders.Size(), before + 1);
  // Ids count from 1 in the order of adding, so the new collider's id is the new size.
  const vk3d::Collider3D* collider = m_host.world.colliders.Get(before + 1);
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->tag, "model" + std::to_string(model_id));
  // The box is one unit wide around its middle, so at x = 5 it spans 4.5 to 5.5; untransformed
  // triangles would give -0.5 to 0.5.
  EXPECT_FLOAT_EQ(collider->worldBox.min[0], 4.5f) << "where the model stands now";
  EXPECT_FLOAT_EQ(collider->worldBox.max[0], 5.5f);

  EXPECT_EQ(test::Scene3DQuery("addModelCollider", {double(model_id + 1)}), 0) << "no such model";
  // Indices past the end of the mesh list and a negative one, set in the loaded document, must
  // give 0 triangles and no collider.
  for (const std::int32_t bad : {1, 7, -2}) {
    m_view.FindModel(model_id)->document.nodes[0].mesh = bad;
    EXPECT_EQ(test::Scene3DQuery("addModelCollider", {double(model_id)}), 0) << bad;
  }
  EXPECT_EQ(m_host.world.colliders.Size(), before + 1) << "nothing added";
}

}  // namespace
}  // namespace torvex
