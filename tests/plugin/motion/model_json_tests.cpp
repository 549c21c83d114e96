// The JSON model loader, its texture step, and motion and expression files,
// all read from in-memory `pack:///` files of the test host.
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/model/model_data.h"
#include "tests/plugin/motion/png_writer.h"
#include "tests/plugin/motion/host_io_fixture.h"
#include "tests/plugin/motion/test_host.h"

namespace velmotion {
namespace {

using velmotion_test::Host;

class ModelFiles : public velmotion_test::HostIoTest {
 protected:
  // Stores the text under one fixed path, replacing what an earlier call put there, and loads it
  // into a fresh model. The model is returned even when loading fails, so callers that care must
  // pass `ok`.
  static MotionModel Load(const std::string& json, bool* ok = nullptr) {
    Host().files["pack:///m/model.json"] = json;
    MotionModel model;
    const bool loaded = model.LoadFromFile("pack:///m/model.json");
    if (ok != nullptr) *ok = loaded;
    return model;
  }
};

TEST_F(ModelFiles, EmptyObjectAndPartialCanvasTakeDefaults) {
  bool ok = false;
  MotionModel m = Load("{}", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(m.version, 1);
  EXPECT_EQ(m.width, 1024);
  // With no canvas given, the origin is half the default size: 1024 / 2 = 512.
  EXPECT_EQ(m.originX, 512.0f);
  EXPECT_TRUE(m.drawables.empty());
  EXPECT_EQ(m.baseDir, "pack:///m/");
  m = Load(R"({"version": 3, "canvas": {"width": 800}})");
  EXPECT_EQ(m.version, 3);
  EXPECT_EQ(m.width, 800);
  EXPECT_EQ(m.height, 1024);
  // The default origin follows the width that was read, 800 / 2 = 400, while the missing height
  // stays 1024 and keeps originY at 512.
  EXPECT_EQ(m.originX, 400.0f);
  EXPECT_EQ(m.originY, 512.0f);
}

TEST_F(ModelFiles, DocumentsThatAreNoObjectFailWithTheParseMessage) {
  // "5" is valid JSON but no object, and the byte-order mark hides the object behind it. All four
  // texts end in the same report.
  for (const char* text : {"[{}]", "", "\xEF\xBB\xBF{}", "5"}) {
    // A new capture for each text lets the whole log be compared, which also proves that nothing
    // else is reported.
    torvex::DebugCapture log;
    bool ok = true;
    Load(text, &ok);
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ(log.Text(), "[velmotion] MotionModel::LoadFromFile — JSON パース失敗\n");
  }
  MotionModel m;
  EXPECT_FALSE(m.LoadFromFile("pack:///missing.json"));
}

TEST_F(ModelFiles, DeformersReadOnlyTheGroupOfTheirType) {
  const MotionModel m = Load(R"({"deformers": [
      {"name": "a", "type": "Rotation", "pivotX": 5},
      {"name": "b", "type": "rotation", "pivotX": 5, "baseAngle": 0.5, "reflectY": true, "gridRows": 9},
      {"name": "c", "type": "rotate3d", "pivotX": 7, "yawParam": "Y", "focal": 900}, 42]})");
  // The bare 42 still makes an entry, so indices in the model match those in the file.
  ASSERT_EQ(m.deformers.size(), 4u);
  // Type names are case-sensitive: "Rotation" is not recognised and falls back to warp, so its
  // pivotX goes unused.
  EXPECT_EQ(m.deformers[0].type, DeformerType::warp);
  EXPECT_EQ(m.deformers[0].warp.gridRows, 3);
  EXPECT_EQ(m.deformers[0].warp.width, 256.0f);
  EXPECT_EQ(m.deformers[1].type, DeformerType::rotation);
  EXPECT_EQ(m.deformers[1].rotation.pivotX, 5.0f);
  EXPECT_TRUE(m.deformers[1].rotation.reflectY);
  // gridRows 9 stands in a rotation entry, so the warp group ignores it and keeps 3.
  EXPECT_EQ(m.deformers[1].warp.gridRows, 3);
  EXPECT_EQ(m.deformers[1].warp.width, 0.0f);  // record default, not the loader's 256
  EXPECT_EQ(m.deformers[2].rotate3d.pivotX, 7.0f);
  // The pivotX of a rotate3d entry goes to the rotate3d group only, although the rotation group
  // has a field of the same name.
  EXPECT_EQ(m.deformers[2].rotation.pivotX, 0.0f);
  EXPECT_EQ(m.deformers[2].rotate3d.focal, 900.0f);
  EXPECT_EQ(m.deformers[2].rotate3d.yawParam, "Y");
  EXPECT_EQ(m.deformers[3].warp.height, 256.0f);  // a non-object element: defaults
}

TEST_F(ModelFiles, DrawableMasksOrderKeysTrianglesAndColours) {
  const MotionModel m = Load(R"({"drawables": [
      {"name": "d", "drawOrder": 7, "masks": ["", "m1"], "mask": "m2", "blend": "add",
       "vertices": [{"x": 1}, {"y": 2}, {"u": 0.5}],
       "triangles": [[0,1,2], [0,1,3], [-1,0,1]],
       "orderParam": "P", "orderKeys": [{"value": 1, "order": 3}, {"value": -1}, {"value": 0, "order": 1}]},
      {"mask": "m2", "orderKeys": [{"value": 1}], "multiplyColor": -1, "blend": "Add"},
      {"multiplyColor": 16711680}, {"multiplyColor": 4294967295}, {"multiplyColor": "red"}]})");
  ASSERT_EQ(m.drawables.size(), 5u);
  const Drawable& d = m.drawables[0];
  // The "masks" array takes precedence over the single "mask", and its empty name is dropped. The
  // second drawable has only "mask", which then becomes a list of one.
  EXPECT_EQ(d.masks, std::vector<std::string>{"m1"});
  EXPECT_EQ(d.blend, DrawBlendMode::add);
  // With three vertices the valid indices are 0 to 2, so the triangles holding 3 and -1 are
  // dropped.
  EXPECT_EQ(d.triangles.size(), 1u);
  ASSERT_EQ(d.orderKeys.size(), 3u);
  // Keys are sorted by value: 1, -1, 0 in the file become -1, 0, 1. The key at -1 gives no order
  // and takes the drawable's drawOrder, 7.
  EXPECT_EQ(d.orderKeys[0].value, -1.0f);
  EXPECT_EQ(d.orderKeys[0].order, 7);
  EXPECT_EQ(d.orderKeys[2].order, 3);
  EXPECT_EQ(m.drawables[1].masks, std::vector<std::string>{"m2"});
  // This entry has orderKeys but no orderParam to drive them, and its keys are not kept.
  EXPECT_TRUE(m.drawables[1].orderKeys.empty());
  // Blend names are case-sensitive too: "Add" falls back to normal.
  EXPECT_EQ(m.drawables[1].blend, DrawBlendMode::normal);
  struct Colour {
    int r, g, b, a;
  };
  // The number is read as an int holding alpha, red, green and blue from the top byte down.
  // 16711680 is 0x00FF0000, so red is 255 and alpha 0. 4294967295 does not fit an int and reads as
  // INT_MIN, 0x80000000, leaving alpha 0x80 and the colours 0. The string "red" is no number and
  // gives the white default.
  const Colour expected[] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 0}, {0, 0, 0, 0x80},
                             {255, 255, 255, 255}};
  // Starts at 1 because the first drawable sets no colour; row 0 of the table only keeps the
  // indices aligned.
  for (int i = 1; i < 5; ++i) {
    const Rgba8 c = m.drawables[i].multiplyColor;
    EXPECT_EQ(c.r, expected[i].r) << i;
    EXPECT_EQ(c.g, expected[i].g) << i;
    EXPECT_EQ(c.b, expected[i].b) << i;
    EXPECT_EQ(c.a, expected[i].a) << i;
  }
}

