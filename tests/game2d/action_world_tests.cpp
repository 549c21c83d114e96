// The shoot-'em-up world: definitions, the player and its stock, spawning,
// the event and cue queues, the fixed step, determinism and the pilot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/action_world.h"

namespace torvex {
namespace {

// A sixtieth of a second. Tests that check exact distances or long spans pass their own dt to Step
// instead.
constexpr float kShooterDt = 1.0f / 60.0f;

// Kind, radius, layer, move and drop keep the type's defaults. The tests count on that default
// kind being an enemy, so an item has to set kind itself.
ActionWorld2D::ActorType ShooterType(const std::string& name, std::int32_t hp, std::int32_t score = 0) {
  ActionWorld2D::ActorType type;
  type.name = name;
  type.hp = hp;
  type.score = score;
  return type;
}

// Polling takes events off the queue, so a second call returns just what was pushed since the
// first. Tests also call it for that effect alone, to discard earlier events before the step they
// measure.
std::vector<ActionWorld2D::Event> ShooterDrainEvents(ActionWorld2D& world) {
  std::vector<ActionWorld2D::Event> out;
  ActionWorld2D::Event event;
  while (world.PollEvent(event)) out.push_back(event);
  return out;
}

// The same draining for the cue queue, which is separate: emptying the events leaves the cues
// waiting, and the other way round.
std::vector<ActionWorld2D::Cue> ShooterDrainCues(ActionWorld2D& world) {
  std::vector<ActionWorld2D::Cue> out;
  ActionWorld2D::Cue cue;
  while (world.PollCue(cue)) out.push_back(cue);
  return out;
}

// An enemy bullet (type "pellet", damage 1) resting at the point.
void ShooterBulletAt(ActionWorld2D& world, float x, float y, std::int32_t team, std::int32_t owner) {
  // The type is defined on first use, so several calls on one world share it. Damage is not set
  // here; the tests' loss of one hit point per bullet rests on the type's default.
  if (world.bullets.FindType("pellet") < 0) {
    BulletType2D type;
    type.name = "pellet";
    type.radius = 4;
    world.DefineBullet(type);
  }
  // The team decides what the bullet can hit: the tests pass 1 against enemies and 3 against the
  // player. Owner 0 or 999 matches no actor in these worlds, so nobody is spared.
  world.bullets.Spawn(BulletSpawn2D{world.bullets.FindType("pellet"), x, y, 90, 0, team, owner});
}

TEST(ActionWorldTest, FreshWorldDefinitionsAndSpawns) {
  ActionWorld2D world;
  EXPECT_EQ(world.playfield.x, 0);
  EXPECT_EQ(world.playfield.y, 0);
  EXPECT_EQ(world.playfield.w, 1280);
  EXPECT_EQ(world.playfield.h, 720);
  EXPECT_EQ(world.lives, 3);
  EXPECT_EQ(world.bombs, 0);
  EXPECT_EQ(world.power, 0);
  EXPECT_EQ(world.playerId, 0);
  EXPECT_EQ(world.PowerLevelIndex(), -1);

  // Spawn answers 0 for a name without a definition and a positive id otherwise, so 0 can stand
  // for "no actor", as it does in playerId.
  EXPECT_EQ(world.Spawn("ghost", 10, 10, ""), 0);
  EXPECT_TRUE(world.actors.empty());
  EXPECT_TRUE(ShooterDrainCues(world).empty()) << "an undefined type queues nothing";

  ActionWorld2D::ActorType boss = ShooterType("boss", 50);
  boss.boss = true;
  EXPECT_EQ(world.DefineEnemy(boss), 0);
  // Both calls answer index 0 and the list stays at one entry. The actor spawned afterwards has 60
  // hit points, which shows that the replacement is the one in use.
  boss.hp = 60;
  EXPECT_EQ(world.DefineEnemy(boss), 0) << "a second definition under the name replaces the first";
  EXPECT_EQ(world.actorTypes.size(), 1u);
  // The boss flag is what queues the "warning" sound, placed at the spawn point; the gem further
  // down is spawned without it.
  ASSERT_GT(world.Spawn("boss", 300, 40, ""), 0);
  const std::vector<ActionWorld2D::Cue> cues = ShooterDrainCues(world);
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].kind, kCueSound);
  EXPECT_EQ(cues[0].name, "warning");
  EXPECT_EQ(cues[0].x, 300);
  EXPECT_EQ(world.actors.back().hp, 60);

