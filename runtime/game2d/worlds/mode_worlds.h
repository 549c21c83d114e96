// The platform mode's world as the 2D game host drives it between games
// (it has no actors of its own yet: it keeps the size its game opened
// with, the event actions scripts bound to it, the object types and
// movement programs defined for it, and counts what the host did to it);
// the shoot-'em-up world is in action_world.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_object_def.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace torvex {

/// One row of the shoot-'em-up spawn schedule.
using TimelineEntry = WaveEntry2D;
/// One named movement program.
using MoveProgram = ActorProgram;

/// A particle burst as a definition (its position is filled when played).
using BurstType2D = SparkBurst2D;

/// What picking up an item does: (power, lives, bombs) in the shoot-'em-up
/// world, (heal, lives, score) in the platform world.
struct ItemEffect2D {
  std::int32_t first = 0, second = 0, third = 0;
};

/// An actor of a world: what the worlds keep of it until they move it.
struct WorldActor2D {
  std::int32_t id = 0;
  std::int32_t kind = 0;  ///< 0 the player, else the type's kind
  std::string type;
  float x = 0, y = 0;
  std::int32_t facing = 1;  ///< the platform world's: -1 left, 1 right
  std::string move;         ///< the shoot-'em-up world's movement program
  std::int32_t hp = 1;
  bool alive = true;
};

/// The definitions both action worlds keep by exact name (a later one
/// replaces the earlier in place), their actors and the player's counters.
struct ActionWorldCommon2D {
  std::vector<BulletType2D> bulletTypes;
  std::unordered_map<std::string, BurstType2D> bursts;  ///< "" is the default burst
  std::vector<ShotPattern2D> patterns;
  std::unordered_map<std::string, ItemEffect2D> itemEffects;
  std::vector<WorldActor2D> actors;
  std::int32_t nextActorId = 0;
  std::int32_t lives = 3;
  std::int32_t playerId = 0;
  bool autoPilot = false;
  std::int32_t liveBullets = 0;
  float invincible = 0;  ///< the player's seconds left
  double score = 0;

  /// The type's index: replaces the type of exactly the same name, else
  /// appends it.
  std::int32_t DefineBullet(const BulletType2D& type);
  void DefineBurst(const std::string& name, const BurstType2D& burst) { bursts[name] = burst; }
  std::int32_t DefinePattern(const ShotPattern2D& pattern);
  void SetItemEffect(const std::string& item, const ItemEffect2D& effect) { itemEffects[item] = effect; }
  /// Null for an unknown id.
  WorldActor2D* FindActor(std::int32_t id);
  /// A new living actor: its id (above 0).
  std::int32_t AddActor(WorldActor2D actor);
  /// Removes the actor (ids not above 0 and unknown ids are ignored);
  /// with `award` its type's score, as award answers it, is added.
  void RemoveActor(std::int32_t id, const std::function<std::int32_t(const std::string& type)>& award);
  /// Actors of the kind that are alive.
  std::int32_t CountActors(std::int32_t kind) const;
  /// Max(0, s) for the player; nothing without a player.
  void SetInvincible(float seconds);
  /// Forgets actors, counters and definitions (a game begins).
  void ClearPlay();
};

/// Parses "[move name]" sections into `programs` (a known name gets the new
/// steps in place); each faulty line adds a problem, never fatal.
inline void ParseMovePrograms(std::string_view text, std::vector<MoveProgram>& programs,
                              std::vector<ActorProgramProblem>& problems) {
  ParseActorPrograms(text, programs, problems);
}
/// Installs the text's programs into `programs`; true when it had no
/// problem, else `error` lists them one a line ("line N: ...").
bool InstallMovePrograms(std::string_view text, std::vector<MoveProgram>& programs, std::string* error);

/// The platform world: its object types and movement programs.
struct PlatformWorld2D : ActionWorldCommon2D {
  std::vector<PlatformObjectDef> objectTypes;
  std::vector<MoveProgram> movePrograms;
  std::int32_t conditionRefreshes = 0;

  /// Replaces the type of exactly the same name, else appends it: its index.
  std::int32_t DefineObjectType(const PlatformObjectDef& type);
  /// Null for an unknown name.
  const PlatformObjectDef* FindObjectType(std::string_view name) const;
  /// An object of the type at the point facing -1 (left) or 1: its id, 0
  /// for an unknown type.
  std::int32_t SpawnActor(const std::string& type, float x, float y, std::int32_t facing);
  /// Removes the actor (ids not above 0 and unknown ids are ignored); with
  /// the award its type's score is added.
  void Kill(std::int32_t id, bool award);
  /// Max(0, n).
  void SetLives(std::int32_t n) { lives = n < 0 ? 0 : n; }
  bool LoadMoves(std::string_view text, std::string* error) {
    return InstallMovePrograms(text, movePrograms, error);
  }
  /// Looks again at what depends on game-state values (the world has no
  /// objects yet: only counted).
  void RefreshConditions() { ++conditionRefreshes; }
};

/// A background layer of the platform mode: a picture, its parallax and
/// its repeat (0 none, 1 along x, 2 along x and y).
struct PlatformBackground2D {
  std::int32_t frame = 0;
  float parallaxX = 0, parallaxY = 0;
  std::int32_t repeat = 1;
};

struct PlatformModeHost {
  std::int32_t width = 0, height = 0;
  std::array<PlatformBackground2D, 4> backgrounds{};
  std::int32_t resets = 0, begins = 0;
  bool begun = false;
  EventActionMap eventActions;  ///< the platform world's
  PlatformWorld2D world;
  TileMap2D map;
  bool mapLoaded = false;

  void Reset();
  /// Opens the platform world at the game's size.
  void Begin(std::int32_t game_width, std::int32_t game_height) {
    ++begins;
    begun = true;
    width = game_width;
    height = game_height;
  }
  /// Reads a data text by name; false when it cannot.
  using TextReader = std::function<bool(const std::string& name, std::string& text)>;
  /// Reads the trimmed name ("\\" read as "/"; "game2d/map/" before a name
  /// without a folder) and logs the reader's problems as one text. False
  /// with the error ("マップの名前が要ります", "マップを読めません: " + path, or
  /// "マップを読めません（" + name + "。形が違う・頭の行が足りない）" when it
  /// does not parse), the loaded map then unchanged. The option is not used yet.
  bool LoadMap(const std::string& name, const std::string& option, const TextReader& read, std::string* error);
  /// The loaded map's colour, 0xRRGGBB.
  std::int32_t MapColor() const { return map.color; }

  // A map test play: the map of that name is read from the test file, the
  // player may start at a given place, and a watcher may reload the map
  // when the file is saved again. Kept for the life of the process.
  /// Fills the text; false when it cannot.
  using MapFileReader = std::function<bool(std::string& text)>;
  std::string testMapName;
  MapFileReader testMapReader;
  bool hasTestStart = false;
  float testStartX = 0, testStartY = 0;
  MapFileReader testMapWatcher;
  void SetTestMap(const std::string& name, MapFileReader reader) {
    testMapName = name;
    testMapReader = std::move(reader);
  }
  void SetTestStart(bool has_start, float x, float y) {
    hasTestStart = has_start;
    testStartX = x;
    testStartY = y;
  }
  void SetTestMapWatcher(MapFileReader watcher) { testMapWatcher = std::move(watcher); }
};

}  // namespace torvex