TEST_F(ModelFiles, EntriesWithoutTheirRequiredPartsAreDropped) {
  const MotionModel m = Load(R"({
      "physics": [{"segments": 0, "inputs": [{"param": ""}, {"param": "A", "type": "translateX"}],
                   "outputs": [{"param": "B", "type": "Y"}, {"type": "x"}], "gravityDir": {"x": 1}}],
      "poseGroups": [{"parts": ["", ""]}, {"name": "g", "parts": ["p1", "p2"]}],
      "hitAreas": [{"name": ""}, {"name": "Head", "polygon": [{"x": 1, "y": 2}]}],
      "glues": [{"a": "x", "b": "y"}, {"a": "x", "b": "y", "pairs": [{"ia": 65537}]}],
      "eyeBlinkParams": ["L", 3, "", "R"]})");
  ASSERT_EQ(m.physics.size(), 1u);
  // A segment count of 0 is raised to 1.
  EXPECT_EQ(m.physics[0].segments, 1);
  // The input with an empty param is dropped, as is the output that names none.
  ASSERT_EQ(m.physics[0].inputs.size(), 1u);
  // Axis names have several spellings: "translateX" gives x, and the capital "Y" below gives y.
  EXPECT_EQ(m.physics[0].inputs[0].type, PhysicsAxis::x);
  ASSERT_EQ(m.physics[0].outputs.size(), 1u);
  EXPECT_EQ(m.physics[0].outputs[0].type, PhysicsAxis::y);
  EXPECT_EQ(m.physics[0].gravityDir.x, 1.0f);
  // Each component has its own default: only x was given, so y keeps 1.
  EXPECT_EQ(m.physics[0].gravityDir.y, 1.0f);
  // A group whose part names are all empty is dropped. The other one gives no fade time and takes
  // 500 ms.
  ASSERT_EQ(m.poseGroups.size(), 1u);
  EXPECT_EQ(m.poseGroups[0].fadeMs, 500.0f);
  ASSERT_EQ(m.hitAreas.size(), 1u);
  EXPECT_EQ(m.hitAreas[0].polygon[0].y, 2.0f);
  // A glue without pairs joins nothing and is dropped.
  ASSERT_EQ(m.glues.size(), 1u);
  // The index is cut to 16 bits: 65537 - 65536 = 1.
  EXPECT_EQ(m.glues[0].pairs[0].ia, 1);
  EXPECT_EQ(m.glues[0].pairs[0].weight, 0.5f);
  // The number 3 and the empty name are skipped, and the remaining names keep their order.
  EXPECT_EQ(m.eyeBlinkParams, (std::vector<std::string>{"L", "R"}));
}

