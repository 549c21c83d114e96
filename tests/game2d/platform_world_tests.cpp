// The platformer world played on one stage written as a "tmap 1" text by the
// test map writer (every object kind the world places), plus small maps for
// the step's platforms, sleep and respawn, the queues, timers and the
// auto-pilot's jump rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/game2d/worlds/platform_world.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "tools/tile_map_writer.h"

namespace torvex {
namespace {

// One step of world time, shared by the run helper and the direct Step calls, so step limits read
// as time: 120 steps are two seconds and 600 are ten. Speeds in pixels a second divide by 60 in
// the same way, which gives 3 pixels a step for a platform of speed 180.
constexpr float kPlatTestDt = 1.0f / 60.0f;

// Builds the object as a map reader would hand it over: the kind appears both as text and as the
// id looked up from it, and the object counts as named. The position x, y is the point the object
// stands on for kinds without a size; most of the stage's points have y 160, the top of its floor.
MapObject2D PlatTestObject(const std::string& kind, const std::string& name, float x, float y, float w = 0,
                           float h = 0, std::vector<std::pair<std::string, std::string>> properties = {}) {
  MapObject2D object;
  object.kind = kind;
  object.kindId = MapObjectKindFromName(kind);
  object.name = name;
  object.named = true;
  object.x = x;
  object.y = y;
  object.w = w;
  object.h = h;
  // A point object, with w and h both 0, is marked as having no size. The checkpoint test depends
  // on this, since it expects the world to supply the rectangle itself.
  object.hasSize = w > 0 || h > 0;
  object.properties = std::move(properties);
  return object;
}

// A map of w x h cells of 16 pixels; `rows` gives the collision characters
// (". # X" and so on), one string a row.
TileMap2D PlatTestMap(const std::string& name, const std::vector<std::string>& rows) {
  // The position of a character in this string is the cell value it stands for: '.' gives 0, '#'
  // gives 1 and 'X' gives 6. The order therefore has to match the collision constants the tests
  // compare with. A character that is not listed makes find return npos, which narrows to 255.
  static const std::string chars = ".#-HT^X=/\\abcd";
  TileMap2D map;
  map.name = name;
  map.height = static_cast<std::int32_t>(rows.size());
  // The width comes from the first row alone, so rows must not be empty and all of its strings
  // need the same length. Cells are appended row after row, which puts column x of row y at y *
  // width + x.
  map.width = static_cast<std::int32_t>(rows.front().size());
  map.hasCollision = true;
  for (const std::string& row : rows) {
    for (char c : row) map.collision.push_back(static_cast<std::uint8_t>(chars.find(c)));
  }
  return map;
}

// The stage: 48 x 12 cells, a floor on rows 10 and 11 with a kill pit at
// columns 1 and 2; from left to right an exit, a stompable slime, a door,
// the start, a coin, a checkpoint, a once-trigger, a lift, a character, the
// goal, three waypoints, a camera zone and a few named entries.
TileMap2D PlatTestStage() {
  std::vector<std::string> rows(10, std::string(48, '.'));
  // The pit covers x 16 to 48 at the level of the floor's top row. The start named above_pit is at
  // x 32, so a player 12 pixels wide spans 26 to 38 and falls straight into it without touching
  // solid ground.
  rows.push_back("#XX" + std::string(45, '#'));
  rows.push_back(std::string(48, '#'));
  TileMap2D map = PlatTestMap("stage", rows);
  TileMapTileset tiles;
  tiles.name = "t";
  tiles.image = "t.png";
  map.tilesets.push_back(tiles);
  map.AddLayer("ground", "t");
  // The order of this list matters to the tests. The first player_start is where an empty entry
  // name lands, the zones are indexed in this order, and the pilot's waypoint numbers 0, 1 and 2
  // are wa, wb and wc.
  map.objects = {
      PlatTestObject("player_start", "start", 216, 160, 0, 0, {{"facing", "right"}}),
      PlatTestObject("player_start", "near_exit", 96, 160),
      PlatTestObject("player_start", "above_slime", 140, 90),
      PlatTestObject("player_start", "at_door", 178, 160),
      PlatTestObject("player_start", "above_pit", 32, 100),
      PlatTestObject("exit", "west", 64, 128, 16, 32),
      PlatTestObject("enemy", "slime1", 140, 160, 0, 0, {{"type", "slime"}}),
      PlatTestObject("door", "door1", 170, 128, 16, 32),
      PlatTestObject("item", "coin1", 260, 160, 0, 0, {{"type", "coin"}, {"once", "1"}}),
      PlatTestObject("checkpoint", "cp1", 300, 160),
      PlatTestObject("trigger", "trig", 340, 128, 16, 32, {{"once", "1"}}),
      PlatTestObject("platform", "lift", 480, 90, 48, 16, {{"path", "480,90 560,90"}, {"speed", "40"}}),
      PlatTestObject("npc", "sage", 600, 160),
      PlatTestObject("goal", "goal", 700, 128, 32, 32),
      PlatTestObject("camera_zone", "cam", 0, 0, 768, 192),
      PlatTestObject("waypoint", "wa", 226, 160, 0, 0, {{"start", "1"}}),
      PlatTestObject("waypoint", "wb", 450, 160),
      PlatTestObject("waypoint", "wc", 716, 160),
  };
  // Through the text and back, as a map file would come.
  TileMap2D read;
  std::vector<TileMapProblem> problems;
  // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
  // function that returns a map. After a failed read the test goes on with whatever was read, and
  // the problems are printed by the next check.
  EXPECT_TRUE(ReadTileMap(testing::WriteTileMapText(map), read, problems));
  EXPECT_TRUE(problems.empty()) << FormatTileMapProblems(problems);
  return read;
}

// Gathers what the world reported over a whole test, in the order it was polled. Nothing is
// cleared between runs, so counts after a second run include the first one unless the test assigns
// a new log.
struct PlatTestLog {
  std::vector<PlatformEvent> events;
  std::vector<PlatformCue> cues;

  std::vector<std::string> Words() const {
    std::vector<std::string> out;
    for (const PlatformEvent& e : events) out.push_back(e.word);
    return out;
  }
  std::int32_t Count(const std::string& word) const {
    std::int32_t n = 0;
    for (const PlatformEvent& e : events) n += e.word == word ? 1 : 0;
    return n;
  }
  // Returns the earliest event with exactly this word, or null. The pointer goes into the events
  // vector, so a later run that appends events can make it dangle; take it after the last run
  // whose result it describes.
  const PlatformEvent* Find(const std::string& word) const {
    for (const PlatformEvent& e : events) {
      if (e.word == word) return &e;
    }
    return nullptr;
  }
};

Game2DInputFrame PlatTestInput(float moveX, std::uint32_t pressed = 0, std::uint32_t held = 0) {
  Game2DInputFrame input;
  input.moveX = moveX;
  input.pressed = pressed;
  // A button that goes down in this step also counts as held in it. The reverse does not hold, so
  // a test can pass a held bit without a press to stand for a button that stays down.
  input.held = held | pressed;
  return input;
}

// Empties both queues. Calling it after each step keeps them far below their limit of 1024
// entries, past which old ones would be dropped and missing from the log.
void PlatTestDrain(PlatformWorld2D& world, PlatTestLog& log) {
  PlatformEvent event;
  while (world.PollEvent(event)) log.events.push_back(event);
  PlatformCue cue;
  while (world.PollCue(cue)) log.cues.push_back(cue);
}

// Steps with the input (the auto-pilot's when it is on) until `done` holds
// or n steps have passed; events and cues are drained after every step.
template <typename Done>
void PlatTestRun(PlatformWorld2D& world, std::int32_t n, Game2DInputFrame input, PlatTestLog& log, Done done) {
  // The condition is tested before a step, so one that already holds at the start means no step at
  // all, and it is not asked again once n steps have passed. The same input is used for all steps:
  // a pressed bit with n above 1 would be a new press in each of them, which is why the button
  // tests press with n of 1.
  for (std::int32_t i = 0; i < n && !done(); ++i) {
    // The pilot writes into this function's own copy of the input, so its decisions take effect in
    // the step right after and do not reach the caller.
    if (world.autoPilot.enabled) PlatformAutoPilot::Drive(world.autoPilot, world, input);
    // An event that is marked as stopping does not end this loop. The flag is only recorded, and
    // the run goes on until the test's own condition or the step limit.
    world.Step(input, kPlatTestDt);
    PlatTestDrain(world, log);
  }
}

void PlatTestRun(PlatformWorld2D& world, std::int32_t n, Game2DInputFrame input, PlatTestLog& log) {
  // The condition is constantly false, so exactly n steps are made.
  PlatTestRun(world, n, input, log, [] { return false; });
}

class PlatformWorldStageTest : public ::testing::Test {
 protected:
  // Types are defined before any map is entered because entry resolves the "type" property of the
  // stage's enemies and items against them. The determinism test also calls this by hand after a
  // Reset to rebuild the same starting state.
  void SetUp() override {
    PlatformObjectDef slime;
    slime.name = "slime";
    slime.score = 100;
    world.DefineObjectType(slime);
    PlatformObjectDef coin;
    coin.name = "coin";
    coin.kind = kPlatformActorItem;
    coin.width = coin.height = 12;
    coin.score = 10;
    world.DefineObjectType(coin);
    stage = PlatTestStage();
    world.SetPlayer(0, 12, 24);
  }
  // A successful entry may still fill the message with notes, which are kept in warnings. The
  // ASSERT leaves only this helper when it fails; the calling test carries on.
  void Enter(const std::string& entry) {
    std::string message;
    ASSERT_TRUE(world.EnterMap(stage, entry, message)) << message;
    warnings = message;
  }
  float PlayerX() const { return world.PlayerPosition().x; }

