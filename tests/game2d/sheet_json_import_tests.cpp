// Sprite sheets from packer JSON exports: picture order and names, trims
// and pivots, frame tags, durations, named animations, the key-order scan
// and the messages of bad input. Fixtures come from the test writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/sprites/sheet_json_import.h"
#include "tools/sheet_json_writer.h"

namespace torvex {
namespace {

using testing::SheetJsonExport;
using testing::SheetJsonPicture;
using testing::SheetJsonTag;
using testing::WriteSheetJson;

std::vector<std::string> JsonMessages(const std::vector<SheetProblem>& problems) {
  std::vector<std::string> out;
  for (const SheetProblem& p : problems) out.push_back(std::to_string(p.line) + " " + p.message);
  return out;
}

// Walks the sheet by index, so comparing the result checks the order of the pictures as well as
// their names.
std::vector<std::string> FrameNames(const SpriteSheet& sheet) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < sheet.FrameCount(); ++i) names.push_back(sheet.Frame(i)->name);
  return names;
}

SheetJsonPicture JsonPicture(std::string name, int x = 0, int y = 0, int w = 16, int h = 16) {
  SheetJsonPicture picture;
  picture.name = std::move(name);
  picture.x = x;
  picture.y = y;
  picture.w = w;
  picture.h = h;
  return picture;
}

// Six 16 x 16 pictures p0 ... p5 in one row, so a picture's sheet index is
// its position in the export.
SheetJsonExport SixPictures(std::string app = "") {
  SheetJsonExport out;
  out.app = std::move(app);
  // p0 sits at x 0, p1 at x 16 and p5 at x 80. The names carry no extension, so they come through
  // the import unchanged.
  for (int i = 0; i < 6; ++i) out.pictures.push_back(JsonPicture("p" + std::to_string(i), i * 16));
  return out;
}

TEST(SheetJsonImport, HashExportKeepsTheTextOrderAndNamesPicturesWithoutTheirExtension) {
  SheetJsonExport json;
  // Both kinds of slash count as folder separators and only the last extension is dropped,
  // whatever its case, which leaves "hero.sheet".
  json.image = "out/dir\\hero.sheet.PNG";
  json.imageW = 128;
  json.imageH = 32;
  // Sorting would put ".png" first, so the expected list proves the text order was kept. "hero"
  // and "HERO" stay two pictures because names are compared with their case. ".png" keeps its
  // whole name, since cutting the extension would leave nothing.
  for (const char* name : {"walk_10.png", "walk_2.png", "hero.aseprite", "HERO.PNG", ".png", "a\"b"}) {
    json.pictures.push_back(JsonPicture(name, 16 * static_cast<int>(json.pictures.size())));
  }
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems)) << JsonMessages(problems)[0];
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(FrameNames(sheet), (std::vector<std::string>{"walk_10", "walk_2", "hero", "HERO", ".png", "a\"b"}));
  EXPECT_EQ(sheet.imageName, "hero.sheet");
  EXPECT_EQ(sheet.filter, 0) << "not an Aseprite export";
  // The second picture starts at x 16 of a texture 128 wide: 16 / 128 = 0.125.
  EXPECT_EQ(sheet.Frame(1)->u0, 0.125f) << "meta.size places the texture";
  EXPECT_EQ(sheet.AnimationCount(), 0);

  // The array form names each record by its filename, else by its position.
  SheetJsonExport list;
  list.arrayForm = true;
  // The fallback name is the position among all records, named ones included, so the third record
  // is "2" and not "1".
  list.pictures = {JsonPicture(""), JsonPicture("tail.png", 16), JsonPicture("", 32)};
  SpriteSheet from_list;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(list), from_list, problems));
  EXPECT_EQ(FrameNames(from_list), (std::vector<std::string>{"0", "tail", "2"}));
}

