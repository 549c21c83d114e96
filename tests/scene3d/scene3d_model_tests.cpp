// glTF models in the 3D scene on a stand-in renderer: loading through the
// game's files, the upload of textures, materials and meshes, placement as
// scene items, clip playback with speed and crossfade, and what a cleared
// item list or a lost device leaves of them; through the Scene3D rows of
// both script forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/scene3d_module.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/model_test_files.h"
#include "tests/scene3d/scene3d_rows.h"
#include "tools/gltf_writer.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Calls the Scene3D rows by name, as a script would, then looks straight into the process-wide
// view to see what the call left there. The fixture writes small glTF files to a temporary
// directory, points the storage resolver at it and puts a fake renderer under the view, whose
// counters show what was uploaded or destroyed. A model is loaded after Begin, gets an id that
// counts from 1, is placed with addModel and plays its clips through Step. The view outlives each
// test, so TearDown must end it.
std::string ModelCall(const std::string& method, const std::vector<std::string>& args = {}) {
  return test::Scene3DCall(method, args);
}

// The text replaces the number at index `at`, so a placeholder has to stand there: {1, 0} with
// "walk" at 1 sends model 1 and the name. The default 99 lies past the argument lists used here,
// so nothing is replaced.
double ModelQuery(const std::string& method, const std::vector<double>& args, const std::string& text = {},
                  std::size_t at = 99) {
  return test::Scene3DQuery(method, args, text, at);
}

using test::TextBytes;
using test::WriteModelFile;

class Scene3DModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = fs::temp_directory_path() / ("torvex_scene3d_models_" + std::to_string(::getpid()));
    fs::remove_all(m_base);
    // The box names its picture as a file beside it; the strip has none.
    torvex_test::GltfModel box = torvex_test::TexturedBoxModel();
    // Clearing the members first drops the embedded picture's description, which leaves the uri as
    // the image's one source.
    JsonValue& image = box.root.members["images"].elements[0];
    image.members.clear();
    image.members["uri"].kind = JsonKind::String;
    // The path is relative to the model file, so it must match the picture written below as
    // models/tex/box.png.
    image.members["uri"].text = "tex/box.png";
    WriteModelFile(m_base / "models" / "box.gltf", TextBytes(torvex_test::WriteEmbeddedGltf(box)));
    WriteModelFile(m_base / "models" / "tex" / "box.png", torvex_test::BoxCheckerPng());
    WriteModelFile(m_base / "models" / "strip.glb", torvex_test::WriteGlbModel(torvex_test::SkinnedStripModel()));
    WriteModelFile(m_base / "models" / "triangle.gltf",
                   TextBytes(torvex_test::WriteEmbeddedGltf(torvex_test::TriangleModel())));
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(m_base.string());
    m_view.renderer = &m_fake;
  }
  void TearDown() override {
    // End runs while the fake is still the renderer, so the destroy calls land there. The pointer
    // then goes back to the view's own renderer, because the fake dies with the fixture while the
    // view lives on.
    m_view.End();
    m_view.renderer = &m_view.ownRenderer;
    m_view.lastTickMs = 0;
    StorageResolver::Instance().Reset();
    fs::remove_all(m_base);
  }
  // Kept out of SetUp so that a test can also call rows before the scene has begun.
  void Begin() {
    m_fake.initializeSucceeds = true;
    m_fake.meshesSucceed = true;
    m_fake.texturesSucceed = true;
    ASSERT_TRUE(m_view.Begin(64, 64));
  }
  // Steps the models by dt seconds from a clock of its own.
  void Step(float dt) {
    // A tick of 0 means that no time was seen yet, so the first call only sets the starting point
    // and the second one yields dt. The clock starts at 5000 because a start at 0 would look like
    // no tick at all.
    if (m_view.modelTickMs == 0) m_view.AdvanceModels(m_clock);
    // Rounded to whole milliseconds, so 0.05 s moves the clock by 50 and not by a truncated 49.
    m_clock += static_cast<std::uint64_t>(std::lround(dt * 1000));
    m_view.AdvanceModels(m_clock);
  }

  fs::path m_base;
  Scene3DView& m_view = GetScene3DView();
  test::FakeRenderer3D m_fake;
  std::uint64_t m_clock = 5000;
};

