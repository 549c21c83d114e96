// The action world's rules and frame: actors and their colliders, shots,
// kills and the cleared rule, pickups and triggers, the player's walk and
// camera, the weapon, and the enemies' states and paths, driven by
// scripted input records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision_fixture.h"
#include "runtime/scene3d/action/action_world.h"

namespace vk3d {
namespace {

using collision_test::AddBlock;
using collision_test::AddFloor;

// One simulated frame, a sixtieth of a second. It lies well below the tenth at which Step cuts
// long frames, so a run made of these steps loses no time, and durations in the tests can be read
// as frame counts: 0.5 s is about 30 steps.
constexpr float kFrame = 1.0f / 60.0f;

// Empties the queue oldest first, so a second call returns just what was raised since the first.
// An event with a tag reads "name:tag", one without a tag, such as "cleared" or "dead", reads as
// its bare name. Comparing the whole list therefore checks order and also that nothing extra was
// raised.
std::vector<std::string> DrainEvents(ActionWorld3D* world) {
  std::vector<std::string> names;
  ActionEvent3D event;
  while (world->PopEvent(&event)) names.push_back(event.tag.empty() ? event.name : event.name + ":" + event.tag);
  return names;
}

// Repeats the same input on each frame, so presses meant to happen once go through a single Step
// instead. The time is summed in floats and the loop runs while the sum is below the limit: 0.2 s
// gives 12 frames, or 13 if rounding leaves the sum just short. Tests should not depend on the
// exact count.
void RunFrames(ActionWorld3D* world, float seconds, const ActionInput3D& input = {}) {
  for (float t = 0; t < seconds; t += kFrame) world->Step(input, kFrame);
}

// A trigger press for exactly one Step. Held fire is a separate flag, used by the ammunition test.
ActionInput3D Fire() {
  ActionInput3D input;
  input.firePressed = true;
  return input;
}

// A player hanging still at the origin (no gravity, no floor), so that the
// eye stays at exactly (0, 1.6, 0) looking down -Z.
void HoldPlayerStill(ActionWorld3D* world) {
  world->player.gravity = 0;
  world->SetPlayerStart({0, 0, 0}, 0);
}

TEST(ActionWorldTest, PlayerCapsuleComesFirstThenActorsFromOne) {
  ActionWorld3D world;
  world.AddActor(ActorKind::Prop, "crate", {3, 0, 0}, 0, {}, {1, 1, 1});
  // Reset throws the crate away and starts the actor ids again, which is why the grunt added below
  // gets id 1. It also leaves the player's capsule in collider slot 1.
  world.Reset();
  EXPECT_EQ(world.playerCollider, 1);
  ASSERT_NE(world.colliders.Get(1), nullptr);
  EXPECT_EQ(world.colliders.Get(1)->owner, kPlayerOwner);

  const int first = world.AddActor(ActorKind::Enemy, "grunt", {0, 0, -4}, 0, {}, {});
  EXPECT_EQ(first, 1);
  // Actor ids and collider ids are separate number ranges: actor 1 has a collider of 2 or higher,
  // because 1 belongs to the player.
  EXPECT_GE(world.FindActor(first)->collider, 2);
  // Zero is never an actor's id. Other tests rely on that when shotActor, interactTarget or an
  // event's actor is 0 for "none".
  EXPECT_EQ(world.FindActor(0), nullptr);
  EXPECT_EQ(world.FindActor(2), nullptr);
}

// Names are matched with case, and a name that matches no kind becomes a prop, so "barrel" and
// "Enemy" give the same result. Each kind in the table has its own layer bit, and pickups and
// triggers alone are trigger volumes.
TEST(ActionWorldTest, KindNamesAndTheirColliders) {
  struct Case {
    const char* name;
    ActorKind kind;
    ColliderKind collider;
    int layer;
    bool trigger;
    float centreY;  // of the collider, for feet at y 0, size y 0.5, radius 0.35
  };
  // Where the collider sits depends on the kind. Boxes of statics and props stand on the feet, so
  // their centre is raised by the size y of 0.5; a pickup's sphere is raised by its radius of
  // 0.35; a trigger's box is centred on the given position; a capsule keeps its position at the
  // feet.
  const Case cases[] = {
      {"static", ActorKind::Static, ColliderKind::Box, 1, false, 0.5f},
      {"enemy", ActorKind::Enemy, ColliderKind::Capsule, 4, false, 0},
      {"pickup", ActorKind::Pickup, ColliderKind::Sphere, 8, true, 0.35f},
      {"trigger", ActorKind::Trigger, ColliderKind::Box, 16, true, 0},
      {"npc", ActorKind::Npc, ColliderKind::Capsule, 32, false, 0},
      {"barrel", ActorKind::Prop, ColliderKind::Box, 64, false, 0.5f},
      {"Enemy", ActorKind::Prop, ColliderKind::Box, 64, false, 0.5f},
  };
  for (const Case& c : cases) {
    ActionWorld3D world;
    EXPECT_EQ(ActorKindFromName(c.name), c.kind) << c.name;
    const int id = world.AddActor(ActorKindFromName(c.name), c.name, {0, 0, 0}, 90, {}, {0.5f, 0.5f, 0.5f});
    const Collider3D* collider = world.colliders.Get(world.FindActor(id)->collider);
    ASSERT_NE(collider, nullptr) << c.name;
    EXPECT_EQ(collider->kind, c.collider) << c.name;
    EXPECT_EQ(collider->layer, c.layer) << c.name;
    EXPECT_EQ(collider->trigger, c.trigger) << c.name;
    EXPECT_EQ(collider->owner, id) << c.name;
    EXPECT_NEAR(collider->position.y, c.centreY, 1e-6f) << c.name;
  }
}

TEST(ActionWorldTest, ScriptActorsTakeTheirDefaults) {
  ActionWorld3D world;
  const int coin = world.AddScriptActor("pickup", "coin", {1, 0, 2}, 0, {0, -1, 0.25f});
  const int crate = world.AddScriptActor("crate", "box", {}, 0, {1, 2, 3});
  EXPECT_EQ(world.FindActor(coin)->kind, ActorKind::Pickup);
  EXPECT_EQ(world.FindActor(coin)->radius, 0.5f);
  // Each size component is judged by itself: 0 and -1 are not usable and become 0.5, while 0.25 is
  // kept. The crate's size is positive throughout.
  EXPECT_EQ(world.FindActor(coin)->size, (Vec3{0.5f, 0.5f, 0.25f}));
  EXPECT_EQ(world.colliders.Get(world.FindActor(coin)->collider)->sphere.radius, 0.5f);
  EXPECT_EQ(world.FindActor(crate)->kind, ActorKind::Prop);
  // The default radius depends on the kind: 0.5 for a pickup, as above, and 0.35 for a prop.
  EXPECT_EQ(world.FindActor(crate)->radius, 0.35f);
  EXPECT_EQ(world.FindActor(crate)->hp, 3);
}

TEST(ActionWorldTest, ShotsHurtThenKillAndClearTheLevel) {
  ActionWorld3D world;
  AddFloor(&world.colliders, 80, 80);
  HoldPlayerStill(&world);
  world.clearedEnabled = true;
  ActorSpec3D spec;
  // Two hit points against a shot that takes one: the first shot hurts, the second kills.
  spec.maxHp = 2;
  // With no speed and no sight the enemies neither walk nor notice the player, so they stay in the
  // line of fire and the event list holds nothing but the results of shots.
  spec.speed = 0;
  spec.sightRange = 0;
  // The spec has no tag yet, so events about this enemy carry its name. The tag set next makes the
  // second one report as "boss" although it is named "far".
  const int grunt = world.AddActor(ActorKind::Enemy, "grunt", {0, 0, -6}, 0, spec, {});
  spec.tag = "boss";
  world.AddActor(ActorKind::Enemy, "far", {30, 0, 0}, 0, spec, {});
  // A trigger volume between the eye and the enemy does not stop the shot.
  world.AddActor(ActorKind::Trigger, "door", {0, 1.6f, -3}, 0, {}, {2, 2, 0.2f});

  world.Step(Fire(), kFrame);
  EXPECT_TRUE(world.shotHit);
  EXPECT_EQ(world.shotActor, grunt);
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"hit:grunt"}));
  EXPECT_EQ(world.FindActor(grunt)->aiState, ActorAiState::Hurt);
  EXPECT_EQ(world.FindActor(grunt)->hp, 1);

  // Lets the weapon's fire interval run out before the next press.
  RunFrames(&world, 0.2f);
  world.Step(Fire(), kFrame);
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"hit:grunt", "kill:grunt"}))
      << "another enemy lives: no cleared";
  EXPECT_EQ(world.kills, 1);
  // The spec leaves the score alone, so 100 is what an enemy is worth by default.
  EXPECT_EQ(world.score, 100);
  // A dead enemy must stop blocking shots: the second enemy is moved to the very spot where this
  // one died, and an enabled collider there would take the next bullet.
  EXPECT_FALSE(world.colliders.Get(world.FindActor(grunt)->collider)->enabled);

  // The last one, turned toward and shot twice.
  world.SetActorPosition(2, {0, 0, -6}, 0);
  RunFrames(&world, 0.2f);
  world.Step(Fire(), kFrame);
  RunFrames(&world, 0.2f);
  world.Step(Fire(), kFrame);
  // The kill is reported before the cleared event it leads to, both within the same step.
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"hit:boss", "hit:boss", "kill:boss", "cleared"}));
  EXPECT_EQ(world.AliveEnemyCount(), 0);
}