  PlatformWorld2D world;
  TileMap2D stage;
  std::string warnings;
  PlatTestLog log;
};

TEST_F(PlatformWorldStageTest, EnteringPlacesEveryObjectKindWithItsWarnings) {
  Enter("");
  EXPECT_EQ(world.PlayerPosition().x, 216);
  EXPECT_EQ(world.PlayerPosition().y, 160);
  EXPECT_EQ(world.ActorCount(kPlatformActorEnemy), 1);
  EXPECT_EQ(world.ActorCount(kPlatformActorItem), 1);
  EXPECT_EQ(world.ActorCount(kPlatformActorNpc), 1);
  // The five are the exit, the door, the checkpoint, the trigger and the goal. Starts and
  // waypoints add none, and the camera zone goes to the camera's own list.
  EXPECT_EQ(world.zones.size(), 5u);
  ASSERT_EQ(world.platforms.size(), 1u);
  EXPECT_EQ(world.platforms[0].def.speed, 40);
  // The lift's properties give a path and a speed but say nothing of one-way, so this is the
  // default for a platform placed from a map.
  EXPECT_TRUE(world.platforms[0].def.oneWay);
  EXPECT_EQ(world.camera.zones.size(), 1u);
  EXPECT_EQ(warnings, "npc sage: type '' is not defined (default size)");
  // The sage has no type property, so the world falls back to a type named after the object's
  // kind, here "npc", with a default size. The entry succeeds and only leaves a note.
  const PlatformObjectDef* npc = world.TypeAt(world.FindObjectType("npc"));
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc->height, 24);
  // The checkpoint is third in map order, after the exit and the door. Its point (300, 160)
  // becomes a box 16 wide and 32 high that is centred on x and ends at y: 300 - 8 = 292 and 160 -
  // 32 = 128.
  const PlatformZone& checkpoint = world.zones[2];
  EXPECT_EQ(checkpoint.name, "cp1");
  EXPECT_EQ((std::vector<float>{checkpoint.x, checkpoint.y, checkpoint.w, checkpoint.h}),
            (std::vector<float>{292, 128, 16, 32}))
      << "a checkpoint without a size stands on its point";
}

TEST_F(PlatformWorldStageTest, StompKillsWithCuesScoreEventAndBounce) {
  Enter("above_slime");
  float bounce = 0;
  // The bounce speed has to be read inside the condition, straight after the step that killed the
  // slime. Further steps would let gravity change it, and the exact comparison below would no
  // longer hold.
  PlatTestRun(world, 120, PlatTestInput(0), log, [&] {
    if (log.Find("kill:slime") == nullptr) return false;
    bounce = world.Player()->body.vy;
    return true;
  });
  const PlatformEvent* kill = log.Find("kill:slime");
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ(kill->value, 100);
  EXPECT_FALSE(kill->stops);
  EXPECT_EQ(world.score, 100);
  EXPECT_EQ(bounce, -world.controller.params.stompBounce);
  std::vector<std::string> sounds;
  // Other cues may be queued along the way, so just these two names are kept. Comparing the whole
  // list checks the order as well: the stomp sounds before the explosion.
  for (const PlatformCue& cue : log.cues) {
    if (cue.kind == kPlatformCueSound && (cue.name == "stomp" || cue.name == "explode")) sounds.push_back(cue.name);
  }
  EXPECT_EQ(sounds, (std::vector<std::string>{"stomp", "explode"}));
  EXPECT_EQ(log.Find("hit:player"), nullptr) << "a stomp does not hurt";
  EXPECT_EQ(world.ActorCount(kPlatformActorEnemy), 0);
}

TEST_F(PlatformWorldStageTest, ThreeMissesEndTheGameWithoutRespawn) {
  Enter("above_pit");
  // The checkpoint puts each respawn above the pit again, so one run without input uses up all the
  // lives.
  ASSERT_TRUE(world.SetCheckpoint("above_pit"));
  PlatTestRun(world, 600, PlatTestInput(0), log, [&] { return log.Find("dead") != nullptr; });
  std::vector<std::pair<std::string, std::int32_t>> got;
  for (const PlatformEvent& e : log.events) {
    if (e.word == "miss" || e.word == "dead") got.emplace_back(e.word, e.value);
  }
  // A miss carries the lives that remain, so three lives give 2 and then 1. The loss of the last
  // life is reported as "dead" in place of a third miss, and its value is the score, which is 0
  // here, not a life count.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int32_t>>{{"miss", 2}, {"miss", 1}, {"dead", 0}}));
  ASSERT_NE(log.Find("dead"), nullptr);
  EXPECT_TRUE(log.Find("dead")->stops);
  EXPECT_EQ(world.lives, 0);
  PlatTestRun(world, 120, PlatTestInput(0), log);
  EXPECT_FALSE(world.Player()->inPlay) << "no respawn after the last life";
  EXPECT_EQ(log.Count("miss"), 2);
}

TEST_F(PlatformWorldStageTest, DeadCarriesTheScore) {
  Enter("above_pit");
  world.score = 70;
  // With one life left the first fall already ends the game. The score of 70 tells the value apart
  // from the remaining lives, which would be 0.
  world.SetLives(1);
  PlatTestRun(world, 120, PlatTestInput(0), log, [&] { return log.Find("dead") != nullptr; });
  ASSERT_NE(log.Find("dead"), nullptr);
  EXPECT_EQ(log.Find("dead")->value, 70);
}

TEST_F(PlatformWorldStageTest, ExitWithoutEventStopsTheRun) {
  Enter("near_exit");
  // The exit covers x 64 to 80 and the player starts at 96 with a half width of 6, so it touches
  // the exit after walking about 10 pixels to the left.
  PlatTestRun(world, 120, PlatTestInput(-1), log, [&] { return world.HasStopEvent(); });
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.front().word, "exit:west");
  EXPECT_TRUE(log.events.front().stops);
}

TEST(PlatformWorldZones, AnExitsEventTextDecidesItsWordAndWhetherItStops) {
  // An empty text falls back to "exit:" and the object's name. Any other text here becomes the
  // word unchanged, and its form decides about stopping: "door:side" has a stopping prefix, "next"
  // does not. Unlike a program's event name, "next" gets no "custom:" in front.
  const struct {
    const char* event;
    const char* word;
    bool stops;
  } cases[] = {{"", "exit:out", true}, {"next", "next", false}, {"door:side", "door:side", true}};
  for (const auto& c : cases) {
    PlatformWorld2D world;
    TileMap2D map = PlatTestMap("m", {"......", "......", "######"});
    map.objects = {PlatTestObject("player_start", "s", 8, 32),
                   PlatTestObject("exit", "out", 40, 0, 16, 32, {{"event", c.event}})};
    std::string message;
    ASSERT_TRUE(world.EnterMap(map, "", message));
    world.SetPlayer(0, 12, 24);
    PlatTestLog log;
    PlatTestRun(world, 60, PlatTestInput(1), log, [&] { return !log.events.empty(); });
    // The run ends at the first step that reports something, so this also checks that touching the
    // exit yields a single event in that step.
    ASSERT_EQ(log.events.size(), 1u) << c.event;
    EXPECT_EQ(log.events[0].word, c.word);
    EXPECT_EQ(log.events[0].stops, c.stops) << c.event;
  }
}