  ActionWorld2D::ActorType gem = ShooterType("gem", 1);
  gem.kind = kActionItem;
  world.DefineEnemy(gem);
  world.Spawn("gem", 0, 0, "");
  EXPECT_EQ(world.actors.back().vy, -120) << "an item rises first";
  EXPECT_EQ(world.actors.back().layer, 4) << "layer 2 means by kind";

  world.SetPower(99);
  EXPECT_EQ(world.power, 0) << "without levels";
  // Levels are entered out of order and one below zero. The list ends up sorted by threshold, with
  // -5 raised to 0, and power is held to the highest threshold: 99 becomes 40, which selects index
  // 1.
  world.AddPowerLevel(40, "b", "");
  world.AddPowerLevel(-5, "a", "");
  world.SetPower(99);
  EXPECT_EQ(world.power, 40);
  EXPECT_EQ(world.PowerLevelIndex(), 1);
  ASSERT_EQ(world.powerLevels.size(), 2u);
  EXPECT_EQ(world.powerLevels[0].threshold, 0);
  EXPECT_EQ(world.powerLevels[0].pattern, "a");
}

TEST(ActionWorldTest, PlayerLivesAndRevival) {
  ActionWorld2D world;
  // An empty config puts the ship at x 640, the middle of the default 1280 wide playfield. Setting
  // the player again moves the existing actor back there under its old id instead of adding a
  // second ship.
  const std::int32_t id = world.SetPlayer({});
  world.actors[0].x = 5;
  EXPECT_EQ(world.SetPlayer({}), id) << "the same ship is set again";
  EXPECT_EQ(world.actors.size(), 1u);
  EXPECT_EQ(world.actors[0].x, 640);

  // Killing the player clears active but leaves alive set, and no event is queued. The actor keeps
  // its place in the list, so SetLives can bring the same ship back: 0 lives leaves it inactive, 2
  // revives it with invincible time.
  world.KillById(id, true);
  EXPECT_FALSE(world.actors[0].active);
  EXPECT_TRUE(world.actors[0].alive) << "the player is never removed";
  EXPECT_TRUE(ShooterDrainEvents(world).empty());
  world.SetLives(0);
  EXPECT_FALSE(world.actors[0].active);
  world.SetLives(2);
  EXPECT_TRUE(world.actors[0].active);
  EXPECT_FLOAT_EQ(world.actors[0].invincible, 2);
}

TEST(ActionWorldTest, LoadMovesBuildsPhaseListsAndReportsLines) {
  ActionWorld2D world;
  std::string problems;
  // Six programs load, but just two count as phases of boss: the percent sign is optional, while
  // an empty base name, an empty threshold and a threshold that is no number do not qualify. The
  // list under boss is ordered from the highest threshold down, 75 before 25, whatever the order
  // in the text.
  EXPECT_TRUE(world.LoadMoves("[move boss]\nwait 1\n[move boss@25]\nwait 1\n[move boss@75%]\nwait 1\n"
                              "[move @50]\nwait 1\n[move boss@]\nwait 1\n[move boss@x]\nwait 1\n",
                              &problems));
  const std::int32_t boss = world.FindMove("boss");
  ASSERT_EQ(boss, 0);
  ASSERT_EQ(world.phaseLists[0].size(), 2u);
  EXPECT_EQ(world.phaseLists[0][0].threshold, 75);
  EXPECT_EQ(world.programs[static_cast<std::size_t>(world.phaseLists[0][0].program)].name, "boss@75%");
  EXPECT_EQ(world.phaseLists[0][1].threshold, 25);
  EXPECT_EQ(world.FindMove("boss@x"), 5) << "not a phase, still a program";

  EXPECT_FALSE(world.LoadMoves("[move a]\nfly\nwait\n", &problems));
  EXPECT_EQ(problems, "line 2: unknown command: fly\nline 3: wait needs seconds");
  EXPECT_GE(world.FindMove("a"), 0) << "what parsed is kept";
}

