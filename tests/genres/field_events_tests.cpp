// The RPG field's spots: what the check action and touching raise, doors
// and chests across binds, transfers, the event queue's limit, event-action
// lists, layer names and timers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/event_actions.h"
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
using fieldtest::kInteract;
using fieldtest::kStep;
using fieldtest::WalkOne;
using Names = std::vector<std::string>;

// Eight by five cells of 16 pixels, with floor in columns 1 to 6 and rows 1 to 3. Objects use
// pixels and checks use cells, so "32 32 16 16" is cell (2, 2), and its entry in solidGrid is row
// * 8 + column.
const std::vector<std::string> kRoom = {
    "########",
    "#......#",
    "#......#",
    "#......#",
    "########",
};

// The spot under test stands on cell (2, 2), right of the player.
TEST(FieldSpotCheck, EachKindAnswersTwice) {
  // Queues are drained after each check, so the Again lists hold just what the second check
  // raised. The bools are what CheckCell returns, which can be true with no event at all, as for a
  // sign without text.
  struct Case {
    std::string object;
    bool first;
    Names events, cues;
    bool second;
    Names eventsAgain, cuesAgain;
  };
  const std::string cell = " 32 32 16 16";
  // An opened door and a used once=1 event no longer answer, so their second result is false. An
  // opened chest still answers true but stays silent. A door with a destination never opens here,
  // so it raises its transfer again.
  const Case cases[] = {
      {"chest box " + At(2, 2) + " event=opened", true, {"chest:box", "event:opened"}, {"chest"}, true, {}, {}},
      {"door gate" + cell + " need=key", true, {"locked:gate"}, {"locked"}, true, {"locked:gate"}, {"locked"}},
      {"door d" + cell, true, {"door:d"}, {"door"}, false, {}, {}},
      {"door d" + cell + " need=open to=cave", true, {"transfer:cave"}, {"door"}, true, {"transfer:cave"}, {"door"}},
      {"sign s " + At(2, 2) + " talk=hello", true, {"talk:hello"}, {}, true, {"talk:hello"}, {}},
      {"sign s " + At(2, 2) + " text=Welcome", true, {"sign:s"}, {}, true, {"sign:s"}, {}},
      {"sign s " + At(2, 2), true, {}, {}, true, {}, {}},
      {"save_point sp " + At(2, 2), true, {"save:sp"}, {"save"}, true, {"save:sp"}, {"save"}},
      {"event e" + cell + " on=action once=1", true, {"event:e"}, {}, false, {}, {}},
      {"event e" + cell + " on=\" Action \" event=look", true, {"event:look"}, {}, true, {"event:look"}, {}},
      {"event e" + cell, false, {}, {}, false, {}, {}},  // fires on touch
      {"exit x" + cell + " to=cave", false, {}, {}, false, {}, {}},
      {"stairs up " + At(2, 2) + " to=cave", false, {}, {}, false, {}, {}},
      {"chest box " + At(2, 2) + " when=never", false, {}, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    FieldWorld2D world;
    // This one callback decides both need= and when=. Of the conditions in the table just "open"
    // holds, so "key" keeps its door locked and "never" hides its chest.
    world.condition = [](std::string_view text) { return text == "open"; };
    fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 2) + " dir=right", c.object}));
    // Calling CheckCell directly leaves out the button and the player's facing; the tests that go
    // through Step cover those.
    EXPECT_EQ(world.CheckCell(2, 2), c.first) << c.object;
    EXPECT_EQ(DrainEvents(world), c.events) << c.object;
    EXPECT_EQ(DrainCues(world), c.cues) << c.object;
    EXPECT_EQ(world.CheckCell(2, 2), c.second) << c.object;
    EXPECT_EQ(DrainEvents(world), c.eventsAgain) << c.object;
    EXPECT_EQ(DrainCues(world), c.cuesAgain) << c.object;
  }
}

