// One fixed step of the platformer world: waking and sleeping around the
// view, platforms and their riders, every actor but the player, bullets,
// animation images, and the program bridges of actors and platforms.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/game2d/worlds/platform_world.h"

namespace torvex {
namespace {

// Advances the whole world by one dt, phase by phase. Step stores the old positions, settles who
// is awake, moves platforms with their riders, then the player, the actors and the bullets, and
// after that resolves contacts and picks images. Each phase relies on the one before: riders must
// be carried before they move themselves, and contacts need final positions. Actors are removed by
// clearing flags, and the list is compacted at the end, so indices hold throughout. The bridges
// let a running program act on its actor or platform by index.
constexpr float kPlatStepPi = 3.14159265358979323846f;

// Strict overlap: touching edges do not count.
bool PlatStepOverlaps(float ax, float ay, float aw, float ah, const CameraRect2D& b) {
  return ax < b.x + b.w && b.x < ax + aw && ay < b.y + b.h && b.y < ay + ah;
}

// Turns the feet position into the top-left corner the test expects: a 12 by 24 body at (100, 200)
// becomes (94, 176).
bool PlatStepBoxOverlaps(const PlatformBody& body, const CameraRect2D& area) {
  return PlatStepOverlaps(body.x - body.width / 2, body.y - body.height, body.width, body.height, area);
}

}  // namespace

// ---- program bridges ----

ActorVec2 PlatformWorld2D::ProgramBridge::Position() { return {Self().body.x, Self().body.y}; }
// The previous position stays as Step stored it, so a jump made by a program counts as this step's
// motion.
void PlatformWorld2D::ProgramBridge::SetPosition(ActorVec2 p) {
  Self().body.x = p.x;
  Self().body.y = p.y;
}
// Merely stored here; StepActors applies it right after the program has run, within the same step.
void PlatformWorld2D::ProgramBridge::SetVelocity(ActorVec2 v) {
  Self().body.vx = v.x;
  Self().body.vy = v.y;
}
void PlatformWorld2D::ProgramBridge::StartShooting(const std::string& pattern) {
  m_world.StartEmitterPattern(Self().emitter, pattern);
}
void PlatformWorld2D::ProgramBridge::StopShooting() { Stop(Self().emitter); }
// From here StepActors moves the actor in a straight line and removes it once it is outside the
// active area.
void PlatformWorld2D::ProgramBridge::Leave(ActorVec2 v) {
  SetVelocity(v);
  Self().leaving = true;
}
// Clears the flags without score, event or key use. StepActors looks at alive directly after the
// program and skips the rest of the actor's step.
void PlatformWorld2D::ProgramBridge::Vanish() {
  Self().alive = Self().inPlay = false;
  Stop(Self().emitter);
}
void PlatformWorld2D::ProgramBridge::FireEvent(const std::string& name) {
  const std::string word = ProgramEventWord(name);
  const PlatformActor& a = Self();
  // The last argument is the stop flag, decided by the event's name.
  m_world.PushEvent(word, a.id, a.body.x, a.body.y, 0, IsStopEventName(word));
}

// A platform's position is its top-left corner, unlike an actor's, which is the middle of its
// feet.
ActorVec2 PlatformWorld2D::PlatformProgramBridge::Position() { return {Self().x, Self().y}; }
void PlatformWorld2D::PlatformProgramBridge::SetPosition(ActorVec2 p) {
  Self().x = p.x;
  Self().y = p.y;
}
void PlatformWorld2D::PlatformProgramBridge::SetVelocity(ActorVec2 v) {
  Self().vx = v.x;
  Self().vy = v.y;
}
// StepPlatforms then releases anything standing on it, and UpdateActivity leaves it out of the
// solids from the next step on.
void PlatformWorld2D::PlatformProgramBridge::Vanish() { Self().active = false; }
void PlatformWorld2D::PlatformProgramBridge::FireEvent(const std::string& name) {
  const std::string word = ProgramEventWord(name);
  // Sent with 0 in the place where an actor's event carries its id.
  m_world.PushEvent(word, 0, Self().x, Self().y, 0, IsStopEventName(word));
}

// ---- the step ----

void PlatformWorld2D::Step(const Game2DInputFrame& input, float dt) {
  // Written this way round, the test also turns away a dt that is not a number. StepEnemy divides
  // by dt, so zero must not get past here.
  if (!(dt > 0)) return;
  // KillById reads this flag and, while it is set, leaves flushing and compacting to this step.
  inUpdate = true;
  time += dt;
  for (PlatformActor& actor : actors) {
    // Stored before anything moves, so the previous position also covers being carried by a
    // platform; the stomp test in Collide compares against it.
    actor.body.previousX = actor.body.x;
    actor.body.previousY = actor.body.y;
    actor.body.carriedX = actor.body.carriedY = 0;
  }
  // Runs ahead of the movement because it decides which platforms are frozen and which count as
  // solids in this step.
  UpdateActivity();
  StepPlatforms(dt);
  const std::uint32_t flags = StepPlayer(input, dt);
  // Spawns are flushed between phases, not inside a loop over the actors, whose references and
  // indices rely on the list staying put.
  FlushSpawns();
  StepActors(dt);
  FlushSpawns();
  StepBullets(dt);
  sparks.Update(dt);
  const auto began = std::chrono::steady_clock::now();
  Collide(input, flags);
  // Adds to a running total in milliseconds; the value is not reset here.
  collideMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  FlushSpawns();
  StepTimers(dt);
  FlushSpawns();
  // Follows after contacts and timers, so the camera aims at the player's final position for this
  // step.
  if (playerId > 0) {
    if (const PlatformActor* player = Player()) {
      camera.Update({player->body.x, player->body.y}, player->body.facing,
                    player->body.onGround || player->body.climbing, dt);
    }
  }
  UpdateAnimations(dt);
  UpdateZoneImages(dt);
  // Comes last, as indices and references into the list are in use up to this point.
  CompactActors();
  inUpdate = false;
}

void PlatformWorld2D::ResetAtHome(PlatformActor& actor) {
  PlatformBody& b = actor.body;
  b.facing = actor.spawnFacing;
  b.x = b.previousX = actor.homeX;
  b.y = b.previousY = actor.homeY;
  b.vx = b.vy = 0;
  b.onGround = b.climbing = b.crushed = false;
  b.groundSolidId = 0;
  b.carriedX = b.carriedY = 0;
  actor.hp = actor.maxHp;
  actor.invincible = actor.jumpTimer = actor.bobTime = 0;
  actor.leaving = false;
  Stop(actor.emitter);
  // Starts the same program over from its beginning, so a returning actor repeats its whole
  // routine.
  if (actor.program.program != nullptr) StartActorProgram(actor.program, actor.program.program);
  const PlatformObjectDef* type = TypeAt(actor.type);
  if (type != nullptr && (type->behavior & kEnemyShoot) != 0 && !type->shot.empty()) {
    StartEmitterPattern(actor.emitter, type->shot);
  }
  // Its home must go out of view again before the next reset can happen.
  actor.homeLeft = false;
  actor.dormant = false;
}

void PlatformWorld2D::UpdateActivity() {
  // A margin close to -1 means the whole world stays awake. The range avoids comparing floats for
  // equality.
  const bool whole = activeMargin > -1.5f && activeMargin < -0.5f;
  const CameraRect2D area = ActiveArea();
  for (PlatformActor& actor : actors) {
    if (!actor.alive || actor.id == playerId) continue;
    if (whole) {
      actor.dormant = false;
      continue;
    }
    if (!actor.dormant) {
      // An awake actor stays awake while its body touches the area. One that has just fallen
      // asleep goes on to the checks below in the same step.
      if (PlatStepBoxOverlaps(actor.body, area)) continue;
      actor.dormant = true;
      actor.homeLeft = false;
    }
    if (actor.respawn) {
      const PlatformBody& b = actor.body;
      const bool homeIn = PlatStepOverlaps(actor.homeX - b.width / 2, actor.homeY - b.height, b.width, b.height, area);
      // A respawning actor is reset only after its home has been out of the area and come back. If
      // it walks out of view while its home is still visible, it does not reappear there before
      // the player's eyes.
      if (homeIn && actor.homeLeft) {
        ResetAtHome(actor);
        continue;
      }
      if (!homeIn) actor.homeLeft = true;
    }
    // Without a reset, a sleeper wakes where it stopped as soon as the area reaches it.
    if (PlatStepBoxOverlaps(actor.body, area)) actor.dormant = false;
  }
  solids.indices.clear();
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    MovingPlatform& p = platforms[i];
    if (!p.active) continue;
    // A frozen platform stops moving but is still listed as a solid below, so it can be stood on.
    p.frozen = !whole && !PlatStepOverlaps(p.x, p.y, p.def.width, p.def.height, area);
    solids.indices.push_back(static_cast<std::int32_t>(i));
  }
}