TEST(SheetJsonImport, ARepeatedFrameKeyFallsBackToSortedOrder) {
  // The reader keeps the last "b"; the text has three keys for two members.
  const std::string frames =
      "\"frames\": {\"b\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}},"
      " \"a\": {\"frame\": {\"x\": 8, \"y\": 0, \"w\": 8, \"h\": 8}},"
      " \"b\": {\"frame\": {\"x\": 16, \"y\": 0, \"w\": 8, \"h\": 8}}}";
  // The message says that the order of the frames could not be taken, that they are read by name,
  // and that animation frames may shift.
  const std::string lost =
      "0 frames の並びを取り出せませんでした（名前の順で読みます。アニメのコマがずれることがあります）";
  struct Case {
    const char* app;
    std::vector<std::string> messages;
  };
  // Both apps get the sorted order, but only the Aseprite one gets the message. The plain packer
  // case expects none.
  const Case cases[] = {{"packer", {}}, {"Aseprite 1.3", {lost}}};
  for (const Case& c : cases) {
    SpriteSheet sheet;
    std::vector<SheetProblem> problems;
    ASSERT_TRUE(ImportSpriteSheetJson("{" + frames + ", \"meta\": {\"app\": \"" + c.app + "\"}}", sheet, problems));
    EXPECT_EQ(FrameNames(sheet), (std::vector<std::string>{"a", "b"})) << c.app;
    // The first "b" lies at x 0 and the last at x 16, so this tells which of the two survived.
    EXPECT_EQ(sheet.Frame(1)->x, 16) << "the last b";
    EXPECT_EQ(JsonMessages(problems), c.messages) << c.app;
  }
}

TEST(SheetJsonImport, PivotsFollowTrimsPackerPivotsAndSlices) {
  SheetJsonExport json;
  SheetJsonPicture trimmed = JsonPicture("trimmed", 0, 0, 20, 30);
  trimmed.trimmed = true;
  trimmed.sourceX = 6;
  trimmed.sourceY = 2;
  trimmed.sourceW = 32;
  trimmed.sourceH = 32;
  SheetJsonPicture feet = JsonPicture("feet", 32, 0, 16, 24);
  feet.pivot = {{0.5, 1.0}};
  json.pictures = {trimmed, feet, JsonPicture("plain", 48)};
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  // The default pivot is the centre of the untrimmed source, moved into the trimmed picture: (32 /
  // 2 - 6) / 20 = 10 / 20 across and (32 / 2 - 2) / 30 = 14 / 30 down.
  EXPECT_FLOAT_EQ(sheet.Frame(0)->pivotX, 10.0f / 20);
  EXPECT_FLOAT_EQ(sheet.Frame(0)->pivotY, 14.0f / 30);
  // A pivot given by the packer is taken as it stands and overrides the centre.
  EXPECT_EQ(sheet.Frame(1)->pivotX, 0.5f);
  EXPECT_EQ(sheet.Frame(1)->pivotY, 1.0f);
  EXPECT_EQ(sheet.Frame(2)->pivotX, 0.5f);

  // Slice keys for pictures 2 and 4: pictures before 2 take the first key
  // too; only the first slice that gives a pivot counts.
  SheetJsonExport sliced = SixPictures();
  // A key holds its picture, its box x, y, w, h and a pivot relative to that box. Key 2 gives (0 +
  // 4) / 16 = 0.25 and (0 + 8) / 16 = 0.5. Key 4 gives (2 + 0) / 16 = 0.125 and (2 + 6) / 16 =
  // 0.5, and holds for picture 5 too. The empty first slice is passed over, and the third would
  // give 1.0 if it counted.
  sliced.slices = {{}, {{2, 0, 0, 16, 16, 4, 8}, {4, 2, 2, 8, 8, 0, 6}}, {{0, 0, 0, 16, 16, 16, 16}}};
  SpriteSheet with_slices;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(sliced), with_slices, problems));
  const float want_x[] = {0.25f, 0.25f, 0.25f, 0.25f, 0.125f, 0.125f};
  const float want_y[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (std::int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(with_slices.Frame(i)->pivotX, want_x[i]) << i;
    EXPECT_EQ(with_slices.Frame(i)->pivotY, want_y[i]) << i;
  }
}