TEST(FieldSpotCheck, AWalkingNpcAnswersFromBothCells) {
  FieldWorld2D world;
  // The path is given in foot points: (40, 32) is the foot of cell (2, 1) and (88, 32) that of
  // cell (5, 1), so the walk stays in row 1.
  fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 3),
                                        "npc walker " + At(2, 1) + " move=route path=\"40 32, 88 32\" talk=hi"}));
  const FieldNpc& npc = world.npcs[0];
  // The loop ends in the first step that finds the NPC walking, while it is still between two
  // cells. The 600 steps are an upper bound, and the assertion below catches an NPC that never
  // starts.
  for (int i = 0; i < 600 && !npc.actor.moving; ++i) world.Step(Axes(0, 0), kStep);
  ASSERT_TRUE(npc.actor.moving);
  ASSERT_NE(npc.actor.fromX, npc.actor.cellX);
  // Both columns are copied before the checks, so the test does not depend on whether talking
  // alters the actor.
  const std::int32_t from = npc.actor.fromX, to = npc.actor.cellX;
  EXPECT_TRUE(world.CheckCell(from, 1));
  EXPECT_TRUE(world.CheckCell(to, 1));
  EXPECT_EQ(DrainEvents(world), (Names{"talk:hi", "talk:hi"}));
  EXPECT_EQ(DrainCues(world), (Names{"talk", "talk"}));
}

TEST(FieldSpotCheck, EventFlagsAndPositions) {
  FieldWorld2D world;
  fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 2) + " dir=right", "chest box " + At(2, 2) +
                                                                                     " event=opened",
                                        "door d 48 16 32 16"}));
  // One check raises two events in a fixed order: the chest's own, then the one named by event=.
  // Only the second blocks.
  ASSERT_TRUE(world.CheckCell(2, 2));
  FieldEvent chest, event;
  ASSERT_TRUE(world.PollEvent(&chest));
  ASSERT_TRUE(world.PollEvent(&event));
  EXPECT_FALSE(chest.blocking);
  EXPECT_TRUE(event.blocking);
  // The index counts the map's objects with player_start as 0, so the chest is 1.
  EXPECT_EQ(chest.objectIndex, 1);
  EXPECT_EQ(chest.x, 40.0f);  // a point spot: the cell's foot point
  EXPECT_EQ(chest.y, 48.0f);
  // The rectangle runs from x 48 to 80, which is columns 3 and 4 of row 1. Checking column 4 must
  // report that cell's centre, 4 * 16 + 8 = 72, and not the rectangle's centre at 64.
  ASSERT_TRUE(world.CheckCell(4, 1));  // the second cell of the door's rectangle
  FieldEvent door;
  ASSERT_TRUE(world.PollEvent(&door));
  EXPECT_EQ(door.name, "door:d");
  EXPECT_TRUE(door.blocking);
  EXPECT_EQ(door.x, 72.0f);  // an area spot: the checked cell's centre
  EXPECT_EQ(door.y, 24.0f);
}