void PlatformWorld2D::StepPlatforms(float dt) {
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    MovingPlatform& p = platforms[i];
    if (!p.active || p.frozen) {
      // Equal positions give a displacement of zero, so riders of a resting platform are not
      // carried by its last movement.
      p.previousX = p.x;
      p.previousY = p.y;
      continue;
    }
    if (p.program.program != nullptr) {
      // Saved before the program runs, so a position set by the program also moves the riders.
      p.previousX = p.x;
      p.previousY = p.y;
      if (p.enabled) {
        // A finished program is not run again, but the platform drifts on with the last velocity
        // it was given.
        if (!p.program.finished) {
          PlatformProgramBridge bridge(*this, i);
          StepActorProgram(p.program, dt, bridge);
        }
        p.x += p.vx * dt;
        p.y += p.vy * dt;
      }
      continue;
    }
    // The path stepper works on a separate pose, so the state is copied in before the call and
    // back out after it.
    PlatformPathPose pose;
    pose.enabled = p.enabled;
    pose.position = {p.x, p.y};
    pose.previousPosition = {p.previousX, p.previousY};
    pose.velocity = {p.vx, p.vy};
    p.path.Step(p.pathDef, pose, dt);
    p.x = pose.position.x;
    p.y = pose.position.y;
    p.previousX = pose.previousPosition.x;
    p.previousY = pose.previousPosition.y;
    p.vx = pose.velocity.x;
    p.vy = pose.velocity.y;
  }
  for (PlatformActor& actor : actors) {
    if (!actor.alive || actor.dormant || actor.body.groundSolidId == 0) continue;
    const MovingPlatform* found = FindPlatform(actor.body.groundSolidId);
    // The platform has gone, so the rider is let go; its own movement later in the step decides
    // whether it falls.
    if (found == nullptr || !found->active) {
      actor.body.groundSolidId = 0;
      continue;
    }
    // Riders move by the platform's real displacement: from x 100 to 101.5 carries them 1.5
    // pixels. This happens after all platforms have moved.
    const float dx = found->x - found->previousX, dy = found->y - found->previousY;
    if (dx == 0 && dy == 0) continue;
    mover.Carry(actor.body, dx, dy);
    // Being pressed against something while carried costs the player a life; any other actor
    // disappears without reward.
    if (!actor.body.crushed) continue;
    if (actor.id == playerId) {
      PlayerMiss();
    } else {
      RemoveSilently(actor);
    }
  }
}