TEST_F(ModelFiles, TexturesLoadThroughTheHostWithOneFreePerBuffer) {
  const std::vector<std::uint8_t> red = {255, 0, 0, 255};
  const std::vector<std::uint8_t> blue = {0, 0, 255, 255};
  Host().files["pack:///m/a.png"] = velmotion_test::WritePng(1, 1, red);
  Host().files["pack:///m/b.png"] = velmotion_test::WritePng(1, 1, blue);
  torvex::DebugCapture log;
  bool ok = false;
  const MotionModel m = Load(R"({"textures": [{"name": "t", "path": "a.png"}, {"name": "t", "path": "b.png"},
                                              {"name": "bad", "path": "none.png"}]})",
                             &ok);
  // A texture that cannot be read is reported but does not fail the model.
  EXPECT_TRUE(ok);
  ASSERT_NE(m.FindTextureImage("t"), nullptr);
  // Both entries are named "t", and the image loaded last replaces the first.
  EXPECT_EQ(m.FindTextureImage("t")->pixels, blue);
  EXPECT_EQ(m.FindTextureImage("bad"), nullptr);
  EXPECT_EQ(Host().reads, 4);  // the model and three textures
  EXPECT_EQ(Host().frees, 3);  // the missing texture handed out no buffer
  EXPECT_TRUE(log.Contains("[velmotion] テクスチャロード失敗: bad (pack:///m/none.png)\n"));
  EXPECT_TRUE(log.Contains("[velmotion] MotionModel::LoadFromFile — テクスチャロード一部失敗\n"));
}

TEST(ModelFolder, UpToTheLastSeparator) {
  // The separator stays at the end, so a relative texture path can be appended directly. Without
  // any separator the folder is empty, and a backslash counts as one too.
  EXPECT_EQ(ModelFolderOf("chara/a/model.json"), "chara/a/");
  EXPECT_EQ(ModelFolderOf("model.json"), "");
  EXPECT_EQ(ModelFolderOf("pack:///model.json"), "pack:///");
  EXPECT_EQ(ModelFolderOf("C:\\x\\model.json"), "C:\\x\\");
}