TEST(FieldSpotCheck, DoorsShutAgainOnRebindChestsStayOpen) {
  FieldWorld2D world;
  // No condition ever holds, so the gate stays locked for the whole test.
  world.condition = [](std::string_view) { return false; };
  const TileMap2D map = ArtMap(kRoom, {"player_start " + At(1, 2) + " dir=right", "door d 32 32 16 16",
                                       "chest box " + At(1, 1), "door gate 16 48 16 16 need=key"});
  fieldtest::Bind(world, map);
  const std::size_t doorCell = 2 * 8 + 2;
  EXPECT_EQ(world.solidGrid[doorCell], 1);

  // The check opens the door and keeps the player still in that step.
  world.Step(Axes(1, 0, kInteract), kStep);
  EXPECT_EQ(DrainEvents(world), Names{"door:d"});
  EXPECT_EQ(world.solidGrid[doorCell], 0);
  // 24 is the middle of column 1. The right axis was held in the same step, yet the check took
  // precedence over walking.
  EXPECT_EQ(world.PlayerPosition().x, 24.0f);
  // At 80 pixels a second a step covers 4/3 pixels, so a cell takes about 12 steps. Twenty are
  // enough to cross the opened door's cell and start into column 3.
  Hold(world, Axes(1, 0), 20);
  EXPECT_EQ(world.PlayerCellX(), 3);

  // A locked door stays shut and solid.
  ASSERT_TRUE(world.TeleportPlayer(1, 2, kFieldDown));
  // The gate is at cell (1, 3), below the player. The idle step separates two presses, and each
  // press must report the lock.
  world.Step(Axes(0, 0, kInteract), kStep);
  world.Step(Axes(0, 0), kStep);
  world.Step(Axes(0, 0, kInteract), kStep);
  EXPECT_EQ(DrainEvents(world), (Names{"locked:gate", "locked:gate"}));
  EXPECT_EQ(world.solidGrid[3 * 8 + 1], 1);

  // The chest is in cell (1, 1), so the player has to face up to check it.
  ASSERT_TRUE(world.TeleportPlayer(1, 2, kFieldUp));
  world.Step(Axes(0, 0, kInteract), kStep);
  EXPECT_EQ(DrainEvents(world), Names{"chest:box"});

  // Binding the same map again must reset the door but keep the chest's state, or a player could
  // empty a chest again by leaving and returning.
  fieldtest::Bind(world, map);
  // The spots list leaves out player_start, so the door is spot 0 and the chest spot 1, unlike
  // objectIndex, which counts it.
  EXPECT_FALSE(world.spots[0].done);
  EXPECT_EQ(world.solidGrid[doorCell], 1);
  EXPECT_TRUE(world.spots[1].done);
  EXPECT_EQ(world.solidGrid[1 * 8 + 1], 1);  // an open chest still stands there
  world.TeleportPlayer(1, 2, kFieldUp);
  world.Step(Axes(0, 0, kInteract), kStep);
  // The kept done flag also silences the chest: the check raises no second "chest:box".
  EXPECT_TRUE(DrainEvents(world).empty());
}

TEST(FieldTransfers, RecordsFromDoorsExitsAndStairs) {
  // byCheck tells doors, which need the button, from exits and stairs, which react to walking in.
  struct Case {
    std::string object;
    bool byCheck;
    std::string map, entry;
    bool hasDir;
    std::int32_t dir;
    std::string se;
  };
  // Without se= a door sounds "door", stairs sound "stairs" and an exit is silent; a given se=
  // replaces that. Blanks around the map and direction are trimmed. An unknown direction such as
  // north leaves hasDir false but does not stop the transfer.
  const Case cases[] = {
      {"door d 32 32 16 16 to=cave entry=mouth dir=up", true, "cave", "mouth", true, kFieldUp, "door"},
      {"door d 32 32 16 16 to=cave se=creak dir=\" Left \"", true, "cave", "", true, kFieldLeft, "creak"},
      {"exit x 32 32 16 16 to=\" cave \" dir=north", false, "cave", "", false, 0, ""},
      {"stairs s " + At(2, 2) + " to=tower entry=top", false, "tower", "top", false, 0, "stairs"},
      {"stairs s " + At(2, 2) + " to=tower se=clank", false, "tower", "", false, 0, "clank"},
  };
  for (const Case& c : cases) {
    FieldWorld2D world;
    std::string report;
    fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 2) + " dir=right", c.object}), &report);
    if (c.byCheck) {
      // The player starts at (1, 2) facing right, so a press reaches the door at (2, 2) without a
      // move.
      world.Step(Axes(0, 0, kInteract), kStep);
    } else {
      // Twenty steps are more than the 12 or so that the neighbouring cell takes, so the player
      // surely arrives on the spot.
      Hold(world, Axes(1, 0), 20);
    }
    FieldTransfer transfer;
    ASSERT_TRUE(world.PollTransfer(&transfer)) << c.object;
    // One use must leave exactly one record, even though the stick is held on after the arrival.
    EXPECT_FALSE(world.PollTransfer(&transfer)) << c.object;
    EXPECT_EQ(transfer.map, c.map) << c.object;
    EXPECT_EQ(transfer.entry, c.entry) << c.object;
    EXPECT_EQ(transfer.hasDir, c.hasDir) << c.object;
    EXPECT_EQ(transfer.dir, c.dir) << c.object;
    EXPECT_EQ(transfer.se, c.se) << c.object;
    const Names events = DrainEvents(world);
    ASSERT_FALSE(events.empty()) << c.object;
    EXPECT_EQ(events[0], "transfer:" + c.map) << c.object;
    // A door with a destination stays shut; the bad facing was reported.
    if (c.byCheck) EXPECT_EQ(world.solidGrid[2 * 8 + 2], 1) << c.object;
    // The text "bad dir" must appear for the row with north and for no other, so valid or absent
    // directions are not reported.
    EXPECT_EQ(report.find("bad dir") != std::string::npos, c.object.find("north") != std::string::npos) << report;
  }
}