// The cleared rule is looked at when something is killed, not on every frame: this world never has
// an enemy, yet nothing is raised until the crate breaks.
TEST(ActionWorldTest, APropKillAloneRaisesCleared) {
  ActionWorld3D world;
  HoldPlayerStill(&world);
  world.clearedEnabled = true;
  ActorSpec3D spec;
  spec.maxHp = 1;
  spec.score = 25;
  // A prop's box stands on its position, so feet at y 1 with size 0.5 span y 1 to 2 and the shot
  // at eye height 1.6 goes through the box.
  const int crate = world.AddActor(ActorKind::Prop, "crate", {0, 1, -4}, 0, spec, {0.5f, 0.5f, 0.5f});
  world.Step(Fire(), kFrame);
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"hit:crate", "kill:crate", "cleared"}));
  EXPECT_FALSE(world.FindActor(crate)->active);
  // Kills count enemies alone, whereas the score also takes what a prop is worth.
  EXPECT_EQ(world.kills, 0);
  EXPECT_EQ(world.score, 25);
  EXPECT_TRUE(world.clearedRaised);

  // Cleared is raised once per reset.
  world.AddActor(ActorKind::Prop, "crate2", {0, 1, -4}, 0, spec, {0.5f, 0.5f, 0.5f});
  RunFrames(&world, 0.2f);
  world.Step(Fire(), kFrame);
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"hit:crate2", "kill:crate2"}));
}