TEST(ActionWorldTest, StopNamesAndEventQueueLimit) {
  // "clear" and "dead" must match in full, so "clearly" is no stop name. "timer:", "talk:" and
  // "trigger:" count as prefixes, even with nothing after them, but just at the start of the name,
  // which rules out "custom:timer:x". Case matters.
  const struct {
    const char* name;
    bool stop;
  } cases[] = {{"clear", true},         {"dead", true},         {"timer:", true},        {"talk:x", true},
               {"trigger:door", true},  {"Clear", false},       {"clearly", false},      {"kill:bat", false},
               {"custom:timer:x", false}};
  for (const auto& c : cases) EXPECT_EQ(IsStopEventName(c.name), c.stop) << c.name;

  ActionWorld2D world;
  world.PushEvent("e0", 0, 0, 0, 0, false);
  world.PushEvent("dead", 0, 0, 0, 0, true);
  // This makes 1100 events for a queue of 1024, so 76 must go: e0 and then e2 to e76, the oldest
  // that are not stop events. What stays is "dead" followed by the 1023 events e77 to e1099.
  for (int i = 2; i < 1100; ++i) world.PushEvent("e" + std::to_string(i), 0, 0, 0, 0, false);
  const std::vector<ActionWorld2D::Event> kept = ShooterDrainEvents(world);
  ASSERT_EQ(kept.size(), 1024u);
  EXPECT_EQ(kept[0].name, "dead") << "the early stop event is never dropped";
  EXPECT_EQ(kept[1].name, "e77");
  EXPECT_EQ(kept.back().name, "e1099");

  // Cues have no protected kind: one more than 1024 pushes out the oldest, "0", and "1" becomes
  // the first.
  for (int i = 0; i < 1025; ++i) world.QueueCue(kCueSound, std::to_string(i), 0, 0, 0, 0);
  const std::vector<ActionWorld2D::Cue> cues = ShooterDrainCues(world);
  ASSERT_EQ(cues.size(), 1024u);
  EXPECT_EQ(cues[0].name, "1");
}

TEST(ActionWorldTest, EventActionsRunBeforeTheEventIsQueued) {
  ActionWorld2D world;
  world.DefineEnemy(ShooterType("gem", 1));
  std::string errors;
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "goal", "score 2.5; drop gem 1; return", errors)) << errors;
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "loss", "score -2.5; drop gem 0.25", errors)) << errors;
  // A copy of the generator taken before any event serves as the reference for counting draws by
  // comparing states.
  const Pcg32 before = world.generator;
  // The actions run inside PushEvent, so score and actors can be checked without a Step. Halves
  // round away from zero: 2.5 adds 3 here and -2.5 takes 3 off below, which brings the score back
  // to 0. The last argument is false, so the stop event comes from "return" alone.
  world.PushEvent("goal", 0, 7, 8, 0, false);
  EXPECT_EQ(world.score, 3);
  EXPECT_EQ(world.actors.size(), 1u) << "chance 1 always drops";
  EXPECT_EQ(world.generator.state, before.state) << "and draws nothing";
  EXPECT_TRUE(world.HasStopEvent()) << "return makes it a stop event";
  world.PushEvent("loss", 0, 7, 8, 0, false);
  EXPECT_EQ(world.score, 0);
  // Whether the second gem drops is left open, since that depends on the number drawn. The check
  // is that the state has moved on by exactly one Next.
  Pcg32 once = before;
  once.Next();
  EXPECT_EQ(world.generator.state, once.state) << "a chance between 0 and 1 draws exactly once";
}

TEST(ActionWorldTest, TimersFireOncePerStepAndCancel) {
  ActionWorld2D world;
  world.AddTimer("tick", 0.5f, true);
  // The step covers four periods of 0.5 s, yet the timer fires once and starts again with its full
  // period; missed periods are not caught up.
  world.Step({}, 2.0f);
  const std::vector<ActionWorld2D::Event> events = ShooterDrainEvents(world);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "timer:tick");
  EXPECT_TRUE(events[0].stop);
  ASSERT_EQ(world.timers.size(), 1u);
  EXPECT_FLOAT_EQ(world.timers[0].remaining, 0.5f);
  // Adding a timer under an existing name with 0 seconds removes it, even a repeating one.
  world.AddTimer("tick", 0, false);
  EXPECT_TRUE(world.timers.empty());
}