// Leaves key, score, cues and events untouched, and the actor stays in the list until it is
// compacted.
void PlatformWorld2D::RemoveSilently(PlatformActor& actor) {
  actor.alive = actor.inPlay = false;
  Stop(actor.emitter);
}

void PlatformWorld2D::StepActors(float dt) {
  const PlatformActor* player = Player();
  // Without a player this is the origin, which is harmless because targetable is then false and
  // guards its use.
  const CameraPoint2D centre =
      player != nullptr ? CameraPoint2D{player->body.x, player->body.y - player->body.height / 2} : CameraPoint2D{};
  const bool targetable = player != nullptr && player->inPlay && !(respawnTimer > 0);
  const bool hasMap = HasMap();
  // Fixed before the loop, so an actor added meanwhile would wait for the next step.
  const std::size_t count = actors.size();
  for (std::size_t i = 0; i < count; ++i) {
    {
      const PlatformActor& a = actors[i];
      if (!a.alive || a.id == playerId || !a.enabled || a.dormant) continue;
    }
    if (actors[i].invincible > 0) actors[i].invincible = std::max(0.0f, actors[i].invincible - dt);
    bool programRan = false;
    if (actors[i].program.program != nullptr && !actors[i].program.finished) {
      ProgramBridge bridge(*this, i);
      StepActorProgram(actors[i].program, dt, bridge);
      programRan = true;
    }
    PlatformActor& a = actors[i];
    // The program may have called Vanish, so alive is checked again before the body is moved.
    if (!a.alive) continue;
    PlatformBody& b = a.body;
    const PlatformObjectDef* type = TypeAt(a.type);
    // Moved directly, without gravity or tile collision. Facing changes above 0.5 pixels per
    // second, so a near standstill does not flip the image.
    if (a.program.program != nullptr || a.leaving) {
      b.x += b.vx * dt;
      b.y += b.vy * dt;
      if (b.vx > 0.5f) b.facing = 1;
      if (b.vx < -0.5f) b.facing = -1;
    } else if (a.kind == kPlatformActorEnemy) {
      StepEnemy(a, type, dt, centre, targetable);
    } else if (b.gravity) {
      b.vx = 0;
      // Gravity of 1400 up to a fall speed of 480: at 60 steps per second vy grows by about 23 a
      // step and reaches the limit in 21 steps from rest.
      b.vy = std::min(480.0f, b.vy + 1400 * dt);
      const PlatformMoveResult moved = mover.Move(b, dt, false);
      if (moved.crushed || b.crushed) {
        a.alive = a.inPlay = false;
        continue;
      }
    }
    if (!a.alive) continue;
    // The top of the body must be more than 64 pixels below the map, so nothing vanishes while
    // still partly in it.
    if (hasMap && b.y - b.height > static_cast<float>(map.height) * static_cast<float>(map.tileHeight) + 64) {
      RemoveSilently(a);
      continue;
    }
    if (a.leaving && !PlatStepBoxOverlaps(b, ActiveArea())) {
      RemoveSilently(a);
      continue;
    }
    if (a.emitter.pattern == nullptr || a.emitter.done) continue;
    const BulletPoint2D origin{b.x, b.y - b.height / 2};
    BulletPoint2D target{b.x + static_cast<float>(b.facing) * 1000, origin.y};
    const bool shooter = type != nullptr && (type->behavior & kEnemyShoot) != 0;
    if (shooter && !programRan) {
      // Sight is measured per axis, so it is a square: with 160, a player 150 away both across and
      // down is seen, though about 212 away in a straight line.
      if (targetable && std::fabs(centre.x - b.x) <= type->sight && std::fabs(centre.y - origin.y) <= type->sight) {
        if (std::fabs(centre.x - b.x) > 1) b.facing = centre.x > b.x ? 1 : -1;
        target = {centre.x, centre.y};
      } else {
        // Out of sight the emitter's waiting time still runs, but nothing is fired. An actor whose
        // program ran this step skips the sight test and goes straight to firing.
        Cooldown(a.emitter, dt);
        continue;
      }
    } else if (targetable) {
      target = {centre.x, centre.y};
    }
    // 3 is the value whose bullets Respawn clears, and the id marks the owner, whom Collide
    // spares.
    const std::int32_t n = Update(a.emitter, dt, origin, target, 3, a.id, generator, bullets);
    if (n >= 1) QueueCue(kPlatformCueSound, "eshot", origin.x, origin.y, 0, 0);
  }
}

