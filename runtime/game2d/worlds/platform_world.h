// The platformer world: one tile map in side view in which the player runs,
// jumps, climbs and attacks, enemies walk, jump, chase, fly and shoot, items
// wait to be collected, characters wait to be talked to, platforms move
// along paths or programs, and areas of the map act as checkpoints, doors,
// exits, goals and triggers. The platform mode host owns one; the 2D game
// host steps it with each fixed step's input and drains its events and cues.
//
// Positions: an actor stands at the centre of its feet (x the middle of its
// box, y its bottom); platforms and zones at their top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/maps/follow_camera.h"
#include "runtime/game2d/sprites/platform_path.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_controller.h"
#include "runtime/game2d/worlds/platform_mover.h"
#include "runtime/game2d/worlds/platform_object_def.h"
#include "runtime/game2d/worlds/platform_world_parts.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/spatial_hash.h"
#include "runtime/game2d/worlds/tile_collision_view.h"
#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {

class PlatformWorld2D;

/// The platformer's cue kinds (the host plays each by its kind).
enum PlatformCueKind : std::int32_t {
  kPlatformCueSound = 0,
  kPlatformCueParticle = 1,
  kPlatformCueShake = 2,
  kPlatformCueFlag = 3,
  kPlatformCueTimeline = 4,
  kPlatformCueValue = 5,
};

/// Map object kinds the world places.
enum PlatformMapKind : std::int32_t {
  kPlatformMapPlayerStart = 1,
  kPlatformMapCheckpoint = 2,
  kPlatformMapEnemy = 3,
  kPlatformMapItem = 4,
  kPlatformMapNpc = 5,
  kPlatformMapDoor = 7,
  kPlatformMapExit = 8,
  kPlatformMapGoal = 9,
  kPlatformMapTrigger = 10,
  kPlatformMapPlatform = 11,
  kPlatformMapCameraZone = 12,
};

struct PlatformActor {
  std::int32_t id = 0;
  std::int32_t type = -1;  ///< index into the object types; -1 the player
  std::int32_t kind = kPlatformActorEnemy;
  std::string key;  ///< the map object's name it came from
  PlatformBody body;
  float homeX = 0, homeY = 0;
  std::int32_t hp = 0, maxHp = 0;
  std::int32_t image = 0;
  std::int32_t animState = 0;
  float animTime = 0;
  float invincible = 0;
  float jumpTimer = 0;
  bool alive = true;
  bool inPlay = true;
  bool dormant = false;
  bool enabled = true;
  std::string when;
  ActorProgramState program;
  ShotEmitter2D emitter;
  std::int32_t spawnFacing = 1;
  bool respawn = false;
  bool once = false;
  std::string eventName;
  float bobTime = 0;
  bool leaving = false;
  bool homeLeft = false;

  PlatformActor() {
    body.width = 12;
    body.height = 24;
  }
};

struct MovingPlatform {
  std::int32_t id = 0;
  MovingPlatformDef def;
  float x = 0, y = 0;
  float previousX = 0, previousY = 0;
  bool active = true;
  bool enabled = true;
  bool frozen = false;
  float vx = 0, vy = 0;
  ActorProgramState program;
  float animTime = 0;
  PlatformPathDef pathDef;  ///< the definition's path, speed, wait and loop
  PlatformPath path;
};

struct PlatformZone {
  std::int32_t kind = kPlatformMapCheckpoint;
  std::string name, type, event, when, need;
  float x = 0, y = 0, w = 0, h = 0;
  bool once = false;
  bool enabled = true;
  bool unlocked = true;
  bool playerInside = false;
  bool consumed = false;
  bool reached = false;
  std::int32_t image = 0;
  std::int32_t animState = 0;
  float animTime = 0;
};

struct PlatformEvent {
  std::string word;
  std::int32_t actorId = 0;
  float x = 0, y = 0;
  std::int32_t value = 0;
  bool stops = false;
};

struct PlatformCue {
  std::int32_t kind = kPlatformCueSound;
  std::string name;
  float x = 0, y = 0;
  float a = 0, b = 0;
};

struct PlatformTimer {
  std::string name;
  float period = 0, left = 0;
  bool repeat = false;
};

struct TileEdit {
  std::int32_t layer = 0;  ///< -1 the collision layer
  std::int32_t x = 0, y = 0;
  std::int32_t value = 0;
};