TEST_F(Scene3DModelTest, FailedLoadsLeaveTheListAsItWas) {
  EXPECT_EQ(ModelCall("loadModel", {"models/box.gltf"}), "Scene3D.loadModel failed") << "before begin";
  Begin();
  EXPECT_EQ(ModelCall("loadModel", {""}), "Scene3D.loadModel failed");
  EXPECT_EQ(ModelCall("loadModel"), "Scene3D.loadModel failed");
  EXPECT_EQ(ModelCall("loadModel", {"models/none.gltf"}), "Scene3D.loadModel failed");
  // Five bytes end inside the 12-byte GLB header, so the file is found but cannot be parsed.
  WriteModelFile(m_base / "models" / "bad.glb", TextBytes("glTF\x02"));
  EXPECT_EQ(ModelCall("loadModel", {"models/bad.glb"}), "Scene3D.loadModel failed");
  EXPECT_TRUE(m_view.models.empty());
  // A refused file must be turned away before the upload, or meshes without an owner would remain.
  EXPECT_EQ(m_fake.meshesCreated, 0);
  EXPECT_EQ(ModelQuery("addModel", {1}), 0);
  // The answer for no clip is -1, since 0 is the index of a real clip.
  EXPECT_EQ(ModelQuery("findModelAnimation", {1, 0}, "walk", 1), -1);
}

// A refused model still answers 0, and says why: a file it asks for that
// the game lacks goes to the missing-resource notice (the model file alone
// says all), and in debug mode every other refusal writes the reader's
// reason with the model's name as one line; outside debug mode no line.
TEST_F(Scene3DModelTest, ARefusedModelTellsAMissingFileOrTheReadersReason) {
  std::vector<std::string> missing;
  Scene3DLayerHooks hooks;
  // The hook keeps a reference to the local list, so it has to be taken out again before the test
  // returns.
  hooks.missingFile = [&missing](std::string_view name) { missing.emplace_back(name); };
  SetScene3DLayerHooks(std::move(hooks));
  // Opens the root object and leaves it open; each case below adds its own member and the closing
  // brace.
  const std::string asset = R"({"asset":{"version":"2.0"},)";
  WriteModelFile(m_base / "models" / "nouri.gltf", TextBytes(asset + R"("buffers":[{"byteLength":12}]})"));
  // Four base64 characters carry 3 bytes, fewer than the 12 that byteLength promises.
  WriteModelFile(m_base / "models" / "short.gltf",
                 TextBytes(asset + R"("buffers":[{"uri":"data:application/octet-stream;base64,AAAA",)"
                                   R"("byteLength":12}]})"));
  WriteModelFile(m_base / "models" / "noposition.gltf",
                 TextBytes(asset + R"("meshes":[{"primitives":[{"attributes":{}}]}]})"));
  // The reason quotes the uri as the model wrote it, while the notice gets the path joined to the
  // model's folder: lost.bin becomes models/lost.bin.
  WriteModelFile(m_base / "models" / "lostbin.gltf",
                 TextBytes(asset + R"("buffers":[{"uri":"lost.bin","byteLength":4}]})"));
  const struct {
    const char* model;
    const char* reason;  // empty: no line
    const char* missing;
  } cases[] = {
      {"models/nouri.gltf", "uri の無い buffer だが GLB の BIN が無い", ""},
      {"models/short.gltf", "buffer が byteLength より短い", ""},
      {"models/noposition.gltf", "primitive に POSITION が無い", ""},
      {"models/lostbin.gltf", "buffer が開けない: lost.bin", "models/lost.bin"},
      {"models/none.gltf", "", "models/none.gltf"},
  };
  Begin();
  for (const bool debug : {true, false}) {
    SetRunMode(debug ? "debug" : "release");
    for (const auto& c : cases) {
      missing.clear();
      // The query form loads the model before the capture starts, so the captured text holds the
      // lines of the second load alone.
      EXPECT_EQ(ModelQuery("loadModel", {0}, c.model, 0), 0) << c.model;
      DebugCapture capture;
      EXPECT_EQ(ModelCall("loadModel", {c.model}), "Scene3D.loadModel failed") << c.model;
      const std::string line = std::string("[3D] モデルを読めない: ") + c.model + "（" + c.reason + "）\n";
      // For none.gltf the reason is empty and the line is expected to be absent in debug mode too.
      EXPECT_EQ(capture.Contains(line), debug && c.reason[0] != '\0') << capture.Text();
      const std::string text = capture.Text();
      // The first and the last match agree when there is one line, and also when there is none, as
      // both are then npos.
      EXPECT_EQ(text.find("[3D] モデルを読めない"), text.rfind("[3D] モデルを読めない")) << "one line: " << text;
      // Both script forms loaded the model since the list was cleared, so a missing file is told
      // twice, in either run mode.
      const std::vector<std::string> told = c.missing[0] == '\0' ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{c.missing, c.missing};
      EXPECT_EQ(missing, told) << c.model;
    }
  }
  EXPECT_TRUE(m_view.models.empty());
  // Run mode and hooks are global and would otherwise reach the tests that follow.
  ResetRunModeForTests();
  SetScene3DLayerHooks({});
}

