// The RPG field world: binding a map (start cell, objects, the bind's
// problems), NPC definitions and programs, talking, and hostile maps and
// numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "runtime/genres/rpg/field_world.h"
#include "tests/genres/field_test_maps.h"

namespace torvex::rpg {
namespace {

using fieldtest::ArtMap;
using fieldtest::At;
using fieldtest::Axes;
using fieldtest::Hold;
using fieldtest::kStep;

// Floor covers columns 1 to 8 and rows 1 to 4. The map is 10 wide, so grid checks below index a
// cell as row * 10 + column.
const std::vector<std::string> kYard = {
    "##########",
    "#........#",
    "#........#",
    "#........#",
    "#........#",
    "##########",
};

TEST(FieldBind, StartCellFacingAndReport) {
  struct Case {
    std::vector<std::string> art;
    std::vector<std::string> objects;
    std::string entry;
    std::int32_t column, row, facing;
    std::string report;
  };
  // An entry puts the player in the cell under the middle of the exit's rectangle: 80 16 32 48 has
  // its middle at (96, 40), which is cell (6, 2). The facing is then down, not the one of
  // player_start. A bad dir on player_start falls back to down without a report, while the same
  // value on a sign is reported.
  const Case cases[] = {
      {{"###", "###"}, {}, "", 0, 0, kFieldDown, "no player_start (the player is put on the first floor tile)"},
      {{"####", "##.#"}, {}, "", 2, 1, kFieldDown, "no player_start (the player is put on the first floor tile)"},
      {kYard, {"player_start " + At(3, 2) + " dir=left"}, "", 3, 2, kFieldLeft, ""},
      {kYard, {"player_start " + At(3, 2) + " dir=sideways"}, "", 3, 2, kFieldDown, ""},
      {kYard,
       {"player_start " + At(3, 2) + " dir=left", "exit gate 80 16 32 48"},
       "gate",
       6,
       2,
       kFieldDown,
       ""},
      {kYard,
       {"player_start " + At(3, 2) + " dir=up"},
       "nowhere",
       3,
       2,
       kFieldUp,
       "entry not found: nowhere (player_start is used)"},
      {kYard,
       {"player_start " + At(1, 1), "enemy " + At(2, 2), "enemy " + At(3, 3), "item " + At(4, 4),
        "Enemy " + At(5, 4), "goal 0 0 16 16", "waypoint " + At(2, 1), "camera_zone 0 0 64 64"},
       "",
       1,
       1,
       kFieldDown,
       "enemy is not used in the rpg world (skipped); item is not used in the rpg world (skipped); "
       "Enemy is not used in the rpg world (skipped); goal is not used in the rpg world (skipped)"},
      {kYard,
       {"player_start " + At(1, 1), "sign s1 " + At(2, 2) + " dir=sideways", "chest c1 " + At(3, 3) + " dir=up"},
       "",
       1,
       1,
       kFieldDown,
       "sign s1: bad dir='sideways'"},
      // A start outside the map is held inside it.
      {kYard, {"player_start 900 -50"}, "", 9, 0, kFieldDown, ""},
  };
  for (const Case& c : cases) {
    FieldWorld2D world;
    std::string report;
    fieldtest::Bind(world, ArtMap(c.art, c.objects), &report, c.entry);
    // The whole text is compared, so an extra message, a missing one or another order fails too.
    EXPECT_EQ(report, c.report) << c.objects.size() << " " << c.entry;
    EXPECT_EQ(world.PlayerCellX(), c.column) << report;
    EXPECT_EQ(world.PlayerCellY(), c.row) << report;
    EXPECT_EQ(world.PlayerFacing(), c.facing) << report;
  }
}

TEST(FieldBind, EmptyMapRefusedAndWorldKept) {
  FieldWorld2D world;
  // A new world starts its generator from fixed numbers, so a run without a seed can be repeated.
  // Changing them changes every unseeded random sequence.
  EXPECT_EQ(world.rng.state, 0xEA1B84321029EE21ULL);
  EXPECT_EQ(world.rng.increment, 0xB47C73972972B7B7ULL);
  std::string report;
  fieldtest::Bind(world, ArtMap(kYard, {"player_start " + At(2, 2)}));
  // The refusal must come before anything of the bound map is replaced; the checks below find the
  // old map and the player's cell as they were.
  EXPECT_FALSE(world.BindMap(TileMap2D{}, "", &report));
  EXPECT_EQ(report, "map is empty");
  EXPECT_TRUE(world.mapLoaded);
  EXPECT_EQ(world.map.width, 10);
  EXPECT_EQ(world.PlayerCellX(), 2);
}

TEST(FieldBind, SolidSpotsBlockTheWayUntilTheirConditionFails) {
  FieldWorld2D world;
  // The door covers x from 48 to 80 in row 2, which is columns 3 and 4. No condition function is
  // set yet, and its when=open then counts as met, so the door is solid.
  fieldtest::Bind(world, ArtMap(kYard, {"player_start " + At(1, 1), "chest box " + At(2, 1),
                                        "door d 48 32 32 16 when=open", "sign plain " + At(1, 3)}));
  world.TeleportPlayer(1, 1, kFieldRight);
  Hold(world, Axes(1, 0), 20);
  EXPECT_EQ(world.PlayerCellX(), 1);  // the chest stands in the way
  EXPECT_EQ(world.solidGrid[2 * 10 + 3], 1);  // the door's two cells
  EXPECT_EQ(world.solidGrid[2 * 10 + 4], 1);
  EXPECT_EQ(world.solidGrid[2 * 10 + 5], 0);  // its right edge lies on a cell border
  EXPECT_EQ(world.solidGrid[3 * 10 + 1], 0);  // a sign without a sprite
  world.condition = [](std::string_view) { return false; };
  // Refresh brings solidGrid in line with the new condition without a step or another bind.
  world.Refresh();
  EXPECT_EQ(world.solidGrid[2 * 10 + 3], 0);
  EXPECT_EQ(world.solidGrid[1 * 10 + 2], 1);  // the chest has no condition
}

TEST(FieldWorldState, DoneKeysTileChangesAndReset) {
  FieldWorld2D world;
  const TileMap2D map = ArtMap(kYard, {"player_start " + At(1, 1), "chest box " + At(3, 1),
                                       "event ev 64 64 16 16 once=1", "event again 80 64 16 16"});
  fieldtest::Bind(world, map);
  // An empty key is ignored and a repeated one is stored once, so the list below has four entries
  // in the order they were first marked.
  world.MarkDone("");
  world.MarkDone("town.box");
  world.MarkDone("town.box");
  world.MarkDone("town.ev");
  world.MarkDone("town.again");  // not once: stays open
  // A key has the form map.name. One for another map is kept although no spot here answers to it.
  world.MarkDone("elsewhere.box");
  EXPECT_EQ(world.doneKeys, (std::vector<std::string>{"town.box", "town.ev", "town.again", "elsewhere.box"}));
  // player_start makes no spot, so the chest is 0, ev is 1 and again is 2. The chest counts as
  // done without a once setting, which an event needs.
  EXPECT_TRUE(world.spots[0].done);
  EXPECT_TRUE(world.spots[1].done);
  EXPECT_FALSE(world.spots[2].done);

  // A tile turned into a wall stops the player and is remembered; the next
  // bind starts from the map again but keeps the done keys.
  EXPECT_TRUE(world.SetTile(-1, 2, 1, 1));
  EXPECT_FALSE(world.SetTile(-1, 10, 1, 1));
  EXPECT_FALSE(world.SetTile(-1, 2, 1, 256));
  EXPECT_FALSE(world.SetTile(3, 2, 1, 1));  // no such layer
  EXPECT_EQ(world.TileAt(-1, 2, 1), 1);
  EXPECT_EQ(world.TileAt(-1, -1, 1), 0);
  // The three refused calls left no record, only the accepted change did.
  ASSERT_EQ(world.tileChanges.size(), 1u);
  ASSERT_TRUE(world.TeleportPlayer(1, 1, kFieldRight));
  Hold(world, Axes(1, 0), 20);
  EXPECT_EQ(world.PlayerCellX(), 1);
  EXPECT_FALSE(world.TeleportPlayer(10, 1, kFieldRight));
  // Binding the same map again drops the tile change, since the world works on its own copy and
  // the map passed in still has floor there.
  fieldtest::Bind(world, map);
  EXPECT_TRUE(world.tileChanges.empty());
  EXPECT_EQ(world.TileAt(-1, 2, 1), 0);
  EXPECT_TRUE(world.spots[0].done);  // the chest stays open through its key
  EXPECT_EQ(world.doneKeys.size(), 4u);

  // Reset empties the world but keeps options, generator and view size.
  world.options.walkSpeed = 50.0f;
  world.rng.Seed(7);
  const Pcg32 seeded = world.rng;
  // Sizes of zero or less must not reach the view, which still reads 640 by 360 after the Reset.
  world.SetViewSize(0, -3);
  world.Reset();
  EXPECT_FALSE(world.mapLoaded);
  EXPECT_TRUE(world.doneKeys.empty());
  EXPECT_TRUE(world.npcs.empty() && world.spots.empty());
  EXPECT_EQ(world.options.walkSpeed, 50.0f);
  EXPECT_EQ(world.rng.state, seeded.state);
  EXPECT_EQ(world.viewWidth, 640.0f);
  EXPECT_EQ(world.viewHeight, 360.0f);
  // With no map the player stands on the foot point of cell (0, 0), which is x = 8 and y = 16.
  EXPECT_EQ(world.PlayerPosition().x, 8.0f);
  EXPECT_EQ(world.PlayerPosition().y, 16.0f);
  EXPECT_FALSE(world.SetTile(-1, 0, 0, 1));
  world.Step(Axes(1, 0), kStep);  // no map: only time passes
  EXPECT_EQ(world.PlayerPosition().x, 8.0f);
  EXPECT_GT(world.elapsed, 0.0);
}

TEST(FieldWorldWords, FieldEventWords) {
  // A prefix counts with its colon even when no name follows, as in talk:, while defeat must be
  // the whole word. The shop and encounter events are not among these words.
  for (const char* word : {"door:a", "talk:", "event:x", "save:s", "menu:m", "exit:e", "defeat"}) {
    EXPECT_TRUE(IsFieldEventWord(word)) << word;
  }
  for (const char* word : {"defeated", "door", "shop:x", "encounter:slime", ""}) EXPECT_FALSE(IsFieldEventWord(word)) << word;
}

// NPC definitions read from npc objects.
TEST(FieldNpcDef, ReadsKeysAndReportsRefusals) {
  struct Case {
    std::string props;
    std::string problems;
  };
  // Problems are collected, not stopped at the first, and come in a fixed order: in the fourth row
  // dir is written after speed but reported before range. A path needs pairs of numbers, so 1,2,3
  // is refused, and the route then also lacks a path. 1e40 does not fit a float.
  const Case cases[] = {
      {"", ""},
      {"move=route", "npc n: move=route needs path"},
      {"move=route path=1,2,3", "npc n: bad path='1,2,3'; npc n: move=route needs path"},
      {"move=fly range=-1 wait=-2 speed=0 dir=north loop=twice",
       "npc n: bad move='fly'; npc n: bad dir='north'; npc n: bad range='-1'; npc n: bad wait='-2'; "
       "npc n: bad speed='0'; npc n: bad loop='twice'"},
      {"wait=nan speed=1e40 path=1,x", "npc n: bad wait='nan'; npc n: bad speed='1e40'; npc n: bad path='1,x'"},
  };
  for (const Case& c : cases) {
    const TileMap2D map = ArtMap(kYard, {"npc n " + At(2, 2) + " " + c.props});
    NpcDef def;
    std::string problems;
    EXPECT_EQ(ReadNpcDef(map.objects[0], &def, &problems), c.problems.empty()) << c.props;
    EXPECT_EQ(problems, c.problems) << c.props;
  }
  // Spaces and letter case in move and loop do not matter, and path numbers may be split by commas
  // or spaces: here they give the points (8, 16) and (40, 16).
  const TileMap2D map =
      ArtMap(kYard, {"npc n " + At(2, 2) + " move=\" Ro ute \" path=\"8 16, 40 16\" loop=LOOP speed=32 shop=inn"});
  NpcDef def;
  std::string problems;
  ASSERT_TRUE(ReadNpcDef(map.objects[0], &def, &problems)) << problems;
  EXPECT_EQ(def.move, kNpcRoute);
  ASSERT_EQ(def.path.size(), 2u);
  EXPECT_EQ(def.path[1].x, 40.0f);
  EXPECT_FALSE(def.pingpong);
  EXPECT_EQ(def.speed, 32.0f);
  EXPECT_EQ(def.talk, "");  // a shop keeper does not talk
}

TEST(FieldNpcs, BareNpcStandsAndTalksUntilEndTalk) {
  FieldWorld2D world;
  std::string report;
  fieldtest::Bind(world, ArtMap(kYard, {"player_start " + At(2, 2), "npc bob " + At(4, 2)}), &report);
  EXPECT_EQ(report, "");
  ASSERT_EQ(world.npcs.size(), 1u);
  ASSERT_TRUE(world.TeleportPlayer(3, 2, kFieldRight));
  // Two seconds pass to show that an NPC without a move setting neither walks nor turns by itself.
  Hold(world, Axes(0, 0), 120);
  const FieldNpc& bob = world.npcs[0];
  EXPECT_EQ(bob.actor.facing, kFieldDown);
  EXPECT_EQ(bob.actor.cellX, 4);

  world.Step(Axes(0, 0, 1u << kGame2DButtonInteract), kStep);
  FieldEvent event;
  ASSERT_TRUE(world.PollEvent(&event));
  EXPECT_EQ(event.name, "talk:bob");
  EXPECT_TRUE(event.blocking);
  // The index counts all objects of the map, so bob is 1 after player_start, although he is
  // npcs[0].
  EXPECT_EQ(event.objectIndex, 1);
  EXPECT_FALSE(world.PollEvent(&event));
  // Being talked to turns him toward the player, who stands on his left.
  EXPECT_EQ(bob.actor.facing, kFieldLeft);
  EXPECT_TRUE(bob.talking);
  world.EndTalk();
  EXPECT_FALSE(bob.talking);

  // A shop keeper behind a counter answers across it, without blocking.
  FieldWorld2D shop;
  // The keeper is two cells away, with the counter in between. The event takes its name from the
  // shop setting, not from the NPC.
  fieldtest::Bind(shop, ArtMap({"#####", "#.c.#", "#####"}, {"player_start " + At(1, 1) + " dir=right",
                                                              "npc keeper " + At(3, 1) + " shop=inn"}));
  shop.Step(Axes(0, 0, 1u << kGame2DButtonConfirm), kStep);
  ASSERT_TRUE(shop.PollEvent(&event));
  EXPECT_EQ(event.name, "shop:inn");
  EXPECT_FALSE(event.blocking);
}

// Steps a world and records the cells one NPC arrives on and how long it
// stands on each before walking on.
struct FieldNpcVisit {
  std::int32_t column, row;
  int standing;  // steps it stood still there
};

std::vector<FieldNpcVisit> FieldRecordVisits(FieldWorld2D& world, int steps) {
  std::vector<FieldNpcVisit> visits;
  for (int i = 0; i < steps; ++i) {
    world.Step(Axes(0, 0), kStep);
    const GridActor& a = world.npcs[0].actor;
    // Updates spent between cells are not counted, so standing holds the arrival update and the
    // still ones after it.
    if (a.moving) continue;
    // Only the latest visit is compared, so a cell reached again later gets its own entry and the
    // order of the route is kept.
    if (visits.empty() || visits.back().column != a.cellX || visits.back().row != a.cellY) {
      visits.push_back({a.cellX, a.cellY, 0});
    }
    ++visits.back().standing;
  }
  return visits;
}

// At 64 px/s a cell takes a quarter second, 15 updates, so 1400 updates leave ample time for the
// six points compared.
TEST(FieldNpcs, RoutesVisitTheirPointsInOrderAndPauseAtTheEnds) {
  // Route points (1,1), (3,1), (3,3); wait 0.5 s = 30 steps at the ends.
  const std::string route = "npc walker " + At(1, 1) + " move=route wait=0.5 speed=64 path=\"" + At(1, 1) + " " +
                            At(3, 1) + " " + At(3, 3) + "\"";
  struct Case {
    const char* loop;
    std::vector<std::pair<int, int>> corners;  // route points in the order reached
  };
  // The first row leaves loop out and must act like pingpong. In the loop row the way from (3, 3)
  // back to (1, 1) must not touch (3, 1), or that point would be listed in between.
  const Case cases[] = {
      {"", {{1, 1}, {3, 1}, {3, 3}, {3, 1}, {1, 1}, {3, 1}}},
      {"pingpong", {{1, 1}, {3, 1}, {3, 3}, {3, 1}, {1, 1}, {3, 1}}},
      {"loop", {{1, 1}, {3, 1}, {3, 3}, {1, 1}, {3, 1}, {3, 3}}},
  };
  for (const Case& c : cases) {
    FieldWorld2D world;
    const std::string line = route + (c.loop[0] != 0 ? std::string(" loop=") + c.loop : std::string());
    fieldtest::Bind(world, ArtMap(kYard, {"player_start " + At(8, 4), line}));
    const std::vector<FieldNpcVisit> visits = FieldRecordVisits(world, 1400);
    std::vector<std::pair<int, int>> corners;
    std::vector<int> standing;
    for (const FieldNpcVisit& v : visits) {
      const bool point = (v.column == 1 && v.row == 1) || (v.column == 3 && v.row == 1) || (v.column == 3 && v.row == 3);
      if (!point) {
        EXPECT_LE(v.standing, 1) << c.loop;  // walks through the cells between
        continue;
      }
      corners.emplace_back(v.column, v.row);
      standing.push_back(v.standing);
    }
    ASSERT_GE(corners.size(), c.corners.size()) << c.loop;
    // The run goes on past the expected points, so the extra ones are cut off; the check above
    // makes sure that resize never adds any.
    corners.resize(c.corners.size());
    EXPECT_EQ(corners, c.corners) << c.loop;
    // The middle point is walked through; at the ends it stands for its
    // arrival, the step that starts the pause, and the 30 steps of 0.5 s.
    for (std::size_t i = 1; i < c.corners.size(); ++i) {
      const bool middle = c.corners[i] == std::make_pair(3, 1);
      if (middle) {
        EXPECT_LE(standing[i], 1) << c.loop << " " << i;
      } else {
        EXPECT_NEAR(standing[i], 32, 1) << c.loop << " " << i;
      }
    }
  }
}

TEST(FieldNpcs, RandomWalkWithRangeZeroTurnsAtHome) {
  FieldWorld2D world;
  fieldtest::Bind(world,
                  ArtMap(kYard, {"player_start " + At(8, 4), "npc idler " + At(4, 2) + " move=random range=0 wait=0.1"}));
  std::set<std::int32_t> facings;
  for (int i = 0; i < 600; ++i) {
    world.Step(Axes(0, 0), kStep);
    ASSERT_EQ(world.npcs[0].actor.cellX, 4);
    ASSERT_EQ(world.npcs[0].actor.cellY, 2);
    facings.insert(world.npcs[0].actor.facing);
  }
  // A wait of 0.1 s is 6 updates, so 600 updates leave room for many random turns and all four
  // directions must turn up.
  EXPECT_EQ(facings.size(), 4u);

  // With room to wander it leaves home but stays within its range.
  FieldWorld2D wide;
  fieldtest::Bind(wide,
                  ArtMap(kYard, {"player_start " + At(8, 4), "npc rover " + At(4, 2) + " move=random range=1 wait=0.1"}));
  std::set<std::pair<int, int>> cells;
  for (int i = 0; i < 1200; ++i) {
    wide.Step(Axes(0, 0), kStep);
    const GridActor& a = wide.npcs[0].actor;
    // The range holds for each axis on its own, so the NPC may use the 3 by 3 cells around its
    // home (4, 2), corners included.
    ASSERT_LE(std::abs(a.cellX - 4), 1);
    ASSERT_LE(std::abs(a.cellY - 2), 1);
    cells.insert({a.cellX, a.cellY});
  }
  EXPECT_GT(cells.size(), 2u);
}

TEST(FieldNpcs, WaitsWhileThePlayerHoldsItsNextCell) {
  FieldWorld2D world;
  fieldtest::Bind(world, ArtMap(kYard, {"player_start " + At(2, 1) + " dir=down",
                                        "npc guard " + At(1, 1) + " move=route wait=0 path=\"" + At(1, 1) + " " +
                                            At(4, 1) + "\""}));
  // The player stands on (2, 1), the first cell of the guard's way. The guard turns toward it but
  // must not enter.
  Hold(world, Axes(0, 0), 60);
  const FieldNpc& guard = world.npcs[0];
  EXPECT_EQ(guard.actor.cellX, 1);
  EXPECT_EQ(guard.actor.facing, kFieldRight);
  // The player steps down out of the way; the guard walks on to (4, 1).
  Hold(world, Axes(0, 1), 12);
  ASSERT_FALSE(world.IsPlayerMoving());
  Hold(world, Axes(0, 0), 60);
  EXPECT_EQ(world.PlayerCellY(), 2);
  EXPECT_GT(guard.actor.cellX, 1);
  // And it blocks the player in turn: walking up into its cell is refused.
  for (int i = 0; i < 2000 && (guard.actor.cellX != 2 || guard.actor.moving); ++i) world.Step(Axes(0, 0), kStep);
  ASSERT_EQ(guard.actor.cellX, 2);
  EXPECT_FALSE(world.grid.CanStep(kFieldUp, world.collision, world.playerBlocked));
}

TEST(FieldNpcs, FarFromTheViewTheyStandStill) {
  std::vector<std::string> art(3, std::string(40, '.'));
  art[0] = art[2] = std::string(40, '#');
  FieldWorld2D world;
  world.SetViewSize(64, 48);
  // The NPC is at x = 488 and the player at x = 24 with a view 64 wide. A wait of 0.05 s is 3
  // updates, so an active NPC would have had many chances to turn.
  fieldtest::Bind(world, ArtMap(art, {"player_start " + At(1, 1), "npc far " + At(30, 1) + " move=random wait=0.05"}));
  Hold(world, Axes(0, 0), 120);
  EXPECT_EQ(world.npcsUpdated, 0);
  EXPECT_EQ(world.npcs[0].actor.cellX, 30);
  EXPECT_EQ(world.npcs[0].actor.facing, kFieldDown);
  world.activeMargin = false;
  Hold(world, Axes(0, 0), 120);
  // The number is that of the latest update, not a sum, so it is 1 after 120 updates.
  EXPECT_EQ(world.npcsUpdated, 1);
}

TEST(FieldNpcs, SetNpcPropertyAppliesAtOnce) {
  TileMap2D map = ArtMap(kYard, {"player_start " + At(1, 1), "npc ann " + At(3, 1), "npc other " + At(5, 1)});
  // Object 2 is the second NPC; renaming it gives two NPCs called ann.
  map.objects[2].name = "ann";
  FieldWorld2D world;
  fieldtest::Bind(world, map);
  EXPECT_TRUE(world.SetNpcProperty("ann", "dir", "left"));
  EXPECT_EQ(world.npcs[0].actor.facing, kFieldLeft);
  EXPECT_EQ(world.npcs[1].actor.facing, kFieldDown);  // only the first of the name
  EXPECT_FALSE(world.SetNpcProperty("ann", "dir", "behind"));
  EXPECT_FALSE(world.SetNpcProperty("ann", "colour", "red"));
  EXPECT_FALSE(world.SetNpcProperty("bob", "dir", "up"));
  // The refused calls must leave the facing set before them untouched.
  EXPECT_EQ(world.npcs[0].actor.facing, kFieldLeft);

  world.condition = [](std::string_view text) { return text == "yes"; };
  EXPECT_EQ(world.npcGrid[1 * 10 + 3], 1);
  EXPECT_TRUE(world.SetNpcProperty("ann", "when", "no"));
  EXPECT_FALSE(world.npcs[0].enabled);
  // A disabled NPC gives up its cell at once, without a step, or the player would be stopped by
  // something that is not there.
  EXPECT_EQ(world.npcGrid[1 * 10 + 3], 0);
  EXPECT_TRUE(world.SetNpcProperty("ann", "when", "yes"));
  EXPECT_TRUE(world.npcs[0].enabled);
  EXPECT_EQ(world.npcGrid[1 * 10 + 3], 1);

  // The when condition still holds here, so being active is a separate switch, and either one
  // frees the cell.
  EXPECT_TRUE(world.SetNpcActive("ann", false));
  EXPECT_EQ(world.npcGrid[1 * 10 + 3], 0);
  EXPECT_FALSE(world.SetNpcActive("nobody", true));
}

TEST(FieldBadInput, HostileMapsAndNumbersNeverCrash) {
  // No floor at all, NPCs outside the map and on walls, unreadable settings.
  const TileMap2D map = ArtMap({"####", "####"}, {"npc out -500 99999 move=random range=2 wait=0",
                                                  "npc wall " + At(1, 0) + " move=route path=\"1e30 -1e30 nan 8\"",
                                                  "npc ok " + At(2, 1) + " move=turn wait=0",
                                                  "door d -100 -100 1e30 1e30", "mystery thing 1 1"});
  FieldWorld2D world;
  std::string report;
  fieldtest::Bind(world, map, &report);
  EXPECT_NE(report.find("npc wall: bad path='1e30 -1e30 nan 8'"), std::string::npos) << report;
  EXPECT_NE(report.find("mystery is not used in the rpg world (skipped)"), std::string::npos) << report;
  EXPECT_NE(report.find("no player_start"), std::string::npos) << report;
  EXPECT_EQ(world.PlayerCellX(), 0);
  for (const char* key : {"walk_speed", "dash_rate", "body_w", "body_h", "turn_frames", "follow"}) {
    // The results are not checked here; the two defaults read after the loop, 80 and 4, show that
    // such values were not stored.
    for (const char* value : {"nan", "-nan", "1e999", "inf", "0x"}) world.options.Set(key, value);
  }
  EXPECT_EQ(world.options.walkSpeed, 80.0f);
  EXPECT_EQ(world.options.turnFrames, 4);
  for (const char* mode : {"grid", "free"}) {
    ASSERT_TRUE(world.options.Set("move", mode));
    for (int i = 0; i < 120; ++i) {
      // Broken and normal axes alternate: x is NaN on even updates and y is minus infinity on
      // every third, so some updates have one bad axis, some both and some none.
      world.Step(Axes(i % 2 == 0 ? NAN : 1.0f, i % 3 == 0 ? -INFINITY : 1.0f, 1u << kGame2DButtonInteract,
                      1u << kGame2DButtonDash),
                 kStep);
    }
  }
  // A NaN that got into the position would stay there through later additions, so one check after
  // both modes is enough.
  EXPECT_TRUE(std::isfinite(world.PlayerPosition().x));
}

}  // namespace
}  // namespace torvex::rpg
