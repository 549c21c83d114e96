// The platformer's tunable numbers, the body mover against cells and moving
// solids, and the player controller's jumps, dashes and drops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/platform_controller.h"
#include "runtime/game2d/worlds/platform_mover.h"
#include "runtime/game2d/worlds/platform_physics.h"
#include "runtime/game2d/worlds/tile_collision_view.h"
#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {
namespace {

// Moves one body at a time over small maps drawn as text, in steps of a sixtieth of a second, and
// checks where it ends and which events were reported. The mover tests set the speed themselves
// and add gravity by hand around Move; the controller tests call Step, which turns input into
// speed, applies gravity and uses the mover it is given. A view has to be bound to its map before
// a body moves against it. Cells are 16 units wide, y grows downward, and a body's x is its middle
// and its y its feet.
constexpr float kBodyStep = 1.0f / 60.0f;

// '#' solid, '=' one-way, 'H' ladder, 'T' ladder top, '/' and '\' full
// slopes rising to the right and to the left, 'a'..'d' the half slopes,
// '^' damage, 'x' kill.
TileMap2D CellMap(const std::vector<std::string>& rows) {
  TileMap2D map;
  map.height = static_cast<std::int32_t>(rows.size());
  // The first row sets the width, so there must be one and no other may be shorter, as the cells
  // are read without a range check.
  map.width = static_cast<std::int32_t>(rows.front().size());
  for (std::int32_t y = 0; y < map.height; ++y) {
    for (std::int32_t x = 0; x < map.width; ++x) {
      std::uint8_t code = kCollisionEmpty;
      switch (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
        case '#': code = kCollisionSolid; break;
        case '=': code = kCollisionOneWay; break;
        case 'H': code = kCollisionLadder; break;
        case 'T': code = kCollisionLadderTop; break;
        case '/': code = kCollisionSlopeUp; break;
        case '\\': code = kCollisionSlopeDown; break;
        case 'a': code = kCollisionSlopeUpLow; break;
        case 'b': code = kCollisionSlopeUpHigh; break;
        case 'c': code = kCollisionSlopeDownHigh; break;
        case 'd': code = kCollisionSlopeDownLow; break;
        case '^': code = kCollisionDamage; break;
        case 'x': code = kCollisionKill; break;
        default: break;
      }
      map.SetCollision(x, y, code);
    }
  }
  return map;
}

// Stands in for the world's moving solids. A test fills the list directly, and solids are read by
// index from 0 to Count() - 1; the id is a separate number by which a body remembers what it
// stands on.
class TestSolids final : public IPlatformSolids2D {
 public:
  struct Solid {
    int id;
    CollisionRect2D bounds;
    bool oneWay;
    PlatformSolidDelta delta;
  };
  std::vector<Solid> solids;
  int Count() const override { return static_cast<int>(solids.size()); }
  int IdAt(int i) const override { return solids[static_cast<std::size_t>(i)].id; }
  CollisionRect2D BoundsAt(int i) const override { return solids[static_cast<std::size_t>(i)].bounds; }
  bool FlagsAt(int i) const override { return solids[static_cast<std::size_t>(i)].oneWay; }
  PlatformSolidDelta DeltaAt(int i) const override { return solids[static_cast<std::size_t>(i)].delta; }
};

// The size is fixed at 12 by 16, so a body at 40, 80 covers 34 to 46 across and 64 to 80 down.
// Many expected values below rest on these edges.
PlatformBody BodyAt(float x, float y, bool onGround) {
  PlatformBody body;
  body.x = x;
  body.y = y;
  body.width = 12.0f;
  body.height = 16.0f;
  body.onGround = onGround;
  return body;
}

// What the world does for a falling body between moves.
void AddGravity(PlatformBody& body) { body.vy = std::min(body.vy + 1400.0f * kBodyStep, 480.0f); }

TEST(PlatformPhysics, KeysDefaultsAndRounding) {
  PlatformPhysicsParams params;
  float value = -1.0f;
  ASSERT_TRUE(GetPhysicsParam(params, "jump_speed", value));
  EXPECT_EQ(value, 420.0f);
  ASSERT_TRUE(GetPhysicsParam(params, "air_jumps", value));
  EXPECT_EQ(value, 0.0f);
  ASSERT_TRUE(GetPhysicsParam(params, "stomp_bounce_hold", value));
  EXPECT_EQ(value, 420.0f);
  // Set to a mark first, to show that a failed lookup leaves the output alone. Names must match
  // exactly, in case and with no trailing space.
  value = 7.0f;
  EXPECT_FALSE(GetPhysicsParam(params, "JUMP_SPEED", value));
  EXPECT_FALSE(GetPhysicsParam(params, "jump_speed ", value));
  EXPECT_EQ(value, 7.0f);

  struct Case {
    float set;
    std::int32_t stored;
  };
  // Whole-number fields round halves away from zero, so 2.5 gives 3 and -0.5 gives -1. A number
  // too large for 32 bits is stored as 0, and the call still succeeds.
  for (const Case& c : {Case{1.5f, 2}, Case{-0.5f, -1}, Case{2.5f, 3}, Case{3e10f, 0}, Case{-3e10f, 0}}) {
    ASSERT_TRUE(SetPhysicsParam(params, "air_jumps", c.set));
    EXPECT_EQ(params.airJumps, c.stored) << c.set;
  }
  // Float fields keep what they are given, negative values included.
  ASSERT_TRUE(SetPhysicsParam(params, "gravity", -20.25f));
  EXPECT_EQ(params.gravity, -20.25f);

  const PlatformPhysicsParams before = params;
  // Unlike a number that is merely too large, these are refused for whole-number and float fields
  // alike, and the old value stays.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(SetPhysicsParam(params, "max_hp", bad));
    EXPECT_FALSE(SetPhysicsParam(params, "run_speed", bad));
  }
  EXPECT_FALSE(SetPhysicsParam(params, "Hp", 9.0f));
  EXPECT_EQ(params.maxHp, before.maxHp);
  EXPECT_EQ(params.runSpeed, before.runSpeed);
  EXPECT_EQ(params.hp, before.hp);
}