TEST(ActionWorldTest, DamageSkipsWhatCannotBeHurt) {
  ActionWorld3D world;
  const int npc = world.AddActor(ActorKind::Npc, "guide", {}, 0, {}, {});
  const int wall = world.AddActor(ActorKind::Static, "wall", {}, 0, {}, {1, 1, 1});
  const int enemy = world.AddActor(ActorKind::Enemy, "sleeper", {}, 0, {}, {});
  world.SetActorActive(enemy, false);
  // Besides the friendly, the solid and the inactive actor, the list holds 0 and an id that was
  // never given out. Damage to any of them must be ignored without an event.
  for (const int id : {npc, wall, enemy, 0, 99}) world.ApplyDamage(id, 5);
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(world.FindActor(enemy)->hp, 3);
}

TEST(ActionWorldTest, OnceTriggerFiresOnceUntilRearmed) {
  ActionWorld3D world;
  // There is no floor here, so gravity would pull the player out of the trigger boxes.
  world.player.gravity = 0;
  ActorSpec3D once;
  const int gate = world.AddActor(ActorKind::Trigger, "gate", {0, 1, -10}, 0, once, {1, 1, 1});
  ActorSpec3D every;
  every.once = false;
  every.tag = "bell";
  world.AddActor(ActorKind::Trigger, "ring", {10, 1, 0}, 0, every, {1, 1, 1});

  // One complete visit: put the player inside, give the world a few frames to notice, then bring
  // him back to the origin for a few more. The second half matters, because a repeating trigger
  // fires on entering and has to see the player leave first.
  auto visit = [&](const Vec3& where) {
    world.SetPlayerStart(where, 0);
    RunFrames(&world, 0.1f);
    world.SetPlayerStart({0, 0, 0}, 0);
    RunFrames(&world, 0.1f);
  };
  visit({0, 0, -10});
  visit({0, 0, -10});
  visit({10, 0, 0});
  // Enters the bell a second time and stays. Together with the visit before it that makes two bell
  // events, while the gate, visited twice, gives just one.
  world.SetPlayerStart({10, 0, 0}, 0);
  RunFrames(&world, 0.5f);  // staying inside fires nothing more
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"trigger:gate", "trigger:bell", "trigger:bell"}));

  // Activating the gate again is what rearms it after it has fired.
  world.SetActorActive(gate, true);
  visit({0, 0, -10});
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"trigger:gate"}));
}

TEST(ActionWorldTest, PickupsHealScoreAndRefill) {
  struct Case {
    int hp, heal, ammoBefore, ammoGift;
    int hpAfter, ammoAfter;
  };
  // Healing stops at 100, so 90 + 30 gives 100 while 50 + 30 gives 80. Ammunition is simply added,
  // 5 + 10 = 15, unless it is -1, which means unlimited and must not turn into 9.
  const Case cases[] = {
      {100, 25, 5, 0, 100, 5},  // at full health it still disappears and scores
      {50, 30, 5, 10, 80, 15},
      {90, 30, -1, 10, 100, -1},  // unlimited ammunition stays unlimited
  };
  for (const Case& c : cases) {
    ActionWorld3D world;
    world.player.gravity = 0;
    world.hp = c.hp;
    world.ammo = c.ammoBefore;
    ActorSpec3D spec;
    spec.radius = 0.5f;
    spec.heal = c.heal;
    spec.ammo = c.ammoGift;
    spec.score = 7;
    const int id = world.AddActor(ActorKind::Pickup, "kit", {0, 0, -1}, 0, spec, {});
    // Puts the player right on the pickup, so the first step takes it.
    world.SetPlayerStart({0, 0, -1}, 0);
    world.Step({}, kFrame);
    EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"pickup:kit"})) << c.hp;
    EXPECT_EQ(world.hp, c.hpAfter) << c.hp;
    EXPECT_EQ(world.ammo, c.ammoAfter) << c.hp;
    EXPECT_EQ(world.score, 7) << c.hp;
    EXPECT_FALSE(world.FindActor(id)->active);
    // The taken pickup is inactive now, so standing on the same spot raises nothing more.
    world.Step({}, kFrame);
    EXPECT_TRUE(world.events.empty()) << "taken once";
  }
}

