// The shoot-'em-up world: one player ship, enemies, items, triggers,
// talking characters and props (all actors), both sides' bullets, spark
// bursts, the wave timetable, timers, score, lives, bombs, power and graze.
// The 2D game host owns one for the life of the process, resets it when a
// shoot-'em-up game begins or ends, steps it one fixed step at a time and
// then drains its cues and events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/spatial_hash.h"
#include "runtime/game2d/worlds/spawn_refusals.h"
#include "runtime/game2d/worlds/wave_timetable.h"
#include "runtime/game2d/worlds/world_tables.h"

namespace torvex {

/// The part of a world's step that the host times.
enum class WorldPhase2D : std::int32_t { Collide = 0 };

enum ActionActorKind : std::int32_t {
  kActionPlayer = 0,
  kActionEnemy = 1,
  kActionItem = 2,
  kActionTrigger = 3,
  kActionNpc = 4,
  kActionProp = 5,
};

/// What the host does with a cue.
enum CueKind : std::int32_t {
  kCueSound = 0,
  kCueEffect = 1,
  kCueShake = 2,
  kCueSetValue = 3,
  kCueTimeline = 4,
  kCueAddValue = 5,
};

/// True for "clear", "dead" and names beginning with "talk:", "timer:" or
/// "trigger:" (case matters).
bool IsStopEventName(std::string_view name);
/// A movement program's or a timetable row's event word: the name as it
/// is when it holds a ':', else "custom:" and the name.
std::string ShooterEventWord(const std::string& name);

/// A presentation request of the shoot-'em-up world for the host.
struct ShooterCue2D {
  std::int32_t kind = kCueSound;
  std::string name;
  float x = 0, y = 0;
  float a = 0, b = 0;
};

class ActionWorld2D {
 public:
  static constexpr std::size_t kQueueLimit = 1024;
  /// Actors the world holds at most (the player among them); spawns past
  /// it are refused and noted in `refusedSpawns`.
  static constexpr std::size_t kMaxActors = 2048;

  struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
  };

  struct ActorType {
    std::string name;
    std::int32_t kind = kActionEnemy;
    std::int32_t sprite = 0;
    float radius = 12;
    std::int32_t hp = 1;
    std::string move{};  ///< default movement program
    std::string shot{};  ///< pattern fired from spawn
    std::int32_t score = 0;
    std::string drop{};  ///< type spawned on death
    float dropChance = 0;  ///< 0..1
    std::string tag{};     ///< used in event words instead of the name when set
    bool returns = false;  ///< the kill event stops the run
    bool boss = false;
    std::int32_t layer = 2;  ///< 2: by kind
  };

  struct Actor {
    std::int32_t id = 0;
    std::int32_t typeIndex = -1;
    std::int32_t kind = kActionEnemy;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float heading = 90;
    std::int32_t hp = 1;
    std::int32_t layer = 2;
    std::int32_t sprite = 0;
    float radius = 0;
    float age = 0;
    float invincible = 0;
    bool alive = true;
    bool active = true;
    std::int32_t maxHp = 1;
    bool leaving = false;
    std::int32_t programIndex = -1;
    std::int32_t phaseCursor = 0;
    ActorProgramState program;
    ShotEmitter2D emitter;
  };

  struct PlayerConfig {
    std::int32_t sprite = 0;
    float startX = 640, startY = 620;
    float speed = 300, slowSpeed = 150;
    float hitRadius = 3, grazeRadius = 24;
    std::string shot;
    float respawnInvincible = 2;
  };

  struct ItemEffect {
    std::int32_t power = 0, lives = 0, bombs = 0;
  };

  struct PowerLevel {
    std::int32_t threshold = 0;
    std::string pattern, optionPattern;
  };

  struct Event {
    std::string name;
    std::int32_t actorId = 0;
    float x = 0, y = 0;
    std::int32_t value = 0;
    bool stop = false;
  };

  using Cue = ShooterCue2D;

  struct Timer {
    std::string name;
    float period = 0, remaining = 0;
    bool repeat = false;
  };

  struct AutoPilot {
    bool enabled = false;
    float time = 0;
  };

  struct Phase {
    float threshold = 0;  ///< percent of max hp
    std::int32_t program = -1;
  };

  using PhaseCallback = std::function<void(WorldPhase2D, bool begin)>;
  /// Milliseconds of a monotonic clock; only the collision timing reads it.
  using Clock = double (*)();

  /// Movement programs act on one actor through this.
  class ProgramBridge final : public IActorProgramTarget2D {
   public:
    ProgramBridge(ActionWorld2D& world, std::size_t index) : m_world(world), m_index(index) {}
    ActorVec2 Position() override;
    void SetPosition(ActorVec2 position) override;
    void SetVelocity(ActorVec2 velocity) override;
    void StartShooting(const std::string& pattern) override;
    void StopShooting() override;
    void Leave(ActorVec2 velocity) override;
    void Vanish() override;
    void FireEvent(const std::string& name) override;

   private:
    Actor& Self() { return m_world.actors[m_index]; }
    ActionWorld2D& m_world;
    std::size_t m_index;
  };

  explicit ActionWorld2D(Clock clock = nullptr);

