// The MMD1 loader, fed by the test writer through in-memory pack files.
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/model/model_data.h"
#include "tests/plugin/motion/host_io_fixture.h"
#include "tests/plugin/motion/test_host.h"
#include "tools/mmd1_writer.h"

namespace velmotion {
namespace {

using torvex_test::Mmd1Bytes;
using torvex_test::Mmd1Chunk;
using torvex_test::Mmd1Header;
using velmotion_test::Host;

// Builds a 16-byte CNVS payload of four 4-byte fields. The size cases below rely on that length.
std::string Canvas(std::int32_t width) { return Mmd1Bytes().I32(width).I32(600).F32(1.5f).F32(2.5f).Bytes(); }

class Mmd1 : public velmotion_test::HostIoTest {
 protected:
  // Loads the bytes; `log` receives the reports.
  static bool Load(const std::string& bytes, MotionModel* model, std::string* log = nullptr) {
    Host().files["pack:///m/model.mmd"] = bytes;
    // Opened just before the load, so the log holds the reports of this load alone.
    torvex::DebugCapture capture;
    const bool ok = model->LoadFromMmdFile("pack:///m/model.mmd");
    if (log != nullptr) *log = capture.Text();
    return ok;
  }
};

TEST_F(Mmd1, HeadersAndChunkFraming) {
  const std::string cnvs = Mmd1Chunk("CNVS", Canvas(800));
  // The explicit length keeps the zero byte in the four-byte tag; built from the plain literal,
  // the string would stop after "END".
  const std::string end = Mmd1Chunk(std::string("END\0", 4), "");
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    const char* report;
  };
  // The third argument of Mmd1Chunk declares a size apart from the data. The oversized canvas
  // declares 32 bytes and has 32, so its 16 extra bytes are stepped over and END is still found.
  // Declaring 64 with only 16 present fails. The "magic first" row is wrong in both magic and
  // version, and its report shows that the magic is tested first.
  const Case cases[] = {
      {"bare header", Mmd1Header(0), true, "[velmotion] LoadFromMmdFile — ロード成功\n"},
      {"reserved fields", Mmd1Header(0, 1, 0xFFFF, 0xFFFFFFFF), true, "ロード成功"},
      {"version 2", Mmd1Header(0, 2), false, "[velmotion] LoadFromMmdFile — 未対応バージョン\n"},
      {"magic first", "MMD2" + Mmd1Header(0, 2).substr(4), false, "[velmotion] LoadFromMmdFile — 無効なマジックナンバー\n"},
      {"short header", Mmd1Header(0).substr(0, 15), false, "[velmotion] LoadFromMmdFile — ヘッダ読み込み失敗\n"},
      {"count 3, two chunks", Mmd1Header(3) + cnvs + cnvs, false,
       "[velmotion] LoadFromMmdFile — チャンクヘッダ読み込み失敗\n"},
      {"count 2, two chunks", Mmd1Header(2) + cnvs + cnvs, true, "ロード成功"},
      {"end before the count", Mmd1Header(5) + cnvs + end + "garbage", true, "ロード成功"},
      {"unknown tag skipped", Mmd1Header(3) + Mmd1Chunk("ZZZZ", "abc") + cnvs + end, true, "ロード成功"},
      {"oversized canvas skips", Mmd1Header(2) + Mmd1Chunk("CNVS", Canvas(800) + std::string(16, 'x'), 32) + end,
       true, "ロード成功"},
      {"size past the end", Mmd1Header(1) + Mmd1Chunk("CNVS", Canvas(800), 64), false,
       "[velmotion] LoadFromMmdFile — チャンクデータ読み込みエラー\n"},
      {"data cut short", Mmd1Header(1) + Mmd1Chunk("CNVS", Canvas(800).substr(0, 10), 10), false,
       "チャンクデータ読み込みエラー"},
      {"a count of 4 billion", Mmd1Header(1) + Mmd1Chunk("TXTR", Mmd1Bytes().U32(4000000000u).Bytes()), false,
       "チャンクデータ読み込みエラー"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionModel model;
    std::string log;
    EXPECT_EQ(Load(c.bytes, &model, &log), c.ok);
    // Searches for a part of the log, since several rows give only the telling words of the
    // message.
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    // A bare header is 16 bytes long. Each longer file that loads holds a canvas chunk of width
    // 800, so a wrong step over a chunk would show here.
    if (c.ok && c.bytes.size() > 16) {
      EXPECT_EQ(model.width, 800);
    }
  }
  MotionModel bare;
  ASSERT_TRUE(Load(Mmd1Header(0), &bare));
  // With no chunks at all, the model keeps its default canvas.
  EXPECT_EQ(bare.width, 1024);
  EXPECT_EQ(bare.originY, 512.0f);
  // Unlike the JSON loader, this one leaves the folder empty even though the path has one.
  EXPECT_EQ(bare.baseDir, "");
}

TEST_F(Mmd1, EntriesFillTheirRecords) {
  // Each entry is a name, a parent and a type byte, followed by the fields of that type. Type 0 is
  // warp; the 7 shows that another value can read as rotation.
  const std::string deformers = Mmd1Bytes()
                                    .U32(2)
                                    .Str("w").Str("").U8(0).I32(4).I32(5).F32(1).F32(2).F32(3).F32(4)
                                    .Str("r").Str("w").U8(7).F32(10).F32(20).F32(0.5f)
                                    .Bytes();
  // The length given to the raw colour keeps its leading zero byte from ending the string. Each
  // vertex takes four floats, and the second triangle names vertex 3 of a mesh that has only 0 to
  // 2.
  const std::string drawables = Mmd1Bytes()
                                    .U32(1)
                                    .Str("face").Str("tex").Str("r").I32(3).F32(0.5f).U8(1)
                                    .Raw(std::string("\x00\x80\xFF\x80", 4))
                                    .U32(3).F32(0).F32(0).F32(0).F32(0).F32(1).F32(0).F32(1).F32(0)
                                    .F32(0).F32(1).F32(0).F32(1)
                                    .U32(2).U16(0).U16(1).U16(2).U16(1).U16(2).U16(3)
                                    .Bytes();
  // The last byte of a keyframe is its stepped flag, after four floats.
  const std::string motions = Mmd1Bytes()
                                  .U32(1).Str("idle").F32(1000).U8(1).F32(100).F32(200)
                                  .U32(1).Str("P").U32(1).F32(0).F32(1).F32(0).F32(0).U8(1)
                                  .Bytes();
  const std::string expressions =
      Mmd1Bytes().U32(1).Str("").F32(50).F32(60).U32(1).Str("P").F32(1).U8(2).Bytes();
  // One list of warp key forms comes first, holding the offset (3, 4), then one list of rotation
  // key forms. The formats are read field by field, so a wrong count here would shift all that
  // follows.
  const std::string bindings = Mmd1Bytes().U32(1).Str("P").Str("w").U32(1).F32(1).U32(1).F32(3).F32(4)
                                   .U32(1).F32(1).F32(0.25f).Bytes();
  // The count of 6 matches the chunks, so no END chunk is needed. DRAW appears twice on purpose,
  // to show that the same tag can come again.
  const std::string bytes = Mmd1Header(6) + Mmd1Chunk("DEFM", deformers) + Mmd1Chunk("DRAW", drawables) +
                            Mmd1Chunk("MOTN", motions) + Mmd1Chunk("EXPR", expressions) +
                            Mmd1Chunk("DBND", bindings) + Mmd1Chunk("DRAW", drawables);
  MotionModel m;
  ASSERT_TRUE(Load(bytes, &m));
  ASSERT_EQ(m.deformers.size(), 2u);
  EXPECT_EQ(m.deformers[0].warp.gridCols, 5);
  EXPECT_EQ(m.deformers[0].warp.height, 4.0f);
  EXPECT_EQ(m.deformers[1].type, DeformerType::rotation);
  // The chunk carries only pivot and angle for a rotation, so the scale keeps its default of 1.
  EXPECT_EQ(m.deformers[1].rotation.baseScale, 1.0f);
  EXPECT_EQ(m.deformers[1].rotation.baseAngle, 0.5f);
  ASSERT_EQ(m.drawables.size(), 1u);
  const Drawable& d = m.drawables[0];
  // Colour bytes are stored as blue, green, red, alpha: 00 80 FF 80 gives red 255, green 128, blue
  // 0 and alpha 128.
  EXPECT_EQ(d.multiplyColor.r, 255);
  EXPECT_EQ(d.multiplyColor.g, 128);
  EXPECT_EQ(d.multiplyColor.b, 0);
  EXPECT_EQ(d.multiplyColor.a, 128);
  EXPECT_EQ(d.vertices.size(), 3u);
  EXPECT_EQ(d.triangles.size(), 1u);  // (1,2,3) dropped; the repeated chunk replaced the first
  EXPECT_EQ(d.alpha, 0.5f);
  ASSERT_EQ(m.motions.size(), 1u);
  EXPECT_TRUE(m.motions[0].loop);
  EXPECT_TRUE(m.motions[0].curves.at(0).keyframes.at(0).stepped);
  EXPECT_EQ(m.expressions.at(0).name, "");
  EXPECT_EQ(m.expressions.at(0).params.at(0).blend, 2);
  const DeformerBinding& b = m.deformerBindings.at(0);
  EXPECT_EQ(b.warpKeyForms.at(0).offsets.at(0).y, 4.0f);
  EXPECT_EQ(b.rotationKeyForms.at(0).angle, 0.25f);
  // A rotation key form stores its key and angle but no scale, which stays 1.
  EXPECT_EQ(b.rotationKeyForms.at(0).scale, 1.0f);
}

// A later DRAW chunk with fewer vertices must not keep the earlier chunk's
// triangles, which would index past the new vertex list.
TEST_F(Mmd1, RepeatedDrawChunkReplacesTheMesh) {
  // Two drawables, the first with three vertices and the triangle (0, 1, 2).
  const std::string big = Mmd1Bytes()
                              .U32(2)
                              .Str("a").Str("").Str("").I32(0).F32(1).U8(1).U32(0xFFFFFFFF)
                              .U32(3).F32(0).F32(0).F32(0).F32(0).F32(1).F32(0).F32(1).F32(0)
                              .F32(0).F32(1).F32(0).F32(1)
                              .U32(1).U16(0).U16(1).U16(2)
                              .Str("b").Str("t").Str("").I32(0).F32(1).U8(1).U32(0xFFFFFFFF)
                              .U32(0).U32(0)
                              .Bytes();
  // One drawable with the same name "a", a single vertex and no triangles. Kept from the larger
  // chunk, the triangle (0, 1, 2) would point at vertices 1 and 2, which are gone.
  const std::string small = Mmd1Bytes()
                                .U32(1)
                                .Str("a").Str("").Str("").I32(0).F32(1).U8(1).U32(0xFFFFFFFF)
                                .U32(1).F32(0).F32(0).F32(0).F32(0)
                                .U32(0)
                                .Bytes();
  MotionModel m;
  ASSERT_TRUE(Load(Mmd1Header(3) + Mmd1Chunk("ZZZZ", "x") + Mmd1Chunk("DRAW", big) + Mmd1Chunk("DRAW", small), &m));
  // The second chunk sets the length of the list, so "b" from the first is gone as well.
  ASSERT_EQ(m.drawables.size(), 1u);
  EXPECT_EQ(m.drawables[0].vertices.size(), 1u);
  EXPECT_TRUE(m.drawables[0].triangles.empty());
  EXPECT_TRUE(TrianglesWithinVertices(m));

  // The reverse order checks growth: the list goes from one drawable to two, and "a" gains its
  // triangle.
  MotionModel again;
  ASSERT_TRUE(Load(Mmd1Header(2) + Mmd1Chunk("DRAW", small) + Mmd1Chunk("DRAW", big), &again));
  ASSERT_EQ(again.drawables.size(), 2u);
  EXPECT_EQ(again.drawables[0].triangles.size(), 1u);
  EXPECT_EQ(again.drawables[1].texture, "t");
}

TEST(MeshIndices, EveryIndexIsBelowTheVertexCount) {
  struct Case {
    const char* what;
    std::size_t vertices;
    Triangle triangle;
    bool ok;
  };
  // An index equal to the vertex count is already out of range, so with no vertices even index 0
  // fails.
  const Case cases[] = {
      {"inside", 3, {{0, 1, 2}}, true},
      {"last index at the count", 3, {{0, 1, 3}}, false},
      {"first index past the count", 2, {{7, 0, 1}}, false},
      {"no vertices", 0, {{0, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionModel m;
    // The first drawable is valid in each case, so the result hangs on the second, and a check
    // that stopped after the first would be caught.
    m.drawables.resize(2);
    m.drawables[0].vertices.resize(3);
    m.drawables[0].triangles.push_back({{0, 1, 2}});
    m.drawables[1].vertices.resize(c.vertices);
    m.drawables[1].triangles.push_back(c.triangle);
    EXPECT_EQ(TrianglesWithinVertices(m), c.ok);
  }
}

TEST_F(Mmd1, PackModelsNeedTheHost) {
  // Takes away the host that SetUp installed. The file is still put in the test host's table, so
  // the failure comes from the missing read function and not from a missing file.
  SetHostIo(nullptr, nullptr);
  MotionModel m;
  std::string log;
  Host().files["pack:///m/model.mmd"] = Mmd1Header(0);
  torvex::DebugCapture capture;
  EXPECT_FALSE(m.LoadFromMmdFile("pack:///m/model.mmd"));
  // The whole log is compared here, before the next two loads add their own reports to the same
  // capture.
  EXPECT_EQ(capture.Text(), "[velmotion] LoadFromMmdFile — pack のファイルを読めません\n");
  EXPECT_FALSE(m.LoadFromMmdFile("../model.mmd"));
  // Without the pack prefix the path goes to the file system, so no file of this name may exist in
  // the working directory.
  EXPECT_FALSE(m.LoadFromMmdFile("no_such_model.mmd"));
  EXPECT_TRUE(capture.Contains("[velmotion] LoadFromMmdFile — ファイルを開けません\n"));
}

}  // namespace
}  // namespace velmotion
