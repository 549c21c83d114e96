// The Scene3D rows of the scene3d module on a view whose renderer is a
// stand-in: the answers of begin, attach, setActive and end in both script
// forms, the readiness and device-lost getters, and the per-frame draw's
// nothing-to-draw line; the items with their transforms, tweens, spins and
// instances, and the camera, light and environment setters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_module.h"
#include "runtime/scene3d/view/scene3d_tweens.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/scene3d_rows.h"

namespace torvex {
namespace {

// The simple script form takes its arguments as text and answers with a line of text such as
// "Scene3D.begin ok". Some rows say ok here even when nothing was done, so tests that need the
// real outcome ask through Query or look at the view.
std::string Call(const std::string& method, const std::vector<std::string>& args = {}) {
  return test::Scene3DCall(method, args);
}

// The number form. Arguments and answer are doubles, so ids come back as doubles and are cast to
// int before they index anything. Zero is the answer for a refused or failed request.
double Query(const std::string& method, const std::vector<double>& args = {}) {
  return test::Scene3DQuery(method, args);
}

// Runs the rows against the process-wide view with its renderer pointer swapped for the fake. As
// the view outlives each test, anything a test changes on it has to be undone here or by the test
// itself, or it leaks into the next one.
class Scene3DViewRowsTest : public ::testing::Test {
 protected:
  // The camera and frame settings are copied before the test body runs, because the setters write
  // straight into the shared view and TearDown puts these copies back.
  void SetUp() override {
    m_view.active = false;
    m_view.renderer = &m_fake;
    m_view.deviceLost = false;
    m_camera = m_view.camera;
    m_settings = m_view.frameSettings;
  }
  // End runs while the view still points at the fake. The pointer must then go back to the view's
  // own renderer before the fixture is destroyed, since m_fake dies with it and the process-wide
  // view would keep a dangling pointer.
  void TearDown() override {
    m_view.End();
    m_view.renderer = &m_view.ownRenderer;
    m_view.camera = m_camera;
    m_view.frameSettings = m_settings;
    // Zero stands for "no frame drawn yet", so the first frame of a later test advances its tweens
    // by nothing instead of by the time since this test.
    m_view.lastTickMs = 0;
  }
  vk3d::Camera3D m_camera;
  vk3d::FrameSettings3D m_settings;
  Scene3DView& m_view = GetScene3DView();
  test::FakeRenderer3D m_fake;
};

// The fake refuses to initialise until initializeSucceeds is set, so the first half sees the
// failure answers and the second half the successes, on the same view.
TEST_F(Scene3DViewRowsTest, AnswersFollowWhetherTheRendererStarts) {
  EXPECT_EQ(Call("begin"), "Scene3D.begin unavailable");
  EXPECT_EQ(Query("begin", {320, 180}), 0);
  EXPECT_FALSE(m_view.active) << "a failed begin does not activate";
  EXPECT_EQ(Call("attach", {"3"}), "Scene3D.attach failed");
  EXPECT_EQ(Query("attach", {3}), 0);
  EXPECT_EQ(Query("isReady"), 0);

  m_fake.initializeSucceeds = true;
  // A size of 0 by 0 becomes the default 1280x720. Width and height are limited separately: 10000
  // by 300 further down becomes 8192 by 300, with no attempt to keep the aspect.
  EXPECT_EQ(Call("begin", {"0", "0"}), "Scene3D.begin ok");
  EXPECT_EQ(m_fake.width, 1280);
  EXPECT_EQ(m_fake.height, 720);
  EXPECT_EQ(Query("begin", {10000, 300}), 1);
  EXPECT_EQ(m_fake.width, 8192);
  EXPECT_EQ(m_fake.height, 300);
  EXPECT_EQ(Query("isReady"), 1);
  // Refused layers leave the view unattached; 20 lies past the end and -1 before the start, while
  // 5 is accepted and recorded in layerIndex.
  EXPECT_EQ(Call("attach", {"20"}), "Scene3D.attach failed");
  EXPECT_EQ(Call("attach", {"-1"}), "Scene3D.attach failed");
  EXPECT_EQ(Call("attach", {"5"}), "Scene3D.attach ok");
  EXPECT_EQ(m_view.layerIndex, 5);
  EXPECT_EQ(Call("setActive", {"0"}), "Scene3D.setActive ok");
  EXPECT_FALSE(m_view.active);
  // With no argument setActive counts as switching on, which is why the view is active again after
  // the explicit 0 above.
  EXPECT_EQ(Call("setActive"), "Scene3D.setActive ok");
  EXPECT_TRUE(m_view.active);
  EXPECT_EQ(Call("end"), "Scene3D.end ok");
  EXPECT_FALSE(m_view.active);
  EXPECT_EQ(m_view.layerIndex, -1);
  EXPECT_EQ(Query("isReady"), 1) << "the target outlives the end";
}

// The flag is set by hand because the fake has no device to lose. Reading it also clears it, so a
// script that polls sees one loss once.
TEST_F(Scene3DViewRowsTest, DeviceLostIsAnsweredOnceAndDrawCountIsTheViews) {
  m_view.deviceLost = true;
  EXPECT_EQ(Query("takeDeviceLost"), 1);
  EXPECT_EQ(Query("takeDeviceLost"), 0);
  m_view.drawCount = 7;
  EXPECT_EQ(Query("drawCount"), 7);
  // SetUp does not reset the count, so the test puts the shared view's value back itself.
  m_view.drawCount = 0;
}

// The terrain lives in the process-wide action host, not in the view, so the fixture does not
// clean it up. The test resets terrain and world both before and after.
TEST_F(Scene3DViewRowsTest, TerrainRowsAnswerInBothForms) {
  Scene3DActionHost& host = GetScene3DActionHost();
  host.terrain.reset();
  host.world.Reset();
  EXPECT_EQ(Query("terrainHeight", {3, 5}), 0);
  EXPECT_EQ(Query("terrainSlope", {3, 5}), 0);
  EXPECT_EQ(Query("createTerrainNoise", {65}), 0) << "no renderer yet";
  // The same request that gave 0 in the number form answers ok here: the simple form does not
  // report that there was no renderer.
  EXPECT_EQ(Call("createTerrainNoise"), "Scene3D.createTerrainNoise ok");
  EXPECT_EQ(Call("createTerrainFromImage", {"missing.png"}), "Scene3D.createTerrainFromImage ok");
  EXPECT_EQ(Query("createTerrainFromImage"), 0);

  // Sets readiness on the fake directly instead of going through Begin; terrain needs a ready
  // renderer and meshes that upload.
  m_fake.ready = true;
  m_fake.meshesSucceed = true;
  // 65 points a side make 64 cells. With the chunk size taken as 32 that is 64 / 32 = 2 chunks a
  // side, so 2 x 2 = 4 is the answer.
  EXPECT_EQ(Query("createTerrainNoise", {65, 64, 64, 10, 3}), 4) << "chunk cells 3 count as 32";
  ASSERT_NE(host.terrain, nullptr);
  EXPECT_EQ(host.terrain->desc().heightScale, 10);
  EXPECT_FLOAT_EQ(static_cast<float>(Query("terrainHeight", {3, 5})), host.TerrainHeightAt(3, 5));
  EXPECT_FLOAT_EQ(static_cast<float>(Query("terrainSlope", {3, 5})), host.TerrainSlopeAt(3, 5));
  // The 8 does not become the grid width, which comes out as 65, and the size is 256 rather than
  // the 64 of the call before, which shows that the earlier terrain was replaced.
  EXPECT_EQ(Call("createTerrainNoise", {"8"}), "Scene3D.createTerrainNoise ok");
  EXPECT_EQ(host.terrain->desc().gridWidth, 65);
  EXPECT_EQ(host.terrain->desc().sizeX, 256) << "the defaults of the simple form";
  m_view.ClearItems();
  host.terrain.reset();
  host.world.Reset();
}

// In a process of its own, where nothing was drawn before.
TEST_F(Scene3DViewRowsTest, NothingToDrawIsWrittenOncePerProcess) {
  // Set before the death test so that the child, which runs this body from its start, also has a
  // renderer that initialises.
  m_fake.initializeSucceeds = true;
  // The threadsafe style runs the test binary afresh for the child instead of only forking. The
  // once-per-process state is therefore untouched there, whatever tests ran earlier in this
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child cannot hand its capture back, so it prints the count to stderr, where the pattern is
  // matched, and leaves through _Exit without running the fixture's TearDown.
  EXPECT_EXIT(
      {
        DebugCapture capture;
        for (int round = 0; round < 2; ++round) {
          // An exit code other than 0 makes a failed begin show up as a failed test rather than as
          // a missing line.
          if (!m_view.Begin(64, 64)) std::_Exit(2);
          // Two rounds of two frames give four chances to write the line, so the single hit covers
          // both repeated frames and a new begin after an end.
          m_view.DrawFrame();
          m_view.DrawFrame();
          m_view.End();
        }
        const std::string text = capture.Text();
        const std::string line = "[3D] 置いてある物が 0 件（描くものが無い）";
        const std::size_t first = text.find(line);
        const bool again = first != std::string::npos && text.find(line, first + 1) != std::string::npos;
        std::fprintf(stderr, "lines: %d\n", first == std::string::npos ? 0 : again ? 2 : 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "lines: 1");
}

// Curve 1 at half is 1 - 0.5^3 = 0.875 and curve 2 is 0.5^3 = 0.125. The numbers 7 and -1 name no
// curve and give 0.5 like the linear 0. Progress outside 0 to 1 is clamped for all of the listed
// numbers.
TEST(Scene3DEasing, CurvesAtHalfAndTheEnds) {
  const struct {
    int easing;
    float half;
  } cases[] = {{0, 0.5f}, {1, 0.875f}, {2, 0.125f}, {3, 0.5f}, {7, 0.5f}, {-1, 0.5f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(ApplyEasing(0.5f, c.easing), c.half) << c.easing;
    EXPECT_EQ(ApplyEasing(-0.2f, c.easing), 0.0f) << c.easing;
    EXPECT_EQ(ApplyEasing(1.5f, c.easing), 1.0f) << c.easing;
  }
  // Curve 3 meets the straight line at half, so a second point tells them apart: 3 * 0.25^2 - 2 *
  // 0.25^3 = 0.15625, where linear would give 0.25.
  EXPECT_FLOAT_EQ(ApplyEasing(0.25f, 3), 0.15625f);
  // NaN fails every ordered comparison, so an ordinary pair of range checks could let it through
  // into the transforms; it has to count as 0.
  EXPECT_EQ(ApplyEasing(std::nanf(""), 2), 0.0f);
}

// Item ids count from 1, and id n sits at index n - 1 of both items and transforms. The two lists
// have to stay the same length for these helpers to work.
class Scene3DItemRowsTest : public Scene3DViewRowsTest {
 protected:
  // Mesh 4 and material 2 were not created by anything; addItem takes the numbers as they are, so
  // these tests need no ready renderer.
  int AddBox() { return static_cast<int>(Query("addItem", {4, 2})); }
  // For an id of 0 the subtraction wraps to a huge index, and at() throws instead of reading
  // outside the list.
  const Scene3DItemTransform& TransformOf(int id) { return m_view.transforms.at(static_cast<std::size_t>(id - 1)); }
  const vk3d::Matrix4& WorldOf(int id) { return m_view.items.at(static_cast<std::size_t>(id - 1)).world; }
  // Steps in frames of 1/60 s, the rate at which the script's frame counts are turned into
  // seconds. It calls AdvanceTweens directly, so the clock and the per-frame limit of DrawFrame
  // play no part.
  void Advance(int frames) {
    for (int i = 0; i < frames; ++i) m_view.AdvanceTweens(1.0f / 60.0f);
  }
};

TEST_F(Scene3DItemRowsTest, AddedItemsAndTheirTransforms) {
  // Mesh 0 means "no mesh" and is refused without using up an id, so the box added next still gets
  // 1.
  EXPECT_EQ(Query("addItem", {0, 1}), 0);
  EXPECT_TRUE(m_view.items.empty());
  const int box = AddBox();
  ASSERT_EQ(box, 1);
  EXPECT_EQ(m_view.items[0].mesh, 4);
  EXPECT_EQ(m_view.items[0].material, 2);
  EXPECT_EQ(Call("setItemTransform", {"2"}), "Scene3D.setItemTransform failed");
  EXPECT_EQ(Call("setItemTransform", {"0"}), "Scene3D.setItemTransform failed");
  // After the id come position, rotation in degrees and scale. The x scale of 0 is the edge case:
  // the matrix gets a tiny scale in its place, while the stored transform keeps what was asked.
  EXPECT_EQ(Call("setItemTransform", {"1", "5", "6", "7", "0", "90", "0", "0", "2", "3"}), "Scene3D.setItemTransform ok");
  EXPECT_EQ(TransformOf(box).scale[0], 0.0f) << "the stored scale keeps its 0";
  const vk3d::Matrix4& world = WorldOf(box);
  // A quarter turn about y sends x to -z, scaled by the 0.0001 that stands for 0.
  EXPECT_NEAR(world.At(2, 0), -0.0001f, 1e-7);
  EXPECT_NEAR(world.At(1, 1), 2.0f, 1e-5);
  // The same turn sends z to +x, so column 2 carries the z scale of 3 in its x row. Column 3 holds
  // the position, which neither rotation nor scale touches.
  EXPECT_NEAR(world.At(0, 2), 3.0f, 1e-5);
  EXPECT_EQ(world.At(0, 3), 5.0f);
  EXPECT_EQ(world.At(2, 3), 7.0f);

  // A hidden slot (mesh 0) keeps its visibility and levels of detail but
  // still takes opacity and shadow flags.
  m_view.items[0].mesh = 0;
  // The simple form says ok although the slot stays visible; the number form of setItemLod just
  // below does report its refusal with 0.
  EXPECT_EQ(Call("setItemVisible", {"1", "0"}), "Scene3D.setItemVisible ok");
  EXPECT_EQ(Query("setItemLod", {1, 5, 10, 6, 20}), 0);
  EXPECT_EQ(Call("setItemOpacity", {"1", "2.5"}), "Scene3D.setItemOpacity ok");
  EXPECT_EQ(Call("setItemShadow", {"1", "0", "1"}), "Scene3D.setItemShadow ok");
  EXPECT_TRUE(m_view.items[0].visible);
  EXPECT_EQ(m_view.items[0].lod1Mesh, 0);
  EXPECT_EQ(m_view.items[0].opacity, 1.0f);
  EXPECT_FALSE(m_view.items[0].castsShadow);
  EXPECT_TRUE(m_view.items[0].receivesShadow);
  // With a mesh back in the slot the very same LOD call succeeds, so the refusal above came from
  // mesh 0 and not from the arguments.
  m_view.items[0].mesh = 4;
  EXPECT_EQ(Query("setItemLod", {1, 5, 10, 6, 20}), 1);
  EXPECT_EQ(m_view.items[0].lod2Mesh, 6);
  EXPECT_EQ(m_view.items[0].lod2Distance, 20.0f);
}

TEST_F(Scene3DItemRowsTest, TweensLastTheirFramesAndRestartFromWhereTheyAre) {
  const int box = AddBox();
  EXPECT_EQ(Call("tweenItem", {"9"}), "Scene3D.tweenItem failed");
  // After nine transform values come 30 frames and easing 0, linear. Fifteen frames later x is 6 *
  // 15 / 30 = 3.
  EXPECT_EQ(Call("tweenItem", {"1", "6", "0", "0", "0", "0", "0", "1", "1", "1", "30", "0"}), "Scene3D.tweenItem ok");
  ASSERT_EQ(m_view.transformTweens.size(), 1u);
  Advance(15);
  EXPECT_NEAR(TransformOf(box).position[0], 3.0f, 1e-4);
  EXPECT_NEAR(WorldOf(box).At(0, 3), 3.0f, 1e-4) << "the matrix follows the tween";
  // A second tween replaces the first and starts half way.
  EXPECT_EQ(Call("tweenItem", {"1", "0", "0", "0", "0", "0", "0", "1", "1", "1", "30", "0"}), "Scene3D.tweenItem ok");
  // One tween per item: the new one takes the slot of the old, and its start is the item's current
  // x of 3, not the 6 the old one was heading for. Otherwise the item would jump.
  ASSERT_EQ(m_view.transformTweens.size(), 1u);
  EXPECT_NEAR(m_view.transformTweens[0].from.position[0], 3.0f, 1e-4);
  // 29 frames are about 0.483 s, just short of the 0.5 s duration, so the tween must still be
  // there; the 30th frame finishes and removes it.
  Advance(29);
  EXPECT_EQ(m_view.transformTweens.size(), 1u) << "30 frames last half a second";
  Advance(1);
  EXPECT_TRUE(m_view.transformTweens.empty());
  EXPECT_NEAR(TransformOf(box).position[0], 0.0f, 1e-5);

  // Frames 0 applies at once and stores nothing.
  EXPECT_EQ(Call("tweenItem", {"1", "1", "2", "3", "0", "0", "0", "1", "1", "1", "0"}), "Scene3D.tweenItem ok");
  EXPECT_TRUE(m_view.transformTweens.empty());
  EXPECT_EQ(TransformOf(box).position[2], 3.0f);
  EXPECT_EQ(Call("tweenItemOpacity", {"1", "0", "0"}), "Scene3D.tweenItemOpacity ok");
  EXPECT_TRUE(m_view.opacityTweens.empty());
  EXPECT_EQ(m_view.items[0].opacity, 0.0f);
  // The opacity starts at the 0 set just above. Half of 60 frames on curve 1 gives 0.875 of the
  // way to the target.
  EXPECT_EQ(Call("tweenItemOpacity", {"1", "3", "60", "1"}), "Scene3D.tweenItemOpacity ok");
  Advance(30);
  EXPECT_NEAR(m_view.items[0].opacity, 0.875f, 1e-4) << "ease-out to a target clamped to 1";
  EXPECT_EQ(Call("tweenItemOpacity", {"0"}), "Scene3D.tweenItemOpacity failed");

  // A tween of an item that went away is still timed and removed.
  EXPECT_EQ(Call("tweenItem", {"1", "5", "0", "0", "0", "0", "0", "1", "1", "1", "10"}), "Scene3D.tweenItem ok");
  EXPECT_EQ(Call("clearItems"), "Scene3D.clearItems ok");
  EXPECT_TRUE(m_view.transformTweens.empty() && m_view.opacityTweens.empty());
  EXPECT_EQ(AddBox(), 1) << "ids start again after clearing";
  // Built by hand, because tweenItem refuses unknown ids and clearItems drops the tweens. Item 5
  // does not exist here, so the step must not write to it, yet must count its 0.1 s, or the entry
  // would stay for good.
  Scene3DTransformTween orphan;
  orphan.item = 5;
  orphan.duration = 0.1f;
  m_view.transformTweens.push_back(orphan);
  m_view.AdvanceTweens(0.2f);
  EXPECT_TRUE(m_view.transformTweens.empty());
}

TEST_F(Scene3DItemRowsTest, SpinsTurnPerSecondAndStop) {
  const int box = AddBox();
  EXPECT_EQ(Call("spinItem", {"2", "0", "90"}), "Scene3D.spinItem failed");
  // The three numbers are degrees per second about x, y and z, so 60 frames at 90 turn the box by
  // 90 degrees.
  EXPECT_EQ(Call("spinItem", {"1", "0", "90", "0"}), "Scene3D.spinItem ok");
  Advance(60);
  EXPECT_NEAR(TransformOf(box).rotation[1], 90.0f, 1e-3);
  EXPECT_NEAR(WorldOf(box).At(2, 0), -1.0f, 1e-4) << "a quarter turn sends x to -z";
  // setItemTransform during a spin sets the rotation it continues from.
  EXPECT_EQ(Call("setItemTransform", {"1", "0", "0", "0", "0", "10", "0"}), "Scene3D.setItemTransform ok");
  // The spin adds to the stored rotation: 10 + 90 * 0.5 s = 55.
  Advance(30);
  EXPECT_NEAR(TransformOf(box).rotation[1], 55.0f, 1e-3);
  // A spin of zero about all three axes removes the entry instead of keeping one that does
  // nothing.
  EXPECT_EQ(Call("spinItem", {"1", "0", "0", "0"}), "Scene3D.spinItem ok");
  EXPECT_TRUE(m_view.spins.empty());
  Advance(30);
  EXPECT_NEAR(TransformOf(box).rotation[1], 55.0f, 1e-3) << "stopped where it was";

  // A drawn frame after a long pause advances at most 0.1 s; the first none.
  m_fake.initializeSucceeds = true;
  ASSERT_TRUE(m_view.Begin(64, 64));
  const int drawn = AddBox();
  EXPECT_EQ(Call("spinItem", {std::to_string(drawn), "0", "90", "0"}), "Scene3D.spinItem ok");
  // Zero marks that no frame came before, so the next DrawFrame sets the clock without advancing.
  m_view.lastTickMs = 0;
  m_view.DrawFrame();
  EXPECT_EQ(TransformOf(drawn).rotation[1], 0.0f);
  // Moving the last tick back five seconds imitates a long pause without waiting. Unlimited, the
  // box would turn 450 degrees; cut to 0.1 s it turns 90 * 0.1 = 9.
  m_view.lastTickMs -= 5000;
  m_view.DrawFrame();
  EXPECT_NEAR(TransformOf(drawn).rotation[1], 9.0f, 0.2f);
}

TEST_F(Scene3DItemRowsTest, InstancesStayWithinTheirCapacity) {
  // Mesh 3, material 1 and room for 10 instances. The capacity is fixed here, and valid indices
  // run from 0 to 9.
  const int id = CreateSceneInstances(3, 1, 10);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Query("setInstance", {static_cast<double>(id), 10}), 0);
  EXPECT_EQ(Query("setInstance", {static_cast<double>(id), -1}), 0);
  EXPECT_EQ(Query("setInstance", {99, 0}), 0);
  // Writing index 5 into an empty list grows it to six entries; the gap, 0 to 4, is filled with
  // identity matrices. The last argument, -4, is the scale.
  EXPECT_EQ(Query("setInstance", {static_cast<double>(id), 5, 1, 2, 3, 0, 0, 0, -4}), 1);
  const std::vector<vk3d::Matrix4>& list = m_view.instances.at(id);
  ASSERT_EQ(list.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)].m, vk3d::Matrix4::Identity().m) << i;
  EXPECT_EQ(list[5].At(0, 0), 1.0f) << "a scale not above 0 is 1";
  EXPECT_EQ(list[5].At(1, 3), 2.0f);
  const Scene3DItem& item = m_view.items.at(static_cast<std::size_t>(id - 1));
  // The item holds a raw pointer into the list. Growth must therefore not reallocate, or the
  // renderer would read freed memory; staying within the capacity is what guarantees that.
  EXPECT_EQ(item.instances, list.data());
  EXPECT_EQ(item.instanceCount, 6);
  // A count above the capacity is cut to it, 50 to 10, whereas a negative one below is refused and
  // leaves the count alone.
  EXPECT_EQ(Call("setInstanceCount", {std::to_string(id), "50"}), "Scene3D.setInstanceCount ok");
  EXPECT_EQ(item.instanceCount, 10);
  EXPECT_EQ(item.instances, list.data()) << "growing within the capacity keeps the storage";
  EXPECT_EQ(Query("setInstanceCount", {static_cast<double>(id), -1}), 0);
  EXPECT_EQ(Query("setInstanceCount", {static_cast<double>(id), 2}), 1);
  EXPECT_EQ(item.instanceCount, 2);
}

// Checks how each setter treats out-of-range input. Most clamp it, but setShadow keeps its former
// values for some, so the order of the calls matters there.
TEST_F(Scene3DItemRowsTest, CameraLightAndEnvironmentSetters) {
  const vk3d::FrameSettings3D& s = m_view.frameSettings;
  // A field of view of 0 is raised to 1 and 200 further down is lowered to 179, which keeps the
  // projection away from the degenerate angles 0 and 180.
  EXPECT_EQ(Call("setCamera", {"1", "2", "3", "4", "5", "6", "0"}), "Scene3D.setCamera ok");
  EXPECT_EQ(m_view.camera.fovDegrees, 1.0f);
  EXPECT_EQ(m_view.camera.eye[1], 2.0f);
  EXPECT_EQ(m_view.camera.target[2], 6.0f);
  Call("setCamera", {"0", "0", "0", "0", "0", "0", "200"});
  EXPECT_EQ(m_view.camera.fovDegrees, 179.0f);

  const struct {
    const char* asked;
    int stored;
  } msaa[] = {{"3", 2}, {"5", 4}, {"100", 8}, {"-1", 1}, {"2", 2}, {"8", 8}};
  // The request is rounded down to 1, 2, 4 or 8: 3 gives 2, 5 gives 4, 100 gives 8. This is only
  // what was asked for; the renderer picks the count it can really use later.
  for (const auto& m : msaa) {
    EXPECT_EQ(Call("setMsaa", {m.asked}), "Scene3D.setMsaa ok");
    EXPECT_EQ(s.msaaSamples, m.stored) << m.asked;
  }
  Call("setBloom", {"1", "2", "-1", "0"});
  EXPECT_TRUE(s.bloom);
  EXPECT_EQ(s.bloomThreshold, 1.0f);
  EXPECT_EQ(s.bloomIntensity, 0.0f);
  EXPECT_EQ(s.bloomBlurPasses, 1);
  Call("setBloom", {"0", "0.5", "1", "9"});
  EXPECT_EQ(s.bloomBlurPasses, 6);
  // Colours arrive as 0 to 255 and are stored as 0 to 1, so 255 gives 1 and 300 is cut to 1.
  Call("setAmbient", {"255", "0", "300"});
  EXPECT_EQ(s.ambient[0], 1.0f);
  EXPECT_EQ(s.ambient[2], 1.0f);
  Call("setEnvironment", {"0", "0", "0", "255", "255", "255", "-2"});
  EXPECT_EQ(s.envIntensity, 0.0f);
  EXPECT_EQ(s.envGround[1], 1.0f);
  EXPECT_EQ(Call("setShadow", {"1", "1024", "30", "0.5"}), "Scene3D.setShadow ok");
  // Follows a valid call on purpose, so that values which are ignored can be told from values
  // which are clamped.
  EXPECT_EQ(Call("setShadow", {"1", "100", "1", "-1"}), "Scene3D.setShadow ok");
  EXPECT_TRUE(s.shadows);
  EXPECT_EQ(s.shadowMapSize, 1024) << "size 100, distance 1 and strength -1 keep what was there";
  EXPECT_EQ(s.shadowDistance, 30.0f);
  EXPECT_EQ(s.shadowStrength, 0.5f);
  // Values that are too large are clamped rather than ignored. The row stops at 4096, below the
  // 8192 that EnsureShadowMap itself allows.
  Call("setShadow", {"0", "10000", "2", "7"});
  EXPECT_FALSE(s.shadows);
  EXPECT_EQ(s.shadowMapSize, 4096);
  EXPECT_EQ(s.shadowStrength, 1.0f);
  EXPECT_EQ(Call("setSky", {"1", "255", "0", "0", "0", "255", "0", "0", "0", "510", "-1"}), "Scene3D.setSky ok");
  EXPECT_TRUE(s.sky);
  EXPECT_EQ(s.skyTop[0], 1.0f);
  EXPECT_EQ(s.skyHorizon[1], 1.0f);
  EXPECT_EQ(s.skyBottom[2], 1.0f);
  EXPECT_EQ(s.skyBottom[0], 0.0f);
  EXPECT_EQ(s.sunSize, 0.0f);
  // An end of 40 lies before the start of 50 and would turn the fog range round, so it is not
  // taken and 120 is stored.
  Call("setFog", {"1", "0", "0", "0", "50", "40"});
  EXPECT_EQ(s.fogStart, 50.0f);
  EXPECT_EQ(s.fogEnd, 120.0f);

  Call("clearLights");
  // At most eight lights are kept. The ninth call still answers ok but adds nothing.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Call("addLight", {"5"}), "Scene3D.addLight ok");
  ASSERT_EQ(m_view.lights.size(), 8u);
  EXPECT_EQ(m_view.lights[0].type, 0) << "an unknown kind is directional";
  EXPECT_EQ(m_view.lights[0].range, 20.0f);
  // Light indices count from 0, unlike item ids, so 8 is one past the last of the eight.
  EXPECT_EQ(Call("tweenLightDirection", {"8", "1", "0", "0"}), "Scene3D.tweenLightDirection failed");
  // 60 frames are one second, and curve 3 is exactly 0.5 at half time. x goes from 0 towards 1 and
  // z from -1 towards 0, which gives 0.5 and -0.5.
  EXPECT_EQ(Call("tweenLightDirection", {"0", "1", "0", "0", "60", "3"}), "Scene3D.tweenLightDirection ok");
  m_view.AdvanceTweens(0.5f);
  EXPECT_NEAR(m_view.lights[0].direction[0], 0.5f, 1e-5);
  EXPECT_NEAR(m_view.lights[0].direction[2], -0.5f, 1e-5) << "blended per component, not normalised";
  EXPECT_EQ(Call("clearLights"), "Scene3D.clearLights ok");
  EXPECT_TRUE(m_view.lights.empty() && m_view.lightTweens.empty());

  // The camera tween moves eye and target; stopTweens freezes them.
  Call("setCamera", {"0", "0", "0", "0", "0", "0", "50"});
  EXPECT_EQ(Call("tweenCamera", {"10", "0", "0", "0", "4", "0", "60", "3"}), "Scene3D.tweenCamera ok");
  m_view.AdvanceTweens(0.5f);
  EXPECT_NEAR(m_view.camera.eye[0], 5.0f, 1e-5);
  EXPECT_NEAR(m_view.camera.target[1], 2.0f, 1e-5);
  EXPECT_EQ(Call("stopTweens"), "Scene3D.stopTweens ok");
  // Another half second would have brought the eye to 10, so staying at 5 shows that the tween is
  // gone and not merely paused for a step.
  m_view.AdvanceTweens(0.5f);
  EXPECT_NEAR(m_view.camera.eye[0], 5.0f, 1e-5);
  EXPECT_EQ(m_view.camera.fovDegrees, 50.0f) << "the field of view is never tweened";
  // Without a frame count the camera moves at once, and no tween is left active.
  Call("tweenCamera", {"1", "1", "1", "2", "2", "2"});
  EXPECT_FALSE(m_view.cameraTween.active);
  EXPECT_EQ(m_view.camera.eye[0], 1.0f);
}

// The mesh getters' argument rules, seen on the CPU copies the view keeps.
TEST_F(Scene3DItemRowsTest, MeshGettersApplyTheirRulesAndKeepCopies) {
  EXPECT_EQ(Query("createBox"), 0) << "nothing without a ready renderer";
  m_fake.initializeSucceeds = true;
  ASSERT_TRUE(m_view.Begin(64, 64));
  // The renderer is ready now, but the fake still refuses meshes. A copy must be kept only after a
  // successful upload, or meshData would hold an id the renderer does not know.
  EXPECT_EQ(Query("createBox"), 0) << "a failed upload keeps nothing";
  EXPECT_TRUE(m_view.meshData.empty());
  m_fake.meshesSucceed = true;

  auto height = [](const vk3d::MeshData3D& mesh) { return mesh.boundsMax[1] - mesh.boundsMin[1]; };
  // The counts show which segment number was used. A cylinder of 8 segments has 2 * 9 side and 2 *
  // 10 cap vertices, and 8 * 12 = 96 indices. The sphere falls back to 24 by 12, giving 25 * 13 =
  // 325 vertices and 24 * 12 * 6 = 1728 indices. Cylinder heights are cut to whole numbers, at
  // least 1.
  const struct {
    const char* what;
    const char* getter;
    std::vector<double> args;
    std::size_t vertices, indices;
    float extent_x, extent_y;
  } cases[] = {
      {"a box of -3 is the unit cube", "createBox", {-3}, 24, 36, 1, 1},
      {"a box of 2", "createBox", {2}, 24, 36, 2, 2},
      {"a cylinder of 0.5 is 1 tall", "createCylinder", {1, 0.5, 8}, 18 + 20, 96, 2, 1},
      {"a cylinder of 2.7 is 2 tall", "createCylinder", {1, 2.7}, 50 + 52, 288, 2, 2},
      {"the default ring", "createRing", {}, 96, 144, 2, 0.1f},
      {"sphere (1, 1) takes 24 and 12", "createSphere", {1, 1, 1}, 325, 1728, 2, 2},
      {"a plane", "createPlane", {4, 2, 0}, 4, 6, 4, 0},
      {"a quad of width 0", "createQuad", {0, 3}, 4, 6, 0, 3},
      {"an annulus of two segments takes 64", "createAnnulus", {0.5, 1, 2}, 130, 384, 2, 2},
  };
  for (const auto& c : cases) {
    const int id = static_cast<int>(Query(c.getter, c.args));
    ASSERT_GT(id, 0) << c.what;
    const vk3d::MeshData3D* mesh = m_view.FindMeshData(id);
    ASSERT_NE(mesh, nullptr) << c.what;
    EXPECT_EQ(mesh->vertices.size(), c.vertices) << c.what;
    EXPECT_EQ(mesh->indices.size(), c.indices) << c.what;
    EXPECT_NEAR(mesh->boundsMax[0] - mesh->boundsMin[0], c.extent_x, 1e-4) << c.what;
    // The ring's last figure in the table is its extent along z, while the other shapes are
    // measured along y.
    const float y = std::string(c.getter) == "createRing" ? mesh->boundsMax[2] - mesh->boundsMin[2] : height(*mesh);
    EXPECT_NEAR(y, c.extent_y, 1e-4) << c.what;
  }
  const int annulus = static_cast<int>(Query("createAnnulus", {1, 0.5}));
  EXPECT_NEAR(m_view.FindMeshData(annulus)->boundsMax[0], 1.01f, 1e-5) << "outer raised to inner + 0.01";
  // Material 0 is accepted where mesh 0 is not.
  const int item = static_cast<int>(Query("addItem", {static_cast<double>(annulus), 0}));
  EXPECT_EQ(m_view.items.at(static_cast<std::size_t>(item - 1)).mesh, annulus);

  // Ending the scene drops the CPU copies, so pointers from FindMeshData must not be held past it.
  EXPECT_EQ(Call("end"), "Scene3D.end ok");
  EXPECT_TRUE(m_view.meshData.empty());
  EXPECT_EQ(m_view.FindMeshData(annulus), nullptr);
}

TEST_F(Scene3DItemRowsTest, MaterialsAreKeptAndChangedInTheRenderer) {
  EXPECT_EQ(Query("createMaterial"), 0) << "nothing without a ready renderer";
  EXPECT_EQ(Call("setMaterialUnlit", {"1"}), "Scene3D.setMaterialUnlit ok");
  EXPECT_EQ(m_fake.materialUpdates, 0);
  m_fake.initializeSucceeds = true;
  ASSERT_TRUE(m_view.Begin(64, 64));
  // Each input tests a limit: 300 is cut to 1, 51 / 255 gives 0.2, metallic 2 becomes 1 and
  // roughness 0 is raised to 0.04.
  const int id = static_cast<int>(Query("createMaterial", {300, 0, 51, 128, 2, 0}));
  ASSERT_GT(id, 0);
  // A reference into the view's own store, used again after another material has been added.
  // Adding must therefore leave existing entries in place, and the reference is dead once End
  // empties the store.
  const vk3d::Material3D& kept = m_view.materials.at(id);
  EXPECT_EQ(kept.baseColor[0], 1.0f);
  EXPECT_EQ(kept.baseColor[2], 0.2f);
  EXPECT_EQ(kept.alphaMode, 2) << "alpha below 255 blends";
  EXPECT_EQ(kept.metallic, 1.0f);
  EXPECT_EQ(kept.roughness, 0.04f);
  EXPECT_EQ(m_view.materials.at(static_cast<int>(Query("createMaterial"))).alphaMode, 0);

  // The colour is clamped before the strength is applied: 510 counts as 1, times 2 gives 2, the
  // same as for 255.
  EXPECT_EQ(Call("setMaterialEmissive", {std::to_string(id), "255", "0", "510", "2"}), "Scene3D.setMaterialEmissive ok");
  EXPECT_EQ(m_fake.updatedId, id);
  EXPECT_EQ(m_fake.updated.emissive[0], 2.0f);
  EXPECT_EQ(m_fake.updated.emissive[1], 0.0f);
  EXPECT_EQ(m_fake.updated.emissive[2], 2.0f);
  Call("setMaterialEmissive", {std::to_string(id), "255", "255", "255", "-1"});
  EXPECT_EQ(m_fake.updated.emissive[0], 0.0f) << "a negative strength is 0";
  EXPECT_EQ(Call("setMaterialUnlit", {std::to_string(id)}), "Scene3D.setMaterialUnlit ok");
  EXPECT_TRUE(m_fake.updated.unlit);
  EXPECT_TRUE(kept.unlit) << "the kept copy changes with it";
  // The simple form answers ok for unknown ids too, so the fake's update count is what shows that
  // nothing reached the renderer.
  const int updates = m_fake.materialUpdates;
  Call("setMaterialUnlit", {"99"});
  Call("setMaterialEmissive", {"0"});
  EXPECT_EQ(m_fake.materialUpdates, updates) << "unknown ids change nothing";
  Call("end");
  EXPECT_TRUE(m_view.materials.empty());
}

}  // namespace
}  // namespace torvex