TEST(PlatformMover, FloorsLedgesAndOpenBottom) {
  const TileMap2D map = CellMap({
      "........",
      "........",
      "####....",
      "........",
      "........",
      "########",
  });
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};

  // Resting under gravity: on the ground every step with nothing reported.
  PlatformBody rest = BodyAt(100.0f, 80.0f, true);
  for (int i = 0; i < 30; ++i) {
    AddGravity(rest);
    const PlatformMoveResult r = mover.Move(rest, kBodyStep, false);
    ASSERT_TRUE(rest.onGround);
    EXPECT_FALSE(r.landed || r.leftGround || r.hitCeiling || r.hitWall || r.crushed || r.touchesDamage ||
                 r.touchesKill || r.fellOut);
    // Gravity adds about 23.3 to the speed before each move, yet the feet must stay at exactly 80,
    // with no drift building up.
    EXPECT_EQ(rest.y, 80.0f);
    EXPECT_EQ(rest.groundCode, kCollisionSolid);
  }

  // Walking off the ledge: contact ends once the floor lies beyond reach.
  PlatformBody walker = BodyAt(60.0f, 32.0f, true);
  int left_at = -1;
  for (int i = 0; i < 10 && left_at < 0; ++i) {
    // 150 / 60 is 2.5 units a step. The body's left side starts at 54 and reaches the ledge's end
    // at 64 in the fourth step, within the ten allowed.
    walker.vx = 150.0f;
    AddGravity(walker);
    if (mover.Move(walker, kBodyStep, false).leftGround) left_at = i;
  }
  ASSERT_GE(left_at, 0);
  EXPECT_FALSE(walker.onGround);
  EXPECT_GE(walker.x - 6.0f, 64.0f);

  // Falling out of the open bottom only once the top has passed the map.
  struct Case {
    int bottomEdge;
    float y;
    bool fellOut, kill;
  };
  // The map is 32 high. An open edge waits for the head, which is 16 above the feet: at 47 it is
  // at 31 and still inside, at 48 it is out. A kill edge goes by the feet, so 33 is enough.
  for (const Case& c : {Case{kTileEdgeOpen, 47.0f, false, false}, Case{kTileEdgeOpen, 48.0f, true, false},
                        Case{kTileEdgeKill, 32.0f, false, false}, Case{kTileEdgeKill, 33.0f, false, true}}) {
    TileMap2D open = CellMap({"....", "...."});
    open.edges[3] = c.bottomEdge;
    view.Bind(&open);
    PlatformBody body = BodyAt(20.0f, c.y, false);
    const PlatformMoveResult r = PlatformMover{&view, nullptr}.Move(body, 0.0f, false);
    EXPECT_EQ(r.fellOut, c.fellOut) << c.y;
    EXPECT_EQ(r.touchesKill, c.kill) << c.y;
  }

  // Without a view only solids stop a body.
  PlatformBody free_fall = BodyAt(100.0f, 70.0f, false);
  free_fall.vy = 600.0f;
  PlatformMover{nullptr, nullptr}.Move(free_fall, kBodyStep, false);
  EXPECT_EQ(free_fall.y, 80.0f);
  EXPECT_FALSE(free_fall.onGround);
}