TEST(ActionWorldTest, EventsCarryTagOrNameAndWaitInOrder) {
  ActionWorld3D world;
  ActorSpec3D tagged;
  tagged.tag = "key";
  const int plain = world.AddActor(ActorKind::Npc, "olga", {1, 0, 2}, 0, {}, {});
  const int named = world.AddActor(ActorKind::Npc, "olaf", {}, 0, tagged, {});
  // An event takes the actor's tag, and the actor's name when the tag is empty: "olga" reports her
  // name, "olaf" reports "key".
  world.RaiseEvent("interact", world.FindActor(plain), true, world.FindActor(plain)->position);
  world.RaiseEvent("interact", world.FindActor(named), true, {});
  // A custom event has the fixed name "custom"; the caller's text goes into the tag, and no actor
  // is attached.
  world.PushCustomEvent("door", false);
  ActionEvent3D event;
  ASSERT_TRUE(world.PopEvent(&event));
  EXPECT_EQ(event.tag, "olga");
  EXPECT_EQ(event.actor, plain);
  EXPECT_EQ(event.position, (Vec3{1, 0, 2}));
  ASSERT_TRUE(world.PopEvent(&event));
  EXPECT_EQ(event.tag, "key");
  ASSERT_TRUE(world.PopEvent(&event));
  EXPECT_EQ(event.name, "custom");
  EXPECT_EQ(event.tag, "door");
  EXPECT_EQ(event.actor, 0);
  EXPECT_FALSE(event.endsRun);
  EXPECT_FALSE(world.PopEvent(&event));
  // The search goes by name even when the actor has a tag, and it respects case.
  EXPECT_EQ(world.FindActorByName("olaf")->id, static_cast<std::uint32_t>(named));
  EXPECT_EQ(world.FindActorByName("Olaf"), nullptr);
}

TEST(ActionWorldTest, FreezingLeavesAnUnchangedColliderAlone) {
  ActionWorld3D world;
  const int id = world.AddActor(ActorKind::Enemy, "grunt", {}, 0, {}, {});
  const int collider = world.FindActor(id)->collider;
  world.colliders.SetEnabled(collider, false);  // as some other rule left it
  // Setting the flag to the value it already has succeeds but changes nothing, so a collider
  // disabled by another rule is not switched on by accident.
  EXPECT_TRUE(world.SetActorFrozen(id, false));
  EXPECT_FALSE(world.colliders.Get(collider)->enabled) << "unchanged flag: collider untouched";
  world.SetActorFrozen(id, true);
  EXPECT_FALSE(world.colliders.Get(collider)->enabled);
  // Plants a path while the actor is frozen to show that thawing drops it. A thawed enemy then has
  // to find its way anew instead of following a stale route.
  world.FindActor(id)->path = {{1, 0, 1}};
  world.SetActorFrozen(id, false);
  // A real change from frozen to free does enable the collider, whatever had disabled it earlier.
  EXPECT_TRUE(world.colliders.Get(collider)->enabled);
  EXPECT_TRUE(world.FindActor(id)->path.empty());
}

// The frame.

TEST(ActionStepTest, FrameTimeIsCutToATenth) {
  ActionWorld3D world;
  // A step of zero or negative time is ignored and the clock stays at 0.
  world.Step({}, 0);
  world.Step({}, -1);
  EXPECT_EQ(world.clock, 0);
  world.Step({}, 0.5f);
  EXPECT_FLOAT_EQ(world.clock, 0.1f);
}

TEST(ActionStepTest, AmmunitionCounts) {
  struct Case {
    int ammo;
    int shots;  // fired over a second of held fire
    int after;
  };
  // At 60 frames a second an interval of 0.19 s is 11.4 frames, so a shot leaves on every 12th:
  // frames 0, 12, 24, 36 and 48, five in the second. Three rounds run out before that, and -1
  // stays -1.
  const Case cases[] = {{0, 0, 0}, {-1, 5, -1}, {3, 3, 0}};
  for (const Case& c : cases) {
    ActionWorld3D world;
    HoldPlayerStill(&world);
    world.ammo = c.ammo;
    world.fireInterval = 0.19f;  // every 12th frame
    int shots = 0;
    ActionInput3D held;
    held.fireHeld = true;
    for (int i = 0; i < 60; ++i) {
      // Cleared by hand before each step, so a true value afterwards can only come from this
      // frame.
      world.shotFired = false;
      world.Step(held, kFrame);
      if (world.shotFired) ++shots;
    }
    EXPECT_EQ(shots, c.shots) << c.ammo;
    EXPECT_EQ(world.ammo, c.after) << c.ammo;
    if (c.shots == 0) {
      // -100 is the starting value. It lies far enough before clock 0 that the very first shot
      // never waits for the interval.
      EXPECT_EQ(world.lastShotTime, -100) << "no shot, no fire time";
    }
  }
}

