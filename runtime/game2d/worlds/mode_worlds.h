// The worlds of the shoot-'em-up and the platform mode as the 2D game host
// drives them between games. Neither world has actors yet: each keeps the
// area or size its game opened with, the event actions scripts bound to it,
// the enemy and object types and movement programs defined for it, and
// counts what the host did to it. The shoot-'em-up world also keeps its
// spawn schedule and plays it step by step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_object_def.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace torvex {

/// One row of the shoot-'em-up spawn schedule, and the schedule.
using TimelineEntry = WaveEntry2D;
using ActionTimeline = WaveTimetable2D;
/// One named movement program.
using MoveProgram = ActorProgram;

/// The shoot-'em-up world's kinds and actor classes.
inline constexpr std::int32_t kShmupKindEnemy = 1, kShmupKindItem = 2, kShmupKindTrigger = 3, kShmupKindNpc = 4,
                              kShmupKindProp = 5;
inline constexpr std::int32_t kShmupClassEnemy = 2, kShmupClassItem = 4, kShmupClassTrigger = 5, kShmupClassNpc = 6,
                              kShmupClassProp = 7;

/// An enemy or object type of the shoot-'em-up world.
struct ActionEnemyType {
  std::string name;
  std::int32_t kind = kShmupKindEnemy;
  std::int32_t sprite = 0;
  float radius = 12;
  std::int32_t hp = 1;
  std::string move, shot;
  std::int32_t score = 0;
  std::string drop;
  float dropRate = 0;  ///< 0..1
  std::string event;
  bool returns = false;
  bool boss = false;
  std::int32_t actorClass = kShmupClassEnemy;  ///< an enemy's class follows its kind at spawn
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

struct ActionWorld2D {
  float areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
  std::int32_t resets = 0;
  EventActionMap eventActions;
  std::vector<ActionEnemyType> enemyTypes;
  std::vector<MoveProgram> movePrograms;
  ActionTimeline timeline;

  /// Empties the world and its schedule (the area is kept until set again;
  /// types and programs stay defined).
  void Reset();
  void SetArea(float x, float y, float width, float height) {
    areaX = x;
    areaY = y;
    areaWidth = width;
    areaHeight = height;
  }
  /// Replaces the type of exactly the same name, else appends it: its index.
  std::int32_t DefineEnemy(const ActionEnemyType& type);
  /// Null for an unknown name.
  const ActionEnemyType* FindEnemy(std::string_view name) const;
  bool LoadMoves(std::string_view text, std::string* error) {
    return InstallMovePrograms(text, movePrograms, error);
  }
  /// One fixed step of the schedule: moves its clock on by `dt` and appends
  /// to `due` each row that fell due (rows in time order, equal times in
  /// table order; a spawn row once per spawn, its count 1 in the copy).
  /// After an end row nothing more comes. The number appended.
  std::int32_t AdvanceTimeline(float dt, std::vector<TimelineEntry>& due) { return timeline.Advance(dt, due); }
  /// An end row was played: the stage is over.
  bool StageEnded() const { return timeline.Stopped(); }
};

/// The platform world: its object types and movement programs.
struct PlatformWorld2D {
  std::vector<PlatformObjectDef> objectTypes;
  std::vector<MoveProgram> movePrograms;
  std::int32_t conditionRefreshes = 0;

  /// Replaces the type of exactly the same name, else appends it: its index.
  std::int32_t DefineObjectType(const PlatformObjectDef& type);
  /// Null for an unknown name.
  const PlatformObjectDef* FindObjectType(std::string_view name) const;
  bool LoadMoves(std::string_view text, std::string* error) {
    return InstallMovePrograms(text, movePrograms, error);
  }
  /// Looks again at what depends on game-state values (the world has no
  /// objects yet: only counted).
  void RefreshConditions() { ++conditionRefreshes; }
};

struct PlatformModeHost {
  std::int32_t width = 0, height = 0;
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