TEST_F(PlatformWorldStageTest, CheckpointEnteredTwiceGivesOneEvent) {
  Enter("");
  // The checkpoint covers x 292 to 308. With a half width of 6 the player overlaps it from 286 to
  // 314, so turning at 325 and 280 and ending past 320 leaves it fully between the crossings. The
  // single event is therefore due to the checkpoint being active already, not to an unbroken
  // overlap.
  PlatTestRun(world, 120, PlatTestInput(1), log, [&] { return PlayerX() > 325; });
  PlatTestRun(world, 120, PlatTestInput(-1), log, [&] { return PlayerX() < 280; });
  PlatTestRun(world, 120, PlatTestInput(1), log, [&] { return PlayerX() > 320; });
  EXPECT_EQ(log.Count("checkpoint:cp1"), 1);
  EXPECT_EQ(world.checkpointName, "cp1");
  EXPECT_EQ(log.Count("pickup:coin"), 1);
}

TEST_F(PlatformWorldStageTest, DoorOpensOnlyInTheStepOfThePress) {
  Enter("at_door");
  constexpr std::uint32_t interact = 1u << kGame2DButtonInteract;
  // One step with the press, then five with the button merely held, then a fresh press. The door
  // spans x 170 to 186 around the player at 178, so position stays the same throughout and the
  // press alone decides.
  PlatTestRun(world, 1, PlatTestInput(0, interact), log);
  EXPECT_EQ(log.Words(), std::vector<std::string>{"door:door1"});
  EXPECT_TRUE(log.events.front().stops);
  PlatTestRun(world, 5, PlatTestInput(0, 0, interact), log);
  EXPECT_EQ(log.Count("door:door1"), 1) << "holding the button opens nothing more";
  PlatTestRun(world, 1, PlatTestInput(0, interact), log);
  EXPECT_EQ(log.Count("door:door1"), 2) << "a new press opens it again";
}

TEST_F(PlatformWorldStageTest, OnceTriggerStaysConsumedAcrossMapEntry) {
  Enter("");
  // The trigger covers x 340 to 356, so stopping past 380 means the player has walked all the way
  // through it. The coin at 260 is on the same path and is collected first.
  PlatTestRun(world, 240, PlatTestInput(1), log, [&] { return PlayerX() > 380; });
  ASSERT_NE(log.Find("trigger:trig"), nullptr);
  EXPECT_TRUE(log.Find("trigger:trig")->stops);
  EXPECT_TRUE(world.IsConsumed("trig"));
  // Entering the same map builds its objects anew, apart from those whose key is recorded as
  // consumed. The second walk is identical, so unchanged counts show that neither the coin nor the
  // trigger came back.
  Enter("");
  EXPECT_EQ(world.ActorCount(kPlatformActorItem), 0) << "the once-coin collected before stays gone";
  PlatTestRun(world, 240, PlatTestInput(1), log, [&] { return PlayerX() > 380; });
  EXPECT_EQ(log.Count("trigger:trig"), 1);
  EXPECT_EQ(log.Count("pickup:coin"), 1);
  // A key is the map's name, a slash and the object's name, listed in the order of use. IsConsumed
  // above takes the bare object name and resolves it within the current map.
  EXPECT_EQ(world.consumedKeys, (std::vector<std::string>{"stage/coin1", "stage/trig"}));
}