TEST_F(Scene3DModelTest, UploadMakesTexturesMaterialsAndMeshes) {
  Begin();
  DebugCapture capture;
  EXPECT_EQ(ModelCall("loadModel", {"models/box.gltf"}), "Scene3D.loadModel -> 1");
  // Backslash and capitals still lead to the file on disk, and this second load becomes a model of
  // its own that shares the picture's texture.
  EXPECT_EQ(ModelCall("loadModel", {"models\\BOX.gltf"}), "Scene3D.loadModel -> 2") << "the game's file names";
  EXPECT_EQ(m_fake.texturesCreated, 1) << "one picture file, one texture";
  // The order is model 1's material, model 1's default, model 2's material, model 2's default, so
  // indices 0 and 2 carry the texture and index 1 is a default.
  ASSERT_EQ(m_fake.createdMaterials.size(), 4u) << "each load: its material and its default";
  EXPECT_EQ(m_fake.createdMaterials[0].baseColorTexture, 1001);
  EXPECT_EQ(m_fake.createdMaterials[2].baseColorTexture, 1001);
  EXPECT_EQ(m_fake.createdMaterials[1].roughness, 0.8f) << "the default material";
  EXPECT_EQ(m_fake.meshesCreated, 2);
  EXPECT_TRUE(capture.Contains("[3D] モデルを読んだ: models/box.gltf / 形 1 個 / 素材 1 個 / 絵 1 枚 / 節 1 / 頂点 24 / 動き 0 本"));
  // The search compares the path as it was given to loadModel. The spelling with BOX finds model
  // 2, while Box finds nothing although it would name the same file.
  EXPECT_EQ(ModelQuery("findModelByPath", {0}, "models\\BOX.gltf", 0), 2);
  EXPECT_EQ(ModelQuery("findModelByPath", {0}, "models/Box.gltf", 0), 0);
  // The size is the diagonal of the bounds: a box of 1 by 1 by 1 gives sqrt(1 + 1 + 1).
  EXPECT_NEAR(ModelQuery("modelSize", {1}), std::sqrt(3.0), 1e-6);

  // Without materials the model has its default one only.
  m_fake.createdMaterials.clear();
  EXPECT_EQ(ModelQuery("loadModel", {0}, "models/triangle.gltf", 0), 3);
  EXPECT_EQ(m_fake.createdMaterials.size(), 1u);
}