TEST(ActionWorldTest, PlayerMovementAndBounds) {
  // The stick is cut to length 1 before the speed is applied, so a diagonal (1, 1) and an overlong
  // (0, 3) both move 300 * 0.01 = 3 units, and holding the slow button halves that to 1.5. A new
  // world per case starts the ship at 640, 620 again.
  const struct {
    float mx, my;
    std::uint32_t held;
    float want_speed;
  } cases[] = {{1, 1, 0, 300}, {-1, 0, 1u << kGame2DButtonSlow, 150}, {0, 3, 0, 300}};
  for (const auto& c : cases) {
    ActionWorld2D world;
    world.SetPlayer({});
    Game2DInputFrame input;
    input.moveX = c.mx;
    input.moveY = c.my;
    input.held = c.held;
    world.Step(input, 0.01f);
    const ActionWorld2D::Actor& ship = world.actors[0];
    EXPECT_NEAR(std::hypot(ship.x - 640, ship.y - 620), c.want_speed * 0.01f, 1e-3) << c.mx << "," << c.my;
  }

  ActionWorld2D world;
  world.SetPlayer({});
  Game2DInputFrame left;
  left.moveX = -1;
  // At 300 units a second, 300 steps would cover 1500 units, far more than the 628 to the limit,
  // so the ship is pressed against it. It stops 12 units inside the playfield on either side: 12
  // on the left, 1280 - 12 = 1268 on the right.
  for (int i = 0; i < 300; ++i) world.Step(left, kShooterDt);
  EXPECT_EQ(world.actors[0].x, 12);
  Game2DInputFrame right;
  right.moveX = 1;
  for (int i = 0; i < 600; ++i) world.Step(right, kShooterDt);
  EXPECT_EQ(world.actors[0].x, 1268);

  const double elapsed = world.elapsed;
  world.Step(right, 0);
  EXPECT_EQ(world.actors[0].x, 1268);
  EXPECT_EQ(world.elapsed, elapsed) << "dt 0 changes nothing";
}

TEST(ActionWorldTest, BulletHitsOnlyTheEarlierEnemyAndOwnersAreSpared) {
  ActionWorld2D world;
  world.DefineEnemy(ShooterType("bat", 5));
  // Both bats share one point, so the order of the actors alone decides which takes a bullet. The
  // first bullet is used up on the first bat; the second passes its owner and goes on to the other
  // bat, leaving each at 5 - 1 = 4.
  const std::int32_t first = world.Spawn("bat", 400, 300, "");
  world.Spawn("bat", 400, 300, "");
  ShooterBulletAt(world, 400, 300, 1, 999);
  ShooterBulletAt(world, 400, 300, 1, first);  // the first bat's own bullet passes it
  world.Step({}, kShooterDt);
  EXPECT_EQ(world.actors[0].hp, 4);
  EXPECT_EQ(world.actors[1].hp, 4) << "the second bullet skips its owner";
  EXPECT_EQ(world.bullets.AliveCount(), 0);

  world.actors[0].invincible = 5;
  ShooterBulletAt(world, 400, 300, 1, 999);
  // The hit cues of the step before are thrown away here; otherwise the check for silence below
  // would see them.
  ShooterDrainCues(world);
  world.Step({}, kShooterDt);
  EXPECT_EQ(world.actors[0].hp, 4) << "an invincible enemy absorbs the bullet";
  EXPECT_EQ(world.actors[1].hp, 4);
  EXPECT_EQ(world.bullets.AliveCount(), 0);
  EXPECT_TRUE(ShooterDrainCues(world).empty()) << "and gives no hit cue";
}