TEST_F(PlatformWorldStageTest, AutoPilotWalksTheWaypointsInTurnAndReachesTheGoal) {
  Enter("");
  world.autoPilot.enabled = true;
  std::vector<std::int32_t> visited;
  PlatTestRun(world, 1200, PlatTestInput(0), log, [&] {
    // The started flag keeps the initial index out of the list before the pilot has chosen a
    // waypoint. After that a number is added when the target changes, so 0, 1, 2, 0 means all
    // three were reached and the pilot turned back to the first. The last one, wc at x 716, lies
    // inside the goal.
    if (world.autoPilot.started && (visited.empty() || visited.back() != world.autoPilot.nextWaypoint)) {
      visited.push_back(world.autoPilot.nextWaypoint);
    }
    return visited.size() >= 4;
  });
  EXPECT_EQ(visited, (std::vector<std::int32_t>{0, 1, 2, 0}));
  const PlatformEvent* clear = log.Find("clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->stops);
  EXPECT_EQ(clear->value, 10) << "the goal carries the score (the coin's)";
}

TEST_F(PlatformWorldStageTest, EnterMapErrorsLeaveThePreviousMapPlayable) {
  Enter("");
  const CameraPoint2D before = world.PlayerPosition();
  std::string message;
  // Both failures, an unknown entry and an empty map, have to be found before anything of the
  // current map is replaced. The checks below compare name, player position and zones with the
  // earlier entry, then walk on to prove the world still runs.
  EXPECT_FALSE(world.EnterMap(stage, "nowhere", message));
  EXPECT_EQ(message, "entry not found: nowhere");
  EXPECT_FALSE(world.EnterMap(TileMap2D{}, "", message));
  EXPECT_EQ(message, "map is empty");
  EXPECT_EQ(world.map.name, "stage");
  EXPECT_EQ(world.PlayerPosition().x, before.x);
  EXPECT_EQ(world.zones.size(), 5u);
  PlatTestRun(world, 30, PlatTestInput(1), log);
  EXPECT_GT(PlayerX(), before.x) << "still playable";
}

TEST_F(PlatformWorldStageTest, RunsAreDeterministicFromOneSeedAndInput) {
  // Plays the same scenario from scratch and hands back the event words, the final position and
  // the generator's state. Reset and SetUp both run here because the two plays share the fixture's
  // world, and a local log keeps their events apart.
  const auto play = [this](std::vector<std::string>& words, CameraPoint2D& at, std::uint64_t& state) {
    world.Reset();
    SetUp();
    // Works on a copy of the stored type, changes its drop and defines it again under the same
    // name. A rate of 0.5 makes the drop depend on a random draw, so the seed has to be set before
    // the slime is stomped.
    PlatformObjectDef slime = *world.TypeAt(world.FindObjectType("slime"));
    slime.drop = "coin";
    slime.dropRate = 0.5f;
    world.DefineObjectType(slime);
    world.SetSeed(77);
    Enter("above_slime");
    PlatTestLog run;
    PlatTestRun(world, 90, PlatTestInput(0), run);
    world.autoPilot.enabled = true;
    PlatTestRun(world, 900, PlatTestInput(0), run, [&] { return run.Find("clear") != nullptr; });
    // The next play begins with 90 steps of plain input to fall on the slime, so the pilot is
    // switched off before it.
    world.autoPilot.enabled = false;
    words = run.Words();
    at = world.PlayerPosition();
    state = world.generator.state;
  };
  std::vector<std::string> words1, words2;
  CameraPoint2D at1, at2;
  std::uint64_t state1 = 0, state2 = 0;
  play(words1, at1, state1);
  play(words2, at2, state2);
  EXPECT_EQ(words1, words2);
  EXPECT_EQ(at1.x, at2.x);
  EXPECT_EQ(at1.y, at2.y);
  EXPECT_EQ(state1, state2);
  EXPECT_NE(state1, Pcg32{}.state) << "the drop drew from the generator";
}

// ---- the step on small maps ----

TEST(PlatformWorldStep, AnActorOnAMovingPlatformIsCarriedWithIt) {
  PlatformWorld2D world;
  std::string message;
  // The map has no solid cell, so the lift is the only thing the box can stand on, and any
  // sideways movement of the box comes from the lift. The first three steps give it time to be
  // registered as grounded there.
  ASSERT_TRUE(world.EnterMap(PlatTestMap("m", std::vector<std::string>(12, std::string(40, '.'))), "", message));
  world.SetActiveMargin(-1);
  MovingPlatformDef lift;
  lift.path = {{100, 100}, {400, 100}};
  lift.speed = 180;  // 3 pixels a step
  world.AddPlatform(lift);
  PlatformObjectDef box;
  box.name = "box";
  world.DefineObjectType(box);
  const std::int32_t id = world.Spawn("box", 120, 100, 1);
  PlatTestLog log;
  PlatTestRun(world, 3, PlatTestInput(0), log);
  // Actors are found through their id since their index can change when others are removed. The x
  // value is copied before the next step so that it can be subtracted afterwards.
  const PlatformActor& actor = world.actors[static_cast<std::size_t>(world.ActorIndexById(id))];
  ASSERT_EQ(actor.body.groundSolidId, world.platforms[0].id);
  const float x = actor.body.x;
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_NEAR(world.actors[static_cast<std::size_t>(world.ActorIndexById(id))].body.x - x, 3.0f, 1e-3f);
}

TEST(PlatformWorldStep, APlatformPushingThePlayerIntoAWallCostsALife) {
  PlatformWorld2D world;
  std::vector<std::string> rows(6, "#.........");
  rows.push_back("##########");
  std::string message;
  ASSERT_TRUE(world.EnterMap(PlatTestMap("m", rows), "", message));
  world.SetPlayer(0, 12, 24);
  // The wall ends at x 16 and the player spans 17 to 29, so there is a single pixel to give way.
  // The ram moves 240 / 60 = 4 pixels a step and, at y 72 with a height of 24, covers the full
  // height of the player standing on the floor at 96.
  world.PlacePlayer(23, 96, 1);
  MovingPlatformDef ram;
  ram.path = {{60, 72}, {0, 72}};
  ram.width = 20;
  ram.height = 24;
  ram.speed = 240;
  // One-way is turned off so that the side of the ram pushes the body it meets.
  ram.oneWay = false;
  world.AddPlatform(ram);
  PlatTestLog log;
  PlatTestRun(world, 30, PlatTestInput(0), log, [&] { return log.Find("miss") != nullptr; });
  ASSERT_NE(log.Find("miss"), nullptr);
  EXPECT_EQ(log.Find("miss")->value, 2);
  EXPECT_EQ(world.lives, 2);
}

// Eight hazard cells on the floor hurt a body that runs over them at run
// speed as they hurt one that stands in them (which loses its life there),
// and kill cells kill a running body.
TEST(PlatformWorldStep, HazardCellsHurtARunningBodyAndAStandingOne) {
  // The player has three hit points and a touch of '^' costs one. Standing at 150, amid cells that
  // span x 96 to 224, it reports two hits and the third becomes a miss. 'X' takes the life
  // directly, with no hit before it.
  const struct {
    char cell;
    float startX, move;
    std::int32_t hits, misses;
  } cases[] = {{'^', 24, 1, 1, 0}, {'^', 150, 0, 2, 1}, {'X', 24, 1, 0, 1}};
  for (const auto& c : cases) {
    PlatformWorld2D world;
    std::vector<std::string> rows(6, std::string(30, '.'));
    rows.push_back(std::string(6, '.') + std::string(8, c.cell) + std::string(16, '.'));
    rows.push_back(std::string(30, '#'));
    std::string message;
    ASSERT_TRUE(world.EnterMap(PlatTestMap("m", rows), "", message));
    world.SetPlayer(0, 12, 24);
    world.PlacePlayer(c.startX, 112, 1);
    PlatTestLog log;
    float speed_at_hit = -1;
    for (int i = 0; i < 240 && log.Count("miss") == 0; ++i) {
      // The speed is taken before the step because being hurt changes it within that step.
      // Compared with the full run speed, it proves that the contact happened at speed and not
      // after slowing down.
      const float vx = world.Player()->body.vx;
      world.Step(PlatTestInput(c.move), kPlatTestDt);
      PlatTestDrain(world, log);
      if (speed_at_hit < 0 && log.Count("hit:player") + log.Count("miss") > 0) speed_at_hit = vx;
    }
    EXPECT_EQ(log.Count("hit:player"), c.hits) << c.cell << " " << c.startX;
    EXPECT_EQ(log.Count("miss"), c.misses) << c.cell << " " << c.startX;
    if (c.move > 0) EXPECT_EQ(speed_at_hit, world.controller.params.runSpeed) << "touched while running";
  }
}

// A map with more enemies than the world holds places what fits beside the
// player and notes the rest as refused by the map, for one line of the host.
TEST(PlatformWorldStep, AMapPastTheActorCapPlacesWhatFitsAndNotesTheRest) {
  PlatformWorld2D world;
  PlatformObjectDef slime;
  slime.name = "slime";
  world.DefineObjectType(slime);
  // The player is set before the map is entered and takes one of the actor slots. With a cap of M
  // that leaves M - 1 enemies and 1100 - M + 1 refusals, as checked below.
  world.SetPlayer(0, 12, 24);
  std::vector<std::string> rows(3, std::string(40, '.'));
  rows.push_back(std::string(40, '#'));
  TileMap2D map = PlatTestMap("crowd", rows);
  for (int i = 0; i < 1100; ++i) {
    map.objects.push_back(PlatTestObject("enemy", "e" + std::to_string(i), 16.0f + static_cast<float>(i % 600), 48, 0,
                                         0, {{"type", "slime"}}));
  }
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message)) << message;
  EXPECT_EQ(world.actors.size(), PlatformWorld2D::kMaxActors);
  EXPECT_EQ(world.ActorCount(kPlatformActorEnemy), static_cast<std::int32_t>(PlatformWorld2D::kMaxActors) - 1);
  // Refusals are counted by source, so a map that overfills the world and a script that spawns too
  // much can be told apart. A refused spawn returns 0, which is not a valid actor id.
  EXPECT_EQ(world.refusedSpawns.bySource[static_cast<std::size_t>(SpawnSource2D::Map)],
            1100 - static_cast<std::int32_t>(PlatformWorld2D::kMaxActors) + 1);
  EXPECT_EQ(world.Spawn("slime", 20, 48, 1), 0) << "a script's spawn is refused too";
  EXPECT_EQ(world.refusedSpawns.bySource[static_cast<std::size_t>(SpawnSource2D::Script)], 1);
}

TEST(PlatformWorldStep, ARespawningEnemyComesHomeAfterItsHomeScrolledOutAndIn) {
  PlatformWorld2D world;
  std::vector<std::string> rows(11, std::string(100, '.'));
  rows.push_back(std::string(100, '#'));
  TileMap2D map = PlatTestMap("m", rows);
  map.objects = {PlatTestObject("enemy", "keeper", 100, 176, 0, 0, {{"type", "guard"}, {"respawn", "1"}}),
                 PlatTestObject("enemy", "plain", 120, 176, 0, 0, {{"type", "guard"}})};
  PlatformObjectDef guard;
  guard.name = "guard";
  guard.hp = 3;
  world.DefineObjectType(guard);
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message));
  world.SetView(320, 180);
  world.SetActiveMargin(0);
  world.camera.position = {0, 0};
  // No player is set in this world, so the two enemies hold indexes 0 and 1. Both are damaged and
  // moved away from their homes at 100 and 120 so that a reset of place and hit points can be
  // seen.
  PlatformActor& keeper = world.actors[0];
  PlatformActor& plain = world.actors[1];
  keeper.hp = plain.hp = 1;
  keeper.body.x = plain.body.x = 200;
  // Three steps are needed: one with the enemies in the area, one with the camera away so that
  // they go dormant, and one with it back. With a margin of 0 the active area is the view itself,
  // and x 1000 leaves both the homes and the bodies outside.
  world.Step(PlatTestInput(0), kPlatTestDt);
  world.camera.position = {1000, 0};  // both homes out of the area
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_TRUE(world.actors[0].dormant);
  world.camera.position = {0, 0};
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_EQ(world.actors[0].body.x, 100);
  EXPECT_EQ(world.actors[0].hp, 3);
  EXPECT_EQ(world.actors[1].body.x, 200) << "one without respawn wakes where it slept";
  EXPECT_EQ(world.actors[1].hp, 1);
}

TEST(PlatformWorldStep, MarginMinusOneKeepsEveryActorAwake) {
  PlatformWorld2D world;
  PlatformObjectDef floater;
  floater.name = "floater";
  // Without gravity the actors stay where they are spawned, as no map is entered that could hold
  // them up. That leaves distance from the view as the only difference between the two.
  floater.gravity = false;
  world.DefineObjectType(floater);
  const std::int32_t near = world.Spawn("floater", 10, 10, 1);
  const std::int32_t far = world.Spawn("floater", 50000, 9000, 1);
  const auto dormant = [&world](std::int32_t id) {
    return world.actors[static_cast<std::size_t>(world.ActorIndexById(id))].dormant;
  };
  world.SetActiveMargin(-1);
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_FALSE(dormant(near));
  EXPECT_FALSE(dormant(far));
  world.SetActiveMargin(0);
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_FALSE(dormant(near));
  EXPECT_TRUE(dormant(far));
}