struct ItemEffect {
  std::int32_t heal = 0, lives = 0, score = 0;
};

/// The world playing itself: the player walked from one waypoint object to
/// the next, jumping at gaps, hazards and walls.
struct PlatformAutoPilot {
  bool enabled = false;  ///< only the script call changes it
  std::int32_t nextWaypoint = 0;
  float stuckTime = 0;
  float lastX = 0, lastY = 0;
  std::int32_t jumpFrames = 0;
  bool jumpHeld = false;
  bool started = false;
  std::int32_t targetPlatform = -1;
  std::int32_t lastUsedWaypoint = -1;

  /// Every field but enabled back to its start.
  void Clear();
  /// Overwrites the frame with this step's input for the world's player.
  static void Drive(PlatformAutoPilot& pilot, const PlatformWorld2D& world, Game2DInputFrame& input);
  /// True without a bound view; else a floor within 64 pixels below.
  static bool HasGroundBelow(const PlatformWorld2D& world, float x, float y);
};

/// Sounds, particles and the like the world asks the host to play.
class PlatformWorld2D {
 public:
  static constexpr std::size_t kQueueLimit = 1024;
  /// Actors the world holds at most (the player among them); spawns past
  /// it are refused and noted in `refusedSpawns`.
  static constexpr std::size_t kMaxActors = 1024;
  using ConditionEvaluator = std::function<bool(const std::string& text)>;

  /// The world's moving platforms as the solids its bodies meet.
  class SolidsView final : public IPlatformSolids2D {
   public:
    ~SolidsView() override = default;
    int Count() const override { return static_cast<int>(indices.size()); }
    int IdAt(int i) const override { return At(i).id; }
    CollisionRect2D BoundsAt(int i) const override {
      const MovingPlatform& p = At(i);
      return {p.x, p.y, p.def.width, p.def.height};
    }
    bool FlagsAt(int i) const override { return At(i).def.oneWay; }
    PlatformSolidDelta DeltaAt(int i) const override {
      const MovingPlatform& p = At(i);
      return {p.x - p.previousX, p.y - p.previousY};
    }

    const std::vector<MovingPlatform>* platforms = nullptr;
    std::vector<std::int32_t> indices;

   private:
    const MovingPlatform& At(int i) const { return (*platforms)[static_cast<std::size_t>(indices[static_cast<std::size_t>(i)])]; }
  };

  /// A movement program's hold on one actor, for one call.
  class ProgramBridge final : public IActorProgramTarget2D {
   public:
    ProgramBridge(PlatformWorld2D& world, std::size_t index) : m_world(world), m_index(index) {}
    ActorVec2 Position() override;
    void SetPosition(ActorVec2 position) override;
    void SetVelocity(ActorVec2 velocity) override;
    void StartShooting(const std::string& pattern) override;
    void StopShooting() override;
    void Leave(ActorVec2 velocity) override;
    void Vanish() override;
    void FireEvent(const std::string& name) override;

   private:
    PlatformActor& Self() { return m_world.actors[m_index]; }
    PlatformWorld2D& m_world;
    std::size_t m_index;
  };

  /// A movement program's hold on one moving platform, for one call.
  class PlatformProgramBridge final : public IActorProgramTarget2D {
   public:
    PlatformProgramBridge(PlatformWorld2D& world, std::size_t index) : m_world(world), m_index(index) {}
    ActorVec2 Position() override;
    void SetPosition(ActorVec2 position) override;
    void SetVelocity(ActorVec2 velocity) override;
    void StartShooting(const std::string&) override {}
    void StopShooting() override {}
    void Leave(ActorVec2 velocity) override { SetVelocity(velocity); }
    void Vanish() override;
    void FireEvent(const std::string& name) override;

   private:
    MovingPlatform& Self() { return m_world.platforms[m_index]; }
    PlatformWorld2D& m_world;
    std::size_t m_index;
  };

  PlatformWorld2D();
  PlatformWorld2D(const PlatformWorld2D&) = delete;
  PlatformWorld2D& operator=(const PlatformWorld2D&) = delete;

