// The state of the 3D action mode: the collider table, the player's
// walking capsule with its hit points, ammunition and weapon, the camera
// rig, the actors (enemies, pickups, triggers, NPCs, statics and props),
// the queue of game events handed to the script, the walk grid and the
// rigid-body world. The rules that turn shots, kills, pickups and triggers
// into events live here (action_world.cpp); the per-frame step of the
// player, camera, weapon and enemies in action_world_step.cpp.
//
// Positions are metres, +Y up, an actor's or the player's position is its
// feet. A yaw of Y degrees faces (-sin Y, 0, -cos Y). Collider layers are
// bits (see kLayer*), and every collider carries an owner number: 0 static
// geometry, kPlayerOwner the player, the actor id for an actor, and
// kBodyOwnerBase + body id for a rigid body's proxy.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/scene3d/collision/character_mover.h"
#include "runtime/scene3d/collision/collision_scene.h"
#include "runtime/scene3d/collision/nav_grid.h"
#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

struct MeshData3D;

inline constexpr int kLayerStatic = 1;
inline constexpr int kLayerPlayer = 2;
inline constexpr int kLayerEnemy = 4;
inline constexpr int kLayerPickup = 8;
inline constexpr int kLayerTrigger = 16;
inline constexpr int kLayerNpc = 32;
inline constexpr int kLayerProp = 64;  ///< static actors, props and body proxies
inline constexpr int kPlayerOwner = 1000000;

/// The input of one frame of the action mode.
struct ActionInput3D {
  float moveX = 0;  ///< strafe, right positive
  float moveY = 0;  ///< forward positive
  float lookX = 0;  ///< turns right when positive
  float lookY = 0;  ///< looks down when positive, unless inverted
  bool jump = false;
  bool firePressed = false;  ///< pressed this frame
  bool fireHeld = false;
  bool interact = false;  ///< pressed this frame
  bool run = false;
};

/// Look and camera settings with the current yaw and pitch.
struct ActionCameraRig3D {
  float lookSensitivity = 0.0025f;  ///< radians per unit of look input
  static constexpr float kPitchMinDegrees = -80;
  static constexpr float kPitchMaxDegrees = 80;
  float eyeHeight = 1.6f;  ///< first person, above the feet
  float distance = 3.5f;   ///< third person, behind the target
  float targetHeight = 1.4f;
  static constexpr float kSideOffset = 0;  ///< third-person target to the right
  static constexpr float kMinDistance = 0.4f;
  float fieldOfViewDegrees = 60;
  bool invertY = false;
  bool thirdPerson = false;
  float yaw = 0;  ///< radians, kept in [-pi, pi]
  float pitch = 0;
};

enum class ActorKind : std::int32_t { Static = 0, Enemy = 1, Pickup = 2, Trigger = 3, Npc = 4, Prop = 5 };

/// The kind the script's addActor names: "static", "enemy", "pickup",
/// "trigger", "npc"; any other name is a prop.
ActorKind ActorKindFromName(const std::string& name);

enum class ActorAiState : std::int32_t { Idle = 0, Chase = 1, Attack = 2, Hurt = 3, Dead = 4 };

/// What a new actor is made with besides its kind, name and placement.
struct ActorSpec3D {
  std::int32_t maxHp = 3;
  float speed = 2.5f;
  float sightRange = 12;
  float attackRange = 1.6f;
  std::int32_t attackDamage = 10;
  float attackInterval = 1.2f;
  static constexpr float kAttackHitTime = 0.4f;
  float radius = 0.35f;  ///< a pickup's sphere is usually 0.5
  float height = 1.7f;
  static constexpr float kTurnRateDegrees = 540;
  static constexpr float kHurtTime = 0.25f;
  std::int32_t score = 100;
  std::int32_t heal = 0;
  std::int32_t ammo = 0;
  bool endsRun = false;  ///< of its "kill", "trigger" and "pickup" events
  bool once = true;      ///< a trigger fires once until re-armed
  float interactRange = 2.2f;
  std::string tag;
};

struct ActionActor3D : ActorSpec3D {
  std::uint32_t id = 0;
  std::string name;
  ActorKind kind = ActorKind::Prop;
  Vec3 position;
  float yawDegrees = 0;
  Vec3 size;  ///< half extents of a box collider
  std::int32_t hp = 3;
  bool active = true;
  bool frozen = false;
  bool alive = true;
  std::int32_t collider = 0;
  ActorAiState aiState = ActorAiState::Idle;
  ActorAiState previousAiState = ActorAiState::Idle;
  float stateTime = 0;
  float attackTime = 0;
  bool attackDealt = false;
  bool triggerInside = false;
  bool triggerFired = false;
  CharacterMover3D controller;  ///< enemies walk with it
  std::vector<Vec3> path;
  std::size_t pathIndex = 0;
  float repathTime = 0;
  Vec3 pathGoal;
  std::int32_t group = 0;
  std::int32_t visualModel = 0;
  std::int32_t visualItem = 0;
  float visualYawOffsetDegrees = 0;
  Vec3 visualOffset;
  float visualScale = 1;
};

struct ActionEvent3D {
  std::string name;
  std::string tag;
  std::int32_t actor = 0;
  Vec3 position;
  bool endsRun = false;
};

class ActionWorld3D final {
 public:
  /// The most actors one world is given (each walks, looks and is tested
  /// every frame), and the most events that wait for the script.
  static constexpr std::size_t kMaxActors = 512;
  static constexpr std::size_t kMaxEvents = 1024;