  Rect playfield{0, 0, 1280, 720};
  Pcg32 generator;
  std::vector<Actor> actors;
  std::vector<Actor> pending;
  bool iterating = false;
  std::int32_t nextId = 1;
  std::int32_t playerId = 0;
  PlayerConfig player;
  std::vector<ActorType> actorTypes;
  WorldNameIndex actorTypeIndex;  ///< of actorTypes (DefineEnemy keeps it)
  std::deque<ShotPattern2D> patterns;
  std::deque<ActorProgram> programs;
  std::vector<std::vector<Phase>> phaseLists;
  std::unordered_map<std::string, SparkBurst2D> bursts;
  std::int32_t bombDamage = 10;
  float bombInvincible = 3;
  std::vector<PowerLevel> powerLevels;
  std::unordered_map<std::string, ItemEffect> itemEffects;
  std::int32_t power = 0;
  ShotEmitter2D optionEmitter;
  std::int32_t lastClearedRevision = -1;
  PhaseCallback phaseCallback;
  double lastCollideMs = 0;
  double collideMsSum = 0;
  std::vector<SpatialEntry2D> candidates;
  std::vector<std::int32_t> playerHits;
  std::vector<WaveEntry2D> timetableOrders;
  BulletPool2D bullets{4096};
  SparkPool2D sparks{2048};
  WaveTimetable2D timetable;
  EventActionMap eventActions;
  AutoPilot autoPilot;
  CollisionMatrix32 layers;
  SpatialHash2D broadPhase{64};
  std::deque<Event> events;
  std::deque<Cue> cues;
  std::vector<Timer> timers;
  std::int32_t score = 0;
  std::int32_t lives = 3;
  std::int32_t bombs = 0;
  std::int32_t graze = 0;
  double elapsed = 0;
  SpawnRefusals2D refusedSpawns;  ///< since the host last took them

  void Reset();
  void SetPlayfield(const Rect& rect) { playfield = rect; }
  /// The reference seeding on the worlds' increment.
  void Seed(std::uint64_t seed) { generator.Seed(seed); }

  // ---- definitions (each answers the entry's index) ----
  std::int32_t DefineEnemy(const ActorType& type);
  std::int32_t DefineBullet(const BulletType2D& type) { return bullets.DefineType(type); }
  std::int32_t DefinePattern(const ShotPattern2D& pattern);
  void DefineBurst(const std::string& name, const SparkBurst2D& burst) { bursts[name] = burst; }
  /// Programs of a known name get the new commands, the others are added;
  /// false with one "line N: message" line per problem (the programs that
  /// parsed are kept).
  bool LoadMoves(std::string_view text, std::string* problems);
  void SetItemEffect(const std::string& item, const ItemEffect& effect) { itemEffects[item] = effect; }
  void AddPowerLevel(std::int32_t threshold, const std::string& pattern, const std::string& option);
  void ClearPowerLevels() { powerLevels.clear(); }

  // ---- player and stock ----
  std::int32_t SetPlayer(const PlayerConfig& config);
  void SetLives(std::int32_t n);
  void SetBombs(std::int32_t n) { bombs = n < 0 ? 0 : n; }
  void SetBombPower(std::int32_t damage, float seconds) {
    bombDamage = damage >= 1 ? damage : 0;
    bombInvincible = seconds > 0 ? seconds : 0;
  }
  void SetPlayerInvincible(float seconds);
  void SetPower(std::int32_t n);
  std::int32_t PowerLevelIndex() const;

  // ---- actors ----
  /// 0 for an unknown type, and when the world holds kMaxActors actors.
  std::int32_t Spawn(const std::string& type, float x, float y, const std::string& program,
                     SpawnSource2D source = SpawnSource2D::Script, std::int32_t row = 0);
  void SpawnDrop(const std::string& type, float x, float y, SpawnSource2D source = SpawnSource2D::Drop);
  void StartPattern(ShotEmitter2D& emitter, const std::string& pattern);
  void EmitBurst(const std::string& name, float x, float y);
  void Kill(std::size_t index, bool award);
  void KillById(std::int32_t id, bool award);
  Actor* ActorById(std::int32_t id);
  std::int32_t ActorIndexById(std::int32_t id) const;
  const ActorType* ActorTypeAt(std::int32_t index) const;
  std::int32_t FindActorType(std::string_view name) const;
  std::int32_t FindPattern(std::string_view name) const;
  std::int32_t FindMove(std::string_view name) const;
  std::int32_t CountActors(std::int32_t kind) const;

  // ---- queues and timing ----
  void QueueCue(std::int32_t kind, const std::string& name, float x, float y, float a, float b);
  bool PollCue(Cue& out);
  bool PollEvent(Event& out);
  bool HasStopEvent() const;
  double TakeCollideMs() {
    const double sum = collideMsSum;
    collideMsSum = 0;
    return sum;
  }
  /// Runs the event's bound actions, then queues it.
  void PushEvent(const std::string& name, std::int32_t actor_id, float x, float y, std::int32_t value, bool stop);
  void PushScriptEvent(const std::string& name, bool stop);
  /// Replaces the timer of that name; 0 or fewer seconds only cancel it.
  void AddTimer(const std::string& name, float seconds, bool repeat);

  // ---- the step ----
  void Step(const Game2DInputFrame& input, float dt);
  void AutoPilotInput(Game2DInputFrame& out);

 private:
  void RebuildPhases();
  void StepPlayer(const Game2DInputFrame& input, float dt);
  void FlushSpawns();
  void StepActors(float dt);
  void CheckPhase(Actor& actor);
  void Collide(const Game2DInputFrame& input);
  void PlayerHit();
  void UseBomb();
  void ApplyItemEffect(const Actor& item, const ActorType& type);
  void StepTimers(float dt);
  void CompactActors();
  void RunEventActions(const std::string& name, float x, float y, bool& stop);
  Actor* Player();
  const std::string& TagOrName(const ActorType& type) const { return type.tag.empty() ? type.name : type.tag; }

  Clock m_clock;
};

}  // namespace torvex