TEST(FieldTouch, ArrivingOnAnExitDoesNotLeaveAgain) {
  FieldWorld2D world;
  // The exit covers columns 1 and 2 of row 2. The trap is at (4, 1) and the lever at (5, 1), next
  // to each other for the last part of the test.
  const TileMap2D map =
      ArtMap(kRoom, {"player_start " + At(3, 2), "exit west 16 32 32 16 to=cave", "stairs up " + At(5, 2),
                     "event trap 64 16 16 16 once=1", "event lever 80 16 16 16 on=action"});
  // The entry name "west" overrides player_start and places the player on the exit itself. Without
  // a guard that would send the player straight back.
  fieldtest::Bind(world, map, nullptr, "west");
  ASSERT_EQ(world.PlayerCellX(), 2);  // the middle of the two-cell exit
  Hold(world, Axes(0, 0), 10);
  WalkOne(world, -1, 0);  // steps within the exit do not leave
  WalkOne(world, 1, 0);
  FieldTransfer transfer;
  EXPECT_FALSE(world.PollTransfer(&transfer));
  // Column 3 is outside the rectangle. Leaving it arms the exit again, so the step back must raise
  // the transfer.
  WalkOne(world, 1, 0);
  ASSERT_EQ(world.PlayerCellX(), 3);
  WalkOne(world, -1, 0);  // and back onto the exit
  EXPECT_TRUE(world.PollTransfer(&transfer));
  // The drain covers everything since the bind, so this also proves that the idle time and the
  // steps inside raised nothing.
  EXPECT_EQ(DrainEvents(world), Names{"transfer:cave"});

  // Stairs without a destination are an exit of the map, with their sound.
  ASSERT_TRUE(world.TeleportPlayer(4, 2, kFieldRight));
  // Cues left from the walks above would otherwise appear in the comparison below.
  DrainCues(world);
  WalkOne(world, 1, 0);
  EXPECT_EQ(DrainEvents(world), Names{"exit:up"});
  EXPECT_EQ(DrainCues(world), (Names{"step", "stairs"}));

  // A touch event fires once, also after a new bind; an action event never by touch.
  for (int pass = 0; pass < 2; ++pass) {
    // The player enters the trap's cell, leaves it and enters again, so a trap that ignored once=1
    // would show two events in the first pass.
    ASSERT_TRUE(world.TeleportPlayer(4, 2, kFieldUp));
    WalkOne(world, 0, -1);
    ASSERT_EQ(world.PlayerCellY(), 1);
    WalkOne(world, 0, 1);
    WalkOne(world, 0, -1);
    EXPECT_EQ(DrainEvents(world), pass == 0 ? Names{"event:trap"} : Names{}) << pass;
    // Starting on the trap's cell and walking right leads onto the lever, which must stay silent
    // because it waits for the action button.
    ASSERT_TRUE(world.TeleportPlayer(4, 1, kFieldRight));
    WalkOne(world, 1, 0);
    ASSERT_EQ(world.PlayerCellX(), 5);
    EXPECT_TRUE(DrainEvents(world).empty());
    // The bind after the first pass gives the second pass its meaning: the trap must now stay
    // silent, since its done state outlives the bind.
    fieldtest::Bind(world, map);
  }
}

TEST(FieldTouch, FreeWalkingTouchesAtTheFoot) {
  FieldWorld2D world;
  // The option is set before the bind, so the bind must keep the options.
  ASSERT_TRUE(world.options.Set("move", "free"));
  fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 2), "exit gate 48 32 16 16 to=cave"}));
  // From x 24 the exit's edge at 48 is 18 steps away at 4/3 pixels a step, so 60 steps are plenty.
  // The whole crossing must give one event, not one per step.
  Hold(world, Axes(1, 0), 60);
  EXPECT_EQ(DrainEvents(world), Names{"transfer:cave"});
}