TEST(PlatformMover, WalksDownBothSlopesOnTheGround) {
  const std::vector<std::string> rows = {
      "........",
      "........",
      "##\\.....",
      "###\\....",
      "####\\...",
      "########",
  };
  std::vector<std::string> mirrored = rows;
  for (std::string& row : mirrored) {
    row.assign(row.rbegin(), row.rend());
    // Reversing a row moves the cells but not their shapes, so the slopes have to be turned as
    // well.
    for (char& c : row) c = c == '\\' ? '/' : c;
  }
  for (const bool rightward : {true, false}) {
    const TileMap2D map = CellMap(rightward ? rows : mirrored);
    TileCollisionView view;
    view.Bind(&map);
    const PlatformMover mover{&view, nullptr};
    PlatformBody body = BodyAt(rightward ? 16.0f : 112.0f, 32.0f, true);
    for (int i = 0; i < 36; ++i) {
      body.vx = rightward ? 150.0f : -150.0f;
      AddGravity(body);
      const PlatformMoveResult r = mover.Move(body, kBodyStep, false);
      // The slope falls 2.5 units for each step's 2.5 across, while one step of gravity from rest
      // gives only about 0.4. Contact therefore depends on the mover bringing the body down to the
      // surface.
      ASSERT_TRUE(body.onGround) << (rightward ? "right " : "left ") << i;
      EXPECT_FALSE(r.leftGround || r.hitWall);
    }
    EXPECT_EQ(body.y, 80.0f);
    // The slope costs no distance across: 36 steps of 2.5 make 90, from 16 to 106 or from 112 to
    // 22.
    EXPECT_NEAR(body.x, rightward ? 106.0f : 22.0f, 1e-3f);
  }
}