TEST(PlatformWorldStep, WalkersTurnAtLedgesOnlyWhenTheirTypeSaysAndFliersBob) {
  PlatformWorld2D world;
  std::vector<std::string> rows(8, std::string(30, '.'));
  // This ledge covers columns 4 to 9, x 64 to 160, with its top at y 128; the floor below has its
  // top at 144. The final y of a walker thus tells whether it left the ledge.
  rows.push_back("....######" + std::string(20, '.'));
  rows.push_back(std::string(30, '#'));
  std::string message;
  ASSERT_TRUE(world.EnterMap(PlatTestMap("m", rows), "", message));
  world.SetActiveMargin(-1);
  for (const bool turns : {true, false}) {
    PlatformObjectDef walker;
    walker.name = turns ? "careful" : "careless";
    walker.behavior = kEnemyWalk;
    walker.turnAtLedge = turns;
    world.DefineObjectType(walker);
  }
  PlatformObjectDef bat;
  bat.name = "bat";
  bat.behavior = kEnemyFly;
  world.DefineObjectType(bat);
  const std::int32_t careful = world.Spawn("careful", 80, 128, 1);
  const std::int32_t careless = world.Spawn("careless", 80, 128, 1);
  const std::int32_t flier = world.Spawn("bat", 300, 60, 1);
  const auto actor = [&world](std::int32_t id) -> const PlatformActor& {
    return world.actors[static_cast<std::size_t>(world.ActorIndexById(id))];
  };
  // The flier is sampled on each of the 300 steps since its end position says nothing about its
  // range. y grows downwards, so low is the highest point on the screen. A swing of 16 either side
  // of 60 makes a span of 32.
  float low = 60, high = 60;
  for (std::int32_t i = 0; i < 300; ++i) {
    world.Step(PlatTestInput(0), kPlatTestDt);
    low = std::min(low, actor(flier).body.y);
    high = std::max(high, actor(flier).body.y);
  }
  EXPECT_LE(actor(careful).body.x, 160.0f) << "it stays on the ledge (64 to 160)";
  EXPECT_GE(actor(careful).body.x, 64.0f);
  EXPECT_EQ(actor(careful).body.y, 128);
  EXPECT_EQ(actor(careless).body.y, 144) << "it walked off onto the lower floor";
  EXPECT_NEAR(high - low, 32, 0.5f) << "a bob of 16 pixels above and below";
  EXPECT_EQ(actor(flier).body.x, 300) << "without walk it bobs in place";
}

TEST(PlatformWorldQueues, ProgramEventWordsAndWhichStop) {
  // A name that contains a colon is kept and one without gets "custom:" in front. This is why a
  // program's "clear" turns into "custom:clear" and does not stop, while the world's own "clear"
  // does. Prefixes are matched by case, so "Exit:a" does not stop, and "exit:" stops even with
  // nothing after it.
  const struct {
    const char* name;
    const char* word;
    bool stops;
  } cases[] = {{"boss", "custom:boss", false}, {"door:side", "door:side", true}, {"exit:", "exit:", true},
               {"kill:x", "kill:x", false},    {"clear", "custom:clear", false}, {"Exit:a", "Exit:a", false}};
  for (const auto& c : cases) {
    const std::string word = PlatformWorld2D::ProgramEventWord(c.name);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(PlatformWorld2D::IsStopEventName(word), c.stops) << word;
  }
  EXPECT_TRUE(PlatformWorld2D::IsStopEventName("clear"));
  EXPECT_TRUE(PlatformWorld2D::IsStopEventName("timer:t"));
}

TEST(PlatformWorldStep, AFrozenPlatformStaysSolid) {
  PlatformWorld2D world;
  std::string message;
  ASSERT_TRUE(world.EnterMap(PlatTestMap("m", std::vector<std::string>(12, std::string(100, '.'))), "", message));
  world.SetView(320, 180);
  world.SetActiveMargin(0);
  MovingPlatformDef far;
  far.path = {{1000, 100}, {1200, 100}};
  world.AddPlatform(far);
  world.Step(PlatTestInput(0), kPlatTestDt);
  // The view spans x 0 to 320 and the platform starts at 1000, so it is outside at a margin of 0.
  // Its solid must remain registered while it is frozen; otherwise a body could pass through a
  // platform that has merely stopped moving.
  EXPECT_TRUE(world.platforms[0].frozen);
  EXPECT_EQ(world.platforms[0].x, 1000) << "a frozen platform does not move";
  EXPECT_EQ(world.solids.Count(), 1) << "but stays solid";
  world.camera.position = {900, 0};
  world.Step(PlatTestInput(0), kPlatTestDt);
  EXPECT_FALSE(world.platforms[0].frozen);
  EXPECT_GT(world.platforms[0].x, 1000) << "back in the area it goes on along its path";
}

TEST(PlatformWorldStep, AShooterFiresOnlyWithThePlayerInSight) {
  PlatformWorld2D world;
  std::vector<std::string> rows(6, std::string(60, '.'));
  rows.push_back(std::string(60, '#'));
  TileMap2D map = PlatTestMap("m", rows);
  map.objects = {PlatTestObject("player_start", "s", 500, 96)};
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message));
  world.SetActiveMargin(-1);
  world.SetPlayer(0, 12, 24);
  BulletType2D pellet;
  pellet.name = "pellet";
  world.DefineBullet(pellet);
  ShotPattern2D aimed;
  aimed.name = "aimed";
  aimed.bulletType = "pellet";
  // At an interval of half a second, the 60 steps below would have room for about two shots.
  // Finding none is therefore due to the sight of 100 pixels, not to a shot that was still
  // waiting.
  aimed.interval = 0.5f;
  world.DefinePattern(aimed);
  PlatformObjectDef turret;
  turret.name = "turret";
  turret.behavior = kEnemyShoot;
  turret.shot = "aimed";
  turret.sight = 100;
  world.DefineObjectType(turret);
  world.Spawn("turret", 300, 96, 1);
  PlatTestLog log;
  PlatTestRun(world, 60, PlatTestInput(0), log);
  EXPECT_EQ(world.bullets.AliveCount(), 0) << "200 pixels away is out of sight";
  world.PlacePlayer(360, 96, 1);
  // The player was set first and holds index 0, so the turret is index 1. It faces right, towards
  // the player at 360, and must still do so after firing; the move to 240 then puts the player on
  // its other side at the same distance.
  world.actors[1].body.facing = 1;
  PlatTestRun(world, 2, PlatTestInput(0), log);
  EXPECT_GE(world.bullets.AliveCount(), 1);
  EXPECT_EQ(world.actors[1].body.facing, 1);
  bool cued = false;
  for (const PlatformCue& cue : log.cues) cued = cued || cue.name == "eshot";
  EXPECT_TRUE(cued);
  world.PlacePlayer(240, 96, 1);
  PlatTestRun(world, 1, PlatTestInput(0), log);
  EXPECT_EQ(world.actors[1].body.facing, -1) << "it turns to the player";
}

// ---- queues, timers and bad input ----

TEST(PlatformWorldQueues, AFullEventQueueDropsTheOldestEventThatDoesNotStop) {
  PlatformWorld2D world;
  // One stopping event and e1 to e1023 fill the queue to exactly 1024, and the next push needs
  // room. "first" is older but stops, so e1 goes and e2 moves up to index 1.
  world.PushEvent("first", 0, 0, 0, 0, true);
  for (std::int32_t i = 1; i < 1024; ++i) world.PushEvent("e" + std::to_string(i), 0, 0, 0, 0, false);
  world.PushEvent("last", 0, 0, 0, 0, false);
  ASSERT_EQ(world.events.size(), 1024u);
  EXPECT_EQ(world.events[0].word, "first");
  EXPECT_EQ(world.events[1].word, "e2");
  EXPECT_EQ(world.events.back().word, "last");
  // Cues have no such exception: 1100 pushes into 1024 places lose the oldest 76, numbered 0 to
  // 75.
  for (std::int32_t i = 0; i < 1100; ++i) world.QueueCue(kPlatformCueSound, std::to_string(i), 0, 0, 0, 0);
  ASSERT_EQ(world.cues.size(), 1024u);
  EXPECT_EQ(world.cues.front().name, "76") << "the oldest cues go";
}