TEST_F(Scene3DModelTest, MaterialTexturesAndMissingPictures) {
  Begin();
  torvex_test::GltfModel box = torvex_test::TexturedBoxModel();
  JsonValue& images = box.root.members["images"];
  images.elements[0].members.clear();
  images.elements[0].members["uri"].kind = JsonKind::String;
  images.elements[0].members["uri"].text = "tex/a.png";
  // The second image starts as a copy of the first, so only its uri has to be changed.
  images.elements.push_back(images.elements[0]);
  // The dot belongs to the folder and the file has no extension. Cutting at the last dot would
  // leave models/maps, so the line must show the whole path.
  images.elements[1].members["uri"].text = "maps.old/wall";
  JsonValue& textures = box.root.members["textures"];
  textures.elements.push_back(textures.elements[0]);
  // Points the second texture at the second image, so that both missing pictures are asked for.
  textures.elements[1].members["source"].number = 1;
  JsonValue& pbr = box.root.members["materials"].elements[0].members["pbrMetallicRoughness"];
  // Only indices 0 and 1 exist; the material must end without a texture instead of reading past
  // the list.
  pbr.members["baseColorTexture"].members["index"].number = 5;
  pbr.members["roughnessFactor"].number = 0;
  WriteModelFile(m_base / "models" / "odd.gltf", TextBytes(torvex_test::WriteEmbeddedGltf(box)));
  // Neither tex/a.png nor tex/a is there: one line names the file's own path.
  DebugCapture capture;
  // Missing pictures and a bad texture index do not refuse the model; it loads with what remains.
  ASSERT_EQ(ModelCall("loadModel", {"models/odd.gltf"}), "Scene3D.loadModel -> 1");
  ASSERT_EQ(m_fake.createdMaterials.size(), 2u);
  EXPECT_EQ(m_fake.createdMaterials[0].baseColorTexture, 0) << "texture 5 of 2";
  // The floor of 0.04 is applied to the uploaded material only. The parsed document keeps the 0
  // from the file, as the next check shows.
  EXPECT_EQ(m_fake.createdMaterials[0].roughness, 0.04f);
  EXPECT_EQ(m_view.FindModel(1)->document.materials[0].roughness, 0.0f);
  const std::string text = capture.Text();
  EXPECT_NE(text.find("[3D] モデルの絵を読めない: models/tex/a.png\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[3D] モデルの絵を読めない: models/maps.old/wall\n"), std::string::npos) << text;
  // The line break in the searched text matters: without it the expected line for tex/a.png would
  // match as well.
  EXPECT_EQ(text.find("モデルの絵を読めない: models/tex/a\n"), std::string::npos);
}

TEST_F(Scene3DModelTest, MaterialTextureSlotsTakePictureFiles) {
  Begin();
  const int material = static_cast<int>(ModelQuery("createMaterial", {200, 200, 200, 255}));
  ASSERT_GE(material, 1);
  DebugCapture capture;
  // There is no slot 9, and such a number lands in the base colour slot. Slot 1 below is the
  // normal map and slot 3 the emissive one.
  EXPECT_EQ(ModelCall("setMaterialTexture", {std::to_string(material), "models/tex/box.png", "9"}),
            "Scene3D.setMaterialTexture ok");
  EXPECT_EQ(m_fake.updated.baseColorTexture, 1001);
  EXPECT_EQ(ModelCall("setMaterialTexture", {std::to_string(material), "models/tex/box.png", "1"}),
            "Scene3D.setMaterialTexture ok");
  EXPECT_EQ(m_fake.updated.normalTexture, 1001) << "the same file, the same texture";
  EXPECT_EQ(m_fake.texturesCreated, 1);
  EXPECT_EQ(ModelCall("setMaterialTexture", {std::to_string(material), "models/tex/none.png", "3"}),
            "Scene3D.setMaterialTexture failed");
  EXPECT_TRUE(capture.Contains("[3D] 絵を読めなかった: models/tex/none.png\n"));
  // A file that cannot be read leaves the slot as it was.
  EXPECT_EQ(m_fake.updated.emissiveTexture, 0);
}

