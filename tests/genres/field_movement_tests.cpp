// RPG field movement: the option keys, grid walking with its turn rule and
// carried distance, free walking against walls and corners, dashing and the
// followers, all through the field world's fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/genres/rpg/field_movement.h"
#include "runtime/genres/rpg/field_world.h"
#include "tests/genres/field_test_maps.h"

namespace torvex::rpg {
namespace {

using fieldtest::At;
using fieldtest::Axes;
using fieldtest::Hold;
using fieldtest::kStep;

// Eight by six cells of 16 pixels, with floor in columns 1 to 6 and rows 1 to 4, so a walk from
// cell (2, 2) has free cells on all sides.
const std::vector<std::string> kOpenRoom = {
    "########",
    "#......#",
    "#......#",
    "#......#",
    "#......#",
    "########",
};

TEST(FieldOptions, KeysValuesAndRefusals) {
  struct Case {
    const char* key;
    const char* value;
    bool ok;
    const char* after;  // Get of the key afterwards
  };
  // Accepted numbers are rounded and clamped where the option is a whole number: follow stays
  // within 0 to 3, so 7 becomes 3, and 1.5 becomes 2. turn_frames takes 2.6 as 3, caps 1e30 at the
  // largest int and reads blank text as 0. walk_speed must be finite and above zero, and an empty
  // text is refused there.
  const Case cases[] = {
      {"follow", "7", true, "3"},          {"follow", "1.5", true, "2"},        {"follow", "-4", true, "0"},
      {"walk_speed", "0", false, "80"},    {"walk_speed", "80px", false, "80"}, {"walk_speed", "-5", false, "80"},
      {"walk_speed", "nan", false, "80"},  {"walk_speed", "1e39", false, "80"}, {"walk_speed", "inf", false, "80"},
      {"walk_speed", "", false, "80"},     {"walk_speed", " 120 \t", true, "120"},
      {"dash_rate", "2.5", true, "2.5"},   {"move", " FREE ", true, "free"},    {"move", "fly", false, "grid"},
      {"turn_frames", "-2", true, "0"},    {"turn_frames", "2.6", true, "3"},   {"turn_frames", " \t", true, "0"},
      {"turn_frames", "1e30", true, "2147483647"},                               {"encounter", "0", true, "0"},
      {"body_w", "1,5", false, "12"},
  };
  for (const Case& c : cases) {
    // Fresh options for each row mean that a refused value must show the default, such as 80 for
    // walk_speed.
    FieldOptions options;
    EXPECT_EQ(options.Set(c.key, c.value), c.ok) << c.key << "=" << c.value;
    std::string text;
    ASSERT_TRUE(options.Get(c.key, &text));
    EXPECT_EQ(text, c.after) << c.key << "=" << c.value;
  }
  FieldOptions options;
  std::string text;
  // An unknown key is refused for reading and writing alike.
  EXPECT_FALSE(options.Set("speed", "1"));
  EXPECT_FALSE(options.Get("speed", &text));

  EXPECT_EQ(FormatFieldNumber(2.5f), "2.5");
  EXPECT_EQ(FormatFieldNumber(80.0f), "80");
  EXPECT_EQ(FormatFieldNumber(-3.0f), "-3");
  EXPECT_EQ(FormatFieldNumber(0.125f), "0.125");
}

TEST(FieldDirections, NamesParsingAndFloorCodes) {
  std::int32_t dir = -1;
  // Case is ignored and blanks are removed even inside the word.
  EXPECT_TRUE(ParseDirection(" L eft\t", &dir));
  EXPECT_EQ(dir, kFieldLeft);
  for (const char* bad : {"", "north", "down!"}) EXPECT_FALSE(ParseDirection(bad, &dir)) << bad;
  // A number that is no direction falls back to down, here and in OppositeDirection.
  EXPECT_EQ(DirectionName(7), "down");
  EXPECT_EQ(OppositeDirection(kFieldLeft), kFieldRight);
  EXPECT_EQ(OppositeDirection(9), kFieldDown);
  // Floor is 0, 5 and 20 to 29; each other code up to 299 must block.
  for (std::uint32_t code = 0; code < 300; ++code) {
    const bool floor = code == 0 || code == 5 || (code >= 20 && code <= 29);
    EXPECT_EQ(FieldCodeWalkable(code), floor) << code;
  }
}

// The player at cell (2, 2) facing down, moved by the world's steps.
class FieldGridWalk : public ::testing::Test {
 protected:
  // Tests also call this themselves to put the player back on the start cell, facing down.
  void SetUp() override { fieldtest::Bind(world, fieldtest::ArtMap(kOpenRoom, {"player_start " + At(2, 2)})); }
  FieldWorld2D world;
};

TEST_F(FieldGridWalk, TurnsInPlaceThenWalksOnTheFourthStep) {
  // Steps right is held -> (facing, moving) after each of the steps.
  struct Case {
    int held;
    bool moving;
  };
  // The facing changes at once, but the walk waits for the fourth held step, so a short tap turns
  // the player without leaving the cell.
  for (const Case c : {Case{1, false}, Case{3, false}, Case{4, true}}) {
    SetUp();
    Hold(world, Axes(1, 0), c.held);
    EXPECT_EQ(world.PlayerFacing(), kFieldRight) << c.held;
    EXPECT_EQ(world.IsPlayerMoving(), c.moving) << c.held;
    // The cell is already the destination when the walk starts, not when it ends.
    EXPECT_EQ(world.PlayerCellX(), c.moving ? 3 : 2) << c.held;
  }
  // Released before the fourth step: turned, still on its cell.
  SetUp();
  Hold(world, Axes(1, 0), 3);
  // The long idle stretch shows that the three held steps are not remembered and no late walk
  // follows.
  Hold(world, Axes(0, 0), 30);
  EXPECT_EQ(world.PlayerFacing(), kFieldRight);
  EXPECT_EQ(world.PlayerCellX(), 2);
  EXPECT_FALSE(world.IsPlayerMoving());

  // With turn_frames 1 the first step already walks.
  SetUp();
  ASSERT_TRUE(world.options.Set("turn_frames", "1"));
  Hold(world, Axes(1, 0), 1);
  EXPECT_TRUE(world.IsPlayerMoving());
}

TEST_F(FieldGridWalk, ArrivingWithANewDirectionWalksOnAndCarriesDistance) {
  // 100 px/s: 5/3 px a step, so a 16-pixel step ends in the tenth update with
  // 2/3 px over.
  ASSERT_TRUE(world.options.Set("walk_speed", "100"));
  // The teleport already faces right, so there is no turn pause and all ten steps move: 10 * 5/3 =
  // 16.67 pixels, 16 for the cell and 0.67 left in carry. A failed ASSERT in here leaves just the
  // lambda, not the test.
  const auto arrive = [&] {
    ASSERT_TRUE(world.TeleportPlayer(2, 2, kFieldRight));
    Hold(world, Axes(1, 0), 10);
    ASSERT_FALSE(world.IsPlayerMoving());
    ASSERT_EQ(world.PlayerCellX(), 3);
    EXPECT_NEAR(world.grid.carry, 2.0f / 3.0f, 1e-3f);
  };
  struct Case {
    float x, y;
    bool moving;
    float progress;
    std::int32_t facing;
  };
  // Walking on starts with the leftover plus one step, 0.67 + 1.67 = 2.33 pixels. Without the
  // carry, the speed would drop a little at each cell.
  const Case cases[] = {
      {0, 1, true, 2.0f / 3.0f + 5.0f / 3.0f, kFieldDown},  // new direction: no pause, carry kept
      {1, 0, true, 2.0f / 3.0f + 5.0f / 3.0f, kFieldRight},
      {0, 0, false, 0.0f, kFieldRight},  // released: the leftover is dropped
  };
  for (const Case& c : cases) {
    // Each row needs its own arrival, because the step that follows uses up the carry.
    arrive();
    world.Step(Axes(c.x, c.y), kStep);
    EXPECT_EQ(world.IsPlayerMoving(), c.moving) << c.x << "," << c.y;
    EXPECT_NEAR(world.grid.progress, c.progress, 1e-3f) << c.x << "," << c.y;
    EXPECT_EQ(world.PlayerFacing(), c.facing) << c.x << "," << c.y;
    if (!c.moving) {
      // A leftover that outlived the stop would make the next walk start too far along.
      EXPECT_EQ(world.grid.carry, 0.0f);
    }
  }
}

TEST_F(FieldGridWalk, TheLaterPressedAxisDecides) {
  ASSERT_TRUE(world.TeleportPlayer(2, 3, kFieldUp));
  // Two steps are enough to begin the walk up, so the right axis is pressed later and in the
  // middle of a cell.
  Hold(world, Axes(0, -1), 2);
  ASSERT_EQ(world.grid.moveDir, kFieldUp);
  // The cell under way is finished first; 20 steps cover its rest and the start of the next walk,
  // where the choice is made.
  Hold(world, Axes(1, -1), 20);  // right added while walking up
  EXPECT_EQ(world.grid.moveDir, kFieldRight);
  // With one axis left there is no choice to make, and the earlier press takes over again.
  Hold(world, Axes(0, -1), 20);  // right released
  EXPECT_EQ(world.grid.moveDir, kFieldUp);
}

TEST_F(FieldGridWalk, FollowersStandOnTheCellsThePlayerLeft) {
  ASSERT_TRUE(world.options.Set("follow", "2"));
  ASSERT_TRUE(world.TeleportPlayer(1, 1, kFieldRight));
  // The followers exist right after the teleport, with no step in between.
  ASSERT_EQ(world.followerPos.size(), 2u);
  int arrivals = 0;
  std::int32_t lastCell = world.PlayerCellX();
  for (int i = 0; i < 60 && arrivals < 3; ++i) {
    world.Step(Axes(1, 0), kStep);
    // A step that ends a cell leaves the player not moving, so the checks run at arrivals, when
    // everyone stands on a cell. The comparison of cells below skips steps in which nothing was
    // reached.
    if (world.IsPlayerMoving()) continue;
    if (world.PlayerCellX() == lastCell) continue;
    ++arrivals;
    const GridActor& p = world.grid;
    // On the first arrival the player is in column 2 and the first follower in column 1, the cell
    // just left.
    EXPECT_EQ(world.followerPos[0].x, p.CellFoot(world.PlayerCellX() - 1, 1).x) << arrivals;
    EXPECT_EQ(world.followerPos[0].y, p.CellFoot(0, 1).y);
    // After one arrival, two cells back would be column 0, which is wall, so the second follower
    // is checked from the second arrival on.
    if (arrivals >= 2) {
      EXPECT_EQ(world.followerPos[1].x, p.CellFoot(world.PlayerCellX() - 2, 1).x);
    }
    EXPECT_EQ(world.FollowerFacing(0), kFieldRight);
    lastCell = world.PlayerCellX();
  }
  EXPECT_EQ(arrivals, 3);
}

TEST_F(FieldGridWalk, ModeSwitchKeepsSpotAndFacing) {
  // This walks to column 1 and against the wall, and the idle steps let any movement finish, so
  // the switch happens at rest.
  Hold(world, Axes(-1, 0), 30);
  Hold(world, Axes(0, 0), 20);
  const Point2 before = world.PlayerPosition();
  const std::int32_t facing = world.PlayerFacing();
  ASSERT_EQ(facing, kFieldLeft);
  ASSERT_TRUE(world.options.Set("move", "free"));
  // Setting the option alone does not switch; the next step does, so one idle step is needed
  // before looking.
  world.Step(Axes(0, 0), kStep);
  EXPECT_TRUE(world.freeMode);
  EXPECT_EQ(world.PlayerPosition().x, before.x);
  EXPECT_EQ(world.PlayerPosition().y, before.y);
  EXPECT_EQ(world.PlayerFacing(), facing);
  ASSERT_TRUE(world.options.Set("move", "grid"));
  world.Step(Axes(0, 0), kStep);
  EXPECT_EQ(world.PlayerPosition().x, before.x);
  EXPECT_EQ(world.PlayerFacing(), facing);
}

TEST_F(FieldGridWalk, ZeroOrBadTimeChangesNothing) {
  const Point2 before = world.PlayerPosition();
  // Right is held in all three steps, so a time that slipped through would at least start a turn.
  for (const float dt : {0.0f, -1.0f, NAN}) world.Step(Axes(1, 0), dt);
  EXPECT_EQ(world.elapsed, 0.0);
  EXPECT_EQ(world.PlayerFacing(), kFieldDown);
  EXPECT_EQ(world.PlayerPosition().x, before.x);
  EXPECT_FALSE(world.grid.turning);
}

// Free walking: tile 16, body 12 x 8.
class FieldFreeWalk : public ::testing::Test {
 protected:
  // The mode changes in the step after the option is set, so this step has to run before a test
  // writes to world.free.
  void Start(const std::vector<std::string>& art, int column, int row) {
    fieldtest::Bind(world, fieldtest::ArtMap(art, {"player_start " + At(column, row)}));
    ASSERT_TRUE(world.options.Set("move", "free"));
    world.Step(Axes(0, 0), kStep);
    ASSERT_TRUE(world.freeMode);
  }
  FieldWorld2D world;
};

TEST_F(FieldFreeWalk, StopsFlushOnAWallAlongX) {
  Start({"######", "#..#.#", "######"}, 1, 1);
  Hold(world, Axes(1, 0), 60);
  // The comparison is exact: the box must touch the wall with no gap and no overlap, though 80
  // pixels of walking would carry it far beyond.
  EXPECT_EQ(world.free.x + world.free.width / 2.0f, 48.0f);  // the wall column starts at 48
  EXPECT_EQ(world.free.y, 32.0f);
  Hold(world, Axes(-1, 0), 60);
  EXPECT_EQ(world.free.x - world.free.width / 2.0f, 16.0f);
}

TEST_F(FieldFreeWalk, SlidesRoundACornerMissedByUpToFourPixels) {
  // A wall at (3, 1). Walking up along column 2, the body's right edge
  // reaches `overlap` pixels into the wall's column; walking right along
  // row 2, its top reaches that far into the wall's row.
  const std::vector<std::string> art = {"######", "#..#.#", "#....#", "#....#", "######"};
  struct Case {
    bool up;
    float overlap;
    bool passes;
  };
  const Case cases[] = {{true, 3.0f, true},  {true, 4.0f, true},  {true, 5.0f, false},
                        {false, 3.0f, true}, {false, 4.0f, true}, {false, 5.0f, false}};
  for (const Case& c : cases) {
    if (c.up) {
      Start(art, 2, 3);
      // The half width is 6, so this puts the right edge at 48 + overlap; for 4 the centre is 46
      // and the edge 52. The previous position is set too, so the two agree when the walk starts.
      world.free.x = world.free.prevX = 48.0f + c.overlap - 6.0f;
      Hold(world, Axes(0, -1), 60);
      // A blocked body stops with its foot at 40, its top against the row edge at 32, so a foot
      // above 32 means that it got past.
      EXPECT_EQ(world.free.y < 32.0f, c.passes) << c.overlap;
      if (c.passes) {
        // At most one update's distance per slide: it ends clear of the wall.
        EXPECT_LE(world.free.x + 6.0f, 48.0f) << c.overlap;
        EXPECT_GT(world.free.x + 6.0f, 48.0f - 1.5f) << c.overlap;
      }
    } else {
      Start(art, 1, 2);
      // The position is the foot and the body is 8 high, so the top lies at 32 - overlap, inside
      // the wall's row.
      world.free.y = world.free.prevY = 32.0f - c.overlap + 8.0f;
      Hold(world, Axes(1, 0), 60);
      // The left edge past 48 means that the whole body has entered the wall's column below it.
      EXPECT_EQ(world.free.x - 6.0f > 48.0f, c.passes) << c.overlap;
      if (c.passes) {
        EXPECT_GE(world.free.y - 8.0f, 32.0f) << c.overlap;
        EXPECT_LT(world.free.y - 8.0f, 32.0f + 1.5f) << c.overlap;
      }
    }
  }
}

TEST_F(FieldFreeWalk, ABoxInsideAWallWalksOut) {
  // The start object stands on a wall cell.
  Start({"#####", "#.#.#", "#####"}, 2, 1);
  // The start is the middle of column 2, x 40, with solid cells on the usual terms all around the
  // foot.
  const float x = world.free.x;
  Hold(world, Axes(-1, 0), 20);
  // Twenty steps allow about 26 pixels, so more than 10 shows that the wall under the box does not
  // hold it.
  EXPECT_LT(world.free.x, x - 10.0f);
  Hold(world, Axes(-1, 0), 60);
  // Once out, the box collides as usual again and stops flush against the left wall.
  EXPECT_EQ(world.free.x - 6.0f, 16.0f);
}

TEST_F(FieldFreeWalk, DiagonalAndDashSpeeds) {
  struct Case {
    float x, y;
    std::uint32_t held;
    float distance;
  };
  // One step of walking is 80 / 60, about 1.33 pixels. The diagonal row expects the same length,
  // so both axes together must not be faster by the root of two, and dashing doubles it.
  const float walk = 80.0f * kStep;
  const Case cases[] = {
      {1, 1, 0, walk},
      {1, 0, 0, walk},
      {-1, 1, 1u << kGame2DButtonDash, 2 * walk},
      {0.1f, 0.1f, 0, 0.0f},  // inside the dead zone
  };
  for (const Case& c : cases) {
    Start(kOpenRoom, 3, 2);
    const Point2 before = world.PlayerPosition();
    world.Step(Axes(c.x, c.y, 0, c.held), kStep);
    const Point2 after = world.PlayerPosition();
    EXPECT_NEAR(std::hypot(after.x - before.x, after.y - before.y), c.distance, 1e-4f) << c.x << "," << c.y;
  }
}

TEST_F(FieldFreeWalk, BumpCueOncePerContact) {
  Start({"#####", "#...#", "#####"}, 1, 1);
  // The body starts 2 pixels from the wall and touches it in the second step; the remaining steps
  // push on without another cue.
  Hold(world, Axes(-1, 0), 30);
  // Letting go ends the contact, so the next push counts as a new one and gives the second cue.
  Hold(world, Axes(0, 0), 2);
  Hold(world, Axes(-1, 0), 5);
  int bumps = 0;
  FieldCue cue;
  while (world.PollCue(&cue)) bumps += cue.text == "bump" ? 1 : 0;
  EXPECT_EQ(bumps, 2);
}

}  // namespace
}  // namespace torvex::rpg