TEST(PlatformWorldQueues, RepeatingTimersFireOncePerStep) {
  // A step longer than several periods fires once and starts a full new period. After 1.2 seconds
  // of a 0.5 second timer the rest is 0.5 again, not the 0.3 that carrying the overshoot would
  // leave. A step of 0.3 fires nothing and leaves 0.2.
  const struct {
    float step;
    float left;
  } cases[] = {{2.0f, 0.5f}, {1.2f, 0.5f}, {0.3f, 0.2f}};
  for (const auto& c : cases) {
    PlatformWorld2D world;
    world.SetTimer("tick", 0.5f, true);
    world.StepTimers(c.step);
    const std::int32_t fired = static_cast<std::int32_t>(world.events.size());
    EXPECT_EQ(fired, c.step >= 0.5f ? 1 : 0) << c.step;
    ASSERT_EQ(world.timers.size(), 1u);
    EXPECT_NEAR(world.timers[0].left, c.left, 1e-5f) << c.step;
    if (fired == 1) {
      EXPECT_EQ(world.events[0].word, "timer:tick");
      EXPECT_TRUE(world.events[0].stops);
    }
  }
  PlatformWorld2D world;
  world.SetTimer("once", 0.5f, false);
  // Setting a timer under a name already in use affects the running one, so a script can cancel it
  // this way.
  world.SetTimer("once", 0, false);
  EXPECT_TRUE(world.timers.empty()) << "0 seconds cancels and starts none";
}

TEST(PlatformWorldQueues, UnknownSpawnsSkipNoIdAndBadSettingsKeepDefaults) {
  PlatformWorld2D world;
  PlatformObjectDef box;
  box.name = "box";
  world.DefineObjectType(box);
  const std::int32_t first = world.Spawn("box", 0, 0, 1);
  EXPECT_EQ(world.Spawn("nobody", 0, 0, 1), 0);
  EXPECT_EQ(world.Spawn("box", 0, 0, 1), first + 1);

  // Text that is no number, is not finite or overflows a float, as 1e40 does, keeps the default
  // speed of 60. A wait that is negative, infinite or empty becomes 0. The last case shows that
  // valid values pass unchanged.
  const struct {
    const char* speed;
    const char* wait;
    float wantSpeed;
    float wantWait;
  } cases[] = {{"nan", "-3", 60, 0}, {"1e40", "inf", 60, 0}, {"abc", "", 60, 0}, {"25", "1.5", 25, 1.5f}};
  for (const auto& c : cases) {
    TileMap2D map = PlatTestMap("m", {"....", "####"});
    map.objects = {PlatTestObject("player_start", "s", 8, 16),
                   PlatTestObject("platform", "p", 0, 0, 32, 8, {{"speed", c.speed}, {"wait", c.wait}})};
    std::string message;
    ASSERT_TRUE(world.EnterMap(map, "", message));
    // The loop enters a map repeatedly in one world, so a count of 1 also shows that entry
    // replaces the earlier platforms and does not add to them.
    ASSERT_EQ(world.platforms.size(), 1u);
    EXPECT_EQ(world.platforms[0].def.speed, c.wantSpeed) << c.speed;
    EXPECT_EQ(world.platforms[0].def.wait, c.wantWait) << c.wait;
  }
}

TEST(PlatformWorldQueues, AMapWithoutStartPutsThePlayerAtTheTopLeft) {
  PlatformWorld2D world;
  world.SetPlayer(0, 12, 24);
  TileMap2D map = PlatTestMap("m", {"....", "####"});
  map.objects = {PlatTestObject("item", "gem", 8, 8)};
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message));
  // Notes do not make the entry fail; they are joined with a semicolon into one message. The gem
  // gets a type named "item" after its kind, whose width is checked below.
  EXPECT_EQ(message,
            "no player_start (the player is put at the top-left); item gem: type '' is not defined (default size)");
  EXPECT_EQ(world.PlayerPosition().x, 24);
  EXPECT_EQ(world.PlayerPosition().y, 32);
  const PlatformObjectDef* item = world.TypeAt(world.FindObjectType("item"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->width, 12);
  // Compare the item dropped by an event action further down, which does have gravity. How an item
  // came into the world decides this, not its type alone.
  EXPECT_FALSE(world.actors.back().body.gravity) << "an item placed from the map floats";
}

// ---- the auto-pilot's jump rules ----

TEST(PlatformAutoPilotTest, PushingAWallNineStepsJumpsAndHoldsTheButtonEighteenSteps) {
  PlatformWorld2D world;
  std::vector<std::string> rows(4, "......#...");
  rows.push_back("##########");
  std::string message;
  ASSERT_TRUE(world.EnterMap(PlatTestMap("m", rows), "", message));
  world.SetPlayer(0, 12, 24);
  // The wall's left side is at x 96 and the player's half width is 6, so at 90 it already touches
  // the wall and cannot advance. Five idle steps let it settle, because the jump rule needs it on
  // the ground.
  world.PlacePlayer(90, 64, 1);
  PlatTestLog log;
  PlatTestRun(world, 5, PlatTestInput(0), log);
  ASSERT_TRUE(world.OnGround());
  world.autoPilot.enabled = true;
  std::vector<bool> held;
  std::int32_t firstPress = -1, release = -1;
  for (std::int32_t i = 0; i < 40; ++i) {
    // A new input each time means that the hold of the jump button must come from the pilot's own
    // state and not from bits left over from the last call. The button is held for calls 9 to 26
    // and released at call 27.
    Game2DInputFrame input;
    PlatformAutoPilot::Drive(world.autoPilot, world, input);
    held.push_back((input.held & (1u << kGame2DButtonJump)) != 0);
    if (firstPress < 0 && (input.pressed & (1u << kGame2DButtonJump)) != 0) firstPress = i;
    if (release < 0 && (input.released & (1u << kGame2DButtonJump)) != 0) release = i;
    world.Step(input, kPlatTestDt);
  }
  EXPECT_EQ(firstPress, 9) << "the first call moves from nowhere, then nine stuck steps";
  ASSERT_GE(release, 0);
  EXPECT_EQ(release - firstPress, 18);
  for (std::int32_t i = firstPress; i < release; ++i) EXPECT_TRUE(held[static_cast<std::size_t>(i)]) << i;
  EXPECT_FALSE(held[static_cast<std::size_t>(release)]);

  // Sets up a jump that is held halfway and then ends the game with the last life. The input is
  // given a moveX of 1 beforehand to show that the pilot clears it. The button still has to be
  // released, or it would stay down for good.
  world.autoPilot.jumpFrames = 5;
  world.autoPilot.jumpHeld = true;
  world.SetLives(1);
  world.PlayerMiss();
  Game2DInputFrame input;
  input.moveX = 1;
  PlatformAutoPilot::Drive(world.autoPilot, world, input);
  EXPECT_EQ(input.moveX, 0);
  EXPECT_EQ(input.released, 1u << kGame2DButtonJump) << "a dead player only lets go of the jump";
  EXPECT_EQ(input.held, 0u);
  EXPECT_EQ(world.autoPilot.jumpFrames, 0);
}

// ---- definitions, tiles and event actions ----

TEST(PlatformWorldModel, LayersTileEditsAndProgramProblems) {
  PlatformWorld2D world;
  TileMap2D map = PlatTestMap("m", {"....", "####"});
  // The map starts without a collision layer, so the first write to layer -1 has to create it.
  map.hasCollision = false;
  map.collision.clear();
  for (const char* name : {"back", "mid", "front"}) map.AddLayer(name, "t");
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message));
  // The word for the collision layer is matched without regard to case or outer spaces and gives
  // -1. Other names are matched exactly, so "MID" is unknown; a number counts as an index if such
  // a layer exists. -2 means not found, which must stay distinct from -1.
  const std::pair<const char*, std::int32_t> layers[] = {{" Collision ", -1}, {"mid", 1}, {"2", 2}, {"9", -2},
                                                         {"MID", -2}};
  for (const auto& [name, want] : layers) EXPECT_EQ(world.LayerIndex(name), want) << name;

  EXPECT_TRUE(world.SetTile(-1, 3, 1, kCollisionSolid));
  EXPECT_EQ(world.view.CellAt(3, 1), kCollisionSolid) << "the collision view sees the new layer at once";
  EXPECT_TRUE(world.SetTile(-1, 3, 1, kCollisionKill));
  // The map is four cells wide, so valid columns are 0 to 3. The refused write must not leave an
  // edit behind, as the count below confirms.
  EXPECT_FALSE(world.SetTile(0, 4, 0, 1)) << "outside the map";
  ASSERT_EQ(world.tileEdits.size(), 1u) << "the same cell updates its edit";
  EXPECT_EQ(world.tileEdits[0].value, kCollisionKill);

  std::string problems;
  EXPECT_FALSE(world.LoadMoves("[move a]\nwait 1\nbogus 3\n[move b]\nwait 2\n", problems));
  // Searching backwards from position 0 is a test for the start of the text. One bad line makes
  // the load report failure, yet both programs are kept, including the one that follows the bad
  // line.
  EXPECT_EQ(problems.rfind("line 3: ", 0), 0u) << problems;
  EXPECT_GE(world.FindProgram("a"), 0);
  EXPECT_GE(world.FindProgram("b"), 0);
}