TEST(PlatformMover, StepUpLimitFromSlopes) {
  // The body stands in column 2 on a slope; column 3 holds a solid cell
  // whose top is at 48: the rise is y - 48.
  struct Case {
    char slope;
    float y;
    bool blocked;
  };
  // The step allowed depends on the ground underfoot: from a full slope a rise of 7 passes and 8
  // blocks, from a half slope 4 passes and 5 blocks.
  for (const Case& c : {Case{'/', 55.0f, false}, Case{'/', 56.0f, true}, Case{'a', 52.0f, false},
                        Case{'a', 53.0f, true}}) {
    const TileMap2D map = CellMap({
        ".....",
        ".....",
        ".....",
        std::string("..") + c.slope + "##",
        "#####",
    });
    TileCollisionView view;
    view.Bind(&map);
    // The right side is at 42 + 6 = 48, flush with column 3, so the one unit moved in this step
    // already meets the solid cell.
    PlatformBody body = BodyAt(42.0f, c.y, true);
    // Nothing has moved the body yet, so the ground state that an earlier step would have left is
    // filled in by hand.
    body.onSlope = true;
    body.groundCode = map.CollisionAt(2, 3);
    body.vx = 60.0f;
    const PlatformMoveResult r = PlatformMover{&view, nullptr}.Move(body, kBodyStep, false);
    EXPECT_EQ(r.hitWall, c.blocked) << c.slope << " " << c.y;
    EXPECT_EQ(body.x, c.blocked ? 42.0f : 43.0f) << c.slope << " " << c.y;
  }
}

TEST(PlatformMover, OneWayFloorsAndDropping) {
  for (const char floor : {'=', 'T'}) {
    const TileMap2D map = CellMap({
        "......", "......", "......", "......", "......", "......",
        std::string("..") + floor + floor + "..",
        "......",
        "######",
    });
    TileCollisionView view;
    view.Bind(&map);
    const PlatformMover mover{&view, nullptr};
    PlatformBody body = BodyAt(40.0f, 128.0f, true);
    // A rise of 420 * 420 / (2 * 1400) = 63 units or a little more takes the feet from 128 to
    // about 65, well past the floor at 96.
    body.vy = -420.0f;
    float highest = body.y;
    bool landed = false;
    for (int i = 0; i < 90; ++i) {
      const PlatformMoveResult r = mover.Move(body, kBodyStep, false);
      highest = std::min(highest, body.y);
      landed = landed || r.landed;
      if (r.hitCeiling) {
        ADD_FAILURE() << floor << " stopped a rising body";
      }
      AddGravity(body);
    }
    EXPECT_LT(highest, 80.0f) << floor;  // wholly above the floor
    EXPECT_TRUE(landed) << floor;
    EXPECT_TRUE(body.onGround && body.onOneWay) << floor;
    EXPECT_EQ(body.y, 96.0f) << floor;
  }

  // Dropping ignores one-way floors for 0.2 s: the two met early are passed,
  // the one met after that holds.
  const TileMap2D map = CellMap({
      "......",
      "......",
      "======",
      "======",
      "......",
      "======",
      "######",
  });
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};
  PlatformBody body = BodyAt(40.0f, 32.0f, true);
  body.onOneWay = true;
  body.groundCode = kCollisionOneWay;
  for (int i = 0; i < 40; ++i) {
    AddGravity(body);
    // The request is made once and the timer does the rest for 12 steps. By then the body has
    // fallen about 30 units, past the floor at 48; it meets the one at 80 in the sixteenth step.
    mover.Move(body, kBodyStep, i == 0);
    if (i == 0) {
      EXPECT_FLOAT_EQ(body.dropTimer, 0.2f - kBodyStep);
    }
    if (body.onGround) break;
  }
  EXPECT_TRUE(body.onGround);
  EXPECT_EQ(body.y, 80.0f);

  // On solid ground a drop request does nothing.
  const TileMap2D solid = CellMap({"....", "####"});
  view.Bind(&solid);
  PlatformBody standing = BodyAt(20.0f, 16.0f, true);
  AddGravity(standing);
  PlatformMover{&view, nullptr}.Move(standing, kBodyStep, true);
  EXPECT_EQ(standing.dropTimer, 0.0f);
  EXPECT_TRUE(standing.onGround);
  EXPECT_EQ(standing.y, 16.0f);
}