  // ---- members, in the order the world keeps them ----
  TileMap2D map;
  TileCollisionView view;
  PlatformMover mover;
  PlatformController controller;
  FollowCamera2D camera;
  PlatformAutoPilot autoPilot;
  Pcg32 generator;
  std::vector<PlatformActor> actors;
  std::vector<PlatformObjectDef> objectTypes;
  WorldNameIndex objectTypeIndex;  ///< of objectTypes (DefineObjectType keeps it)
  std::deque<ShotPattern2D> patterns;  ///< never moves an element: emitters point into it
  std::deque<ActorProgram> programs;   ///< likewise for program runs
  std::unordered_map<std::string, SparkBurst2D> bursts;
  std::unordered_map<std::string, ItemEffect> itemEffects;
  std::vector<MovingPlatform> platforms;
  std::vector<TileEdit> tileEdits;
  std::vector<std::string> consumedKeys;  ///< survive map entry
  std::string checkpointName;
  PlayerAttack attack;
  ActorAnimTable playerImages{};
  ConditionEvaluator conditionEvaluator;
  /// The collision pass's time since the host last asked (TakeCollideMs):
  /// the profiler's collide column of a platform frame.
  double collideMs = 0;
  BulletPool2D bullets{4096};
  SparkPool2D sparks{2048};
  EventActionMap eventActions;
  CollisionMatrix32 layers;
  SpatialHash2D broadPhase{64};
  std::deque<PlatformEvent> events;
  std::deque<PlatformCue> cues;
  std::vector<PlatformTimer> timers;
  SolidsView solids;
  std::vector<PlatformZone> zones;
  std::vector<PlatformActor> pending;
  std::vector<SpatialEntry2D> candidates;
  std::vector<std::int32_t> playerHits;
  std::vector<std::int32_t> meleeHits;
  bool inUpdate = false;
  float startX = 0, startY = 0;
  std::int32_t startFacing = 1;
  std::int32_t playerImage = 0;
  float attackTimer = 0, hurtTimer = 0, respawnTimer = 0;
  float viewWidth = 640, viewHeight = 360;
  float activeMargin = -2;
  std::int32_t nextActorId = 1;
  std::int32_t nextPlatformId = 1;
  std::int32_t playerId = 0;
  std::int32_t lives = 3;
  std::int32_t score = 0;
  double time = 0;
  SpawnRefusals2D refusedSpawns;  ///< since the host last took them

  /// Back to a new world's state; the generator and the view size stay.
  void Reset();

  // ---- definitions ----
  /// Replaces the type of exactly the same name (its index kept), else
  /// appends it: its index.
  std::int32_t DefineObjectType(const PlatformObjectDef& type);
  std::int32_t FindObjectType(std::string_view name) const;
  const PlatformObjectDef* TypeAt(std::int32_t index) const;
  std::int32_t DefinePattern(const ShotPattern2D& pattern);
  std::int32_t FindPattern(std::string_view name) const;
  std::int32_t FindProgram(std::string_view name) const;
  /// Merges the text's programs; false with one "line N: message" line per
  /// problem (what parsed is kept either way).
  bool LoadMoves(std::string_view text, std::string& problems);
  void DefineBurst(const std::string& name, const SparkBurst2D& burst) { bursts[name] = burst; }
  void EmitBurst(const std::string& name, float x, float y);
  std::int32_t DefineBullet(const BulletType2D& type) { return bullets.DefineType(type); }
  void SetItemEffect(const std::string& item, std::int32_t heal, std::int32_t livesDelta, std::int32_t scoreAdd) {
    itemEffects[item] = ItemEffect{heal, livesDelta, scoreAdd};
  }
  void SetPlayerAttack(const PlayerAttack& value) { attack = value; }
  void SetPlayerAnims(const ActorAnimTable& images) { playerImages = images; }

  // ---- actors and platforms ----
  /// 0 for an index outside the types, and when the world holds
  /// kMaxActors actors; during an update the actor waits in the pending
  /// spawns.
  std::int32_t SpawnActor(std::int32_t typeIndex, float x, float y, std::int32_t facing, const MapObject2D* object,
                          bool dropped, SpawnSource2D source = SpawnSource2D::Script);
  /// 0 for an unknown name.
  std::int32_t Spawn(std::string_view typeName, float x, float y, std::int32_t facing);
  std::int32_t AddPlatform(const MovingPlatformDef& def);
  const MovingPlatform* FindPlatform(std::int32_t id) const;
  void FlushSpawns();
  void CompactActors();

  // ---- settings ----
  void SetSeed(std::uint64_t seed) { generator.Seed(seed); }
  void SetView(float width, float height);
  void SetActiveMargin(float margin) { activeMargin = margin; }

