/*
 * Keeps the books of the action mode: it creates actors with their colliders, switches, moves and
 * damages them, collects pickups, fires triggers and queues the resulting events. An actor and its
 * collider are two records joined by ids: the actor stores the collider's id, and the collider
 * stores the actor's id as its owner. A change to an actor's place or state therefore has to be
 * passed on to the collider table as well. Damage and overlaps alter the numbers first and then
 * raise an event, which waits until PopEvent takes it, oldest first. Reset empties the tables, so
 * actor and collider ids do not carry over it.
 */
#include "runtime/scene3d/action/action_world.h"

#include <algorithm>

#include "runtime/scene3d/renderer3d.h"

namespace vk3d {

namespace {

constexpr float kActionWorldDegreesToRadians = 3.14159265358979f / 180.0f;

Quaternion YawRotation(float yaw_degrees) {
  return Quaternion::FromEuler(0, yaw_degrees * kActionWorldDegreesToRadians, 0);
}

// The layer decides who meets the actor: shots, walking, sight and the pickup test each select
// colliders by a mask of these bits.
int LayerOfKind(ActorKind kind) {
  switch (kind) {
    case ActorKind::Static: return kLayerStatic;
    case ActorKind::Enemy: return kLayerEnemy;
    case ActorKind::Pickup: return kLayerPickup;
    case ActorKind::Trigger: return kLayerTrigger;
    case ActorKind::Npc: return kLayerNpc;
    case ActorKind::Prop: return kLayerProp;
  }
  return kLayerProp;
}

// Where an actor's collider stands: boxes resting on the feet are raised by
// their half height, a pickup's sphere by its radius, a trigger box is
// centred on the position and capsules stand on the feet.
Vec3 ColliderPlace(const ActionActor3D& actor) {
  switch (actor.kind) {
    case ActorKind::Static:
    case ActorKind::Prop: return actor.position + Vec3{0, actor.size.y, 0};
    case ActorKind::Pickup: return actor.position + Vec3{0, actor.radius, 0};
    default: return actor.position;
  }
}

}  // namespace

// The match is exact, so "Enemy" with a capital gives a Prop.
ActorKind ActorKindFromName(const std::string& name) {
  if (name == "static") return ActorKind::Static;
  if (name == "enemy") return ActorKind::Enemy;
  if (name == "pickup") return ActorKind::Pickup;
  if (name == "trigger") return ActorKind::Trigger;
  if (name == "npc") return ActorKind::Npc;
  return ActorKind::Prop;
}

ActionWorld3D::ActionWorld3D() { Reset(); }

void ActionWorld3D::Reset() {
  ++resets;
  colliders = CollisionScene3D{};
  actors.clear();
  events.clear();
  m_actor_cap = TableCap3D{};
  m_event_cap = TableCap3D{};
  player = CharacterMover3D{};
  camera = ActionCameraRig3D{};
  cameraPose = Camera3D{};
  cameraPose.orthographic = false;
  cameraPose.orthoHeight = 4;
  shotDamage = 1;
  shotRange = 80;
  fireInterval = 0.15f;
  spreadDegrees = 0;
  autoFire = true;
  ammo = -1;
  shotImpulse = 6;
  hp = 100;
  maxHp = 100;
  score = 0;
  kills = 0;
  playerAlive = true;
  // Far in the past on purpose: with the default interval the first shot is not held back, since
  // the clock starts at 0 and only grows.
  lastDamageTime = -100;
  lastShotTime = -100;
  walkSpeed = 4;
  runSpeed = 6.5f;
  shotFired = shotHit = false;
  shotOrigin = shotEnd = shotNormal = Vec3{};
  shotActor = shotCollider = 0;
  // The collider table is already empty here, so the old id must be dropped for UpdatePlayerBody
  // to add a new capsule. No shape has been added since, which makes the player the first one.
  playerCollider = 0;
  playerYaw = 0;
  interactTarget = 0;
  clearedEnabled = clearedEndsRun = clearedRaised = false;
  triggerScratch.clear();
  navGrid.reset();
  physics = PhysicsWorld3D{};
  // The fresh physics world has lost its link to the collider table and needs it again before it
  // is stepped.
  physics.collisionScene = &colliders;
  lastShotBody = 0;
  impactCooldown = 0;
  UpdatePlayerBody();
}

int ActionWorld3D::AddActor(ActorKind kind, const std::string& name, const Vec3& position, float yaw_degrees,
                            const ActorSpec3D& spec, const Vec3& size) {
  // Both tables are checked before anything is built, so a refusal leaves no actor without a
  // collider and no collider without an actor.
  if (m_actor_cap.Full(actors.size(), 1, kMaxActors, "[3D action] アクターの数") || !colliders.HasRoom(1)) return 0;
  ActionActor3D actor;
  // Copies just the spec part of the actor; the fields ActionActor3D adds keep their defaults
  // until they are set below.
  static_cast<ActorSpec3D&>(actor) = spec;
  // The id is the index plus one, which leaves 0 free for "no actor". FindActor relies on this, so
  // actors must not be erased or reordered: a finished one stays in the table as inactive or not
  // alive.
  actor.id = static_cast<std::uint32_t>(actors.size() + 1);
  actor.name = name;
  actor.kind = kind;
  actor.position = position;
  actor.yawDegrees = yaw_degrees;
  actor.size = size;
  actor.hp = actor.maxHp;
  if (kind == ActorKind::Enemy) {
    // An enemy walks with its own mover, which needs the same radius, height and start as the
    // actor, or its walk and its collider would disagree.
    CharacterMover3D& c = actor.controller;
    c = CharacterMover3D{};
    c.radius = spec.radius;
    c.height = spec.height;
    c.position = position;
  }

  ColliderDesc3D desc;
  desc.position = ColliderPlace(actor);
  desc.rotation = YawRotation(yaw_degrees);
  desc.layer = LayerOfKind(kind);
  desc.owner = static_cast<int>(actor.id);
  desc.tag = name;
  switch (kind) {
    case ActorKind::Enemy:
    case ActorKind::Npc:
      desc.kind = ColliderKind::Capsule;
      desc.radius = spec.radius;
      desc.height = spec.height;
      // An upright capsule looks the same at any yaw, so the rotation is dropped.
      desc.rotation = Quaternion{};
      break;
    case ActorKind::Pickup:
      desc.kind = ColliderKind::Sphere;
      desc.radius = spec.radius;
      desc.trigger = true;
      break;
    case ActorKind::Trigger:
      desc.kind = ColliderKind::Box;
      desc.halfExtents = size;
      desc.trigger = true;
      break;
    case ActorKind::Static:
    case ActorKind::Prop:
      desc.kind = ColliderKind::Box;
      desc.halfExtents = size;
      break;
  }
  actor.collider = colliders.AddShape(desc);
  actors.push_back(std::move(actor));
  return static_cast<int>(actors.size());
}

int ActionWorld3D::AddScriptActor(const std::string& kind_name, const std::string& name, const Vec3& position,
                                  float yaw_degrees, const Vec3& size) {
  const ActorKind kind = ActorKindFromName(kind_name);
  ActorSpec3D spec;
  if (kind == ActorKind::Pickup) spec.radius = 0.5f;
  Vec3 half = size;
  for (int axis = 0; axis < 3; ++axis) {
    // Written as a negated test so that NaN is replaced too. A size of (2, 0, -1) becomes half
    // extents of (2, 0.5, 0.5).
    if (!(half[axis] > 0)) half[axis] = 0.5f;
  }
  return AddActor(kind, name, position, yaw_degrees, spec, half);
}

ActionActor3D* ActionWorld3D::FindActor(int id) {
  // The lower bound is tested before the cast, because a negative id would turn into a huge
  // unsigned number. With three actors, id 3 gives index 2 and id 4 gives null.
  if (id < 1 || static_cast<std::size_t>(id) > actors.size()) return nullptr;
  return &actors[static_cast<std::size_t>(id - 1)];
}

const ActionActor3D* ActionWorld3D::FindActor(int id) const {
  if (id < 1 || static_cast<std::size_t>(id) > actors.size()) return nullptr;
  return &actors[static_cast<std::size_t>(id - 1)];
}

ActionActor3D* ActionWorld3D::FindActorByName(const std::string& name) {
  for (ActionActor3D& actor : actors) {
    if (actor.name == name) return &actor;
  }
  return nullptr;
}

int ActionWorld3D::AliveEnemyCount() const {
  int count = 0;
  for (const ActionActor3D& actor : actors) {
    // Frozen enemies still count, so freezing the last one does not clear the world.
    if (actor.kind == ActorKind::Enemy && actor.active && actor.alive) ++count;
  }
  return count;
}

bool ActionWorld3D::SetActorActive(int id, bool active) {
  ActionActor3D* actor = FindActor(id);
  if (actor == nullptr) return false;
  actor->active = active;
  colliders.SetEnabled(actor->collider, active && actor->alive);
  // Switching a trigger on re-arms it, so one marked as once can fire again.
  if (active && actor->kind == ActorKind::Trigger) actor->triggerFired = false;
  return true;
}

bool ActionWorld3D::SetActorFrozen(int id, bool frozen) {
  ActionActor3D* actor = FindActor(id);
  if (actor == nullptr) return false;
  if (actor->frozen == frozen) return true;
  actor->frozen = frozen;
  colliders.SetEnabled(actor->collider, actor->active && actor->alive && !frozen);
  // The player may have moved on during the freeze, so the old path is dropped and FollowPath
  // starts over.
  if (!frozen && actor->kind == ActorKind::Enemy) {
    actor->path.clear();
    actor->pathIndex = 0;
  }
  return true;
}

bool ActionWorld3D::SetActorPosition(int id, const Vec3& position, float yaw_degrees) {
  ActionActor3D* actor = FindActor(id);
  if (actor == nullptr) return false;
  actor->position = position;
  actor->yawDegrees = yaw_degrees;
  // StepEnemy copies the mover's position back into the actor, so without this the enemy would
  // jump back on its next step. Velocity and ground contact belong to the old place and are
  // cleared.
  if (actor->kind == ActorKind::Enemy) {
    actor->controller.position = position;
    actor->controller.velocity = Vec3{};
    actor->controller.grounded = false;
  }
  SyncActorCollider(*actor);
  return true;
}

void ActionWorld3D::SyncActorCollider(const ActionActor3D& actor) {
  if (actor.collider <= 0) return;
  colliders.SetTransform(actor.collider, ColliderPlace(actor), YawRotation(actor.yawDegrees), Vec3{1, 1, 1});
}

// Only enemies and props take damage. The hit that kills raises "hit" first and "kill" after it:
// with 3 hp and shots of 1, the third shot queues both. Not being alive ends the matter, so score
// and kills are counted once.
void ActionWorld3D::ApplyDamage(int id, int damage) {
  ActionActor3D* actor = FindActor(id);
  if (actor == nullptr || !actor->active || !actor->alive) return;
  if (actor->kind != ActorKind::Enemy && actor->kind != ActorKind::Prop) return;
  actor->hp -= damage;
  RaiseEvent("hit", actor, false, actor->position);
  if (actor->hp > 0) {
    // An enemy already hurt is not put into the state again, as that would restart its time. With
    // shots 0.15 s apart and a hurt time of 0.25 s, steady fire would otherwise hold it there
    // until it died.
    if (actor->kind == ActorKind::Enemy && actor->aiState != ActorAiState::Hurt) EnterState(actor, ActorAiState::Hurt);
    return;
  }
  actor->alive = false;
  colliders.SetEnabled(actor->collider, false);
  if (actor->kind == ActorKind::Enemy) {
    if (actor->aiState != ActorAiState::Dead) EnterState(actor, ActorAiState::Dead);
    ++kills;
  } else {
    // A destroyed prop leaves play at once, while a dead enemy stays active so that StepEnemy
    // keeps counting its state time.
    actor->active = false;
  }
  score += actor->score;
  RaiseEvent("kill", actor, actor->endsRun, actor->position);
  // Tested after each kill, a prop's included, and raised once until the next Reset.
  if (clearedEnabled && !clearedRaised && AliveEnemyCount() == 0) {
    clearedRaised = true;
    RaiseEvent("cleared", nullptr, clearedEndsRun, player.position);
  }
}

void ActionWorld3D::UpdatePickupsAndTriggers() {
  triggerScratch.clear();
  colliders.OverlapTriggers(player.CapsuleAt(player.position), kLayerPickup | kLayerTrigger, &triggerScratch);
  for (ActionActor3D& actor : actors) {
    if (!actor.active || actor.frozen) continue;
    if (actor.kind != ActorKind::Pickup && actor.kind != ActorKind::Trigger) continue;
    const bool inside = std::find(triggerScratch.begin(), triggerScratch.end(), actor.collider) != triggerScratch.end();
    if (actor.kind == ActorKind::Trigger) {
      // Fires on the step from outside to inside, so standing in the box does not repeat it. With
      // once unset it fires again at each new entry.
      if (inside && !actor.triggerInside && (!actor.once || !actor.triggerFired)) {
        actor.triggerFired = true;
        RaiseEvent("trigger", &actor, actor.endsRun, actor.position);
      }
      actor.triggerInside = inside;
    } else if (inside) {
      actor.active = false;
      colliders.SetEnabled(actor.collider, false);
      score += actor.score;
      if (actor.heal > 0) hp = std::min(hp + actor.heal, maxHp);
      // Unlimited ammunition is -1 and must stay so: adding 10 to it would leave a count of 9.
      if (actor.ammo > 0 && ammo >= 0) ammo += actor.ammo;
      RaiseEvent("pickup", &actor, actor.endsRun, actor.position);
    }
  }
}

void ActionWorld3D::RaiseEvent(const std::string& name, const ActionActor3D* actor, bool ends_run,
                               const Vec3& position) {
  ActionEvent3D event;
  event.name = name;
  if (actor != nullptr) {
    // An actor without a tag is reported under its name.
    event.tag = actor->tag.empty() ? actor->name : actor->tag;
    event.actor = static_cast<std::int32_t>(actor->id);
  }
  event.position = position;
  event.endsRun = ends_run;
  QueueEvent(std::move(event));
}

bool ActionWorld3D::PushCustomEvent(const std::string& text, bool ends_run) {
  ActionEvent3D event;
  event.name = "custom";
  event.tag = text;
  event.position = player.position;
  event.endsRun = ends_run;
  return QueueEvent(std::move(event));
}

bool ActionWorld3D::QueueEvent(ActionEvent3D event) {
  if (m_event_cap.Full(events.size(), 1, kMaxEvents, "[3D action] 待っているイベントの数")) return false;
  events.push_back(std::move(event));
  return true;
}

bool ActionWorld3D::PopEvent(ActionEvent3D* out) {
  if (events.empty()) return false;
  *out = std::move(events.front());
  events.pop_front();
  return true;
}

void ActionWorld3D::UpdatePlayerBody() {
  // Refits the existing capsule so that its id stays the same; a new one is added only when there
  // is none.
  if (Collider3D* existing = colliders.Get(playerCollider); existing != nullptr && playerCollider > 0) {
    existing->radius = player.radius;
    existing->height = player.height;
    colliders.SetTransform(playerCollider, player.position, Quaternion{}, Vec3{1, 1, 1});
    return;
  }
  ColliderDesc3D desc;
  desc.kind = ColliderKind::Capsule;
  desc.radius = player.radius;
  desc.height = player.height;
  desc.position = player.position;
  desc.layer = kLayerPlayer;
  desc.owner = kPlayerOwner;
  desc.tag = "player";
  playerCollider = colliders.AddShape(desc);
}

int ActionWorld3D::AddStaticMesh(const MeshData3D& mesh, const Matrix4& world, int user_value, const std::string& tag) {
  // Owner 0 tells FireShot that the hit belongs to no actor, so level geometry stops a shot
  // without taking damage.
  return colliders.AddTransformedMesh(mesh, world, kLayerStatic, user_value, 0, tag);
}

int ActionWorld3D::AddModelMesh(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices,
                                int user_value, const std::string& tag) {
  return colliders.AddMesh(positions, indices, kLayerStatic, user_value, 0, tag);
}

void ActionWorld3D::EnterState(ActionActor3D* actor, ActorAiState state) const {
  actor->previousAiState = actor->aiState;
  actor->aiState = state;
  // State times are measured from entry, which is what ends the Hurt state.
  actor->stateTime = 0;
}

}  // namespace vk3d