TEST(SheetJsonImport, FrameTagsPlayTheirDirectionsAndRepeats) {
  struct Case {
    const char* direction;
    const char* repeat;
    std::vector<std::int32_t> frames;
    bool loop;
  };
  // Ping-pong leaves out the end frames on the way back, so a loop never shows one twice in a row:
  // 2 3 4 5 then 4 3. Direction words ignore case. A repeat of 2 is written out as two passes and
  // the animation stops looping, while -1 and 0 give one pass that loops. The repeat is JSON text,
  // so both a quoted string and a bare number are tried.
  const Case cases[] = {
      {"", "", {2, 3, 4, 5}, true},
      {"pingpong", "", {2, 3, 4, 5, 4, 3}, true},
      {"pingpong_reverse", "", {5, 4, 3, 2, 3, 4}, true},
      {"Reverse", "", {5, 4, 3, 2}, true},
      {"forward", "\"2\"", {2, 3, 4, 5, 2, 3, 4, 5}, false},
      {"forward", "-1", {2, 3, 4, 5}, true},
      {"forward", "\"0\"", {2, 3, 4, 5}, true},
  };
  for (const Case& c : cases) {
    SheetJsonExport json = SixPictures();
    json.tags = {{"run", 2, 5, c.direction, c.repeat}};
    SpriteSheet sheet;
    std::vector<SheetProblem> problems;
    ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
    const SpriteAnimation* run = sheet.Animation(sheet.FindAnimation("run"));
    ASSERT_NE(run, nullptr) << c.direction << c.repeat;
    EXPECT_EQ(run->frames, c.frames) << c.direction << c.repeat;
    EXPECT_EQ(run->loop, c.loop) << c.direction << c.repeat;
    // These pictures have no durations, so the animation falls back to 12 frames a second and an
    // empty duration list.
    EXPECT_EQ(run->fps, 12.0f);
    EXPECT_TRUE(run->durations.empty());
    // The streamed message is evaluated only when the check fails, which means the list has an
    // entry 0 to read.
    EXPECT_TRUE(problems.empty()) << JsonMessages(problems)[0];
  }

  // Repeats are capped; an unknown direction plays forward with a message;
  // a rotated picture inside a range is left out; bad tags are skipped.
  SheetJsonExport json = SixPictures();
  json.pictures[3].rotated = true;
  // from and to are positions in the export, both inclusive, and must lie within 0 to 5. "late"
  // ends at 6, one past the last picture. The tag without a name has a good range but is refused
  // with the same message.
  json.tags = {{"many", 0, 1, "", "100"}, {"odd", 1, 2, "sideways", ""}, {"gap", 2, 4, "", ""},
               {"", 0, 1, "", ""},        {"late", 3, 6, "", ""},        {"gap", 0, 0, "", ""}};
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  // A hundred passes over two frames would be 200 entries; the cap leaves 128.
  EXPECT_EQ(sheet.Animation(sheet.FindAnimation("many"))->frames.size(), 128u);
  EXPECT_EQ(sheet.Animation(sheet.FindAnimation("odd"))->frames, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(sheet.Animation(sheet.FindAnimation("gap"))->frames, (std::vector<std::int32_t>{2, 3}))
      << "p4 is sheet picture 3 once p3 was skipped";
  // In order: p3 is packed rotated and needs rotation turned off at export, "odd" has an unknown
  // direction and is read forward, the from / to of two tags cannot be read, and two animations
  // are called "gap". Tags are counted from 0 here, so number 3 is the fourth in the list.
  EXPECT_EQ(JsonMessages(problems),
            (std::vector<std::string>{
                "0 p3: 回して詰めた絵（rotated）は読めません。書き出すときに回転（Allow rotation）を切ってください",
                "0 frameTags の odd: 知らない direction（sideways）。forward で読みます",
                "0 frameTags の 3 番目（）の from / to が読めません",
                "0 frameTags の 4 番目（late）の from / to が読めません",
                "0 同じ名前のアニメが 2 つあります: gap",
            }));
}

TEST(SheetJsonImport, AsepriteDurationsAndTheDefaultAnimation) {
  SheetJsonExport json;
  json.app = "http://www.aseprite.org/";
  json.image = "hero.png";
  // The three pictures last 100, 100 and 200 milliseconds. The sheet keeps them in seconds.
  for (const int ms : {100, 100, 200}) {
    SheetJsonPicture picture = JsonPicture("hero " + std::to_string(json.pictures.size()) + ".aseprite",
                                       16 * static_cast<int>(json.pictures.size()));
    picture.durationMs = ms;
    json.pictures.push_back(picture);
  }
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(sheet.filter, 1) << "Aseprite pictures are sampled by point";
  const SpriteAnimation* hero = sheet.Animation(sheet.FindAnimation("hero"));
  ASSERT_NE(hero, nullptr) << "no tags: one animation of every picture under the image's name";
  EXPECT_EQ(hero->frames, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_TRUE(hero->loop);
  EXPECT_EQ(hero->durations, (std::vector<float>{0.1f, 0.1f, 0.2f}));
  // The rate is the average over the whole animation: 3 frames in 0.4 seconds make 7.5 a second.
  EXPECT_FLOAT_EQ(hero->fps, 7.5f);
  // The first two frames end at 0.2 seconds, so 0.25 falls in the third. The average rate alone
  // would give 0.25 * 7.5 = 1.875, which is still the second frame, so this proves the durations
  // are used.
  EXPECT_EQ(hero->FrameAt(0.25), 2);

  // With a tag there is no default animation.
  json.tags = {{"idle", 0, 0, "", ""}};
  // The same sheet object is filled again. A count of 1 shows that the "hero" animation of the
  // first import did not stay behind.
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  EXPECT_EQ(sheet.FindAnimation("hero"), -1);
  EXPECT_EQ(sheet.AnimationCount(), 1);
}

TEST(SheetJsonImport, RootAnimationsNamePicturesInNameOrder) {
  SheetJsonExport json = SixPictures();
  json.tags = {{"walk", 0, 1, "", ""}};
  // The lists are written out of name order on purpose. "p1.png" finds the picture p1, so a
  // reference may carry the extension that picture names lose. "walk" clashes with the tag, and
  // "none" names no picture that exists.
  json.animations = {{"zeta", {"p1.png", "p0"}}, {"alpha", {"p5", "nobody"}}, {"walk", {"p0"}}, {"none", {"x"}}};
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  EXPECT_EQ(sheet.FindAnimation("alpha"), 1) << "after the tag, in ascending name order";
  // zeta is 2 and not 4 because "none", left without frames, and the second "walk" take no index.
  EXPECT_EQ(sheet.FindAnimation("zeta"), 2);
  // Within an animation the listed order counts, not the order of the pictures in the sheet.
  EXPECT_EQ(sheet.Animation(2)->frames, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(JsonMessages(problems), (std::vector<std::string>{
                                        "0 animations の alpha: 無い絵 nobody",
                                        "0 animations の none: 無い絵 x",
                                        "0 アニメにコマがありません: none",
                                        "0 同じ名前のアニメが 2 つあります: walk",
                                    }));
}

TEST(SheetJsonImport, BadInputGivesItsMessageAndNeverStopsAtOnePicture) {
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  // The three texts are cut short, nested 200 levels deep though balanced, and followed by extra
  // text after a complete object. The byte order mark itself is not the trouble.
  for (const std::string& garbage : {std::string("{\"frames\": [1,"), std::string(200, '[') + std::string(200, ']'),
                                     std::string("\xEF\xBB\xBF{} tail")}) {
    problems.clear();
    EXPECT_FALSE(ImportSpriteSheetJson(garbage, sheet, problems));
    ASSERT_EQ(problems.size(), 1u);
    // rfind with start 0 tests for a prefix. The message goes on with the position of the error,
    // which the test leaves open.
    EXPECT_EQ(problems[0].message.rfind("JSON として読めません（位置 ", 0), 0u) << problems[0].message;
  }
  struct Case {
    const char* text;
    const char* message;
  };
  // A null message marks input that fails without reporting anything: empty frames, as an array or
  // an object, return false with an empty problem list. A false result therefore does not promise
  // a message.
  const Case failures[] = {
      {"[]", "JSON の頭が { … } ではありません"},
      {"{\"meta\": {}}", "frames がありません（TexturePacker・Aseprite の JSON の書き出しを使ってください）"},
      {"{\"frames\": 3}", "frames がありません（TexturePacker・Aseprite の JSON の書き出しを使ってください）"},
      {"{\"frames\": []}", nullptr},
      {"{\"frames\": {}}", nullptr},
  };
  for (const Case& c : failures) {
    problems.clear();
    EXPECT_FALSE(ImportSpriteSheetJson(c.text, sheet, problems)) << c.text;
    EXPECT_EQ(JsonMessages(problems), c.message == nullptr ? std::vector<std::string>{}
                                                           : std::vector<std::string>{std::string("0 ") + c.message})
        << c.text;
  }

  // Faulty pictures are skipped one by one; the sheet is cleared first.
  SheetJsonExport json;
  // "wide" has width 0 and "left" a negative x. "ok.png" becomes "ok" once its extension is cut
  // and clashes with the first picture.
  json.pictures = {JsonPicture("ok"), JsonPicture("wide", 0, 0, 0, 8), JsonPicture("left", -1), JsonPicture("ok.png", 16)};
  problems.clear();
  ASSERT_TRUE(ImportSpriteSheetJson(WriteSheetJson(json), sheet, problems));
  EXPECT_EQ(FrameNames(sheet), std::vector<std::string>{"ok"});
  EXPECT_EQ(JsonMessages(problems), (std::vector<std::string>{"0 wide: frame {x, y, w, h} が読めません",
                                                              "0 left: frame {x, y, w, h} が読めません",
                                                              "0 同じ名前の絵が 2 つあります: ok"}));
  problems.clear();
  // The only picture is skipped, so nothing is left and the import fails. The "ok" of the import
  // before must be gone even then.
  EXPECT_FALSE(ImportSpriteSheetJson("{\"frames\": {\"r\": {\"rotated\": true}}}", sheet, problems));
  EXPECT_EQ(sheet.FrameCount(), 0);
}

TEST(SheetJsonKeyOrder, ScansTheRootFramesObjectInTextOrder) {
  std::vector<std::string> keys;
  ASSERT_TRUE(ReadJsonFrameKeyOrder(
      "\xEF\xBB\xBF {\"meta\": {\"a\": [1, {\"frames\": {\"no\": 1}}, \"}\\\"\"], \"n\": null},\r\n"
      "\"fr\\u0061mes\": {\"z\": {\"x\": [true]}, \"a\\u0062\": 2, \"m\": \"\\\\\"}}",
      &keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "ab", "m"}));
  const char* failures[] = {
      "{\"meta\": {}}",                       // no frames object
      "{\"frames\": []}",                     // frames not an object
      "{\"frames\": {\"a\": 1} \"b\": 2}",    // no comma between members
      "{\"frames\": {\"a\\x\": 1}}",          // a key that does not decode
      "{\"frames\": {\"a\": }}",              // an empty value
      "[{\"frames\": {}}]",                   // root not an object
      "{\"frames\": {\"a\": 1}",              // cut short
  };
  for (const char* text : failures) EXPECT_FALSE(ReadJsonFrameKeyOrder(text, &keys)) << text;
  // The root object is one level and the 63 arrays bring it to 64, the deepest the scan accepts.
  // One more array makes 65 and is refused. The empty frames object counts as success here,
  // although the import itself fails on one.
  const std::string deep = "{\"deep\": " + std::string(63, '[') + std::string(63, ']') + ", \"frames\": {}}";
  EXPECT_TRUE(ReadJsonFrameKeyOrder(deep, &keys)) << "64 levels with the root";
  const std::string deeper = "{\"deep\": " + std::string(64, '[') + std::string(64, ']') + ", \"frames\": {}}";
  EXPECT_FALSE(ReadJsonFrameKeyOrder(deeper, &keys));

  // The first character after the byte order mark and white space decides. A brace later in a line
  // of the plain text format does not count, and two of the mark's three bytes are no object.
  EXPECT_TRUE(LooksLikeJsonObject("\xEF\xBB\xBF \r\n\t{\"frames\": {}}"));
  EXPECT_FALSE(LooksLikeJsonObject("rect a 0 0 1 1 // {"));
  EXPECT_FALSE(LooksLikeJsonObject("\xEF\xBB"));
}

}  // namespace
}  // namespace torvex