// Moves one enemy by its type's behavior flags; p is the middle of the player. Flyers are placed
// directly and return early, while the rest get gravity and go through the mover. Without a type
// the enemy stands still and falls.
void PlatformWorld2D::StepEnemy(PlatformActor& a, const PlatformObjectDef* type, float dt, CameraPoint2D p,
                                bool targetable) {
  PlatformBody& b = a.body;
  const std::uint32_t flags = type != nullptr ? type->behavior : 0;
  const float speed = type != nullptr ? type->speed : 40;
  const float sight = type != nullptr ? type->sight : 160;
  const float dx = p.x - b.x, dy = p.y - (b.y - b.height / 2);
  const bool inSight = targetable && sight >= std::fabs(dx) && sight >= std::fabs(dy);
  const bool walks = (flags & (kEnemyWalk | kEnemyChase)) != 0;
  if ((flags & kEnemyFly) != 0 || !b.gravity) {
    if ((flags & kEnemyChase) != 0 && inSight) {
      // Scales the direction to the full speed: dx 30, dy 40 at speed 50 has length 50 and gives a
      // velocity of (30, 40). The length test avoids dividing by zero when both are at the same
      // spot.
      const float length = std::sqrt(dx * dx + dy * dy);
      b.vx = length > 0 ? dx / length * speed : 0;
      b.vy = length > 0 ? dy / length * speed : 0;
      if (std::fabs(dx) > 1) b.facing = dx > 0 ? 1 : -1;
      b.x += b.vx * dt;
      b.y += b.vy * dt;
      // Makes the bobbing resume from the height where the chase ended, without a leap back to the
      // old one.
      a.homeY = b.y;
      a.bobTime = 0;
      return;
    }
    b.vx = 0;
    if (walks) {
      // Looks where the body would be after this step and turns before entering a solid, since a
      // flyer does not pass through the mover.
      const CollisionRect2D ahead{b.x - b.width / 2 + static_cast<float>(b.facing) * speed * dt, b.y - b.height,
                                  b.width, b.height};
      if (view.OverlapsSolid(ahead)) b.facing = -b.facing;
      b.vx = static_cast<float>(b.facing) * speed;
    }
    a.bobTime += dt;
    // Swings 16 pixels either way with a period of 2 seconds: at 0.5 it is 16 below homeY, at 1.5
    // it is 16 above.
    const float newY = a.homeY + 16 * std::sin(kPlatStepPi * a.bobTime);
    // Worked back from the height, so vy matches the distance really covered; y is then set
    // directly.
    b.vy = (newY - b.y) / dt;
    b.x += b.vx * dt;
    b.y = newY;
    return;
  }
  const bool chasing = (flags & kEnemyChase) != 0 && inSight;
  if (chasing) {
    b.vx = 0;
    // Within 2 pixels the chaser stands still, which keeps it from turning back and forth under
    // the player.
    if (std::fabs(dx) > 2) {
      b.facing = dx > 0 ? 1 : -1;
      b.vx = static_cast<float>(b.facing) * speed;
    }
  } else if (walks) {
    if (type != nullptr && type->turnAtLedge && b.onGround) {
      // Probes 1 pixel past the front edge and 1 above the feet. For a width of 16 that is x plus
      // or minus 9, searching 15 pixels down, so a small step down is not taken for a ledge.
      const float px = b.x + (b.width / 2 + 1) * static_cast<float>(b.facing), py = b.y - 1;
      const std::uint8_t code = view.CodeAtPoint(px, py);
      float surface = 0;
      std::uint8_t floorCode = 0;
      // A wall or slope at the probe counts as ground; turning at a wall is left to the check
      // after the move.
      bool ground = code == kCollisionSolid || CollisionIsSlope(code) ||
                    view.FindFloorBelow(px, py, b.width / 2 + 7, true, surface, floorCode);
      for (const MovingPlatform& platform : platforms) {
        if (ground) break;
        // Moving platforms are tested separately from the tiles. For a width of 16, a top from 2
        // above the feet to 14 below them counts as floor.
        ground = platform.active && px >= platform.x && px < platform.x + platform.def.width &&
                 platform.y >= b.y - 2 && platform.y <= b.y + b.width / 2 + 6;
      }
      if (!ground) b.facing = -b.facing;
    }
    b.vx = static_cast<float>(b.facing) * speed;
  } else {
    b.vx = 0;
  }
  if ((flags & kEnemyJump) != 0) {
    a.jumpTimer += dt;
    const float interval = type != nullptr && type->jumpInterval > 0 ? type->jumpInterval : 1.5f;
    // The timer also runs in the air, so an interval that ends there makes the enemy jump on the
    // first step it finds itself on the ground.
    if (b.onGround && a.jumpTimer >= interval) {
      a.jumpTimer = 0;
      b.vy = -(type != nullptr ? type->jumpSpeed : 300.0f);
    }
  }
  if (!b.climbing) b.vy = std::min(480.0f, b.vy + 1400 * dt);
  const PlatformMoveResult moved = mover.Move(b, dt, false);
  if (moved.crushed || moved.fellOut || b.crushed) {
    // A crushed or fallen enemy ends without KillActor, so it gives no score, drop or event.
    a.alive = false;
    Stop(a.emitter);
    return;
  }
  // Turns only at a wall on the side it faces, so a touch from behind does not send it into that
  // wall. A chaser keeps facing the player.
  if (!chasing && walks && ((b.facing > 0 && b.hitWallRight) || (b.facing < 0 && b.hitWallLeft))) {
    b.facing = -b.facing;
  }
}