TEST(ActionStepTest, ShotsPushBodiesAndStopAtWalls) {
  ActionWorld3D world;
  HoldPlayerStill(&world);
  BodyDesc3D ball;
  ball.kind = BodyShape3D::Sphere;
  ball.position = {0, 1.6f, -5};
  ball.radius = 0.5f;
  const int body = world.physics.AddBody(ball);
  world.Step(Fire(), kFrame);
  EXPECT_EQ(world.lastShotBody, body);
  // A physics body is not an actor: the hit is reported through lastShotBody, the actor stays 0
  // and no event is raised.
  EXPECT_EQ(world.shotActor, 0);
  EXPECT_LT(world.physics.FindBody(body)->linearVelocity.z, 0) << "pushed along the shot";
  EXPECT_TRUE(world.events.empty());

  world.physics.RemoveBody(body);
  AddBlock(&world.colliders, {-2, 0, -3}, {2, 3, -2.5f});
  RunFrames(&world, 0.2f);
  world.Step(Fire(), kFrame);
  EXPECT_TRUE(world.shotHit);
  EXPECT_EQ(world.shotActor, 0);
  // The next shot has to clear the body left over from the previous one.
  EXPECT_EQ(world.lastShotBody, 0);
  // The shot ends on the wall's near face. The block reaches from z -3 to -2.5, and the player
  // shoots from 0 towards -Z.
  EXPECT_NEAR(world.shotEnd.z, -2.5f, 1e-4f);
}

TEST(ActionStepTest, SpreadScattersShotsWithinItsCone) {
  ActionWorld3D world;
  HoldPlayerStill(&world);
  world.spreadDegrees = 5;
  AddBlock(&world.colliders, {-20, -20, -11}, {20, 20, -10});
  // The widest offset allowed on the wall 10 units away: 10 x tan 5° is about 0.87, and half as
  // much again as leeway gives about 1.31 on each axis.
  const float reach = 10 * std::tan(5 * 3.14159265f / 180) * 1.5f;
  float spread_x = 0, spread_y = 0;
  for (int i = 0; i < 30; ++i) {
    // Moves the last shot far into the past, so the fire interval does not hold back the next
    // press and thirty shots fit into thirty frames.
    world.lastShotTime = -100;
    world.Step(Fire(), kFrame);
    ASSERT_TRUE(world.shotHit);
    EXPECT_NEAR(world.shotEnd.z, -10, 1e-3f);
    EXPECT_LE(std::abs(world.shotEnd.x), reach);
    EXPECT_LE(std::abs(world.shotEnd.y - 1.6f), reach);
    spread_x = std::max(spread_x, std::abs(world.shotEnd.x));
    spread_y = std::max(spread_y, std::abs(world.shotEnd.y - 1.6f));
  }
  // Guards against a spread that does nothing, or that works along one axis only. The limits above
  // would accept both.
  EXPECT_GT(spread_x, 0.2f);
  EXPECT_GT(spread_y, 0.2f);
}

TEST(ActionStepTest, AHardLandingRaisesOneImpactNamingTheBody) {
  ActionWorld3D world;
  HoldPlayerStill(&world);
  AddFloor(&world.colliders, 40, 40, 0, 0, -10);
  BodyDesc3D ball;
  ball.kind = BodyShape3D::Sphere;
  ball.position = {0, 4, -10};
  ball.radius = 0.5f;
  ball.mass = 2;
  ball.restitution = 0;  // no second, smaller landing
  const int body = world.physics.AddBody(ball);
  // Dropped from the same height, so both balls hit the floor together. Just one impact is
  // reported, and it names the body added first.
  BodyDesc3D second = ball;
  second.position = {3, 4, -10};
  world.physics.AddBody(second);  // lands in the same step
  RunFrames(&world, 1.5f);
  EXPECT_EQ(DrainEvents(&world), (std::vector<std::string>{"impact:" + std::to_string(body)}));
}

TEST(ActionStepTest, InteractReachesTheEdgeOfRangeAndCone) {
  struct Case {
    Vec3 at;
    float range;
    bool reached;
  };
  // The NPC's middle (height 3.2) is level with the eye, so the offsets
  // below are exact: 3-4-5 triangles give a cosine of exactly 0.6.
  const Case cases[] = {
      {{0, 0, -2.2f}, 2.2f, true},   // exactly at interactRange
      {{0, 0, -2.3f}, 2.2f, false},
      {{4, 0, -3}, 5, true},         // dot exactly 0.6
      {{4.1f, 0, -3}, 6, false},
      {{0, 0, 2}, 5, false},         // behind
  };
  for (const Case& c : cases) {
    ActionWorld3D world;
    HoldPlayerStill(&world);
    ActorSpec3D spec;
    spec.height = 3.2f;
    spec.interactRange = c.range;
    const int npc = world.AddActor(ActorKind::Npc, "guide", c.at, 0, spec, {});
    // The target is found on every step, before anything is pressed. The press below then raises
    // the event only if there is a target.
    world.Step({}, kFrame);
    EXPECT_EQ(world.interactTarget, c.reached ? npc : 0) << c.at.x << "," << c.at.z;
    ActionInput3D press;
    press.interact = true;
    world.Step(press, kFrame);
    const std::vector<std::string> expected = c.reached ? std::vector<std::string>{"interact:guide"}
                                                        : std::vector<std::string>{};
    EXPECT_EQ(DrainEvents(&world), expected) << c.at.x << "," << c.at.z;
  }
}