TEST(FieldQueues, EventLimitKeepsTheNewestAndBlockingOnes) {
  FieldWorld2D world;
  // 1100 pushes against a limit of 1024 drop the 76 oldest, e0 to e75, so e76 is in front.
  for (int i = 0; i < 1100; ++i) world.PushEvent("e" + std::to_string(i), false);
  ASSERT_EQ(world.events.size(), 1024u);
  EXPECT_EQ(world.events.front().name, "e76");
  EXPECT_EQ(world.events.back().name, "e1099");

  FieldWorld2D kept;
  kept.PushEvent("keep", true);
  // With the blocking event 1101 are pushed and 77 must go. "keep" is the oldest but is passed
  // over, so e0 to e76 are dropped instead.
  for (int i = 0; i < 1100; ++i) kept.PushEvent("e" + std::to_string(i), false);
  ASSERT_EQ(kept.events.size(), 1024u);
  EXPECT_EQ(kept.events[0].name, "keep");
  EXPECT_EQ(kept.events[1].name, "e77");

  FieldWorld2D blocking;
  // When the whole queue blocks there is nothing else to drop, so the oldest blocking event goes
  // and the limit still holds.
  for (int i = 0; i < 1025; ++i) blocking.PushEvent("b" + std::to_string(i), true);
  EXPECT_EQ(blocking.events.front().name, "b1");
  // Cues have the same limit of 1024 with no exceptions: 1030 pushes lose c0 to c5.
  for (int i = 0; i < 1030; ++i) blocking.PushCue(0, "c" + std::to_string(i), {}, 0.0f, 0.0f);
  EXPECT_EQ(blocking.cues.front().text, "c6");
}

TEST(FieldEventActions, CuesBlockingAndTiles) {
  FieldWorld2D world;
  fieldtest::Bind(world, ArtMap(kRoom, {"player_start " + At(1, 2), "chest box " + At(2, 2)}));
  ASSERT_EQ(world.map.AddLayer("ground", ""), 0);
  // A layer whose name is a number and differs from its index lets the lookup below show which of
  // the two wins.
  ASSERT_EQ(world.map.AddLayer("0", ""), 1);
  std::string errors;
  // The list is tied to an event name and runs when that event is raised, here by checking the
  // chest.
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "chest:box",
                                   "se ding; particle sparkle; shake 100 4; flag opened 2; timeline fanfare; "
                                   "add coins 5; return; tile collision 3 1 1; tile ground 4 1 7; "
                                   "tile nowhere 1 1 1; tile collision 99 1 1; score 10; heal",
                                   errors))
      << errors;
  ASSERT_TRUE(world.CheckCell(2, 2));
  FieldEvent event;
  ASSERT_TRUE(world.PollEvent(&event));
  EXPECT_TRUE(event.blocking);  // "return" makes it block
  std::vector<FieldCue> cues;
  for (FieldCue cue; world.PollCue(&cue);) cues.push_back(cue);
  // The chest's own sound comes first, then one cue for each of the first six actions. The return,
  // tile, score and heal actions add none.
  ASSERT_EQ(cues.size(), 7u);
  EXPECT_EQ(cues[0].text, "chest");
  const std::pair<std::int32_t, std::string> expected[] = {{0, "ding"},     {1, "sparkle"}, {2, ""},
                                                           {3, "opened"},   {4, "fanfare"}, {5, "coins"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cues[i + 1].kind, expected[i].first) << i;
    EXPECT_EQ(cues[i + 1].text, expected[i].second) << i;
    // Each cue carries the position of the event that caused it, here the chest's foot point.
    EXPECT_EQ(cues[i + 1].x, 40.0f) << i;
  }
  EXPECT_EQ(cues[3].a, 100.0f);
  EXPECT_EQ(cues[3].b, 4.0f);
  EXPECT_EQ(cues[4].a, 2.0f);
  EXPECT_EQ(cues[6].a, 5.0f);
  // Four tile actions leave two records: "nowhere" is no layer, and column 99 is outside the eight
  // columns.
  ASSERT_EQ(world.tileChanges.size(), 2u);
  EXPECT_EQ(world.TileAt(-1, 3, 1), 1);
  // A tile change on the collision layer, number -1, must also reach the walking test, not just
  // the stored tile.
  EXPECT_FALSE(world.IsWalkableCell(3, 1));
  EXPECT_EQ(world.TileAt(0, 4, 1), 7);

  // The same cells again: the records are updated in place.
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "again", "tile collision 3 1 0", errors)) << errors;
  // Raising the event by name runs its list without any spot being involved.
  world.PushEvent("again", false);
  ASSERT_EQ(world.tileChanges.size(), 2u);
  EXPECT_EQ(world.tileChanges[0].value, 0);
  EXPECT_TRUE(world.IsWalkableCell(3, 1));

  // -1 is the collision layer and -2 means not found. "collision" ignores case and blanks around
  // it, while other names ignore just the blanks. Names come before numbers: "0" finds the layer
  // of that name at index 1. "+1" is read as an index, and 2 is past the two layers.
  const std::pair<std::string, std::int32_t> layers[] = {
      {"collision", -1}, {" CoLLision\t", -1}, {"ground", 0}, {" ground ", 0}, {"Ground", -2},
      {"0", 1},          {"+1", 1},             {"2", -2},      {"-1", -2},     {"", -2}};
  for (const auto& [name, layer] : layers) EXPECT_EQ(world.ResolveLayer(name), layer) << name;
  world.Reset();
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "late", "tile collision 0 0 1", errors)) << errors;
  world.PushEvent("late", false);  // no map bound: no change
  EXPECT_TRUE(world.tileChanges.empty());
}