void PlatformWorld2D::StepBullets(float dt) {
  const bool whole = activeMargin > -1.5f && activeMargin < -0.5f;
  CameraRect2D area = ActiveArea();
  // Bullets get 64 pixels beyond the area on each side: a width of 320 becomes 448.
  BulletRect2D rect{area.x - 64, area.y - 64, area.w + 128, area.h + 128};
  if (whole && HasMap()) {
    rect = {-64, -64, static_cast<float>(map.width) * static_cast<float>(map.tileWidth) + 128,
            static_cast<float>(map.height) * static_cast<float>(map.tileHeight) + 128};
  }
  // Aims at the middle of the region unless a player in play offers a better target.
  BulletPoint2D aim{rect.x + rect.w / 2, rect.y + rect.h / 2};
  if (const PlatformActor* player = Player(); player != nullptr && player->inPlay) {
    aim = {player->body.x, player->body.y - player->body.height / 2};
  }
  bullets.Update(dt, rect, aim);
  if (!view.IsBound()) return;
  const float tw = static_cast<float>(view.TileWidth()), th = static_cast<float>(view.TileHeight());
  for (std::int32_t slot = 0; slot < bullets.HighWaterMark(); ++slot) {
    if (!bullets.IsAlive(slot)) continue;
    // The bullet's middle alone is tested against tiles, so its edge may reach into a wall before
    // it is freed.
    const BulletPoint2D at = bullets.PositionOf(slot);
    const std::int32_t column = view.CellX(at.x), row = view.CellY(at.y);
    const std::uint8_t code = view.CellAt(column, row);
    if (code == kCollisionSolid) {
      bullets.Free(slot);
    } else if (CollisionIsSlope(code)) {
      // The offset runs from the cell's top to the slope's surface at the bullet's x. In row 5 of
      // 16-pixel tiles an offset of 4 puts the surface at 84: a bullet at 86 is freed, one at 82
      // flies on.
      const float offset = SlopeSurfaceOffset(code, at.x - static_cast<float>(column) * tw, tw, th);
      if (offset >= 0 && at.y >= static_cast<float>(row) * th + offset) bullets.Free(slot);
    }
  }
}