TEST(PlatformWorldModel, EventActionsScoreHealDropAndCheckTileCells) {
  PlatformWorld2D world;
  std::string message;
  TileMap2D map = PlatTestMap("m", {"....", "####"});
  map.objects = {PlatTestObject("player_start", "s", 8, 16)};
  ASSERT_TRUE(world.EnterMap(map, "", message));
  world.SetPlayer(0, 12, 24);
  world.SetHp(2);
  PlatformObjectDef gem;
  gem.name = "gem";
  gem.kind = kPlatformActorItem;
  world.DefineObjectType(gem);
  const auto action = [](std::int32_t kind, const char* text, float a, float b = 0, std::uint32_t tile = 0) {
    EventAction e;
    e.kind = kind;
    e.text = text;
    e.valueA = a;
    e.valueB = b;
    e.tileValue = tile;
    return e;
  };
  // The actions run in the listed order as soon as an event with this word is pushed, without a
  // step. The score of 2.5 becomes 3. NaN and 3e9, which is beyond a 32-bit integer, must be
  // rejected before conversion, since converting them to an integer is undefined in C++; -1.5 is
  // outside the map.
  world.eventActions["hit"] = {action(kEventScore, "", 2.5f), action(kEventHeal, "", -5),
                               action(kEventDrop, "gem", 1),   action(kEventTile, "collision", 1, 0, 1),
                               action(kEventTile, "collision", std::nanf(""), 0, 1),
                               action(kEventTile, "collision", 3e9f, 0, 1),
                               action(kEventTile, "collision", 0, -1.5f, 1),
                               action(kEventReturn, "", 0)};
  world.PushEvent("hit", 0, 40, 8, 0, false);
  EXPECT_EQ(world.score, 3) << "halves round away from zero";
  // The player had 2 hit points, so -5 would give -3; the result is held at 1.
  EXPECT_EQ(world.PlayerHp(), 1) << "a heal never kills";
  ASSERT_EQ(world.events.size(), 1u);
  EXPECT_TRUE(world.events[0].stops) << "the return action makes it stop";
  const PlatformActor& drop = world.actors.back();
  EXPECT_EQ(drop.kind, kPlatformActorItem);
  // The drop appears at the event's own position with an upward speed of 120, negative because y
  // grows downwards. No step has been made yet, so gravity has not altered it.
  EXPECT_EQ((std::vector<float>{drop.body.x, drop.body.y, drop.body.vy}), (std::vector<float>{40, 8, -120}));
  EXPECT_TRUE(drop.body.gravity) << "a dropped item falls";
  EXPECT_EQ(world.tileEdits.size(), 1u) << "cells outside the map, NaN and huge numbers write nothing";
  EXPECT_EQ(world.TileAt(-1, 1, 0), kCollisionSolid);
}

TEST(PlatformWorldModel, KillingByIdUsesTheTypeAsRedefinedAndConsumesOnceKeys) {
  PlatformWorld2D world;
  TileMap2D map = PlatTestMap("cave", {"....", "####"});
  map.objects = {PlatTestObject("player_start", "s", 8, 16),
                 PlatTestObject("enemy", "boss", 40, 16, 0, 0, {{"type", "bug"}, {"once", "1"}})};
  PlatformObjectDef bug;
  bug.name = "bug";
  bug.score = 1;
  const std::int32_t index = world.DefineObjectType(bug);
  PlatformObjectDef gem;
  gem.name = "gem";
  gem.kind = kPlatformActorItem;
  world.DefineObjectType(gem);
  std::string message;
  ASSERT_TRUE(world.EnterMap(map, "", message));
  // The boss is already in the world when its type is defined again. Its score of 9 in place of 1,
  // and the certain drop, show that a kill looks the type up at that moment; a stable index is
  // what makes this work.
  bug.score = 9;
  bug.drop = "gem";
  bug.dropRate = 1;
  EXPECT_EQ(world.DefineObjectType(bug), index) << "a type defined again keeps its index";
  world.KillById(world.actors[0].id, true);
  EXPECT_EQ(world.score, 9);
  ASSERT_EQ(world.actors.size(), 1u) << "the killed actor is gone, the drop is in";
  EXPECT_EQ(world.actors[0].kind, kPlatformActorItem);
  ASSERT_EQ(world.events.size(), 1u);
  EXPECT_EQ(world.events[0].word, "kill:bug");
  EXPECT_EQ(world.consumedKeys, std::vector<std::string>{"cave/boss"});
  ASSERT_TRUE(world.EnterMap(map, "", message));
  EXPECT_EQ(world.ActorCount(kPlatformActorEnemy), 0) << "a once-enemy killed stays away";
}

// ---- the player's contacts ----

class PlatformWorldContactTest : public ::testing::Test {
 protected:
  // The player starts at x 100 on the floor at y 96, inside the door that spans 90 to 110. One
  // test calls this again for each case: entering the map anew removes spawned actors, but the log
  // and the hit point settings have to be reset separately.
  void SetUp() override {
    std::vector<std::string> rows(6, std::string(20, '.'));
    rows.push_back(std::string(20, '#'));
    TileMap2D map = PlatTestMap("m", rows);
    map.objects = {PlatTestObject("player_start", "s", 100, 96),
                   PlatTestObject("door", "gate", 90, 64, 20, 32)};
    std::string message;
    ASSERT_TRUE(world.EnterMap(map, "", message));
    world.SetPlayer(0, 12, 24);
  }
  // Gravity is off so that a spawned actor need not settle on the floor first; tests that want it
  // grounded switch it on afterwards.
  std::int32_t Define(const std::string& name, std::int32_t kind, std::int32_t hp = 1) {
    PlatformObjectDef type;
    type.name = name;
    type.kind = kind;
    type.hp = hp;
    type.gravity = false;
    return world.DefineObjectType(type);
  }
  PlatformWorld2D world;
  PlatTestLog log;
};

TEST_F(PlatformWorldContactTest, AMeleeSwingToTheLeftHitsEachEnemyOnce) {
  Define("dummy", kPlatformActorEnemy, 5);
  PlatformObjectDef& dummy = world.objectTypes[0];
  // The two dummies stand close to the player, so contact damage is removed to leave the swing as
  // the only source of harm.
  dummy.contactDamage = 0;
  world.SetPlayerAttack(PlayerAttack{kPlatformAttackMelee, 30, 14, 0.5f, 1, ""});
  const std::int32_t a = world.Spawn("dummy", 80, 96, 1), b = world.Spawn("dummy", 88, 96, 1);
  const std::int32_t behind = world.Spawn("dummy", 120, 96, 1);
  world.PlacePlayer(100, 96, -1);
  PlatTestRun(world, 1, PlatTestInput(0, 1u << kGame2DButtonAttack), log);
  // The swing can overlap an enemy on more than one of these steps. A drop from 5 to 4 and no
  // further shows that it remembers whom it has hit.
  PlatTestRun(world, 20, PlatTestInput(0), log);
  const auto hp = [this](std::int32_t id) { return world.actors[static_cast<std::size_t>(world.ActorIndexById(id))].hp; };
  EXPECT_EQ(hp(a), 4);
  EXPECT_EQ(hp(b), 4);
  EXPECT_EQ(hp(behind), 5) << "the swing reaches to the side the player faces";
}