TEST_F(Scene3DModelTest, PlacedStripPlaysAndFades) {
  Begin();
  ASSERT_EQ(ModelQuery("loadModel", {0}, "models/strip.glb", 0), 1);
  // The test keeps this reference, and the one to the item below, over many calls, so it loads no
  // further model and adds no further item.
  Scene3DModel& strip = *m_view.FindModel(1);
  EXPECT_EQ(ModelQuery("modelPartCount", {1}), 0) << "not placed yet";
  EXPECT_EQ(ModelCall("addModel", {"1"}), "Scene3D.addModel -> 1");
  EXPECT_EQ(ModelCall("addModel", {"1"}), "Scene3D.addModel -> 1");
  EXPECT_EQ(m_view.items.size(), 1u) << "placed once";
  const Scene3DItem& item = m_view.items[0];
  ASSERT_EQ(item.boneCount, 2);
  EXPECT_EQ(ModelQuery("modelAnimationCount", {1}), 2);
  EXPECT_EQ(ModelQuery("findModelAnimation", {1, 0}, "walk", 1), 1);

  // After the id come position, rotation and scale. A scale of 0 becomes 1 for each axis by
  // itself, so 0, 2, 0 is stored as 1, 2, 1.
  EXPECT_EQ(ModelCall("setModelTransform", {"1", "1", "2", "3", "0", "0", "0", "0", "2", "0"}),
            "Scene3D.setModelTransform ok");
  EXPECT_EQ(std::vector<float>(strip.placement.scale, strip.placement.scale + 3), (std::vector<float>{1, 2, 1}));
  EXPECT_EQ(ModelCall("setModelTransform", {"7"}), "Scene3D.setModelTransform failed");

  // The strip has clips 0 and 1, so 2 is the first index refused.
  EXPECT_EQ(ModelCall("playModelAnimation", {"1", "2"}), "Scene3D.playModelAnimation failed");
  EXPECT_EQ(ModelCall("playModelAnimation", {"1", "1"}), "Scene3D.playModelAnimation ok");
  EXPECT_EQ(ModelCall("setModelAnimationSpeed", {"1", "1.5"}), "Scene3D.setModelAnimationSpeed ok");
  Step(0.05f);
  // The clip time runs with the speed: 0.05 s at 1.5 makes 0.075 s.
  EXPECT_NEAR(ModelQuery("modelAnimationTime", {1}), 0.075, 1e-5);
  // The skinned item stands where the model is placed; its bones bend it.
  const vk3d::Matrix4 placed =
      vk3d::ComposeTrs(strip.placement.translation, strip.placement.rotation, strip.placement.scale);
  EXPECT_EQ(item.world.m, placed.m);
  // The item points at the model's own palette and holds no copy, so the palette has to stay in
  // place while the item shows it.
  EXPECT_EQ(item.bones, strip.jointPalettes[0].data());
  EXPECT_GT(std::fabs(strip.pose[2].rotation.z), 0.01f) << "the upper bone turned";

  // A fade to "idle" over 0.5 s is half way after 0.25 s, whatever the speed.
  EXPECT_EQ(ModelQuery("playModelAnimationFade", {1, 0, 1, 0.5}), 1);
  // A negative speed is held at 0. That freezes the clips, while the fade below still moves on,
  // since it counts unscaled time.
  ModelCall("setModelAnimationSpeed", {"1", "-2"});
  EXPECT_EQ(strip.speed, 0.0f);
  for (int i = 0; i < 5; ++i) Step(0.05f);
  // During the fade this is the clip being left, walk, and it turns to -1 once the fade is over.
  EXPECT_EQ(strip.fadeClip, 1);
  EXPECT_NEAR(strip.fadeElapsed / strip.fadeDuration, 0.5f, 1e-5);
  // Eleven steps make 0.55 s; the one beyond 0.5 s keeps float rounding from leaving the fade just
  // short of its end.
  for (int i = 0; i < 6; ++i) Step(0.05f);
  EXPECT_EQ(strip.fadeClip, -1) << "only idle remains";
  EXPECT_EQ(ModelQuery("modelAnimationTime", {1}), 0.0) << "frozen";

  // Clip -1 shows the rest pose at once.
  ModelCall("setModelAnimationSpeed", {"1"});
  Step(0.3f);
  // No Step follows, so the call itself has to write the rest pose and the palettes.
  EXPECT_EQ(ModelCall("playModelAnimation", {"1", "-1"}), "Scene3D.playModelAnimation ok");
  EXPECT_EQ(strip.pose[2].rotation.z, strip.restPose[2].rotation.z);
  EXPECT_EQ(strip.jointPalettes[0][1].m, vk3d::Matrix4::Identity().m) << "the rest pose undoes its inverse bind";

  ModelCall("setModelVisible", {"1", "0"});
  EXPECT_FALSE(item.visible);
}