TEST(PlatformMover, ClimbingStopsAtTheLaddersEnd) {
  struct Case {
    char top;
    float y;          // where the feet end
    bool climbing;    // still holding on
  };
  // A ladder's middle stops at the top of its highest cell; a ladder top
  // takes the feet and ends the climb.
  for (const Case& c : {Case{'H', 40.0f, true}, Case{'T', 32.0f, false}}) {
    const TileMap2D map = CellMap({
        ".....",
        ".....",
        std::string("..") + c.top + "..",
        "..H..",
        "..H..",
        "#####",
    });
    TileCollisionView view;
    view.Bind(&map);
    PlatformBody body = BodyAt(40.0f, 80.0f, false);
    body.climbing = true;
    body.gravity = false;
    for (int i = 0; i < 60 && body.climbing; ++i) {
      body.vy = -90.0f;
      PlatformMover{&view, nullptr}.Move(body, kBodyStep, false);
    }
    EXPECT_EQ(body.y, c.y) << c.top;
    EXPECT_EQ(body.climbing, c.climbing) << c.top;
    EXPECT_EQ(body.gravity, !c.climbing) << c.top;
  }
}

TEST(PlatformMover, MovingSolidsCarryPushAndCrush) {
  const TileMap2D map = CellMap({
      "........",
      "........",
      "########",
      "........",
      "........",
      "........",
      "........",
  });
  TileCollisionView view;
  view.Bind(&map);
  struct Case {
    float rise;
    bool crushed;
  };
  // The platform was under the feet at 80 and rose; the head stops at 48.
  for (const Case& c : {Case{4.0f, false}, Case{6.0f, false}, Case{20.0f, true}}) {
    TestSolids solids;
    // The bounds are those after the rise and the delta tells how far the solid came; the body,
    // still at 80, is tied to it by id 7.
    solids.solids.push_back({7, {16.0f, 80.0f - c.rise, 64.0f, 16.0f}, false, {0.0f, -c.rise}});
    PlatformBody body = BodyAt(40.0f, 80.0f, true);
    body.groundSolidId = 7;
    AddGravity(body);
    const PlatformMoveResult r = PlatformMover{&view, &solids}.Move(body, kBodyStep, false);
    EXPECT_EQ(r.crushed, c.crushed) << c.rise;
    EXPECT_EQ(body.crushed, c.crushed) << c.rise;
    EXPECT_EQ(body.y, 80.0f - c.rise) << c.rise;
    if (!c.crushed) {
      EXPECT_TRUE(body.onGround);
      EXPECT_EQ(body.groundSolidId, 7);
    }
  }

  // A still solid pushes out by its shallowest side: ties go up, then right.
  struct Push {
    CollisionRect2D bounds;
    float x, y;
  };
  // The body covers 34 to 46 and 64 to 80. In the last case the solid spans 37 to 43, so getting
  // out takes 9 to either side and 20 upward; right wins, and x becomes 40 + 9 = 49.
  for (const Push& p : {Push{{10.0f, 77.0f, 40.0f, 40.0f}, 40.0f, 77.0f},     // up 3 of all
                        Push{{0.0f, 77.0f, 37.0f, 40.0f}, 40.0f, 77.0f},      // up 3 = right 3
                        Push{{37.0f, 60.0f, 6.0f, 40.0f}, 49.0f, 80.0f}}) {   // right 6 = left 6
    TestSolids solids;
    solids.solids.push_back({1, p.bounds, false, {}});
    PlatformBody body = BodyAt(40.0f, 80.0f, false);
    PlatformMover{nullptr, &solids}.Move(body, 0.0f, false);
    EXPECT_EQ(body.x, p.x);
    EXPECT_EQ(body.y, p.y);
  }

  // Carrying up into the ceiling crushes; carried distance is kept.
  TestSolids none;
  PlatformBody rider = BodyAt(40.0f, 80.0f, true);
  const PlatformMover mover{&view, &none};
  mover.Carry(rider, 5.0f, -10.0f);
  EXPECT_EQ(rider.carriedX, 5.0f);
  EXPECT_EQ(rider.carriedY, -10.0f);
  EXPECT_FALSE(rider.crushed);
  // After the first carry the feet are at 70. Of the next 20 units only 6 fit before the head
  // meets the ceiling at 48, which leaves the feet at 64.
  mover.Carry(rider, 0.0f, -20.0f);
  EXPECT_TRUE(rider.crushed);
  EXPECT_EQ(rider.y, 64.0f);
  mover.Move(rider, 0.0f, false);
  // The previous position is the one before both carries, 45 - 5 and 64 + 16, so it takes in the
  // distance really covered, not the 30 units asked for.
  EXPECT_EQ(rider.previousX, 40.0f);
  EXPECT_EQ(rider.previousY, 80.0f);
}