TEST_F(PlatformWorldContactTest, ShotsHitEnemiesAndEnemyShotsWaitOutInvincibility) {
  const auto shotCues = [this] {
    std::int32_t n = 0;
    for (const PlatformCue& cue : log.cues) n += cue.name == "shot" ? 1 : 0;
    return n;
  };
  world.SetPlayerAttack(PlayerAttack{kPlatformAttackShot, 20, 14, 0.15f, 1, "pea"});
  // The attack names the pattern "pea" before one is defined. Such an attack does nothing, and it
  // must not play the shot sound either.
  PlatTestRun(world, 1, PlatTestInput(0, 1u << kGame2DButtonAttack), log);
  EXPECT_EQ(world.bullets.AliveCount(), 0) << "an undefined pattern fires nothing";
  EXPECT_EQ(shotCues(), 0);

  BulletType2D pellet;
  pellet.name = "pellet";
  // The attack above has a damage of 1 while the target has 2 hit points. One pellet kills it, so
  // the damage that counts for a shot is the bullet type's.
  pellet.damage = 2;
  world.DefineBullet(pellet);
  ShotPattern2D pea;
  pea.name = "pea";
  pea.bulletType = "pellet";
  pea.speed = 600;
  world.DefinePattern(pea);
  Define("target", kPlatformActorEnemy, 2);
  world.objectTypes[0].score = 7;
  world.objectTypes[0].gravity = true;  // stands on the floor, no bob
  const std::int32_t target = world.Spawn("target", 200, 96, 1);
  PlatTestRun(world, 1, PlatTestInput(0, 1u << kGame2DButtonAttack), log);
  EXPECT_EQ(shotCues(), 1);
  PlatTestRun(world, 30, PlatTestInput(0, 0, 1u << kGame2DButtonAttack), log,
              [this] { return !log.Words().empty(); });
  EXPECT_EQ(shotCues(), 1) << "holding the button fires no more";
  EXPECT_EQ(log.Words(), std::vector<std::string>{"kill:target"}) << "one pellet of damage 2";
  EXPECT_LT(world.ActorIndexById(target), 0);
  EXPECT_EQ(world.score, 7);

  // The bullet is placed at y 84, the middle of a player 24 high standing at 96, and is given no
  // speed, so it overlaps in both steps that follow. Invincibility ignores it without removing it.
  // Once that ends, the same bullet hits and takes 3 hit points to 1.
  world.SetInvincible(5);
  BulletSpawn2D shot;
  shot.typeIndex = 0;
  shot.x = 100;
  shot.y = 84;
  shot.team = 3;
  world.bullets.Spawn(shot);
  PlatTestRun(world, 1, PlatTestInput(0), log);
  EXPECT_EQ(world.bullets.AliveCount(), 1) << "an enemy shot stays in flight while the player cannot be hurt";
  EXPECT_EQ(world.PlayerHp(), 3);
  world.SetInvincible(0);
  PlatTestRun(world, 1, PlatTestInput(0), log);
  EXPECT_EQ(world.bullets.AliveCount(), 0);
  EXPECT_EQ(world.PlayerHp(), 1) << "the bullet type's damage";
  EXPECT_EQ(log.Count("hit:player"), 1);
}

TEST_F(PlatformWorldContactTest, TouchingEnemiesStompsHurtsOrDoesNothing) {
  // Landing on an enemy that cannot be stomped costs 1 hit point even though its contact damage is
  // 0, whereas walking into a harmless one costs none. An enemy stomped a moment ago still bounces
  // the player, with no second stomp sound and no harm.
  const struct {
    const char* label;
    bool fromAbove;
    bool stompable;
    std::int32_t contact;
    float enemyInvincible;
    std::int32_t wantHp;
    bool wantStompCue;
    bool wantBounce;
  } cases[] = {
      {"walking into a harmless enemy", false, true, 0, 0, 3, false, false},
      {"walking into a biting enemy", false, true, 2, 0, 1, false, false},
      {"landing on one that is not stompable", true, false, 0, 0, 2, false, false},
      {"landing on one stomped a moment ago", true, true, 1, 0.2f, 3, false, true},
  };
  for (const auto& c : cases) {
    SetUp();
    // The hit points are set in the parameters before SetPlayer so that a case which hurt the
    // player does not carry over into the next.
    world.controller.params.maxHp = world.controller.params.hp = 3;
    world.SetPlayer(0, 12, 24);
    log = PlatTestLog{};
    Define("foe", kPlatformActorEnemy, 3);
    world.objectTypes.back().stompable = c.stompable;
    world.objectTypes.back().contactDamage = c.contact;
    world.objectTypes.back().gravity = true;
    const std::int32_t foe = world.Spawn("foe", c.fromAbove ? 100 : 112, 96, 1);
    world.actors[static_cast<std::size_t>(world.ActorIndexById(foe))].invincible = c.enemyInvincible;
    if (c.fromAbove) world.PlacePlayer(100, 60, 1);
    float lowestVy = 0;
    // The run ends in the very step of the hurt or the bounce. That allows the exact comparisons
    // of the invincibility and hurt timers below, before another step counts them down. An upward
    // speed beyond 100 is taken as a bounce or a knockback.
    PlatTestRun(world, 30, PlatTestInput(c.fromAbove ? 0.0f : 1.0f), log, [&] {
      if (const PlatformActor* p = world.Player()) lowestVy = std::min(lowestVy, p->body.vy);
      return world.PlayerHp() < 3 || lowestVy < -100;
    });
    EXPECT_EQ(world.PlayerHp(), c.wantHp) << c.label;
    bool stompCue = false;
    for (const PlatformCue& cue : log.cues) stompCue = stompCue || cue.name == "stomp";
    EXPECT_EQ(stompCue, c.wantStompCue) << c.label;
    EXPECT_EQ(lowestVy < -100, c.wantBounce || c.wantHp < 3) << c.label << ": bounce or knockback";
    if (c.wantHp < 3) {
      EXPECT_EQ(world.Player()->invincible, world.controller.params.invincible) << c.label;
      EXPECT_EQ(world.hurtTimer, 0.3f) << c.label;
      EXPECT_LT(world.Player()->body.vx, 0) << c.label << ": thrown back away from the enemy";
    }
  }
}

TEST_F(PlatformWorldContactTest, ItemEffectsGiveLivesHealAndTheirCue) {
  Define("up", kPlatformActorItem);
  Define("down", kPlatformActorItem);
  Define("potion", kPlatformActorItem);
  // The three numbers are healing, lives and score. The potion's healing of 10 is cut off at the
  // maximum of 3, and its 5 points are the whole score at the end.
  world.SetItemEffect("up", 0, 1, 0);
  world.SetItemEffect("down", 0, -1, 0);
  world.SetItemEffect("potion", 10, 0, 5);
  world.controller.params.maxHp = 3;
  world.SetHp(2);
  const struct {
    const char* item;
    const char* cue;
    std::int32_t lives;
    // Gaining a life has its own sound, while losing one through an item plays the ordinary pickup
    // sound. Lives go from 3 to 4 and back to 3, as the cases share one world.
    std::int32_t hp;
  } cases[] = {{"up", "extend", 4, 2}, {"down", "pickup", 3, 2}, {"potion", "pickup", 3, 3}};
  for (const auto& c : cases) {
    log = PlatTestLog{};
    world.Spawn(c.item, 100, 96, 1);
    PlatTestRun(world, 1, PlatTestInput(0), log);
    ASSERT_EQ(log.Count(std::string("pickup:") + c.item), 1) << c.item;
    bool cued = false;
    for (const PlatformCue& cue : log.cues) cued = cued || cue.name == c.cue;
    EXPECT_TRUE(cued) << c.item;
    EXPECT_EQ(world.lives, c.lives) << c.item;
    EXPECT_EQ(world.PlayerHp(), c.hp) << c.item;
  }
  EXPECT_EQ(world.score, 5);
}

TEST_F(PlatformWorldContactTest, OnePressTalksToTheFirstCharacterAndOpensNoDoor) {
  Define("villager", kPlatformActorNpc);
  // Both characters and the door overlap the player. The press is used up by the first character
  // in spawn order, so neither the second one nor the door reacts to it.
  const std::int32_t first = world.Spawn("villager", 104, 96, 1);
  world.Spawn("villager", 96, 96, 1);
  PlatTestRun(world, 1, PlatTestInput(0, 1u << kGame2DButtonInteract), log);
  EXPECT_EQ(log.Words(), std::vector<std::string>{"talk:villager"});
  EXPECT_EQ(log.events[0].actorId, first);
  EXPECT_TRUE(log.events[0].stops);
}

TEST_F(PlatformWorldContactTest, HitPointsAndLivesSetByScript) {
  world.SetHp(0);
  EXPECT_EQ(world.lives, 2) << "hp 0 costs a life";
  EXPECT_FALSE(world.Player()->inPlay);
  world.SetHp(0);
  EXPECT_EQ(world.lives, 2) << "no second life while the respawn waits";
  // Builds the game-over state by hand: no respawn pending, no lives and the player out of play.
  // With the timer at 0, a revival can only come from the SetLives call that follows, and no step
  // is made in between.
  world.respawnTimer = 0;
  world.SetLives(0);
  world.Player()->inPlay = false;
  world.SetLives(2);
  EXPECT_TRUE(world.Player()->inPlay) << "lives after the game was over revive the player at once";
  EXPECT_EQ(world.PlayerHp(), world.PlayerMaxHp());
  EXPECT_EQ(world.PlayerPosition().x, 100);
}

}  // namespace
}  // namespace torvex