// A ragdoll drives the upper bone while the strip walks: the walk stops,
// the lower bone keeps its last pose and the upper one stands where it was
// put in the scene.
TEST_F(Scene3DModelTest, DrivenNodesStopThePlaybackAndFollowTheirWorld) {
  Begin();
  ASSERT_EQ(ModelQuery("loadModel", {0}, "models/strip.glb", 0), 1);
  ASSERT_EQ(ModelQuery("addModel", {1}), 1);
  Scene3DModel& strip = *m_view.FindModel(1);
  // The model is moved and turned on purpose. With a placement of identity, a scene matrix taken
  // for a model-space one would go unnoticed.
  ModelCall("setModelTransform", {"1", "10", "0", "0", "0", "90", "0"});
  ModelCall("playModelAnimation", {"1", "1"});
  Step(0.05f);
  Step(0.05f);
  // A copy, because the pose itself is written again by the calls below.
  const vk3d::NodeTransform lower = strip.pose[1];
  strip.SetNodeWorldMatrices({});
  EXPECT_EQ(strip.clip, 1) << "an empty list changes nothing";

  const float at[3] = {3, 4, 5};
  const float unit[3] = {1, 1, 1};
  const vk3d::Matrix4 world = vk3d::ComposeTrs(at, vk3d::Quaternion::FromEuler(0, 0, 0.5f), unit);
  // Node 99 does not exist in the strip and must be skipped without harm to node 2.
  strip.SetNodeWorldMatrices({{2, world}, {99, world}});
  EXPECT_EQ(strip.clip, -1);
  EXPECT_EQ(strip.pose[1].rotation.z, lower.rotation.z);
  vk3d::Matrix4 placed, seen;
  // Multiplying by identity just copies the node's matrix into `seen`. Placement times that matrix
  // must then give back the world matrix that was put in.
  strip.globalMatrices[2].Multiply(&seen, vk3d::Matrix4::Identity());
  vk3d::ComposeTrs(strip.placement.translation, strip.placement.rotation, strip.placement.scale)
      .Multiply(&placed, seen);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(placed.m[k], world.m[k], 1e-4) << k;
  EXPECT_EQ(strip.pose[2].scale[0], 1.0f) << "the scale stays";
  // With the clip still running, this step would write the walk into the lower bone again.
  Step(0.05f);
  EXPECT_EQ(strip.pose[1].rotation.z, lower.rotation.z) << "stopped";
}

TEST_F(Scene3DModelTest, ClearedItemsAndALostDeviceLeaveNoStaleModelState) {
  Begin();
  ASSERT_EQ(ModelQuery("loadModel", {0}, "models/strip.glb", 0), 1);
  ASSERT_EQ(ModelQuery("addModel", {1}), 1);
  // Clearing the items also has to make the model forget its item id. The box added next gets id 1
  // again, and a stale id would let the model hide it or hang bones on it.
  ModelCall("clearItems");
  const int box = static_cast<int>(ModelQuery("addItem", {1, 1}));
  ASSERT_EQ(box, 1) << "the freed id is taken again";
  ModelCall("setModelVisible", {"1", "0"});
  EXPECT_TRUE(m_view.items[0].visible) << "the new item is not the model's";
  ModelCall("playModelAnimation", {"1", "1"});
  Step(0.1f);
  EXPECT_EQ(m_view.items[0].bones, nullptr);

  // A new device generation drops the models without a call on the old device.
  ASSERT_EQ(ModelQuery("loadModel", {0}, "models/box.gltf", 0), 2);
  // Shifting the generation the view remembers makes it differ from the current one, which looks
  // like a recreated device. The old handles died with their device, so nothing may be destroyed
  // through them.
  m_view.deviceGenerationSeen += 7;
  EXPECT_TRUE(m_view.CheckDeviceRecreated());
  EXPECT_TRUE(m_view.models.empty());
  EXPECT_EQ(m_fake.meshesDestroyed, 0);
  EXPECT_EQ(m_fake.materialsDestroyed, 0);
}

TEST_F(Scene3DModelTest, EndDestroysTheModelsMeshesAndMaterials) {
  Begin();
  ASSERT_EQ(ModelQuery("loadModel", {0}, "models/box.gltf", 0), 1);
  ASSERT_EQ(ModelQuery("addModel", {1}), 1);
  ModelCall("end");
  EXPECT_TRUE(m_view.models.empty());
  EXPECT_EQ(m_fake.meshesDestroyed, 1);
  // The box's own material and the default one that was made with it.
  EXPECT_EQ(m_fake.materialsDestroyed, 2);
}

}  // namespace
}  // namespace torvex
