// The platform mode's host as the 2D game host drives it between games: the
// size its game opened with, its backgrounds, the drawn copy of the loaded
// map and the map under test; its world is in platform_world.h, the
// shoot-'em-up world in action_world.h.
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
#include "runtime/game2d/worlds/platform_world.h"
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

/// Parses "[move name]" sections into `programs` (a known name gets the new
/// steps in place); each faulty line adds a problem, never fatal.
inline void ParseMovePrograms(std::string_view text, std::vector<MoveProgram>& programs,
                              std::vector<ActorProgramProblem>& problems) {
  ParseActorPrograms(text, programs, problems);
}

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
    world.SetView(static_cast<float>(game_width), static_cast<float>(game_height));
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
  /// without a folder), logs the reader's problems as one text and enters
  /// the map in the world (its warnings logged, a failed entry an error). False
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