// Pressed and held are given separately and nothing works out the edge, so each frame with a
// pressed bit is a new press, even straight after another.
Game2DInputFrame BodyInput(float moveX, float moveY, std::uint32_t pressed, std::uint32_t held) {
  Game2DInputFrame frame;
  frame.moveX = moveX;
  frame.moveY = moveY;
  frame.pressed = pressed;
  frame.held = held;
  return frame;
}

constexpr std::uint32_t kJumpBit = 1u << kGame2DButtonJump;
constexpr std::uint32_t kDashBit = 1u << kGame2DButtonDash;

TEST(PlatformController, CoyoteTimeAfterALedge) {
  const TileMap2D map = CellMap({
      "........", "........", "####....", "........", "........", "........", "........",
      "........", "........", "........", "........", "........", "........", "########",
  });
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};
  struct Case {
    int stepsAfter;
    bool groundJump;
  };
  // The sixth step after leaving the ledge still jumps from the ground and the seventh does not,
  // which puts the limit near 0.1 s.
  for (const Case& c : {Case{6, true}, Case{7, false}}) {
    PlatformController controller;
    PlatformBody body = BodyAt(60.0f, 32.0f, true);
    body.vx = 150.0f;
    int after = -1;
    std::uint32_t flags = 0;
    for (int i = 0; i < 40 && after < c.stepsAfter; ++i) {
      const bool press = after + 1 == c.stepsAfter;
      PlatformMoveResult r;
      flags = controller.Step(body, BodyInput(1.0f, 0.0f, press ? kJumpBit : 0u, press ? kJumpBit : 0u), mover,
                              kBodyStep, &r);
      // Counting comes before the reset, so the step that leaves the ground is number 0 and the
      // next one number 1.
      if (after >= 0) ++after;
      if (r.leftGround) after = 0;
    }
    ASSERT_EQ(after, c.stepsAfter);
    EXPECT_EQ((flags & kPlatformStepJumped) != 0, c.groundJump) << c.stepsAfter;
    EXPECT_EQ((flags & kPlatformStepAirJumped), 0u);
    if (!c.groundJump) {
      // The late press is not lost: it waits in the buffer. With no air jumps by default it cannot
      // act while falling.
      EXPECT_GT(controller.bufferTimer, 0.0f);
    }
  }
}

TEST(PlatformController, BufferedJumpOnLanding) {
  const TileMap2D map = CellMap({"....", "....", "....", "....", "....", "....", "####"});
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};
  // Where does a plain fall land?
  int landing = -1;
  {
    PlatformController controller;
    PlatformBody body = BodyAt(32.0f, 16.0f, false);
    for (int i = 0; i < 120 && landing < 0; ++i) {
      // The fall is measured first, so the presses below can be timed backwards from the landing
      // step without relying on exact gravity values.
      if (controller.Step(body, BodyInput(0, 0, 0, 0), mover, kBodyStep) & kPlatformStepLanded) landing = i;
    }
  }
  ASSERT_GT(landing, 10);
  struct Case {
    int before;
    bool jumps;
  };
  for (const Case& c : {Case{6, true}, Case{9, false}}) {
    PlatformController controller;
    PlatformBody body = BodyAt(32.0f, 16.0f, false);
    std::uint32_t flags = 0;
    for (int i = 0; i <= landing; ++i) {
      const std::uint32_t press = i == landing - c.before ? kJumpBit : 0u;
      // Jump reads as held throughout, so letting go never cuts the jump and only the time of the
      // press differs.
      flags = controller.Step(body, BodyInput(0, 0, press, kJumpBit), mover, kBodyStep);
    }
    EXPECT_TRUE(flags & kPlatformStepLanded);
    EXPECT_EQ((flags & kPlatformStepJumped) != 0, c.jumps) << c.before;
    // The jump starts in the landing step itself: the speed is already upward though the landing
    // is reported too.
    EXPECT_EQ(body.vy < 0.0f, c.jumps) << c.before;
  }
}