TEST(ActionStepTest, LookTurnsAndClampsPitch) {
  ActionWorld3D world;
  HoldPlayerStill(&world);
  ActionInput3D look;
  // One unit of look input turns by 0.0025 rad, and a turn to the right lowers the yaw.
  look.lookX = 100;     // 0.25 rad to the right
  look.lookY = 100000;  // far down
  world.Step(look, kFrame);
  EXPECT_FLOAT_EQ(world.camera.yaw, -0.25f);
  // Pitch stops at 80 degrees below the horizon, however large the input.
  EXPECT_NEAR(world.camera.pitch, -80 * 3.14159265f / 180, 1e-5f);
  world.camera.invertY = true;
  look.lookX = -1400;  // 3.5 rad: wraps past pi
  look.lookY = 100;
  world.Step(look, kFrame);
  // -0.25 + 3.5 = 3.25 is just past pi, so a full turn is taken off and the yaw becomes about
  // -3.03.
  EXPECT_NEAR(world.camera.yaw, -0.25f + 3.5f - 2 * 3.14159265f, 1e-5f);
  // With the axis inverted, the same downward input raises the pitch by 0.25 from its lower stop.
  EXPECT_NEAR(world.camera.pitch, -80 * 3.14159265f / 180 + 0.25f, 1e-5f);
}

TEST(ActionStepTest, ThirdPersonCameraStaysOutOfWallsButNoCloserThanMinimum) {
  struct Case {
    float wallZ;  // face of a wall behind the player (+Z)
    float eyeDistance;
  };
  // The camera wants to be 3.5 behind the player and keeps 0.2 off a wall. A wall at 10 does not
  // matter and one at 2 gives 1.8. At 0.5 the result would be 0.3, so the minimum of 0.4 applies,
  // and it also wins at 0.2, where the eye ends up behind the wall's face.
  const Case cases[] = {{10, 3.5f}, {2, 2 - 0.2f}, {0.5f, 0.4f}, {0.2f, 0.4f}};
  for (const Case& c : cases) {
    ActionWorld3D world;
    HoldPlayerStill(&world);
    world.camera.thirdPerson = true;
    AddBlock(&world.colliders, {-3, -1, c.wallZ}, {3, 4, c.wallZ + 1});
    world.Step({}, kFrame);
    const Vec3 eye{world.cameraPose.eye[0], world.cameraPose.eye[1], world.cameraPose.eye[2]};
    const Vec3 target{world.cameraPose.target[0], world.cameraPose.target[1], world.cameraPose.target[2]};
    EXPECT_NEAR(target.y, 1.4f, 1e-5f);
    EXPECT_NEAR(Length(eye - target), c.eyeDistance, 1e-4f) << c.wallZ;
  }
}

// Enemies.

struct Arena {
  ActionWorld3D world;
  int enemy = 0;

  // A floor, the player at the origin and one enemy, by default 3 units in front of him.
  explicit Arena(const ActorSpec3D& spec, const Vec3& enemy_at = {0, 0, -3}) {
    AddFloor(&world.colliders, 80, 80);
    world.SetPlayerStart({0, 0, 0}, 0);
    enemy = world.AddActor(ActorKind::Enemy, "grunt", enemy_at, 0, spec, {});
  }
  // Looks the actor up by id on each call, so it stays right after more actors are added. It
  // dereferences without a check and needs the id to exist.
  ActionActor3D& Enemy() { return *world.FindActor(enemy); }
};

// An enemy that changes its state but never its place. The tests set the distance by moving the
// player instead.
ActorSpec3D StandingEnemy() {
  ActorSpec3D spec;
  spec.speed = 0;
  spec.sightRange = 5;
  return spec;
}

TEST(ActionEnemyTest, ChaseEndsBeyondOneAndAHalfSightRanges) {
  Arena arena(StandingEnemy());
  arena.world.Step({}, kFrame);
  ASSERT_EQ(arena.Enemy().aiState, ActorAiState::Chase);
  // Straight above on a far floor still counts as near: distances are flat.
  arena.world.SetPlayerStart({7.9f, 20, -3}, 0);
  // Keeps the player at height 20; he would otherwise begin to fall towards the floor.
  arena.world.player.gravity = 0;
  arena.world.Step({}, kFrame);
  EXPECT_EQ(arena.Enemy().aiState, ActorAiState::Chase) << "7.9 is within 1.6 x 5";
  arena.world.SetPlayerStart({8.1f, 20, -3}, 0);
  arena.world.Step({}, kFrame);
  // The enemy stands at x 0 on the same z, so x is the flat distance. The chase is given up at 1.6
  // x 5 = 8, between the 7.9 tried before and the 8.1 tried here.
  EXPECT_EQ(arena.Enemy().aiState, ActorAiState::Idle);
  EXPECT_EQ(arena.Enemy().previousAiState, ActorAiState::Chase);
}

