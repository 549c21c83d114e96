// One frame of the action world: the player's look, walk, jump, fire and
// interact, the camera rig, the hitscan weapon, the enemies' states with
// their path following, the pickups and triggers, the bodies and their
// impact events.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/scene3d/action/action_world.h"

namespace vk3d {

namespace {

constexpr float kStepPi = 3.14159265358979f;
constexpr float kStepDegreesToRadians = kStepPi / 180.0f;
constexpr float kStepRadiansToDegrees = 180.0f / kStepPi;
constexpr float kLongestFrame = 0.1f;
// Shots and the player's walk meet the static world, enemies, NPCs and
// props; line of sight and the camera only the static world and props;
// enemies walk against the static world, the player, other enemies and
// props.
constexpr int kShotMask = kLayerStatic | kLayerEnemy | kLayerNpc | kLayerProp;
constexpr int kSightMask = kLayerStatic | kLayerProp;
constexpr int kEnemyWalkMask = kLayerStatic | kLayerPlayer | kLayerEnemy | kLayerProp;
// Weaker impacts raise no event, and after one event the next waits for the pause, in seconds, so
// that a tumbling pile does not flood the queue.
constexpr float kImpactEventImpulse = 2.0f;
constexpr float kImpactEventPause = 0.1f;
constexpr int kPathSearchBudget = 20000;

float HorizontalLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Brings an angle into [-180, 180], so 350 becomes -10. TurnToward needs this to take the shorter
// way round.
float WrapDegrees(float degrees) {
  while (degrees > 180) degrees -= 360;
  while (degrees < -180) degrees += 360;
  return degrees;
}

}  // namespace

// A unit vector, with positive pitch looking up: yaw 0 and pitch 0 give (0, 0, -1), and a yaw of
// 90 degrees gives (-1, 0, 0).
Vec3 ActionWorld3D::CameraForward() const {
  const float cp = std::cos(camera.pitch);
  return {-std::sin(camera.yaw) * cp, std::sin(camera.pitch), -std::cos(camera.yaw) * cp};
}

float ActionWorld3D::PlayerHorizontalSpeed() const { return HorizontalLength(player.velocity); }

void ActionWorld3D::Step(const ActionInput3D& input, float dt) {
  // The negated test also turns away NaN, which would otherwise spoil the clock for good.
  if (!(dt > 0)) return;
  dt = std::min(dt, kLongestFrame);
  clock += dt;
  // The player goes first, so enemies, pickups, bodies and the interact search below work with
  // this frame's position and camera.
  StepPlayer(input, dt);
  for (ActionActor3D& actor : actors) {
    if (actor.active && !actor.frozen && actor.kind == ActorKind::Enemy) StepEnemy(&actor, dt);
  }
  UpdatePickupsAndTriggers();

  const bool any_body =
      std::any_of(physics.bodies.begin(), physics.bodies.end(), [](const RigidBody3D& b) { return b.alive; });
  if (any_body) {
    physics.PushBodies(player.CapsuleAt(player.position), player.desiredVelocity, dt, 0, 0.06f);
    physics.Step(dt);
    impactCooldown -= dt;
    if (impactCooldown <= 0) {
      // Reports the first impact that is strong enough and stops. Impulses of 1.5, 3 and 5 in one
      // frame give a single event, for the 3.
      for (const ImpactEvent3D& impact : physics.impactEvents) {
        if (impact.impulse < kImpactEventImpulse) continue;
        char digits[16];
        const int body = impact.bodyB > 0 ? impact.bodyB : impact.bodyA;
        const auto written = std::to_chars(digits, digits + sizeof digits, body);
        ActionEvent3D event;
        event.name = "impact";
        // to_chars writes no terminating zero, so the text is bounded by the end pointer it
        // returns.
        event.tag.assign(digits, written.ptr);
        event.position = impact.point;
        QueueEvent(std::move(event));
        impactCooldown = kImpactEventPause;
        break;
      }
    }
  }

  // The nearest NPC or prop in front of the eye within its reach.
  interactTarget = 0;
  // The result is kept for StepPlayer, which runs earlier in the frame and so acts on the target
  // found in the frame before.
  const Vec3 forward = CameraForward();
  const Vec3 eye{cameraPose.eye[0], cameraPose.eye[1], cameraPose.eye[2]};
  float best = 0;
  for (const ActionActor3D& actor : actors) {
    if (!actor.active || actor.frozen || !actor.alive) continue;
    if (actor.kind != ActorKind::Npc && actor.kind != ActorKind::Prop) continue;
    const Vec3 to = actor.position + Vec3{0, actor.height / 2, 0} - eye;
    const float d = Length(to);
    // The distance runs from the eye to the actor's mid height. The test for a tiny distance
    // stands before the division it protects. A dot product of 0.6 accepts actors up to about 53
    // degrees off the view direction.
    if (d > actor.interactRange || d < 1e-4f || Dot(to / d, forward) < 0.6f) continue;
    if (interactTarget == 0 || d < best) {
      interactTarget = static_cast<std::int32_t>(actor.id);
      best = d;
    }
  }
}

// The order matters: look turns the camera, the walk uses its yaw, the camera follows the moved
// feet, and the shot starts from that camera. A dead player can still look around, and the mover
// still runs with no wanted speed.
void ActionWorld3D::StepPlayer(const ActionInput3D& input, float dt) {
  if (input.lookX != 0 || input.lookY != 0) {
    camera.yaw -= camera.lookSensitivity * input.lookX;
    camera.pitch -= camera.lookSensitivity * input.lookY * (camera.invertY ? -1.0f : 1.0f);
    // Stopping short of straight up or down keeps the view direction from lining up with the
    // camera's fixed up vector.
    camera.pitch = std::clamp(camera.pitch, ActionCameraRig3D::kPitchMinDegrees * kStepDegreesToRadians,
                              ActionCameraRig3D::kPitchMaxDegrees * kStepDegreesToRadians);
    if (camera.yaw > kStepPi) camera.yaw -= 2 * kStepPi;
    if (camera.yaw < -kStepPi) camera.yaw += 2 * kStepPi;
  }

  Vec3 desired;
  if (playerAlive) {
    const float s = std::sin(camera.yaw);
    const float c = std::cos(camera.yaw);
    // Turns stick input into a world direction using yaw alone, so looking up or down does not
    // slow the walk. At yaw 0, forward is (0, 0, -1) and right is (1, 0, 0).
    Vec3 dir{-s * input.moveY + c * input.moveX, 0, -c * input.moveY - s * input.moveX};
    const float length = Length(dir);
    // Caps diagonals, where (1, 1) has length 1.41, but leaves smaller values alone: half a stick
    // walks at 2 with the default speed of 4.
    if (length > 1) dir = dir / length;
    desired = dir * (input.run ? runSpeed : walkSpeed);
    // The inverse of the yaw rule, so walking towards +x gives -90. With almost no input the last
    // facing is kept.
    if (length > 0.05f) playerYaw = std::atan2(-desired.x, -desired.z) * kStepRadiansToDegrees;
  }
  player.Move(colliders, desired, input.jump && playerAlive, dt, kShotMask, kPlayerOwner);
  // Enemies step after this and walk against the player's layer, so the capsule must already stand
  // at the new place.
  if (playerCollider > 0) colliders.SetTransform(playerCollider, player.position, Quaternion{}, Vec3{1, 1, 1});
  PlaceCamera(player.position, &cameraPose, &colliders, kSightMask);

  // Ammunition of -1 passes this test and is not counted down below, while 1 allows one more shot
  // and then blocks at 0. With autoFire off, holding the button is not enough.
  if (playerAlive && (input.firePressed || (autoFire && input.fireHeld)) && fireInterval <= clock - lastShotTime &&
      ammo != 0) {
    FireShot();
    lastShotTime = clock;
    if (ammo > 0) --ammo;
  }
  if (playerAlive && input.interact) {
    // A target of 0 finds no actor and raises nothing. The event is marked as ending the run
    // whatever the actor's own endsRun says.
    if (ActionActor3D* target = FindActor(interactTarget)) RaiseEvent("interact", target, true, target->position);
  }
}

void ActionWorld3D::PlaceCamera(const Vec3& feet, Camera3D* pose, const CollisionScene3D* table, int layer_mask) const {
  pose->fovDegrees = camera.fieldOfViewDegrees;
  pose->up[0] = 0;
  pose->up[1] = 1;
  pose->up[2] = 0;
  const Vec3 forward = CameraForward();
  Vec3 eye;
  Vec3 target;
  if (!camera.thirdPerson) {
    eye = feet + Vec3{0, camera.eyeHeight, 0};
    target = eye + forward;
  } else {
    target = feet + Vec3{std::cos(camera.yaw) * ActionCameraRig3D::kSideOffset, camera.targetHeight,
                         -std::sin(camera.yaw) * ActionCameraRig3D::kSideOffset};
    float d = camera.distance;
    if (table != nullptr) {
      RayHit3D hit;
      // The ray reaches 0.2 past the wanted distance so that the eye keeps that gap to a wall. At
      // distance 3.5, a hit at 3.6 puts the eye at 3.4 and a hit at 2 puts it at 1.8; a hit at 0.3
      // gives the minimum of 0.4.
      if (table->RayCast(Ray3D{target, -forward}, d + 0.2f, layer_mask, &hit)) {
        d = std::max(ActionCameraRig3D::kMinDistance, hit.distance - 0.2f);
      }
    }
    eye = target - forward * d;
  }
  for (int i = 0; i < 3; ++i) {
    pose->eye[i] = eye[i];
    pose->target[i] = target[i];
  }
}

void ActionWorld3D::SetPlayerStart(const Vec3& position, float yaw_degrees) {
  player.position = position;
  player.velocity = Vec3{};
  player.grounded = false;
  camera.yaw = yaw_degrees * kStepDegreesToRadians;
  camera.pitch = std::clamp(0.0f, ActionCameraRig3D::kPitchMinDegrees * kStepDegreesToRadians,
                            ActionCameraRig3D::kPitchMaxDegrees * kStepDegreesToRadians);
  playerYaw = yaw_degrees;
  UpdatePlayerBody();
  // Places the camera right away, so the pose fits the new start even before the next Step.
  PlaceCamera(player.position, &cameraPose, &colliders, kSightMask);
}

void ActionWorld3D::FireShot() {
  const Vec3 eye{cameraPose.eye[0], cameraPose.eye[1], cameraPose.eye[2]};
  shotFired = true;
  // The results of the previous shot are cleared first, so a miss leaves no old actor, collider or
  // body behind.
  shotHit = false;
  shotOrigin = eye;
  shotEnd = shotNormal = Vec3{};
  shotActor = shotCollider = 0;
  lastShotBody = 0;

  const Vec3 forward = CameraForward();
  Vec3 dir = forward;
  if (spreadDegrees > 0) {
    const float s = spreadDegrees * kStepDegreesToRadians;
    // Maps a draw of 0 to -1 and of 32767 to 1. The offsets across and up are independent, so the
    // spread is a square: at 2 degrees a corner shot is about 2.8 degrees off. Without spread no
    // numbers are drawn.
    const float a = static_cast<float>(spreadRandom.Next() % 32768u) / 32767.0f * 2 - 1;
    const float b = static_cast<float>(spreadRandom.Next() % 32768u) / 32767.0f * 2 - 1;
    const Vec3 right{std::cos(camera.yaw), 0, -std::sin(camera.yaw)};
    const Vec3 up = Normalized(Cross(right, forward));
    dir = Normalized(forward + right * (a * s) + up * (b * s));
  }

  RayHit3D hit;
  if (!colliders.RayCast(Ray3D{eye, dir}, shotRange, kShotMask, &hit, 0, false, kPlayerOwner)) {
    // A miss still gets an end point at full range and a normal facing back along the shot.
    shotEnd = eye + dir * shotRange;
    shotNormal = -dir;
    return;
  }
  shotEnd = hit.point;
  shotNormal = hit.normal;
  shotCollider = hit.collider;
  shotHit = true;
  // Body proxies carry their id on top of the base, so base + 3 is body 3. This has to be sorted
  // out before the owner is taken for an actor id.
  if (hit.owner > kBodyOwnerBase) {
    lastShotBody = hit.owner - kBodyOwnerBase;
    shotActor = 0;
    physics.ApplyImpulse(lastShotBody, dir * shotImpulse, &hit.point);
    return;
  }
  shotActor = hit.owner;
  // An NPC that is hit shows up in shotActor, but ApplyDamage leaves it unharmed.
  if (hit.owner > 0) ApplyDamage(hit.owner, shotDamage);
}

bool ActionWorld3D::HasLineOfSight(const Vec3& from, const Vec3& to) const {
  const Vec3 d = to - from;
  const float length = Length(d);
  // Points this close have no usable direction, and dividing by the length would fail.
  if (length < 1e-4f) return true;
  RayHit3D hit;
  return !colliders.RayCast(Ray3D{from, d / length}, length, kSightMask, &hit);
}

void ActionWorld3D::TurnToward(ActionActor3D* actor, float dt, const Vec3& direction) const {
  const float target = std::atan2(-direction.x, -direction.z) * kStepRadiansToDegrees;
  // From yaw 170 to a target of -170 the raw difference is -340, which wraps to 20. In a step of
  // 1/60 s the limit is 9 degrees, so the yaw becomes 179.
  const float delta = WrapDegrees(target - actor->yawDegrees);
  const float limit = dt * ActorSpec3D::kTurnRateDegrees;
  actor->yawDegrees = WrapDegrees(actor->yawDegrees + std::clamp(delta, -limit, limit));
}

// Runs one state per call; a state entered here first acts on the next step. Distances are
// horizontal, so height does not count towards sight or attack range.
void ActionWorld3D::StepEnemy(ActionActor3D* actor, float dt) {
  actor->stateTime += dt;
  if (!actor->alive) return;
  const Vec3 chest = player.position + Vec3{0, player.height / 2, 0};
  const Vec3 eye = actor->position + Vec3{0, 0.8f * actor->height, 0};
  const Vec3 flat{player.position.x - actor->position.x, 0, player.position.z - actor->position.z};
  const float dist = HorizontalLength(flat);
  // Standing on the same spot gives no direction, so a fixed one avoids a division by zero.
  const Vec3 dir = dist < 1e-4f ? Vec3{0, 0, -1} : flat / dist;
  Vec3 desired;

  switch (actor->aiState) {
    case ActorAiState::Idle:
      if (playerAlive && dist <= actor->sightRange && HasLineOfSight(eye, chest)) {
        EnterState(actor, ActorAiState::Chase);
      }
      break;
    case ActorAiState::Chase:
      // Giving up takes a longer distance than noticing, so an enemy at the edge does not flicker
      // between states: with a sight range of 12 it lets go beyond 19.2.
      if (!playerAlive || dist > actor->sightRange * 1.6f) {
        EnterState(actor, ActorAiState::Idle);
        actor->path.clear();
      } else if (dist <= actor->attackRange) {
        TurnToward(actor, dt, dir);
        EnterState(actor, ActorAiState::Attack);
        actor->attackTime = 0;
        actor->attackDealt = false;
        actor->path.clear();
      } else {
        const Vec3 way = FollowPath(actor, dt, eye, chest, dir);
        TurnToward(actor, dt, way);
        desired = way * actor->speed;
      }
      break;
    case ActorAiState::Attack:
      TurnToward(actor, dt, dir);
      actor->attackTime += dt;
      if (!actor->attackDealt && actor->attackTime >= ActorSpec3D::kAttackHitTime) {
        // Set whether or not the blow lands, so each swing has one chance. The reach is slightly
        // longer than the starting range, 1.92 for 1.6, and a player who gets beyond it in time is
        // missed.
        actor->attackDealt = true;
        if (dist <= actor->attackRange * 1.2f && playerAlive && actor->attackDamage > 0) {
          hp -= actor->attackDamage;
          lastDamageTime = clock;
          if (hp < 1) {
            hp = 0;
            playerAlive = false;
            RaiseEvent("dead", nullptr, true, player.position);
          }
        }
      }
      if (actor->attackTime >= actor->attackInterval) {
        if (dist <= actor->attackRange) {
          actor->attackTime = 0;
          actor->attackDealt = false;
        } else {
          EnterState(actor, ActorAiState::Chase);
        }
      }
      break;
    case ActorAiState::Hurt:
      // Leads to Chase whatever came before, so shooting an idle enemy rouses it.
      if (actor->stateTime >= ActorSpec3D::kHurtTime) EnterState(actor, ActorAiState::Chase);
      break;
    case ActorAiState::Dead: break;
  }

  // Runs in every living state, with zero speed outside Chase. The mover owns the position; actor
  // and collider are copied from it, so the enemies stepped next meet this one where it now
  // stands.
  actor->controller.Move(colliders, desired, false, dt, kEnemyWalkMask, static_cast<int>(actor->id));
  actor->position = actor->controller.position;
  SyncActorCollider(*actor);
}

// Straight at the player while it is in sight or there is no grid;
// otherwise along a path searched at most every half second, or sooner
// when the player has moved away from where the path led.
Vec3 ActionWorld3D::FollowPath(ActionActor3D* actor, float dt, const Vec3& eye, const Vec3& chest,
                               const Vec3& toward_player) {
  if (navGrid == nullptr || HasLineOfSight(eye, chest)) {
    actor->path.clear();
    return toward_player;
  }
  actor->repathTime -= dt;
  const float gx = player.position.x - actor->pathGoal.x;
  const float gz = player.position.z - actor->pathGoal.z;
  // 2.25 is 1.5 squared: a player more than 1.5 m from the old goal makes the path stale before
  // its time is up.
  if (actor->repathTime <= 0 || gx * gx + gz * gz > 2.25f) actor->path.clear();
  if (actor->path.empty()) {
    actor->pathIndex = 0;
    actor->repathTime = 0.5f;
    actor->pathGoal = player.position;
    navGrid->FindPath(actor->position, player.position, &actor->path, kPathSearchBudget);
  }
  while (actor->pathIndex < actor->path.size()) {
    const Vec3& point = actor->path[actor->pathIndex];
    const float dx = point.x - actor->position.x;
    const float dz = point.z - actor->position.z;
    // Points within 0.4 m (0.16 squared) count as reached and are skipped, so the enemy does not
    // circle around a corner it cannot hit exactly.
    if (dx * dx + dz * dz >= 0.16f) break;
    ++actor->pathIndex;
  }
  if (actor->pathIndex < actor->path.size()) {
    const Vec3 to{actor->path[actor->pathIndex].x - actor->position.x, 0,
                  actor->path[actor->pathIndex].z - actor->position.z};
    const float d = HorizontalLength(to);
    if (d > 1e-4f) return to / d;
  }
  // Once the last point is reached, the enemy heads straight for the player until the next search.
  return toward_player;
}

int ActionWorld3D::BuildNavGrid(const NavGridParams3D& params) {
  NavGridParams3D p = params;
  if (p.agentRadius <= 0) p.agentRadius = player.radius;
  if (p.agentHeight <= 0) p.agentHeight = player.height;
  if (p.stepHeight <= 0) p.stepHeight = player.stepHeight;
  // Characters, pickups and triggers are taken out of the mask, since the grid is not updated when
  // they move or vanish.
  p.layerMask &= ~(kLayerPlayer | kLayerEnemy | kLayerPickup | kLayerTrigger | kLayerNpc);
  auto grid = std::make_unique<NavGrid3D>();
  // Built aside and swapped in only on success. On failure the old grid goes too, and FollowPath
  // then walks straight at the player.
  if (!grid->Build(colliders, p) || grid->walkableCount() < 1) {
    navGrid.reset();
    return 0;
  }
  navGrid = std::move(grid);
  // Paths found on the previous grid may cross cells that are now blocked, so each is dropped and
  // searched anew.
  for (ActionActor3D& actor : actors) {
    actor.path.clear();
    actor.pathIndex = 0;
    actor.repathTime = 0;
  }
  return navGrid->walkableCount();
}

}  // namespace vk3d