TEST(FieldTimers, RepeatingOneShotAndCancelled) {
  FieldWorld2D world;  // timers run without a map, too
  // Half a second is 30 steps of 1/60 s, though rounding can move a tick by one step.
  world.AddTimer("tick", 0.5f, true);
  world.AddTimer("once", 0.25f, false);
  std::vector<int> ticks;
  int onceFired = 0;
  for (int step = 1; step <= 300; ++step) {
    world.Step(Axes(0, 0), kStep);
    FieldEvent event;
    while (world.PollEvent(&event)) {
      // Timer events block.
      EXPECT_TRUE(event.blocking);
      if (event.name == "timer:tick") ticks.push_back(step);
      if (event.name == "timer:once") ++onceFired;
    }
  }
  EXPECT_EQ(onceFired, 1);
  // 300 steps are five seconds, room for ten ticks; nine are accepted because the last may slip
  // past the end.
  ASSERT_GE(ticks.size(), 9u);
  int previous = 0;
  for (const int step : ticks) {
    EXPECT_TRUE(step - previous == 30 || step - previous == 31) << step;
    previous = step;
  }
  // The one-shot timer has removed itself, so just "tick" is left.
  ASSERT_EQ(world.timers.size(), 1u);
  // Adding a timer with a time of zero cancels the one of that name, even when repeat is true.
  world.AddTimer("tick", 0.0f, true);
  EXPECT_TRUE(world.timers.empty());
  Hold(world, Axes(0, 0), 60);
  EXPECT_TRUE(world.events.empty());

  // A period shorter than the step still fires once a step.
  world.AddTimer("fast", 0.001f, true);
  Hold(world, Axes(0, 0), 3);
  EXPECT_EQ(DrainEvents(world), (Names{"timer:fast", "timer:fast", "timer:fast"}));
  // The remaining time is set back to a full period. If the missed time were carried over, the
  // debt would grow with each step, as 0.001 s is far shorter than 1/60 s.
  EXPECT_FLOAT_EQ(world.timers[0].remaining, 0.001f);
  world.AddTimer("fast", 0.0f, false);

  for (const float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    world.AddTimer("a", 1.0f, false);
    world.AddTimer("b", 1.0f, true);
    // "a" is added twice before the cancel, so one cancel must leave no second "a" behind and must
    // not touch "b". Zero, negative and NaN times all have to act as a cancel.
    world.AddTimer("a", 2.0f, true);
    world.AddTimer("a", seconds, true);
    ASSERT_EQ(world.timers.size(), 1u) << seconds;
    EXPECT_EQ(world.timers[0].name, "b");
    world.Reset();
    EXPECT_TRUE(world.timers.empty());
  }
}

}  // namespace
}  // namespace torvex::rpg