TEST(PlatformController, DashesAndDropThrough) {
  const TileMap2D map = CellMap({"........", "........", "........", "====####", "........", "########"});
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};

  // A dash speed of 0 switches the dash off. With no direction given, it goes the way the body
  // faces, here to the right.
  for (const float dash_speed : {0.0f, 300.0f}) {
    PlatformController controller;
    ASSERT_TRUE(SetPhysicsParam(controller.params, "dash_speed", dash_speed));
    PlatformBody body = BodyAt(90.0f, 48.0f, true);
    const std::uint32_t flags = controller.Step(body, BodyInput(0, 0, kDashBit, kDashBit), mover, kBodyStep);
    EXPECT_EQ((flags & kPlatformStepDashed) != 0, dash_speed > 0.0f);
    EXPECT_EQ(body.vx, dash_speed);
  }

  // Down with jump: through a one-way floor, an ordinary jump on solid ground.
  struct Case {
    float x;
    bool drops;
  };
  for (const Case& c : {Case{24.0f, true}, Case{104.0f, false}}) {
    PlatformController controller;
    PlatformBody body = BodyAt(c.x, 48.0f, true);
    // Whether the press drops or jumps depends on the ground state, set by hand as the body has
    // not moved yet.
    body.onOneWay = c.drops;
    body.groundCode = c.drops ? kCollisionOneWay : kCollisionSolid;
    const std::uint32_t flags = controller.Step(body, BodyInput(0, 1, kJumpBit, kJumpBit), mover, kBodyStep);
    EXPECT_EQ((flags & kPlatformStepDropped) != 0, c.drops) << c.x;
    EXPECT_EQ((flags & kPlatformStepJumped) != 0, !c.drops) << c.x;
    // One second is enough to fall 32 units to the floor at 80, or to finish the jump and come
    // back to 48.
    for (int i = 0; i < 60; ++i) controller.Step(body, BodyInput(0, 0, 0, 0), mover, kBodyStep);
    EXPECT_EQ(body.y, c.drops ? 80.0f : 48.0f) << c.x;
  }
}