TEST_F(ModelFiles, MotionFilesAppendEntriesInOrder) {
  Host().files["pack:///one.json"] =
      R"({"name": "idle", "loop": true, "curves": [{"keyframes": [{"time": 100}, {"time": 0}, {"time": 50}]}]})";
  Host().files["pack:///two.json"] = R"([{"name": "a", "duration": 10}, {"name": "b"}])";
  Host().files["pack:///five.json"] = "5";
  Host().files["pack:///list5.json"] = "[5]";
  MotionModel m;
  EXPECT_TRUE(m.LoadMotionFile("pack:///one.json"));
  EXPECT_TRUE(m.LoadMotionFile("pack:///two.json"));
  EXPECT_TRUE(m.LoadMotionFile("pack:///five.json"));
  // The object adds one motion and the array two. The bare 5 counts as a successful load but adds
  // nothing.
  EXPECT_EQ(m.motions.size(), 3u);
  EXPECT_TRUE(m.LoadMotionFile("pack:///list5.json"));
  EXPECT_FALSE(m.LoadMotionFile("pack:///missing.json"));
  // Inside an array the 5 does become a motion, with default fields. The missing file adds none.
  ASSERT_EQ(m.motions.size(), 4u);
  EXPECT_EQ(m.motions[3].name, "");
  EXPECT_TRUE(m.motions[3].curves.empty());
  const MotionCurve& curve = m.motions[0].curves.at(0);
  EXPECT_EQ(curve.param, "");
  // Keyframes keep the order of the file, 100, 0, 50; unlike order keys they are not sorted by the
  // loader.
  EXPECT_EQ(curve.keyframes.at(0).time, 100.0f);
  EXPECT_EQ(curve.keyframes.at(1).time, 0.0f);
  EXPECT_EQ(m.motions[0].fadeIn, 0.0f);
  EXPECT_TRUE(m.LoadMotionFile("pack:///two.json"));
  // Loading the same file again appends its two motions once more instead of replacing them.
  EXPECT_EQ(m.motions.size(), 6u);
  // With duplicate names the first match wins. The pointer leads into the vector, so a later load
  // that grows it can invalidate the pointer.
  EXPECT_EQ(m.FindMotion("a"), &m.motions[1]);
  EXPECT_EQ(m.FindMotion("A"), nullptr);
}

TEST_F(ModelFiles, ExpressionDefaultsAndBlendNumbers) {
  Host().files["pack:///e.json"] =
      R"({"name": "smile", "params": [{"param": "P", "value": 1, "blend": 1.9}, {"blend": "add"}]})";
  MotionModel m;
  ASSERT_TRUE(m.LoadExpressionFile("pack:///e.json"));
  const Expression* e = m.FindExpression("smile");
  ASSERT_NE(e, nullptr);
  // Expressions fade over 200 ms by default, while a motion file without fades gives 0.
  EXPECT_EQ(e->fadeIn, 200.0f);
  EXPECT_EQ(e->fadeOut, 200.0f);
  ASSERT_EQ(e->params.size(), 2u);
  // A fractional blend is truncated, 1.9 to 1. The string "add" is not translated as it is for
  // drawables and gives 0.
  EXPECT_EQ(e->params[0].blend, 1);
  EXPECT_EQ(e->params[1].blend, 0);
}

TEST(ModelRecord, ResetKeepsTheFolderAndTheImages) {
  MotionModel m;
  m.width = 5;
  m.drawables.emplace_back();
  m.baseDir = "x/";
  m.textureImages["t"].width = 1;
  m.Reset();
  // Reset restores the defaults of the record, not just empty lists.
  EXPECT_EQ(m.width, 1024);
  EXPECT_TRUE(m.drawables.empty());
  // The folder and the decoded images outlive a reset, so a caller that wants them gone must clear
  // them itself.
  EXPECT_EQ(m.baseDir, "x/");
  EXPECT_EQ(m.textureImages.size(), 1u);
  EXPECT_EQ(m.deformers.size(), 0u);
  EXPECT_EQ(Deformer().rotate3d.focal, 1500.0f);
  EXPECT_EQ(Drawable().multiplyColor.a, 255);
}

}  // namespace
}  // namespace velmotion
