// The RPG field's steps: counting in both move modes, hazard floor, the
// encounter table and its countdown, and the auto-pilot over waypoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/genres/rpg/field_world.h"
#include "tests/genres/field_test_maps.h"

namespace torvex::rpg {
namespace {

using fieldtest::ArtMap;
using fieldtest::At;
using fieldtest::Axes;
using fieldtest::DrainCues;
using fieldtest::DrainEvents;
using fieldtest::Hold;
using fieldtest::kStep;
using fieldtest::WalkOne;
using Names = std::vector<std::string>;

// The spread is two fifths of steps either way in whole numbers: for 30 it is 30 * 2 / 5 = 12, so
// 18 to 42.
TEST(FieldEncounters, CountdownSpread) {
  EncounterTable table;
  Pcg32 rng;
  rng.Seed(20);
  table.steps = 30;
  std::int32_t low = 1000, high = 0;
  // Only 25 values are possible, so ten thousand draws reach both ends and the checks can ask for
  // the exact limits.
  for (int i = 0; i < 10000; ++i) {
    table.ResetCountdown(rng);
    low = std::min(low, table.countdown);
    high = std::max(high, table.countdown);
  }
  EXPECT_EQ(low, 18);
  EXPECT_EQ(high, 42);

  // Below 3 steps the spread rounds down to 0 (2 * 2 / 5 = 0), so the countdown equals steps;
  // negative steps are held at 0.
  const std::pair<std::int32_t, std::int32_t> fixed[] = {{1, 1}, {2, 2}, {0, 0}, {-5, 0}};
  for (const auto& [steps, countdown] : fixed) {
    table.steps = steps;
    table.ResetCountdown(rng);
    EXPECT_EQ(table.countdown, countdown) << steps;
  }
  table.steps = 2147483647;  // the spread stays within 32 bits
  table.ResetCountdown(rng);
  // Two fifths of the largest value round down to 858993458; a sum that wrapped to a negative
  // number would fail here.
  EXPECT_GE(table.countdown, 2147483647 - 858993458);
}

TEST(FieldEncounters, WhatNeverCountsDown) {
  struct Case {
    const char* what;
    std::int32_t region, steps;
    bool enabled;
    std::vector<EncounterEntry> entries;
  };
  // Entries are region, troop, weight. The first row lists region 0 itself, so it shows that
  // region 0 has no meetings even when the table names it.
  const Case cases[] = {
      {"region 0", 0, 30, true, {{0, "slimes", 5}}},
      {"zero weights", 1, 30, true, {{1, "slimes", 0}, {1, "bats", -3}}},
      {"no troop", 1, 30, true, {{1, "", 5}}},
      {"other region", 2, 30, true, {{1, "slimes", 5}}},
      {"table off", 1, 30, false, {{1, "slimes", 5}}},
      {"steps off", 1, 0, true, {{1, "slimes", 5}}},
  };
  for (const Case& c : cases) {
    EncounterTable table;
    table.entries = c.entries;
    table.steps = c.steps;
    table.enabled = c.enabled;
    table.countdown = 5;
    Pcg32 rng;
    std::string troop;
    EXPECT_FALSE(table.Roll(c.region, rng, &troop)) << c.what;
    EXPECT_EQ(table.countdown, 5) << c.what;
    // The generator must not advance either, or walking on such floor would shift later random
    // draws.
    EXPECT_EQ(rng.state, Pcg32{}.state) << c.what;
  }

  // Weights pick among the region's usable entries in order.
  EncounterTable table;
  // One step leaves no spread, so the countdown runs out on each Roll and every call is a meeting.
  table.steps = 1;
  // For region 1 the usable weights are slimes 1 and bats 3; the entry without a troop adds
  // nothing in spite of its 9. Bats get 3 of 4 meetings, 3000 of 4000.
  table.entries = {{1, "slimes", 1}, {2, "wolves", 9}, {1, "", 9}, {1, "bats", 3}};
  Pcg32 rng;
  int slimes = 0, bats = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string troop;
    ASSERT_TRUE(table.Roll(1, rng, &troop));
    slimes += troop == "slimes";
    bats += troop == "bats";
  }
  EXPECT_EQ(slimes + bats, 4000);
  EXPECT_NEAR(bats, 3000, 150);
}

// Row 1 has code 21 in columns 1 to 4 and code 20 in columns 5 to 8; row 2 has hazards in columns
// 3 and 4. The expected events depend on these columns.
const std::vector<std::string> kMeadow = {
    "##########",
    "#11110000#",
    "#..hh....#",
    "##########",
};

TEST(FieldSteps, GridStepsMeetOnRegionFloorOnly) {
  FieldWorld2D world;
  world.encounters.entries = {{1, "slimes", 1}};
  world.encounters.steps = 1;
  fieldtest::Bind(world, ArtMap(kMeadow, {"player_start " + At(1, 1) + " dir=right"}));
  Names met;
  for (int i = 0; i < 7; ++i) {
    WalkOne(world, 1, 0);
    const Names events = DrainEvents(world);
    met.push_back(events.empty() ? "-" : events[0]);
    EXPECT_LE(events.size(), 1u);
  }
  // Cells 2..4 are region 1; 5..8 are code 20 (region 0).
  EXPECT_EQ(met, (Names{"encounter:slimes", "encounter:slimes", "encounter:slimes", "-", "-", "-", "-"}));
  EXPECT_EQ(world.steps, 7);

  // The option off leaves the countdown where it was; on again continues it.
  world.encounters.steps = 30;
  // Back in column 1, the next three steps land on columns 2 to 4, all region 1, so only the
  // option can stop the count.
  ASSERT_TRUE(world.TeleportPlayer(1, 1, kFieldRight));
  WalkOne(world, 1, 0);
  const std::int32_t left = world.encounters.countdown;
  // With more than 1 left, the last step below is a plain decrement and not a meeting.
  ASSERT_GT(left, 1);
  ASSERT_TRUE(world.options.Set("encounter", "0"));
  WalkOne(world, 1, 0);
  EXPECT_EQ(world.encounters.countdown, left);
  ASSERT_TRUE(world.options.Set("encounter", "1"));
  WalkOne(world, 1, 0);
  EXPECT_EQ(world.encounters.countdown, left - 1);

  // A new map draws a new countdown at the first eligible step.
  fieldtest::Bind(world, ArtMap(kMeadow, {"player_start " + At(1, 1) + " dir=right"}));
  EXPECT_EQ(world.encounters.countdown, 0);
  // Seven steps and then three: neither the teleport nor the new bind counts as a step or resets
  // the total.
  EXPECT_EQ(world.steps, 10);
}

TEST(FieldSteps, HazardFloorAndSpotsBeforeEncounters) {
  struct Case {
    std::string exit;
    Names events;
  };
  // The walk goes from (2, 2) right onto the hazard at (3, 2), whose pixels start at 48, 32. An
  // exit there reports before the floor does.
  const Case cases[] = {
      {"", {"floor:hurt"}},
      {"exit gate 48 32 16 16 to=cave", {"transfer:cave", "floor:hurt"}},
      {"exit gate 48 32 16 16", {"exit:gate", "floor:hurt"}},
      {"exit gate 32 16 16 16 to=cave", {}},  // the step onto (2, 1) below
  };
  for (const Case& c : cases) {
    FieldWorld2D world;
    world.encounters.entries = {{1, "slimes", 1}};
    world.encounters.steps = 1;
    std::vector<std::string> objects{"player_start " + At(2, 2) + " dir=right"};
    if (!c.exit.empty()) objects.push_back(c.exit);
    fieldtest::Bind(world, ArtMap(kMeadow, objects));
    // The row without events walks up instead, onto region 1 floor where one step would otherwise
    // be enough for a meeting.
    if (c.events.empty()) {
      // A spot that fired on region floor: no encounter, and the count goes on.
      WalkOne(world, 0, -1);
      EXPECT_EQ(DrainEvents(world), Names{"transfer:cave"});
      EXPECT_EQ(world.steps, 1);
      continue;
    }
    WalkOne(world, 1, 0);
    EXPECT_EQ(DrainEvents(world), c.events) << c.exit;
    EXPECT_EQ(DrainCues(world), Names{"step"}) << c.exit;
  }

  // Every step onto a hazard hurts.
  FieldWorld2D world;
  fieldtest::Bind(world, ArtMap(kMeadow, {"player_start " + At(2, 2) + " dir=right"}));
  WalkOne(world, 1, 0);
  WalkOne(world, 1, 0);
  WalkOne(world, 1, 0);
  // The steps land on columns 3, 4 and 5, and only the first two are hazards.
  EXPECT_EQ(DrainEvents(world), (Names{"floor:hurt", "floor:hurt"}));
}

TEST(FieldSteps, FreeWalkingCountsEverySixteenPixels) {
  FieldWorld2D world;
  ASSERT_TRUE(world.options.Set("move", "free"));
  ASSERT_TRUE(world.options.Set("walk_speed", "64"));
  fieldtest::Bind(world, ArtMap(kMeadow, {"player_start " + At(5, 1)}));
  const float dt = 1.0f / 64.0f;  // one pixel a step, exactly
  for (int i = 0; i < 120; ++i) world.Step(Axes(0, 0), dt);
  EXPECT_EQ(world.steps, 0);
  // Strides end at 16, 32 and 48 pixels, so 47 updates give two steps and the next one gives the
  // third.
  for (int i = 0; i < 47; ++i) world.Step(Axes(1, 0), dt);
  EXPECT_EQ(world.steps, 2);
  world.Step(Axes(1, 0), dt);
  EXPECT_EQ(world.steps, 3);
  EXPECT_EQ(world.PlayerPosition().x, 5 * 16 + 8 + 48);
  EXPECT_EQ(DrainCues(world), (Names{"step", "step", "step"}));

  // A touch that fires in the update ending a stride only counts the step.
  FieldWorld2D exit;
  ASSERT_TRUE(exit.options.Set("move", "free"));
  ASSERT_TRUE(exit.options.Set("walk_speed", "64"));
  fieldtest::Bind(exit, ArtMap(kMeadow, {"player_start " + At(5, 1), "exit gate 104 16 16 16 to=cave"}));
  // From x = 88, sixteen pixels lead to 104, the exit's left edge, so the touch and the end of the
  // stride fall in the same update.
  for (int i = 0; i < 16; ++i) exit.Step(Axes(1, 0), dt);
  EXPECT_EQ(exit.steps, 1);
  EXPECT_EQ(DrainEvents(exit), Names{"transfer:cave"});
  EXPECT_TRUE(DrainCues(exit).empty());
  for (int i = 0; i < 16; ++i) exit.Step(Axes(1, 0), dt);
  EXPECT_EQ(exit.steps, 2);
  EXPECT_EQ(DrainCues(exit), Names{"step"});
}

TEST(FieldSteps, AMeetingDropsTheCarriedDistance) {
  // 100 px/s: a cell takes ten updates and leaves 2/3 px over.
  for (const bool meet : {false, true}) {
    FieldWorld2D world;
    world.encounters.entries = {{1, "slimes", 1}};
    world.encounters.steps = meet ? 1 : 0;
    ASSERT_TRUE(world.options.Set("walk_speed", "100"));
    fieldtest::Bind(world, ArtMap(kMeadow, {"player_start " + At(1, 1) + " dir=right"}));
    for (int i = 0; i < 10; ++i) world.Step(Axes(1, 0), kStep);
    ASSERT_EQ(world.steps, 1);
    EXPECT_EQ(DrainEvents(world).size(), meet ? 1u : 0u);
    world.Step(Axes(1, 0), kStep);
    // Each update moves 5/3 px. Without a meeting the 2/3 px left over is carried: 2/3 + 5/3 = 7/3
    // past the centre of column 2 at x = 40. After a meeting only the new 5/3 remains.
    EXPECT_NEAR(world.PlayerPosition().x - 40.0f, meet ? 5.0f / 3.0f : 7.0f / 3.0f, 0.01f) << meet;
  }
}

TEST(FieldAutoPilot, TurnsUsesOnceAndWalksOn) {
  FieldWorld2D world;
  fieldtest::Bind(world, ArtMap({"#######", "#.....#", "#.....#", "#######"},
                                {"player_start " + At(1, 1) + " dir=right", "sign board " + At(2, 1) + " text=Hi sprite=board",
                                 "waypoint w1 " + At(2, 2) + " use=1 dir=up", "waypoint w2 " + At(5, 2)}));
  ASSERT_TRUE(world.autoPilot.PlanPath(world, 1, 1, 5, 2));
  // Cells are numbered row * 7 + column. The sign with a sprite makes (2, 1) solid, so the path
  // goes down from 8 to 15 first and then along row 2.
  EXPECT_EQ(world.autoPilot.path, (std::vector<std::int32_t>{8, 15, 16, 17, 18, 19}));
  EXPECT_TRUE(world.autoPilot.PlanPath(world, 1, 1, 2, 1));  // the target itself may be solid
  // Column 7 is outside the map, which is 7 wide. A failed plan must also clear the path found
  // just before.
  EXPECT_FALSE(world.autoPilot.PlanPath(world, 1, 1, 7, 1));
  EXPECT_TRUE(world.autoPilot.path.empty());

  world.autoPilot.on = true;
  int signs = 0;
  std::int32_t facingAtSign = -1;
  int step = 0;
  for (; step < 600 && world.autoPilot.ordinal == 0; ++step) {
    Game2DInputFrame input;
    // Drive fills the input that Step then reads, so it has to come first in each update.
    world.autoPilot.Drive(world, &input);
    world.Step(input, kStep);
    for (const std::string& name : DrainEvents(world)) {
      if (name == "sign:board") {
        ++signs;
        facingAtSign = world.PlayerFacing();
      }
    }
  }
  EXPECT_EQ(signs, 1);
  EXPECT_EQ(facingAtSign, kFieldUp);
  EXPECT_EQ(world.PlayerCellX(), 2);
  // The counter goes on from the first loop, so both legs together have 600 updates.
  for (; step < 600 && world.PlayerCellX() != 5; ++step) {
    Game2DInputFrame input;
    world.autoPilot.Drive(world, &input);
    world.Step(input, kStep);
  }
  EXPECT_EQ(world.PlayerCellX(), 5);
  EXPECT_EQ(world.PlayerCellY(), 2);
}

TEST(FieldAutoPilot, SkipsAWalledOffWaypoint) {
  for (const bool free : {false, true}) {
    FieldWorld2D world;
    world.options.free = free;
    fieldtest::Bind(world, ArtMap({"#######", "#..#..#", "#######"},
                                  {"player_start " + At(2, 1) + " dir=right", "waypoint far " + At(4, 1),
                                   "waypoint home " + At(1, 1)}));
    world.autoPilot.on = true;
    const auto drive = [&](int steps) {
      for (int i = 0; i < steps; ++i) {
        Game2DInputFrame input;
        world.autoPilot.Drive(world, &input);
        world.Step(input, kStep);
      }
    };
    // The free body moves within its cell at first; only the cell counts.
    drive(180);
    EXPECT_EQ(world.autoPilot.ordinal, 0) << free;
    drive(1);
    EXPECT_EQ(world.autoPilot.ordinal, 1) << free;
    EXPECT_EQ(world.PlayerCellX(), 2) << free;
    world.autoPilot.on = false;  // off: the input stays as it is
    Game2DInputFrame input;
    world.autoPilot.Drive(world, &input);
    EXPECT_EQ(input.moveX, 0.0f);
  }
}

}  // namespace
}  // namespace torvex::rpg