  ActionWorld3D();
  ActionWorld3D(const ActionWorld3D&) = delete;
  ActionWorld3D& operator=(const ActionWorld3D&) = delete;

  /// Empties the colliders, actors and events and brings the player,
  /// camera, weapon and rules back to their defaults; the player capsule
  /// becomes collider 1.
  void Reset();

  /// Answers the new actor's id (the table's size); 0 (nothing added) when
  /// the actors or the colliders are full.
  int AddActor(ActorKind kind, const std::string& name, const Vec3& position, float yaw_degrees,
               const ActorSpec3D& spec, const Vec3& size);
  /// The script's addActor: the kind by its name, the script's defaults of an
  /// ActorSpec3D (a pickup's radius 0.5) and size components of 0 or less as 0.5.
  int AddScriptActor(const std::string& kind_name, const std::string& name, const Vec3& position, float yaw_degrees,
                     const Vec3& size);
  /// Null for an id outside the table; active and alive are not checked.
  /// The pointer lasts until the next actor is added.
  ActionActor3D* FindActor(int id);
  const ActionActor3D* FindActor(int id) const;
  /// The first actor of exactly this name, or null.
  ActionActor3D* FindActorByName(const std::string& name);
  /// Enemies that are active and alive.
  int AliveEnemyCount() const;
  bool SetActorActive(int id, bool active);
  bool SetActorFrozen(int id, bool frozen);
  bool SetActorPosition(int id, const Vec3& position, float yaw_degrees);
  void SyncActorCollider(const ActionActor3D& actor);
  void ApplyDamage(int id, int damage);
  void UpdatePickupsAndTriggers();

  /// Events past kMaxEvents waiting are dropped; the first drop is logged.
  void RaiseEvent(const std::string& name, const ActionActor3D* actor, bool ends_run, const Vec3& position);
  /// False (nothing queued) when the queue is full.
  bool PushCustomEvent(const std::string& text, bool ends_run);
  bool QueueEvent(ActionEvent3D event);
  /// False when no event waits.
  bool PopEvent(ActionEvent3D* out);

  /// Creates or refits the player's capsule collider.
  void UpdatePlayerBody();
  /// Static mesh colliders (layer 1, owner 0).
  int AddStaticMesh(const MeshData3D& mesh, const Matrix4& world, int user_value, const std::string& tag);
  int AddModelMesh(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices, int user_value,
                   const std::string& tag);

  // The frame (action_world_step.cpp).
  /// One frame: dt 0 or less does nothing, above 0.1 s counts as 0.1 s.
  void Step(const ActionInput3D& input, float dt);
  void StepPlayer(const ActionInput3D& input, float dt);
  /// Eye, target, up and field of view of the pose; the third-person eye is
  /// pulled in front of what the table holds on the mask (table may be null).
  void PlaceCamera(const Vec3& feet, Camera3D* pose, const CollisionScene3D* table, int layer_mask) const;
  void SetPlayerStart(const Vec3& position, float yaw_degrees);
  void FireShot();
  void StepEnemy(ActionActor3D* actor, float dt);
  bool HasLineOfSight(const Vec3& from, const Vec3& to) const;
  void TurnToward(ActionActor3D* actor, float dt, const Vec3& direction) const;
  float PlayerHorizontalSpeed() const;
  /// Agent radius, height or step height of 0 or less take the player's;
  /// answers the walkable cells, 0 leaving the world without a grid.
  int BuildNavGrid(const NavGridParams3D& params);
  /// The camera's view direction from the rig's yaw and pitch.
  Vec3 CameraForward() const;

  CollisionScene3D colliders;
  CharacterMover3D player;
  ActionCameraRig3D camera;
  Camera3D cameraPose;
  std::int32_t shotDamage = 1;
  float shotRange = 80;
  float fireInterval = 0.15f;
  float spreadDegrees = 0;
  bool autoFire = true;
  std::int32_t ammo = -1;  ///< -1: unlimited
  float shotImpulse = 6;
  std::int32_t hp = 100;
  std::int32_t maxHp = 100;
  std::int32_t score = 0;
  std::int32_t kills = 0;
  bool playerAlive = true;
  float lastDamageTime = -100;
  float lastShotTime = -100;
  float walkSpeed = 4;
  float runSpeed = 6.5f;
  std::vector<ActionActor3D> actors;  ///< id = index + 1
  std::deque<ActionEvent3D> events;
  bool shotFired = false;
  bool shotHit = false;
  Vec3 shotOrigin;
  Vec3 shotEnd;
  Vec3 shotNormal;
  std::int32_t shotActor = 0;
  std::int32_t shotCollider = 0;
  std::int32_t playerCollider = 0;
  float playerYaw = 0;  ///< degrees, facing of the player model
  float clock = 0;
  bool clearedEnabled = false;
  bool clearedEndsRun = false;
  bool clearedRaised = false;
  std::int32_t interactTarget = 0;
  std::vector<int> triggerScratch;
  std::unique_ptr<NavGrid3D> navGrid;
  PhysicsWorld3D physics;
  std::int32_t lastShotBody = 0;
  float impactCooldown = 0;
  /// Draws of the shot spread.
  torvex::Pcg32 spreadRandom;
  /// Counts Reset calls: collider ids kept from before one name other
  /// colliders after it.
  std::uint32_t resets = 0;

 private:
  void EnterState(ActionActor3D* actor, ActorAiState state) const;

  TableCap3D m_actor_cap;
  TableCap3D m_event_cap;
  Vec3 FollowPath(ActionActor3D* actor, float dt, const Vec3& eye, const Vec3& chest, const Vec3& toward_player);
};

}  // namespace vk3d