TEST(ActionEnemyTest, AttackLandsWithinATenthMoreThanItsRange) {
  struct Case {
    float stepBackTo;  // player distance when the blow falls
    bool lands;
  };
  // attackRange 1.6: the blow reaches 1.92, measured flat.
  const Case cases[] = {{1.5f, true}, {1.9f, true}, {1.95f, false}};
  for (const Case& c : cases) {
    ActorSpec3D spec = StandingEnemy();
    Arena arena(spec, {0, 0, -1.5f});
    arena.world.player.gravity = 0;
    // The state moves on by one stage per step, so two steps are needed even though the player is
    // in reach from the start.
    arena.world.Step({}, kFrame);  // sees: chase
    arena.world.Step({}, kFrame);  // in range: attack
    ASSERT_EQ(arena.Enemy().aiState, ActorAiState::Attack);
    // Moves the player while the blow is under way. The height of 3 shows that only the flat
    // distance counts, here exactly stepBackTo from the enemy.
    arena.world.SetPlayerStart({0, 3, -1.5f + c.stepBackTo}, 0);
    RunFrames(&arena.world, 0.5f);
    EXPECT_EQ(arena.world.hp, c.lands ? 90 : 100) << c.stepBackTo;
    RunFrames(&arena.world, 0.8f);
    // After the blow the enemy decides again by its plain range of 1.6, not by the longer reach of
    // the blow. At 1.9 the hit lands and the enemy still goes back to chasing.
    EXPECT_EQ(arena.Enemy().aiState, c.stepBackTo <= 1.6f ? ActorAiState::Attack : ActorAiState::Chase)
        << c.stepBackTo;
  }
}

TEST(ActionEnemyTest, DeathIsRaisedOnceAndChasersStandDown) {
  ActorSpec3D spec = StandingEnemy();
  // Two blows of 60 are more than the 100 health points, so the result also shows that health
  // stops at 0 and does not go negative.
  spec.attackDamage = 60;
  Arena arena(spec, {0, 0, -1});
  arena.world.AddActor(ActorKind::Enemy, "second", {1, 0, 0}, 0, spec, {});
  spec.sightRange = 10;
  // Sees the player from 6 units away with its sight of 10, but cannot walk, so it is still
  // chasing when he dies.
  const int chaser = arena.world.AddActor(ActorKind::Enemy, "chaser", {6, 0, 0}, 0, spec, {});
  RunFrames(&arena.world, 4);
  EXPECT_EQ(arena.world.hp, 0);
  EXPECT_FALSE(arena.world.playerAlive);
  // Two enemies go on striking after the death, yet it is reported once.
  EXPECT_EQ(DrainEvents(&arena.world), (std::vector<std::string>{"dead"}));
  EXPECT_EQ(arena.world.FindActor(chaser)->aiState, ActorAiState::Idle);
  // Those in reach keep swinging, to no effect.
  EXPECT_EQ(arena.Enemy().aiState, ActorAiState::Attack);
}

TEST(ActionEnemyTest, WithoutFloorNoGridAndEnemiesWalkStraight) {
  ActionWorld3D world;
  world.SetPlayerStart({0, 0, 0}, 0);
  NavGridParams3D params;
  params.min = {-5, -1, -5};
  params.max = {5, 3, 5};
  // Building reports 0 and leaves no grid when the volume holds no floor to walk on.
  EXPECT_EQ(world.BuildNavGrid(params), 0);
  EXPECT_EQ(world.navGrid, nullptr);
  // A grid that finds no floor drops the one built before.
  AddFloor(&world.colliders, 4, 4, 20, 0, 20);
  NavGridParams3D over_floor = params;
  over_floor.min = {18, -1, 18};
  over_floor.max = {22, 3, 22};
  ASSERT_GT(world.BuildNavGrid(over_floor), 0);
  EXPECT_EQ(world.BuildNavGrid(params), 0);
  EXPECT_EQ(world.navGrid, nullptr);

  // Behind a wall, out of sight, a chasing enemy heads straight at the player.
  AddFloor(&world.colliders, 40, 40);
  // The block lies right on the diagonal from the enemy at (6, -6) to the player at the origin, so
  // it hides him from view.
  AddBlock(&world.colliders, {2, 0, -4}, {4, 3, -2});
  ActorSpec3D spec;
  spec.sightRange = 20;
  const int id = world.AddActor(ActorKind::Enemy, "grunt", {6, 0, -6}, 0, spec, {});
  // Set by hand, because an enemy that cannot see the player would not start the chase itself.
  world.FindActor(id)->aiState = ActorAiState::Chase;
  ASSERT_FALSE(world.HasLineOfSight({6, 1.36f, -6}, {0, 0.875f, 0}));
  const Vec3 start = world.FindActor(id)->position;
  RunFrames(&world, 0.3f);
  const Vec3 moved = world.FindActor(id)->position - start;
  // Compares the direction alone, so the enemy's speed does not matter. From (6, -6) to the origin
  // it is (-6, 6).
  EXPECT_NEAR(std::atan2(moved.x, moved.z), std::atan2(-6.0f, 6.0f), 0.05f);
}