// Looks for the state's own image, then a related one, then idle, then the fallback. A fall
// without an image shows the jump image if there is one; 0 counts as no image at each stage.
std::int32_t PlatformWorld2D::AnimImage(const ActorAnimTable& slots, std::int32_t state, std::int32_t fallback) {
  if (state >= 0 && state < static_cast<std::int32_t>(slots.size()) && slots[static_cast<std::size_t>(state)] != 0) {
    return slots[static_cast<std::size_t>(state)];
  }
  const std::int32_t second = state == kAnimFall || state == kAnimClimb ? slots[kAnimJump]
                              : state == kAnimDead                       ? slots[kAnimHurt]
                                                                         : slots[kAnimIdle];
  if (second != 0) return second;
  if (slots[kAnimIdle] != 0) return slots[kAnimIdle];
  return fallback;
}

void PlatformWorld2D::UpdateAnimations(float dt) {
  for (PlatformActor& a : actors) {
    if (!a.alive || a.dormant) continue;
    const PlatformBody& b = a.body;
    std::int32_t state = 0;
    // The order of the tests is the priority: hurt hides attack, and attack hides climbing,
    // running and jumping.
    if (a.id == playerId) {
      if (!a.inPlay) {
        state = kAnimDead;
      } else if (hurtTimer > 0) {
        state = kAnimHurt;
      } else if (attackTimer > 0) {
        state = kAnimAttack;
      } else if (b.climbing) {
        state = kAnimClimb;
      } else if (b.onGround) {
        state = std::fabs(b.vx) > 1 ? kAnimRun : kAnimIdle;
      } else {
        state = b.vy < 0 ? kAnimJump : kAnimFall;
      }
      a.image = AnimImage(playerImages, state, playerImage);
    } else {
      if (a.kind == kPlatformActorEnemy && a.invincible > 0) {
        state = kAnimHurt;
      } else if (!b.gravity || b.onGround || a.program.program != nullptr) {
        state = std::fabs(b.vx) > 1 ? kAnimRun : kAnimIdle;
      } else {
        state = b.vy < 0 ? kAnimJump : kAnimFall;
      }
      // An actor without a type keeps the image it already has.
      if (const PlatformObjectDef* type = TypeAt(a.type)) a.image = AnimImage(type->anims, state, type->sprite);
    }
    // The clock restarts only when the state changes, so an animation runs on undisturbed while
    // its state lasts.
    if (state == a.animState) {
      a.animTime += dt;
    } else {
      a.animState = state;
      a.animTime = 0;
    }
  }
}

