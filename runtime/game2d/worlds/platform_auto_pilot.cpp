// The platformer world's auto-pilot: writes each step's input so that the
// player walks from waypoint object to waypoint object, climbs toward high
// ones, jumps gaps, hazards and walls, and waits for moving platforms.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/game2d/worlds/platform_world.h"

namespace torvex {
namespace {

// The jump button stays down for this many steps, counting the one that starts the jump, and is
// then let go unless a new jump has begun.
constexpr std::int32_t kPilotJumpFrames = 18;

struct PilotWaypoint {
  float x = 0, y = 0;
  bool start = false, use = false, jump = false;
};

// The route follows the order of map.objects, and a flag is set only when its property is exactly
// "1".
std::vector<PilotWaypoint> PilotWaypoints(const TileMap2D& map) {
  static const std::int32_t waypointKind = MapObjectKindFromName("waypoint");
  std::vector<PilotWaypoint> out;
  for (const MapObject2D& object : map.objects) {
    if (object.kindId != waypointKind) continue;
    out.push_back({object.x, object.y, object.Property("start", "0") == "1", object.Property("use", "0") == "1",
                   object.Property("jump", "0") == "1"});
  }
  return out;
}

float PilotSign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

}  // namespace

void PlatformAutoPilot::Clear() {
  // The assignment below resets the whole pilot, so the on/off choice is saved first.
  const bool on = enabled;
  *this = PlatformAutoPilot{};
  enabled = on;
}

// Without a bound view the answer is true, so the pilot does not jump at gaps it cannot see.
bool PlatformAutoPilot::HasGroundBelow(const PlatformWorld2D& world, float x, float y) {
  if (!world.view.IsBound()) return true;
  float surface = 0;
  std::uint8_t code = 0;
  return world.view.FindFloorBelow(x, y - 1, 64, true, surface, code);
}

// Works in stages: waypoint choice, ladders, gaps and platforms, the stuck check, and last the
// jump button edges. A later stage may overrule the moveX of an earlier one, and jumps are only
// requested through jumpFrames until the end.
void PlatformAutoPilot::Drive(PlatformAutoPilot& pilot, const PlatformWorld2D& world, Game2DInputFrame& input) {
  constexpr std::uint32_t jumpBit = 1u << kGame2DButtonJump;
  input.moveX = input.moveY = 0;
  input.held = input.pressed = input.released = 0;
  const PlatformActor* player = world.Player();
  if (player == nullptr || !player->alive || !player->inPlay) {
    // A button still down gets its release edge here. lastX and lastY stay as they were, so a
    // player who comes back more than 64 away counts as teleported.
    if (pilot.jumpHeld) input.released |= jumpBit;
    pilot.jumpHeld = false;
    pilot.jumpFrames = 0;
    pilot.stuckTime = 0;
    pilot.targetPlatform = -1;
    return;
  }
  const PlatformBody& b = player->body;
  const std::vector<PilotWaypoint> waypoints = PilotWaypoints(world.map);
  const std::int32_t count = static_cast<std::int32_t>(waypoints.size());
  const bool teleported = pilot.started && (std::fabs(b.x - pilot.lastX) > 64 || std::fabs(b.y - pilot.lastY) > 64);
  if (!pilot.started || teleported) {
    pilot.started = true;
    for (std::int32_t i = 0; i < count; ++i) {
      const PilotWaypoint& w = waypoints[static_cast<std::size_t>(i)];
      // At the first run only a start waypoint within 48 on both axes is taken; after a teleport
      // another kind will do too. With no match nextWaypoint keeps its value.
      if (std::fabs(w.x - b.x) <= 48 && std::fabs(w.y - b.y) <= 48 && (w.start || teleported)) {
        pilot.nextWaypoint = i;
        break;
      }
    }
    if (teleported) {
      pilot.targetPlatform = -1;
      pilot.stuckTime = 0;
    }
  }
  pilot.lastY = b.y;
  const auto startJump = [&pilot]() {
    pilot.jumpFrames = kPilotJumpFrames;
    pilot.stuckTime = 0;
  };
  float dx = 0, dy = 0;
  bool waypointJump = false;
  if (count == 0) {
    input.moveX = 1;
  } else {
    if (pilot.nextWaypoint < 0 || pilot.nextWaypoint >= count) pilot.nextWaypoint = 0;
    const PilotWaypoint* w = &waypoints[static_cast<std::size_t>(pilot.nextWaypoint)];
    dx = w->x - b.x;
    dy = w->y - b.y;
    if (std::fabs(dx) <= 8 && std::fabs(dy) <= 40) {
      // lastUsedWaypoint prevents repeated presses when the next waypoint is the same one, as on a
      // route of one, where (0 + 1) % 1 is 0 again.
      if (w->use && pilot.nextWaypoint != pilot.lastUsedWaypoint) {
        input.pressed |= 1u << kGame2DButtonInteract;
        pilot.lastUsedWaypoint = pilot.nextWaypoint;
      }
      pilot.nextWaypoint = (pilot.nextWaypoint + 1) % count;
      w = &waypoints[static_cast<std::size_t>(pilot.nextWaypoint)];
      dx = w->x - b.x;
      dy = w->y - b.y;
    }
    waypointJump = w->jump;
    // The dead zone of 4 keeps the player from jittering around the waypoint's x.
    input.moveX = dx > 4 ? 1.0f : dx < -4 ? -1.0f : 0.0f;
  }
  const float dir = PilotSign(input.moveX);
  const float hw = b.width / 2;
  bool gapHandling = true;
  // Climbing starts when the target is more than 24 higher and the body's middle is on a ladder.
  // Standing on a ladder top is left out, since the ladder ends there.
  if (!b.climbing && dy < -24 && world.view.IsBound() && world.view.IsLadderAt(b.x, b.y - b.height / 2) &&
      b.groundCode != kCollisionLadderTop) {
    input.moveY = -1;
    gapHandling = false;
  } else if (b.climbing) {
    if (dy < -2) {
      input.moveY = -1;
    } else if (dy > 2) {
      input.moveY = 1;
    } else if (std::fabs(dx) > 8 && pilot.jumpFrames <= 0) {
      // Level with the target but more than 8 to its side, the player can only leave the ladder by
      // jumping, because climbing allows no sideways movement.
      startJump();
    }
    gapHandling = false;
  }
  const auto standingPlatform = [&]() -> const MovingPlatform* {
    for (const MovingPlatform& p : world.platforms) {
      if (p.active && std::fabs(p.y - b.y) <= 2 && b.x + hw > p.x && b.x - hw < p.x + p.def.width) return &p;
    }
    return nullptr;
  };
  if (gapHandling && pilot.jumpFrames <= 0 && b.onGround && dir != 0) {
    const float ahead = b.x + dir * (hw + 2);
    // On a platform the pilot stands still until there is floor 40 beyond its leading edge, then
    // walks on and jumps only if a gap remains past the platform's end.
    if (const MovingPlatform* riding = standingPlatform()) {
      pilot.targetPlatform = -1;
      float surface = 0;
      std::uint8_t code = 0;
      const bool floorAhead = world.view.FindFloorBelow(b.x + dir * (hw + 40), b.y - 1, 64, true, surface, code);
      if (world.view.IsBound() && !floorAhead) {
        input.moveX = 0;
      } else {
        const bool beyond = dir > 0 ? ahead > riding->x + riding->def.width : ahead < riding->x;
        if (beyond && !HasGroundBelow(world, ahead, b.y)) startJump();
      }
    } else if (world.view.IsBound() && (world.view.CodeAtPoint(b.x + dir * (hw + 10), b.y - 4) == kCollisionDamage ||
                                        world.view.CodeAtPoint(b.x + dir * (hw + 10), b.y - 4) == kCollisionKill)) {
      startJump();
    } else if (!HasGroundBelow(world, ahead, b.y)) {
      std::int32_t found = -1;
      for (std::size_t i = 0; i < world.platforms.size() && found < 0; ++i) {
        const MovingPlatform& p = world.platforms[i];
        if (!p.active || p.def.path.empty() || p.y < b.y - 48 || p.y > b.y + 16) continue;
        // The whole range of the path is tested, not the present position, so a platform that is
        // away now can still be waited for. Going right with ahead at 300, a path from 400 to 600
        // qualifies because 300 + 200 is past 400.
        float low = p.def.path.front().x, high = low;
        for (const PathPoint2D& point : p.def.path) {
          low = std::min(low, point.x);
          high = std::max(high, point.x);
        }
        const bool reaches = dir > 0 ? ahead < p.def.width + high && ahead + 200 > low
                                     : ahead > low && ahead - 200 < p.def.width + high;
        if (reaches) found = static_cast<std::int32_t>(i);
      }
      if (found < 0) {
        startJump();
      } else {
        const MovingPlatform& p = world.platforms[static_cast<std::size_t>(found)];
        const float left = p.x, right = p.x + p.def.width;
        // Jump only when the near edge is at most 40 away and the far edge at least 8 ahead. Going
        // right with ahead at 300, a left edge at 350 means waiting and one at 330 can be jumped
        // to.
        const bool wait = dir > 0 ? (ahead + 40 < left || ahead + 8 > right) : (ahead - 40 > right || ahead - 8 < left);
        if (wait) {
          input.moveX = 0;
        } else {
          startJump();
          pilot.targetPlatform = found;
        }
      }
    }
  }
  // In the air the stick follows the chosen platform's centre instead of the waypoint, as the
  // platform keeps moving during the jump.
  if (!b.onGround && pilot.targetPlatform >= 0 &&
      static_cast<std::size_t>(pilot.targetPlatform) < world.platforms.size()) {
    const MovingPlatform& p = world.platforms[static_cast<std::size_t>(pilot.targetPlatform)];
    const float centre = p.x + p.def.width / 2;
    input.moveX = centre > b.x + 4 ? 1.0f : centre < b.x - 4 ? -1.0f : 0.0f;
  } else if (b.onGround && pilot.jumpFrames <= 0 && standingPlatform() == nullptr) {
    pilot.targetPlatform = -1;
  }
  // Must run before lastX is updated, as it compares this step's x with the previous one.
  if (input.moveX != 0 && std::fabs(b.x - pilot.lastX) < 0.25f) {
    pilot.stuckTime += 1.0f / 60.0f;
  } else {
    pilot.stuckTime = 0;
  }
  pilot.lastX = b.x;
  if (gapHandling && pilot.jumpFrames <= 0 && b.onGround) {
    // Nine blocked steps add up to 0.15, and the small tolerance keeps float rounding from
    // delaying the jump to a tenth. A near waypoint that is higher or marked for jumping needs no
    // such wait.
    if (pilot.stuckTime >= 0.15f - 1e-4f || (count > 0 && std::fabs(dx) <= 96 && (dy < -24 || waypointJump))) {
      startJump();
    }
  }
  // Pressed is set only on the first step of a hold and released only on the first step after it.
  if (pilot.jumpFrames > 0) {
    --pilot.jumpFrames;
    input.held |= jumpBit;
    if (!pilot.jumpHeld) input.pressed |= jumpBit;
    pilot.jumpHeld = true;
  } else {
    if (pilot.jumpHeld) input.released |= jumpBit;
    pilot.jumpHeld = false;
  }
}

}  // namespace torvex