TEST(PlatformController, LadderTopsAndAirJumps) {
  const TileMap2D map = CellMap({"......", "......", "..T...", "..H...", "..H...", "######"});
  TileCollisionView view;
  view.Bind(&map);
  const PlatformMover mover{&view, nullptr};
  PlatformController controller;
  PlatformBody body = BodyAt(38.0f, 32.0f, true);
  body.onOneWay = true;
  body.groundCode = kCollisionLadderTop;
  // Up on a ladder top does not grab; a newly pushed up is an interact.
  std::uint32_t flags = controller.Step(body, BodyInput(0, -1, 0, 0), mover, kBodyStep);
  EXPECT_EQ(flags, static_cast<std::uint32_t>(kPlatformStepInteract));
  EXPECT_EQ(controller.Step(body, BodyInput(0, -1, 0, 0), mover, kBodyStep), 0u);
  EXPECT_EQ(body.y, 32.0f);
  // Down grabs, centres on the column and climbs down through the ladder top
  // until the floor ends the climb.
  flags = controller.Step(body, BodyInput(0, 1, 0, 0), mover, kBodyStep);
  EXPECT_EQ(flags, static_cast<std::uint32_t>(kPlatformStepGrabbedLadder));
  EXPECT_EQ(body.x, 40.0f);
  EXPECT_TRUE(body.climbing);
  bool left_ladder = false;
  for (int i = 0; i < 60 && !left_ladder; ++i) {
    left_ladder = (controller.Step(body, BodyInput(0, 1, 0, 0), mover, kBodyStep) & kPlatformStepLeftLadder) != 0;
  }
  EXPECT_TRUE(left_ladder);
  EXPECT_EQ(body.y, 80.0f);
  EXPECT_TRUE(body.gravity);

  // One air jump, given back by a stomp.
  ASSERT_TRUE(SetPhysicsParam(controller.params, "air_jumps", 1.0f));
  body = BodyAt(80.0f, 80.0f, true);
  // The controller keeps state of its own apart from the body, so a new body alone would not be a
  // fresh start.
  controller.ResetState();
  EXPECT_TRUE(controller.Step(body, BodyInput(0, 0, kJumpBit, kJumpBit), mover, kBodyStep) & kPlatformStepJumped);
  for (int i = 0; i < 10; ++i) controller.Step(body, BodyInput(0, 0, 0, kJumpBit), mover, kBodyStep);
  EXPECT_TRUE(controller.Step(body, BodyInput(0, 0, kJumpBit, kJumpBit), mover, kBodyStep) &
              kPlatformStepAirJumped);
  EXPECT_EQ(controller.Step(body, BodyInput(0, 0, kJumpBit, kJumpBit), mover, kBodyStep) &
                (kPlatformStepJumped | kPlatformStepAirJumped),
            0u);
  // With true the bounce has the 420 of stomp_bounce_hold. The press just before found no jump
  // left, so the next one can only come from the stomp.
  controller.StompBounce(body, true);
  EXPECT_EQ(body.vy, -420.0f);
  EXPECT_TRUE(controller.Step(body, BodyInput(0, 0, kJumpBit, kJumpBit), mover, kBodyStep) &
              kPlatformStepAirJumped);
  // Letting go while rising cuts the rise once.
  const float rising = body.vy;
  controller.Step(body, BodyInput(0, 0, 0, 0), mover, kBodyStep);
  // Halving comes before gravity; the other way round only half of the step's 23.3 would remain.
  EXPECT_FLOAT_EQ(body.vy, rising * 0.5f + 1400.0f * kBodyStep);
}

TEST(PlatformController, KnockbackAwayFromTheHit) {
  struct Case {
    std::int32_t direction, facing;
    float vx;
  };
  // The push goes against the direction, and with a direction of 0 against the facing: facing -1
  // gives +120.
  for (const Case& c : {Case{1, 1, -120.0f}, Case{-1, 1, 120.0f}, Case{0, 1, -120.0f}, Case{0, -1, 120.0f}}) {
    PlatformController controller;
    // Both are set so the test can see them cleared. A cut left armed could halve the upward 180
    // once jump is not held, and a buffered press could still turn into a jump.
    controller.jumpCutArmed = true;
    controller.bufferTimer = 0.1f;
    PlatformBody body = BodyAt(0.0f, 0.0f, true);
    body.climbing = true;
    body.gravity = false;
    body.facing = c.facing;
    controller.Knockback(body, c.direction);
    EXPECT_EQ(body.vx, c.vx) << c.direction << " " << c.facing;
    EXPECT_EQ(body.vy, -180.0f);
    EXPECT_TRUE(body.gravity && !body.onGround && !body.climbing);
    EXPECT_FALSE(controller.jumpCutArmed);
    EXPECT_EQ(controller.bufferTimer, 0.0f);
    EXPECT_EQ(controller.coyoteTimer, -1.0f);
  }
}

}  // namespace
}  // namespace torvex