TEST(ActionWorldTest, LastLifeHitGivesHitThenDead) {
  ActionWorld2D world;
  world.SetPlayer({});
  world.SetLives(1);
  world.score = 120;
  // This bullet sits on the ship's starting point. The one at 100, 100 touches nothing and is
  // there to show that losing the last life clears the enemy shots across the field.
  ShooterBulletAt(world, 640, 620, 3, 0);
  ShooterBulletAt(world, 100, 100, 3, 0);
  world.Step({}, kShooterDt);
  const std::vector<ActionWorld2D::Event> events = ShooterDrainEvents(world);
  // The order matters to a script: "hit:player" comes first and carries the lives left, 0, then
  // "dead" carries the score, 120. Of the two, just "dead" is a stop event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "hit:player");
  EXPECT_EQ(events[0].value, 0);
  EXPECT_FALSE(events[0].stop);
  EXPECT_EQ(events[1].name, "dead");
  EXPECT_EQ(events[1].value, 120);
  EXPECT_TRUE(events[1].stop);
  EXPECT_FALSE(world.actors[0].active);
  EXPECT_EQ(world.bullets.AliveCount(), 0) << "the enemy shots vanish";
}

TEST(ActionWorldTest, BombKillsBeforeItsOwnEvent) {
  ActionWorld2D world;
  world.SetPlayer({});
  world.SetBombs(2);
  // The two types bracket the bomb's damage: 10 hit points die, 11 survive. Two kills inside the
  // field give 2 * 100 points, and the tough one and the weak one above the field remain.
  world.DefineEnemy(ShooterType("weak", 10, 100));
  world.DefineEnemy(ShooterType("tough", 11));
  world.Spawn("weak", 100, 100, "");
  world.Spawn("tough", 200, 100, "");
  world.Spawn("weak", 300, 100, "");
  world.Spawn("weak", 300, -50, "");  // outside the playfield
  Game2DInputFrame input;
  input.pressed = 1u << kGame2DButtonBomb;
  world.Step(input, kShooterDt);
  const std::vector<ActionWorld2D::Event> events = ShooterDrainEvents(world);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "kill:weak");
  EXPECT_EQ(events[1].name, "kill:weak");
  EXPECT_EQ(events[2].name, "custom:bomb");
  EXPECT_EQ(events[2].value, 1) << "the bombs left";
  EXPECT_EQ(world.score, 200);
  EXPECT_EQ(world.CountActors(kActionEnemy), 2);
  // The time still reads its full value after the step, so the step that sets it does not also
  // count it down.
  EXPECT_FLOAT_EQ(world.actors[0].invincible, 3) << "the bomb's invincibility";
}

TEST(ActionWorldTest, ClearOncePerTimetableLoad) {
  ActionWorld2D world;
  world.SetPlayer({});
  world.DefineEnemy(ShooterType("bat", 1));
  // Reset starts a new load and so allows a new "clear"; Finalize comes after the last row. The
  // row falls due at 0.05 s, well within the ten steps, about 0.17 s, that follow each load.
  const auto load = [&world] {
    world.timetable.Reset();
    WaveEntry2D row;
    row.time = 0.05f;
    row.type = "bat";
    row.x = 100;
    row.y = 100;
    world.timetable.Add(row);
    world.timetable.Finalize();
  };
  // Counting drains the queue, so each call tells how many "clear" events came since the last one.
  const auto clears = [&world] {
    int n = 0;
    for (const ActionWorld2D::Event& e : ShooterDrainEvents(world)) n += e.name == "clear" ? 1 : 0;
    return n;
  };
  load();
  for (int i = 0; i < 10; ++i) world.Step({}, kShooterDt);
  EXPECT_EQ(clears(), 0) << "an enemy is still there";
  // The bat is the last actor because it was spawned after the player. With it gone and no row
  // left the stage counts as clear, and the thirty steps that stay empty still give a single
  // event.
  world.KillById(world.actors.back().id, false);
  for (int i = 0; i < 30; ++i) world.Step({}, kShooterDt);
  EXPECT_EQ(clears(), 1);
  load();
  for (int i = 0; i < 10; ++i) world.Step({}, kShooterDt);
  world.KillById(world.actors.back().id, false);
  for (int i = 0; i < 10; ++i) world.Step({}, kShooterDt);
  EXPECT_EQ(clears(), 1) << "a new load allows another";
}

