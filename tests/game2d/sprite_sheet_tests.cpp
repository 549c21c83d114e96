// Sprite sheets of the 2D worlds: the definition lines and their messages,
// texture coordinates, the animation clock and the sprite handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/sprites/sprite_sheet.h"

namespace torvex {
namespace {

// Text definitions are parsed into sheets, whose pictures, grids and animations are then looked up
// by name and checked by value. Parsing goes on after a faulty line and collects problems with
// their line numbers, which this helper joins into one string each, so a single comparison covers
// number, wording and order. Pictures come first, since animations refer to them by index, and
// texture coordinates wait until the image size is set. Later tests cover the frame shown at a
// given time and the packing of sheet and index into one handle.
std::vector<std::string> Messages(const std::vector<SheetProblem>& problems) {
  std::vector<std::string> out;
  for (const SheetProblem& p : problems) out.push_back(std::to_string(p.line) + " " + p.message);
  return out;
}

// One definition mixes the accepted spellings: a byte order mark, upper-case commands, both kinds
// of line end, trailing and whole-line comments, and hexadecimal numbers.
TEST(SpriteSheetText, RectsGridsAndAnimationsWithTheirPivots) {
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  // The streamed message is evaluated only when the assertion fails, so indexing problems does no
  // harm on success, when the list is empty.
  ASSERT_TRUE(ParseSpriteSheetDefinition(sheet,
                                         "\xEF\xBB\xBF"
                                         "image ship.png\n"
                                         "FILTER Point\n"
                                         "rect hero 0 0 32 48\r\n"
                                         "RECT feet 0 0 32 48 pivot 16 48 // a comment\n"
                                         "rect hexa 0 0 16 16 pivot 0x1p3 +4e0\n"
                                         "# rect hidden 0 0 8 8\n"
                                         "grid walk 0 0 16 16 6 cols 4\n"
                                         "grid row 0 64 8 8 3\n"
                                         "anim run walk fps 10\n"
                                         "anim step walk_0 walk_1 walk_0 once\n"
                                         "anim hero hero\n",
                                         problems))
      << Messages(problems)[0];
  EXPECT_EQ(sheet.imageName, "ship.png");
  EXPECT_EQ(sheet.filter, 1);
  const SpriteFrame* hero = sheet.Frame(sheet.FindFrame("hero"));
  ASSERT_NE(hero, nullptr);
  // Without a pivot word the pivot is the centre. Given pivots are in pixels and stored as a share
  // of the picture: 16 of 32 and 48 of 48 give 0.5 and 1 for feet, 8 of 16 and 4 of 16 give 0.5
  // and 0.25 for hexa.
  EXPECT_EQ(hero->pivotX, 0.5f);
  EXPECT_EQ(hero->pivotY, 0.5f);
  const SpriteFrame* feet = sheet.Frame(sheet.FindFrame("feet"));
  EXPECT_EQ(feet->pivotX, 0.5f);
  EXPECT_EQ(feet->pivotY, 1.0f);
  const SpriteFrame* hexa = sheet.Frame(sheet.FindFrame("hexa"));
  EXPECT_EQ(hexa->pivotX, 0.5f) << "hexadecimal spelling";
  EXPECT_EQ(hexa->pivotY, 0.25f);
  EXPECT_EQ(sheet.FindFrame("hidden"), -1);
  const SpriteFrame* w4 = sheet.Frame(sheet.FindFrame("walk_4"));
  const SpriteFrame* w5 = sheet.Frame(sheet.FindFrame("walk_5"));
  // Four columns put picture 4 at the start of the second row, (0, 16), and picture 5 beside it at
  // (16, 16). Both coordinates are folded into one number, 16 * 100 + 16 = 1616.
  EXPECT_EQ(w4->x * 100 + w4->y, 16);
  EXPECT_EQ(w5->x * 100 + w5->y, 1616);
  EXPECT_EQ(sheet.Frame(sheet.FindFrame("row_2"))->x, 16) << "one row without cols";
  const SpriteAnimation* run = sheet.Animation(sheet.FindAnimation("run"));
  ASSERT_NE(run, nullptr);
  // Naming the grid adds all six of its pictures, while the next animation lists single ones and
  // may repeat them.
  EXPECT_EQ(run->frames.size(), 6u);
  EXPECT_EQ(run->fps, 10.0f);
  const SpriteAnimation* step = sheet.Animation(sheet.FindAnimation("step"));
  EXPECT_EQ(step->frames, (std::vector<std::int32_t>{sheet.FindFrame("walk_0"), sheet.FindFrame("walk_1"),
                                                     sheet.FindFrame("walk_0")}));
  EXPECT_FALSE(step->loop);
  EXPECT_GE(sheet.FindAnimation("hero"), 0) << "animations have names of their own";

  // Texture coordinates follow the image size once both sides are known.
  EXPECT_EQ(w5->u1, 0.0f);
  // A width of 0 does not count as a known size, so the coordinates stay 0 and nothing is divided
  // by it.
  sheet.SetImageSize(0, 32);
  EXPECT_EQ(sheet.Frame(sheet.FindFrame("walk_5"))->u1, 0.0f);
  sheet.SetImageSize(64, 32);
  const SpriteFrame* placed = sheet.Frame(sheet.FindFrame("walk_5"));
  // Picture 5 spans 16 to 32 both ways, in an image of 64 by 32: 16/64, 16/32, 32/64 and 32/32.
  EXPECT_EQ(placed->u0, 0.25f);
  EXPECT_EQ(placed->v0, 0.5f);
  EXPECT_EQ(placed->u1, 0.5f);
  EXPECT_EQ(placed->v1, 1.0f);

  // A grid cell's far edge past the range of a 32-bit whole number is placed
  // all the same.
  SpriteSheet wide;
  ASSERT_TRUE(ParseSpriteSheetDefinition(
      wide, "image far.png\ngrid far 1000000000 1000000000 1000000000 1000000000 2\n", problems));
  wide.SetImageSize(64, 32);
  const SpriteFrame* far = wide.Frame(wide.FindFrame("far_1"));
  ASSERT_NE(far, nullptr);
  // The second picture starts at 2000000000 and ends at 3000000000, above the largest signed
  // 32-bit value of 2147483647, so the sum has to be made in a wider type.
  EXPECT_FLOAT_EQ(far->u1, 3e9f / 64);
  EXPECT_FLOAT_EQ(far->v1, 2e9f / 32);
}

TEST(SpriteSheetText, EachFaultyLineGivesItsMessageAndReadingGoesOn) {
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  EXPECT_FALSE(ParseSpriteSheetDefinition(sheet,
                                          "rect a 0 0 8 8\n"
                                          "grid g 0 0 4 4 2\n"
                                          "rect g 0 0 4 4\n"
                                          "anim bad a fps 0 a\n"
                                          "anim x nothing\n"
                                          "rect a 1 1 2 2\n"
                                          "grid g 0 0 1 1 1\n"
                                          "grid h 0 0 4 4 2 cols 0\n"
                                          "rect b 0 0 8\n"
                                          "rect b 0 0 8 8.5\n"
                                          "rect b -1 0 8 8\n"
                                          "rect b 0 0 8 8 pivot 1\n"
                                          "rect b 0 0 8 8 cols 2\n"
                                          "grid k 0 0 0 4 3\n"
                                          "image\n"
                                          "filter blur\n"
                                          "anim z\n"
                                          "anim x a\n"
                                          "anim x a\n"
                                          "sprite q\n"
                                          "rect big 0 0 2000000000 8\n"
                                          "grid wide 0 -2000000000 4 4 2\n"
                                          "rect long 0 0 8 1234567890123456789012345678901234567890\n",
                                          problems));
  EXPECT_EQ(Messages(problems), (std::vector<std::string>{
                                    "4 fps needs a positive number",
                                    "5 unknown frame in anim: nothing",
                                    "5 anim has no frames: x",
                                    "6 duplicate frame name: a",
                                    "7 duplicate grid name: g",
                                    "8 cols needs a positive number",
                                    "9 rect needs: name x y w h",
                                    "10 rect needs: name x y w h",
                                    "10 h must be a whole number from -1000000000 to 1000000000: 8.5",
                                    "11 position must be >= 0, size and count must be > 0",
                                    "12 pivot needs 2 numbers",
                                    "13 unknown word: cols",
                                    "14 position must be >= 0, size and count must be > 0",
                                    "15 image needs 1 name",
                                    "16 filter must be point or smooth",
                                    "17 anim needs a name and frames",
                                    "19 duplicate anim name: x",
                                    "20 unknown command: sprite",
                                    "21 rect needs: name x y w h",
                                    "21 w must be a whole number from -1000000000 to 1000000000: 2000000000",
                                    "22 grid needs: name x y w h count",
                                    "22 y must be a whole number from -1000000000 to 1000000000: -2000000000",
                                    "23 rect needs: name x y w h",
                                    "23 h must be a whole number from -1000000000 to 1000000000: "
                                    "12345678901234567890123456789012…",
                                }));
  // A rect looks at picture names only, so line 3 reports nothing, but the
  // sheet itself keeps the grid's name from becoming a picture.
  EXPECT_EQ(sheet.FindFrame("g"), -1);
  // The line with fps 0 leaves no half-made animation behind.
  EXPECT_EQ(sheet.FindAnimation("bad"), -1);
  EXPECT_EQ(sheet.FrameCount(), 3) << "a, g_0 and g_1";
  // A grid beyond what a sheet holds stops with one message, naming the cap.
  problems.clear();
  EXPECT_FALSE(ParseSpriteSheetDefinition(sheet, "grid huge 0 0 1 1 1000000000\n", problems));
  EXPECT_EQ(Messages(problems), std::vector<std::string>{"1 絵は 65536 枚までです（後の絵は読みません）"});
  EXPECT_EQ(sheet.FrameCount(), 65536);
  // A grid whose pictures would run past the coordinates a picture has stops
  // at the last one that fits.
  SpriteSheet wide;
  problems.clear();
  // The pictures would start at 1000000000, 2000000000 and 3000000000; the third start does not
  // fit a signed 32-bit coordinate, so two remain.
  EXPECT_FALSE(ParseSpriteSheetDefinition(wide, "grid far 1000000000 0 1000000000 1 3\n", problems));
  EXPECT_EQ(Messages(problems), std::vector<std::string>{"1 too many frames: far"});
  EXPECT_EQ(wide.FrameCount(), 2);
  // So does an animation that names a grid more often than a sheet holds
  // pictures: it is refused, not grown without end.
  SpriteSheet big;
  problems.clear();
  // Naming the grid twice makes 60000 frames, which is below the limit of 65536; three times makes
  // 90000, so that animation is refused whole.
  EXPECT_FALSE(ParseSpriteSheetDefinition(big,
                                          "grid g 0 0 1 1 30000\n"
                                          "anim twice g g\n"
                                          "anim long g g g\n",
                                          problems));
  EXPECT_EQ(Messages(problems), std::vector<std::string>{"3 too many frames in anim: long"});
  EXPECT_GE(big.FindAnimation("twice"), 0);
  EXPECT_EQ(big.FindAnimation("long"), -1);
  // Many animations that each name a full grid stop where the sheet's
  // animations together are full: 16 of 65536 frames fit, the 17th not.
  std::string many = "grid g 0 0 1 1 65536\n";
  for (int i = 0; i < 40; ++i) many += "anim a" + std::to_string(i) + " g\n";
  SpriteSheet full;
  problems.clear();
  EXPECT_FALSE(ParseSpriteSheetDefinition(full, many, problems));
  ASSERT_EQ(problems.size(), 24u);
  EXPECT_EQ(Messages(problems).front(), "18 no room left for the frames of anim: a16");
  EXPECT_EQ(full.AnimationCount(), 16);
  EXPECT_GE(full.FindAnimation("a15"), 0);
  EXPECT_EQ(full.FindAnimation("a16"), -1);
}

// A grid's pictures are found by "<grid>_<position>" only in the spelling
// the grid line counts with, around the positions that a picture of the
// same name took first, and no later picture may take their names.
TEST(SpriteSheetText, GridPicturesByNameAroundTakenPositions) {
  SpriteSheet sheet;
  std::vector<SheetProblem> problems;
  // The rect takes g_1 before the grid counts that far, so the grid reports position 1 and goes on
  // with 2. Afterwards g_11 is refused as the grid's last picture, g_12 is free because the grid
  // ends at 11, and a grid may not be called g_3, the name of a picture.
  EXPECT_FALSE(ParseSpriteSheetDefinition(sheet,
                                          "rect g_1 0 0 2 2\n"
                                          "grid g 0 0 4 4 12 cols 4\n"
                                          "grid g_1_ 0 0 8 8 2\n"
                                          "rect g_11 0 0 2 2\n"
                                          "rect g_12 0 0 2 2\n"
                                          "grid g_3 0 0 2 2 1\n"
                                          "anim all g\n",
                                          problems));
  EXPECT_EQ(Messages(problems), (std::vector<std::string>{"2 duplicate frame name: g_1",
                                                          "4 duplicate frame name: g_11",
                                                          "6 duplicate grid name: g_3"}));
  // The rect g_1, the 11 pictures left of g, two of the grid g_1_ and the rect g_12.
  ASSERT_EQ(sheet.FrameCount(), 1 + 11 + 2 + 1);
  const std::vector<std::int32_t>* grid = sheet.FindGrid("g");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->size(), 11u);
  EXPECT_EQ(sheet.Animation(sheet.FindAnimation("all"))->frames, *grid);
  struct Case {
    const char* name;
    std::int32_t x, y, w;  // x < 0: no picture
  };
  // The skipped position does not shift the others: g_2 is still at x = 8, and g_11 is in column 3
  // of row 2, at (12, 8). A leading zero, a plus or trailing letters do not match, and 4294967297
  // must not wrap to 1 in 32 bits and find g_1.
  const Case cases[] = {{"g_0", 0, 0, 4},    {"g_1", 0, 0, 2},   {"g_2", 8, 0, 4},  {"g_5", 4, 4, 4},
                        {"g_11", 12, 8, 4},  {"g_12", 0, 0, 2},  {"g_1__0", 0, 0, 8}, {"g_1__1", 8, 0, 8},
                        {"g_05", -1, 0, 0},  {"g_", -1, 0, 0},   {"g_+5", -1, 0, 0}, {"g_5x", -1, 0, 0},
                        {"g", -1, 0, 0},     {"g_1_0", -1, 0, 0}, {"h_0", -1, 0, 0}, {"g_99999999", -1, 0, 0},
                        {"g_4294967297", -1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unknown name gives no valid index, and Frame answers that with null, so lookups can be
    // chained like this.
    const SpriteFrame* frame = sheet.Frame(sheet.FindFrame(c.name));
    if (c.x < 0) {
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    ASSERT_NE(frame, nullptr);
    // Packs x, y and width into one number, so a single comparison tells the grid's 4-pixel
    // pictures from the 2-pixel rects.
    EXPECT_EQ(frame->x * 1000 + frame->y * 10 + frame->w, c.x * 1000 + c.y * 10 + c.w);
  }
  // Pictures added by name cannot take a grid's names either.
  SpriteFrame taken;
  taken.name = "g_7";
  taken.w = taken.h = 1;
  // g_7 belongs to the grid and is refused with -1, while g_05 is not a spelling the grid uses and
  // so is free.
  EXPECT_EQ(sheet.AddFrame(taken), -1);
  taken.name = "g_05";
  EXPECT_GE(sheet.AddFrame(taken), 0);
  // A picture named for a position the open grid has yet to reach keeps it.
  ASSERT_TRUE(sheet.AddGrid("q"));
  // AddGridFrame names the picture by its position, here q_0, and ignores the name passed in.
  EXPECT_GE(sheet.AddGridFrame(taken), 0);
  taken.name = "q_2";
  const std::int32_t named = sheet.AddFrame(taken);
  EXPECT_GE(named, 0);
  // This fills q_1. The next call meets the taken q_2 and returns -1 but still uses up the
  // position, so the one after it becomes q_3 and the grid ends with three pictures.
  EXPECT_GE(sheet.AddGridFrame(taken), 0);
  EXPECT_EQ(sheet.AddGridFrame(taken), -1);
  EXPECT_GE(sheet.AddGridFrame(taken), 0);
  EXPECT_EQ(sheet.FindFrame("q_2"), named);
  EXPECT_EQ(sheet.FindFrame("q_3"), sheet.FrameCount() - 1);
  EXPECT_EQ(sheet.FindGrid("q")->size(), 3u);
}

TEST(SpriteSheetAnimation, FramesOverTimeWithAndWithoutDurations) {
  SpriteAnimation once;
  once.frames = {10, 11, 12, 13};
  once.fps = 8;
  once.loop = false;
  SpriteAnimation looped = once;
  looped.loop = true;
  struct Case {
    const SpriteAnimation* animation;
    double t;
    std::int32_t want;
  };
  // Four frames at 8 per second last 0.5 s. 0.374 * 8 is 2.992, still the third frame, and 0.375 *
  // 8 is exactly 3, the fourth. Past the end one animation holds its last frame and the other
  // wraps; negative times show the first frame, and 1e300 must not overflow a whole-number frame
  // count.
  const Case cases[] = {{&once, 0.374, 12},  {&once, 0.375, 13}, {&once, 100, 13},  {&looped, 0.5, 10},
                        {&looped, 0.49, 13}, {&looped, -1, 10},  {&looped, 1e300, 10}};
  for (const Case& c : cases) EXPECT_EQ(c.animation->FrameAt(c.t), c.want) << c.t;

  SpriteAnimation timed;
  timed.frames = {1, 2, 3};
  timed.fps = 12;
  // A duration of 0 falls back to 1 / fps, here about 0.083 s. The frames therefore end at 0.1,
  // 0.183 and 0.383, and 0.4 wraps to about 0.017, back in the first.
  timed.durations = {0.1f, 0.0f, 0.2f};
  EXPECT_FLOAT_EQ(timed.Length(), 0.1f + 1.0f / 12 + 0.2f);
  EXPECT_EQ(timed.FrameAt(0.05), 1);
  EXPECT_EQ(timed.FrameAt(0.15), 2);
  EXPECT_EQ(timed.FrameAt(0.2), 3);
  EXPECT_EQ(timed.FrameAt(0.4), 1) << "looped round";
  // With no frames there is nothing to show, and -1 says so without a division by the empty
  // length.
  EXPECT_EQ(SpriteAnimation{}.FrameAt(1), -1);
}

TEST(SpriteHandles, FramesAndAnimationsOfNumberedSheets) {
  // The index is stored plus one, which keeps 0 free to mean no handle, even for the first picture
  // of the first sheet.
  EXPECT_EQ(MakeFrameHandle(0, 0), 1);
  const std::int32_t anim = MakeAnimationHandle(2, 0);
  EXPECT_TRUE(IsAnimationHandle(anim));
  EXPECT_EQ(SpriteHandleSheet(anim), 2);
  EXPECT_EQ(anim & 0x3FFFFF, 1);
  EXPECT_EQ(SpriteHandleIndex(anim), 0);
  // Bit 30 marks an animation, the sheet starts at bit 22 and the low 22 bits hold the index plus
  // one: 1073741824 + 2 * 4194304 + 6.
  EXPECT_EQ(MakeAnimationHandle(2, 5), 1082130438);
  // Sheets run from 0 to 255. Index 0x3FFFFF is one too many, since adding one would carry into
  // the sheet bits.
  for (const auto& [sheet, index] : {std::pair{256, 0}, {0, -1}, {-1, 0}, {0, 0x3FFFFF}}) {
    EXPECT_EQ(MakeFrameHandle(sheet, index), 0) << sheet << " " << index;
    EXPECT_EQ(MakeAnimationHandle(sheet, index), 0) << sheet << " " << index;
  }
  // The largest sheet and index together fill their fields exactly and leave the animation bit
  // clear.
  EXPECT_EQ(MakeFrameHandle(255, 0x3FFFFE), (255 << 22) | 0x3FFFFF);
  EXPECT_FALSE(IsAnimationHandle(MakeFrameHandle(3, 4)));
  EXPECT_FALSE(IsAnimationHandle(1 << 30)) << "no index part";
  // 1 << 22 names sheet 1 but has an empty index part, so it is as invalid as zero or a negative
  // number.
  for (const std::int32_t none : {0, -5, 1 << 22}) EXPECT_EQ(SpriteHandleSheet(none), -1) << none;
  EXPECT_EQ(SpriteHandleIndex(0), -1);
}

}  // namespace
}  // namespace torvex
