// The platform mode's world as the 2D game host drives it between games
// (it has no actors of its own yet: it keeps the size its game opened
// with, the event actions scripts bound to it, the object types and
// movement programs defined for it, and counts what the host did to it);
// the shoot-'em-up world is in action_world.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/maps/follow_camera.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_object_def.h"
#include "runtime/game2d/worlds/platform_physics.h"
#include "runtime/game2d/worlds/platform_world_parts.h"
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
  /// Max(0, n); a positive count brings a dead player back (Respawn).
  void SetLives(std::int32_t n);
  bool LoadMoves(std::string_view text, std::string* error) {
    return InstallMovePrograms(text, movePrograms, error);
  }
  /// Looks again at what depends on game-state values (the world has no
  /// objects yet: only counted).
  void RefreshConditions() { ++conditionRefreshes; }

  // ---- the entered map, the player, the moving platforms, the camera ----
  TileMap2D map;  ///< the rules' copy of the entered map
  float startX = 0, startY = 0;
  PlatformPhysicsParams params;
  PlatformAttack attack;
  ActorAnimTable playerAnims{};
  std::int32_t playerFrame = 0;
  float playerWidth = 12, playerHeight = 24;
  std::int32_t playerMaxHp = 1;
  bool playerWithoutImage = false;  ///< set up with no image text
  std::string checkpoint;
  float activeMargin = -2;
  FollowCamera2D camera;
  std::vector<MovingPlatform2D> platforms;

  /// Forgets the map, the player's set-up, the platforms and the camera
  /// (the view size is kept).
  void ClearMapPlay();
  /// Takes the map; the start is the object named `entry` (empty: the
  /// first player start), else (0, 0). A player there is put at the start.
  void EnterMap(const TileMap2D& entered, const std::string& entry);
  /// A map with cells is entered.
  bool HasMap() const { return map.width > 0 && map.height > 0; }
  /// Layer -1 the collision code; tile layers the tile number with the
  /// mirror bits; 0 outside.
  std::uint32_t TileAt(std::int32_t layer, std::int32_t x, std::int32_t y) const { return map.CellAt(layer, x, y); }
  /// False outside the map or for a bad layer.
  bool SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value);
  /// The collision code of the cell at that pixel (edge rules outside); 0
  /// without a map.
  std::uint8_t CollisionAt(float px, float py) const;
  /// Creates the player when there is none, else sets it up again: a width
  /// or height not above 0 is 12 or 24; hp min("max_hp", "hp"), at least 1;
  /// placed at the checkpoint, else the start. The player's id.
  std::int32_t SetPlayer(std::int32_t frame, float width, float height);
  /// 0 without a player.
  std::int32_t PlayerHp() const;
  /// At least 1.
  std::int32_t PlayerMaxHp() const { return std::max<std::int32_t>(1, playerMaxHp); }
  /// The top-left corner; (0, 0) without a player.
  CameraPoint2D PlayerPosition() const;
  /// The player lives and a solid, one-way or ladder-top cell is just
  /// below its feet.
  bool OnGround() const;
  /// Nothing without a living player; held to 0 .. the maximum; 0 kills.
  void SetPlayerHp(std::int32_t hp);
  void SetPlayerAttack(const PlatformAttack& value) { attack = value; }
  void SetPlayerAnims(const ActorAnimTable& table) { playerAnims = table; }
  /// False for an empty name or one no object of the map has exactly.
  bool SetCheckpoint(const std::string& name);
  /// Nothing without a player; else it lives again at the checkpoint (when
  /// found) or the start with hp and maximum "max_hp" (at least 1) and
  /// "invincible" seconds of invincibility; bullets are gone.
  void Respawn();
  void SetActiveMargin(float margin) { activeMargin = margin; }
  /// Where actors stay active: -1 (-1.5 .. -0.5) the map with a border as
  /// wide as the larger view side (without a map +-1e7); other negatives
  /// the view widened by a view width left and right and half a view height
  /// up and down; 0 or more the view grown by that many pixels.
  CameraRect2D ActiveRect() const;
  /// The new platform's id (from the actors' ids); it stands at its first
  /// path point.
  std::int32_t AddPlatform(const MovingPlatformDef& def);
  /// Null for an unknown id.
  const MovingPlatform2D* FindPlatform(std::int32_t id) const;
  /// Moves every platform along its path for one step.
  void StepPlatforms(float dt);

 private:
  // The checkpoint's object when it is set and found, else the start.
  CameraPoint2D RevivePoint() const;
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
  TileMap2D map;  ///< the drawn copy; layer alpha and visibility live here
  bool mapLoaded = false;
  CameraRect2D bounds;  ///< the script's camera bounds
  bool customBounds = false;

  void Reset();
  /// Opens the platform world at the game's size.
  void Begin(std::int32_t game_width, std::int32_t game_height) {
    ++begins;
    begun = true;
    width = game_width;
    height = game_height;
    world.camera.SetViewSize(static_cast<float>(game_width), static_cast<float>(game_height));
  }
  /// A layer reference, trimmed: -2 none (also empty); -1 "collision" in
  /// any case; 1 to 3 digits the index when below the layer count; else
  /// the exact layer name.
  std::int32_t ResolveLayerRef(std::string_view text) const;
  /// False for an index outside the layers; alpha held to 0..1 (NaN 1).
  bool SetLayerAlpha(std::int32_t index, float alpha);
  bool SetLayerVisible(std::int32_t index, bool visible);
  /// Writes the world's cell and the drawn copy's; false without a map,
  /// outside it or for a bad layer.
  bool SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value);
  /// Bounds in force only when width and height are above 0 (else the
  /// map's rectangle); the camera follows at once.
  void SetCameraBounds(float x, float y, float w, float h);
  /// The camera's bounds (the script's, else the map's) and, with a player,
  /// the camera on it.
  void ApplyCamera();
  /// Reads a data text by name; false when it cannot.
  using TextReader = std::function<bool(const std::string& name, std::string& text)>;
  /// Reads the trimmed name ("\\" read as "/"; "game2d/map/" before a name
  /// without a folder) and logs the reader's problems as one text. False
  /// with the error ("マップの名前が要ります", "マップを読めません: " + path, or
  /// "マップを読めません（" + name + "。形が違う・頭の行が足りない）" when it
  /// does not parse), the loaded map then unchanged. The option names
  /// the object the player enters at (empty: the map's own start).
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