TEST(ActionWorldTest, PhaseAtHalfHpStartsOnceWithOneEvent) {
  ActionWorld2D world;
  std::string problems;
  ASSERT_TRUE(world.LoadMoves("[move boss]\nwait 9\n[move boss@75]\nwait 9\n[move boss@50]\nwait 9\n", &problems));
  ActionWorld2D::ActorType boss = ShooterType("boss", 10);
  boss.move = "boss";
  world.DefineEnemy(boss);
  world.Spawn("boss", 400, 200, "");
  // 8 of 10 is 80 percent, above both thresholds, so this step starts no phase. Dropping to 4,
  // which is 40 percent, then passes 75 and 50 at once: just the lower phase is entered, with one
  // event carrying the hit points left.
  world.actors[0].hp = 8;
  world.Step({}, kShooterDt);
  world.actors[0].hp = 4;
  ShooterDrainEvents(world);
  world.Step({}, kShooterDt);
  const std::vector<ActionWorld2D::Event> events = ShooterDrainEvents(world);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "custom:boss@50");
  EXPECT_EQ(events[0].value, 4);
}

// A stage built in code: a boss with a phase at half its hit points, aimed
// fire both ways, a timetable of popcorn enemies and recorded input.
struct ShooterRun {
  std::vector<std::string> events, cues;
  std::int32_t score = 0, graze = 0, lives = 0;
  // The generator's state at the end of the run. It also shows a difference in the number of draws
  // that changed no event, cue or score.
  std::uint64_t state = 0;
};

ShooterRun ShooterPlayStage(std::uint64_t seed) {
  ActionWorld2D world;
  // Seeded before anything is played, so the whole run depends on the seed and the fixed input.
  // Random aim and the half drop chance further down give the seed something to decide.
  world.Seed(seed);
  BulletType2D bullet;
  bullet.name = "ball";
  world.DefineBullet(bullet);
  ShotPattern2D aimed;
  aimed.name = "aimed";
  aimed.bulletType = "ball";
  aimed.mode = static_cast<std::int32_t>(ShotMode2D::Random);
  aimed.count = 3;
  aimed.spread = 40;
  aimed.interval = 0.3f;
  world.DefinePattern(aimed);
  // Copied from the aimed pattern, so the bullet type and other settings not changed below carry
  // over.
  ShotPattern2D up = aimed;
  up.name = "up";
  up.mode = 0;
  up.count = 1;
  up.speed = 900;
  up.interval = 0.08f;
  world.DefinePattern(up);
  std::string problems;
  // The waits of 99 s outlast the ten second run, so neither boss program reaches its end. The
  // result is not checked here; the test that plays the stage looks for the boss's phase event
  // instead.
  world.LoadMoves("[move boss]\nmoveto 640 160 1\nshoot aimed\nwait 99\n[move boss@50%]\nmoveby 200 0 2\n"
                  "shoot aimed\nwait 99\n[move pop]\nspeed 0 120\nshoot aimed\n",
                  &problems);
  ActionWorld2D::ActorType boss = ShooterType("boss", 20, 1000);
  boss.radius = 48;
  boss.boss = true;
  boss.move = "boss";
  world.DefineEnemy(boss);
  ActionWorld2D::ActorType pop = ShooterType("pop", 1, 10);
  pop.move = "pop";
  pop.drop = "gem";
  pop.dropChance = 0.5f;
  world.DefineEnemy(pop);
  ActionWorld2D::ActorType gem = ShooterType("gem", 1, 5);
  gem.kind = kActionItem;
  world.DefineEnemy(gem);
  ActionWorld2D::PlayerConfig ship;
  ship.shot = "up";
  world.SetPlayer(ship);
  for (int i = 0; i < 6; ++i) {
    WaveEntry2D row;
    row.time = 0.5f * static_cast<float>(i);
    row.type = "pop";
    row.x = 300.0f + 120.0f * static_cast<float>(i);
    row.y = -10;
    world.timetable.Add(row);
  }
  // The boss at 2 s is added after a pop at 2.5 s, so the rows are not entered in order of time.
  WaveEntry2D boss_row;
  boss_row.time = 2;
  boss_row.type = "boss";
  boss_row.x = 640;
  boss_row.y = -40;
  world.timetable.Add(boss_row);
  world.timetable.Finalize();

  ShooterRun run;
  // 600 frames are ten seconds. The input is worked out from the frame number alone, swaying left
  // and right and drifting up and down every 45 frames, so two runs get identical input.
  for (int frame = 0; frame < 600; ++frame) {
    Game2DInputFrame input;
    input.moveX = std::sin(static_cast<float>(frame) * 0.05f);
    input.moveY = frame % 90 < 45 ? -0.3f : 0.3f;
    input.held = 1u << kGame2DButtonShot;
    world.Step(input, kShooterDt);
    // Draining in each frame keeps the queues from filling up to their limit over the run. The
    // value is joined to the name so that a difference in either breaks the comparison.
    for (const ActionWorld2D::Event& e : ShooterDrainEvents(world)) {
      run.events.push_back(e.name + "/" + std::to_string(e.value));
    }
    for (const ActionWorld2D::Cue& c : ShooterDrainCues(world)) run.cues.push_back(c.name);
  }
  run.score = world.score;
  run.graze = world.graze;
  run.lives = world.lives;
  run.state = world.generator.state;
  return run;
}