  // ---- tiles ----
  bool HasMap() const { return map.width > 0 && map.height > 0; }
  std::uint32_t TileAt(std::int32_t layer, std::int32_t x, std::int32_t y) const { return map.CellAt(layer, x, y); }
  /// -1 for "collision" in any case, a tile layer by exact name, else a
  /// layer number; -2 for none.
  std::int32_t LayerIndex(std::string_view name) const;
  bool SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t value);

  // ---- queries ----
  PlatformActor* Player();
  const PlatformActor* Player() const;
  std::int32_t PlayerHp() const;
  std::int32_t PlayerMaxHp() const;
  CameraPoint2D PlayerPosition() const;
  CameraPoint2D PlayerDrawPosition(float alpha) const;
  bool OnGround() const;
  std::int32_t ActorCount(std::int32_t kind) const;
  std::int32_t ActorIndexById(std::int32_t id) const;
  double TakeCollideMs() {
    const double ms = collideMs;
    collideMs = 0;
    return ms;
  }
  CameraRect2D ActiveArea() const;
  bool EvalCondition(const std::string& text) const;

  // ---- the step ----
  void Step(const Game2DInputFrame& input, float dt);
  void UpdateActivity();
  void StepPlatforms(float dt);
  void StepActors(float dt);
  void StepEnemy(PlatformActor& actor, const PlatformObjectDef* type, float dt, CameraPoint2D playerCentre,
                 bool targetable);
  void StepBullets(float dt);
  void UpdateAnimations(float dt);
  void UpdateZoneImages(float dt);
  static std::int32_t AnimImage(const ActorAnimTable& slots, std::int32_t state, std::int32_t fallback);

  // ---- events, zones, timers and map entry ----
  void PushEvent(const std::string& word, std::int32_t actorId, float x, float y, std::int32_t value, bool stops);
  void PushScriptEvent(const std::string& word, bool stops);
  void QueueCue(std::int32_t kind, const std::string& name, float x, float y, float a, float b);
  bool PollEvent(PlatformEvent& out);
  bool PollCue(PlatformCue& out);
  bool HasStopEvent() const;
  /// "clear", "dead", and words beginning "talk:", "timer:", "trigger:",
  /// "door:" or "exit:".
  static bool IsStopEventName(std::string_view word);
  /// A program's event word: the name itself when it holds a colon, else
  /// "custom:" and the name.
  static std::string ProgramEventWord(const std::string& name);
  std::string QualifiedKey(const std::string& name) const;
  bool IsConsumed(const std::string& name) const;
  void ConsumeKey(const std::string& name);
  void SetTimer(const std::string& name, float seconds, bool repeat);
  void StepTimers(float dt);
  bool SetCheckpoint(const std::string& name);
  void RefreshConditions();
  void UpdateZones(bool interactPressed, bool& interacted);
  void UpdateZoneOccupancy();
  /// False with "map is empty" or "entry not found: " + entry, the world
  /// then unchanged; true with the warnings ("; "-joined) otherwise.
  bool EnterMap(const TileMap2D& entered, const std::string& entry, std::string& message);
  bool FindStart(const std::string& entry, float& x, float& y, std::int32_t& facing) const;
  static std::int32_t ReadFacing(const MapObject2D& object, std::int32_t fallback);
  void PlaceMapObject(const MapObject2D& object, std::string& warnings);

  // ---- the player and contacts ----
  std::uint32_t StepPlayer(const Game2DInputFrame& input, float dt);
  void HurtPlayer(std::int32_t damage, std::int32_t direction);
  void PlayerMiss();
  void Respawn();
  std::int32_t SetPlayer(std::int32_t image, float width, float height);
  void PlacePlayer(float x, float y, std::int32_t facing);
  void SetLives(std::int32_t n);
  void SetHp(std::int32_t n);
  void SetInvincible(float seconds);
  void Collide(const Game2DInputFrame& input, std::uint32_t controllerFlags);
  void KillActor(std::size_t index, bool reward);
  void KillById(std::int32_t id, bool reward);
  void PickUp(std::size_t index);
  void DamageActor(std::size_t index, std::int32_t damage);

 private:
  void StartEmitterPattern(ShotEmitter2D& emitter, const std::string& pattern);
  void RunEventActions(const std::string& word, float x, float y, bool& stops);
  void ResetAtHome(PlatformActor& actor);
  void RemoveSilently(PlatformActor& actor);
  void WriteTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t value);
};

}  // namespace torvex