TEST(ActionEnemyTest, HurtEnemyReturnsToTheChase) {
  Arena arena(StandingEnemy(), {0, 0, -4});
  arena.world.ApplyDamage(arena.enemy, 1);
  ASSERT_EQ(arena.Enemy().aiState, ActorAiState::Hurt);
  RunFrames(&arena.world, 0.2f);
  // The stagger lasts longer than 0.2 s and is over by 0.3 s. The enemy then goes straight to the
  // chase, with the player 4 units away and its sight reaching 5.
  EXPECT_EQ(arena.Enemy().aiState, ActorAiState::Hurt);
  RunFrames(&arena.world, 0.1f);
  EXPECT_EQ(arena.Enemy().aiState, ActorAiState::Chase);
}

// Walking.

TEST(ActionWalkTest, PlayerClimbsLowStepsOnly) {
  struct Case {
    float step;
    bool climbed;
  };
  for (const Case& c : {Case{0.3f, true}, Case{0.5f, false}}) {
    ActionWorld3D world;
    AddFloor(&world.colliders, 20, 20);
    // The block's front face is at z -2 and its top is at the height of the step, so a climb shows
    // both in the player's height and in how far he gets.
    AddBlock(&world.colliders, {-3, 0, -9}, {3, c.step, -2});
    world.SetPlayerStart({0, 0, 0}, 0);
    ActionInput3D forward;
    forward.moveY = 1;
    RunFrames(&world, 1.0f, forward);
    if (c.climbed) {
      EXPECT_NEAR(world.player.position.y, c.step, 0.03f);
      EXPECT_LT(world.player.position.z, -2.5f);
    } else {
      EXPECT_LT(world.player.position.y, 0.05f);
      // The higher step acts as a wall: the player stays on the floor in front of its face.
      EXPECT_GT(world.player.position.z, -2.0f);
    }
  }
}

TEST(ActionWalkTest, RunIsFasterAndJumpLeavesTheGround) {
  struct Case {
    bool run, jump;
    float speed;
  };
  for (const Case& c : {Case{false, false, 4}, Case{true, false, 6.5f}, Case{false, true, 4}}) {
    ActionWorld3D world;
    AddFloor(&world.colliders, 60, 60);
    world.SetPlayerStart({0, 0, 0}, 90);  // facing -X
    // Gives the player time to settle on the floor before walking and jumping are measured.
    RunFrames(&world, 0.3f);
    ActionInput3D input;
    input.moveY = 1;
    input.run = c.run;
    RunFrames(&world, 0.5f, input);
    EXPECT_NEAR(world.PlayerHorizontalSpeed(), c.speed, 0.05f);
    EXPECT_LT(world.player.velocity.x, 0);
    // The player's yaw is in degrees, unlike the camera's, which is in radians.
    EXPECT_NEAR(world.playerYaw, 90, 0.01f);
    input.jump = c.jump;
    // Jump is given for a single step. A tenth of a second later he must be clearly off the floor,
    // or still on it in the cases without a jump.
    world.Step(input, kFrame);
    RunFrames(&world, 0.1f);
    EXPECT_EQ(world.player.position.y > 0.3f, c.jump) << world.player.position.y;
  }
}

TEST(ActionWalkTest, EnemyWalksAroundAWallToThePlayer) {
  ActionWorld3D world;
  // Each character is one square unit, columns along x and rows along z. The wall covers x 2 to 9
  // in the third row, with the player above it and the enemy below, each level with its middle.
  collision_test::AddMap(&world.colliders, {
                                               "............",
                                               "............",
                                               "..#######...",
                                               "............",
                                               "............",
                                           });
  world.SetPlayerStart({5.5f, 0.1f, 0.5f}, 0);
  NavGridParams3D params;
  params.min = {0, -1, 0};
  // The volume matches the 12 by 5 map and stops just below its ceiling.
  params.max = {12, collision_test::kMapCeiling - 0.1f, 5};
  ASSERT_GT(world.BuildNavGrid(params), 0);
  ActorSpec3D spec;
  spec.sightRange = 30;
  spec.speed = 3;
  const int id = world.AddActor(ActorKind::Enemy, "hound", {5.5f, 0.1f, 4.5f}, 0, spec, {});
  world.FindActor(id)->aiState = ActorAiState::Chase;
  ASSERT_FALSE(world.HasLineOfSight({5.5f, 1.4f, 4.5f}, {5.5f, 0.9f, 0.5f}));
  // Runs until the chase ends, for ten seconds at most. The way round either end of the wall is
  // about 8.6 units, close to three seconds at speed 3, so a hound that gets stuck shows up as a
  // failure below and not as an endless loop.
  for (int i = 0; i < 600 && world.FindActor(id)->aiState == ActorAiState::Chase; ++i) world.Step({}, kFrame);
  EXPECT_EQ(world.FindActor(id)->aiState, ActorAiState::Attack);
  const Vec3 gap = world.FindActor(id)->position - world.player.position;
  // Flat distance again: the hound must have come within its attack range of 1.6.
  EXPECT_LE(std::sqrt(gap.x * gap.x + gap.z * gap.z), 1.6f);
}

}  // namespace
}  // namespace vk3d