TEST(ActionWorldTest, SameSeedAndInputReplayTheSameStage) {
  const ShooterRun a = ShooterPlayStage(42), b = ShooterPlayStage(42);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.cues, b.cues);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.graze, b.graze);
  EXPECT_EQ(a.state, b.state);
  // Two runs in which nothing happened would also be equal, so the score and the phase event prove
  // that there was play to compare.
  EXPECT_GT(a.score, 0) << "the stage was actually played";
  EXPECT_NE(std::find_if(a.events.begin(), a.events.end(),
                         [](const std::string& e) { return e.rfind("custom:boss@50%/", 0) == 0; }),
            a.events.end())
      << "the boss reached its phase";
  EXPECT_NE(ShooterPlayStage(7).state, a.state) << "another seed draws otherwise";
}

TEST(ActionWorldTest, AutoPilotWithoutActivePlayerHoldsOnlyShot) {
  ActionWorld2D world;
  Game2DInputFrame frame;
  // The frame is filled with leftovers on purpose: the pilot must overwrite movement and buttons,
  // not add to them.
  frame.moveX = 1;
  frame.pressed = 0xFFu;
  world.AutoPilotInput(frame);
  EXPECT_EQ(frame.moveX, 0);
  EXPECT_EQ(frame.moveY, 0);
  EXPECT_EQ(frame.held, 1u << kGame2DButtonShot);
  EXPECT_EQ(frame.pressed, 0u);
  EXPECT_EQ(world.autoPilot.time, 0) << "the pilot's clock only runs with a player";

  world.SetPlayer({});
  // Ten units to the right of the ship at the same height, so the way out is to the left.
  ShooterBulletAt(world, 650, 620, 3, 0);
  world.AutoPilotInput(frame);
  EXPECT_LT(frame.moveX, 0) << "it steers away from a bullet on its right";

  world.autoPilot.enabled = true;
  world.Reset();
  EXPECT_FALSE(world.autoPilot.enabled) << "the next game's ship is the player's";
  EXPECT_EQ(world.autoPilot.time, 0);
}

TEST(ActionWorldTest, RandomChanceDrawsOnlyBetweenTheEnds) {
  Pcg32 g;
  const std::uint64_t start = g.state;
  EXPECT_FALSE(RandomChance(g, 0));
  EXPECT_TRUE(RandomChance(g, 1));
  EXPECT_EQ(g.state, start);
  // The copy is taken before the draw and predicts it: one uniform number is used, and the chance
  // wins when it is greater, so an equal number is a miss.
  Pcg32 copy = g;
  const bool hit = RandomChance(g, 0.5f);
  EXPECT_EQ(hit, 0.5f > copy.NextUniform());
  EXPECT_EQ(g.state, copy.state);
}

}  // namespace
}  // namespace torvex