void PlatformWorld2D::UpdateZoneImages(float dt) {
  for (PlatformZone& zone : zones) {
    const bool on = (zone.kind == kPlatformMapCheckpoint && zone.reached) || (zone.kind == kPlatformMapDoor && zone.unlocked);
    const std::int32_t state = on ? kAnimOn : 0;
    const PlatformObjectDef* type = TypeAt(FindObjectType(zone.type));
    // A zone without a usable type shows no image, but its animation clock below still runs.
    if (type == nullptr || zone.type.empty()) {
      zone.image = 0;
    } else {
      const std::int32_t own = type->anims[static_cast<std::size_t>(state)];
      // A reached checkpoint or unlocked door without an "on" image falls back to idle and then to
      // the type's sprite.
      zone.image = own != 0 ? own : type->anims[kAnimIdle] != 0 ? type->anims[kAnimIdle] : type->sprite;
    }
    if (state == zone.animState) {
      zone.animTime += dt;
    } else {
      zone.animState = state;
      zone.animTime = 0;
    }
  }
  // A platform typed on the map shows its type's idle picture.
  for (MovingPlatform& platform : platforms) {
    if (!platform.def.type.empty()) {
      if (const PlatformObjectDef* type = TypeAt(FindObjectType(platform.def.type))) {
        // Replaces the image given in the definition, and is looked up each step, so it follows
        // later changes to the type.
        platform.def.image = type->anims[kAnimIdle] != 0 ? type->anims[kAnimIdle] : type->sprite;
      }
    }
    platform.animTime += dt;
  }
}

}  // namespace torvex
