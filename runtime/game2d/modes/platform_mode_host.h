// The platform mode's host, part of the 2D game host for the life of the
// process: it owns the platformer world and what the world does not keep for
// itself (the drawn copy of the entered map and its tile state, the images
// of its tilesets and backgrounds, four background slots, the view size and
// camera bounds), answers the world's map conditions, carries the map test
// play and its hot reload, and draws the mode. It relays script calls and
// never interprets the world's rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/game2d/state/map_conditions.h"
#include "runtime/game2d/worlds/platform_world.h"
#include "runtime/game2d/worlds/platform_world_parts.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

class GameState;
class IGame2DPlatformServices;
struct Game2DResumeState;

/// The map name's file part without a ".txt" or ".tsf" ending (any case;
/// a name that is only the ending keeps it). Letters keep their case.
std::string MapNameKey(std::string_view path);

/// One tileset's picture: its image number (-1 none) and size.
struct PlatformTilesetImage {
  std::int32_t image = -1;
  std::int32_t width = 0, height = 0;
};

/// A background slot: a sheet sprite (non-zero) or a map image, how it
/// follows the camera and how it repeats (0 none, 1 across, 2 across and
/// down), and where its first copy lies.
struct PlatformBackgroundSlot {
  bool enabled = false;
  std::uint32_t sprite = 0;
  std::int32_t image = -1;
  std::int32_t width = 0, height = 0;
  float parallaxX = 0, parallaxY = 0;
  std::int32_t repeat = 1;
  float offsetX = 0, offsetY = 0;
};

/// The view a platform frame is drawn with: the camera between steps, and
/// whole pixels from a pixel scale of 2 up.
MapView2D MakeDrawView(const FollowCamera2D& camera, float alpha, std::int32_t pixel_scale, float zoom, float shake_x,
                       float shake_y);

class PlatformModeHost {
 public:
  /// Fills the text of the map under test; false when it cannot be had.
  using TestMapReader = std::function<bool(std::string& text)>;

  PlatformModeHost();
  PlatformModeHost(const PlatformModeHost&) = delete;
  PlatformModeHost& operator=(const PlatformModeHost&) = delete;

  PlatformWorld2D world;
  TileMap2D map;  ///< the drawn copy; layer alpha and visibility live here
  TileMapState2D tileState;
  std::vector<PlatformTilesetImage> tilesetImages;
  std::unordered_set<std::string> areaNames;
  std::array<PlatformBackgroundSlot, 4> backgrounds{};
  bool mapLoaded = false;
  std::string mapName;
  std::int32_t seenRevision = 0;
  std::uint64_t seenEdits = 0;
  std::int32_t viewWidth = 640, viewHeight = 360;
  CameraRect2D bounds;
  bool customBounds = false;
  bool placeholders = false;
  std::uint32_t tileQuadsDrawn = 0;
  std::vector<vk2d::SpriteInstance2D> scratchQuads;
  // The map test play: kept across resets for the whole run.
  std::string testPlayKey;
  TestMapReader testPlayReader;
  TestMapReader hotReloadCheck;
  double nextReloadCheck = 0;
  bool hasTestStart = false;
  float testStartX = 0, testStartY = 0;

  /// The game variables the map conditions and the HUD read (may be null).
  void SetGameState(const GameState* state) { m_state = state; }

  void Reset();
  /// Each side at least 16; the world gets the size at once.
  void SetViewSize(std::int32_t width, std::int32_t height);
  /// Loads the trimmed name ("\\" read as "/", "game2d/map/" before a name
  /// without a folder) or the map under test when the name matches its key,
  /// then places it. False with the reason in `error`.
  bool LoadMap(const std::string& name, const std::string& entry, IGame2DPlatformServices& services,
               std::string* error);
  /// Parses and enters a map text under `name`.
  bool PlaceMap(const std::string& name, const std::string& text, const std::string& entry,
                IGame2DPlatformServices& services, std::string* error);
  std::int32_t MapColor() const { return map.color; }

  /// -2 none (also empty); -1 "collision" in any case; 1 to 3 digits the
  /// index when below the layer count; else the exact layer name.
  std::int32_t ResolveLayerRef(std::string_view text) const;
  /// False for an index outside the layers; alpha held to 0..1 (NaN 1).
  bool SetLayerAlpha(std::int32_t index, float alpha);
  bool SetLayerVisible(std::int32_t index, bool visible);
  /// The world's cell, then the drawn copy; false without a map, outside it
  /// or for a bad layer.
  bool SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value);
  /// Bounds in force only when width and height are above 0 (else the map's
  /// rectangle); the camera follows at once.
  void SetCameraBounds(float x, float y, float w, float h);
  void ApplyCamera();
  /// False for a slot outside 0..3; sprite 0 clears the slot.
  bool SetBackground(std::int32_t slot, std::uint32_t sprite, float parallax_x, float parallax_y, std::int32_t repeat);
  /// Replays the world's tile edits into the drawn copy when they changed.
  void SyncMapEdits();
  /// A blank text is true; else the game variables' evaluation, an
  /// unreadable one false (reported once per text).
  bool EvaluateMapCondition(const std::string& text) const;

  // ---- saves made during a conversation ----
  /// The state a save keeps: map, checkpoint, hp, lives, score, used
  /// once-keys, tile edits (those outside 0..65535 or on layers above 254
  /// left out), time and generator. False without a map or script name.
  bool FillResumeState(const std::string& script_name, Game2DResumeState& state) const;
  /// Enters the saved map (kept when it is the one loaded), then puts the
  /// checkpoint, used keys, tile edits, time, generator, lives, hp and
  /// score back. False with the reason for another mode's state, no map
  /// name or a map that cannot be loaded.
  bool RestoreFromResume(const Game2DResumeState& state, IGame2DPlatformServices& services, std::string* error);

  // ---- the map test play ----
  void SetTestPlayMap(const std::string& path, TestMapReader reader);
  void SetTestStart(bool has_start, float x, float y);
  void SetHotReloadCheck(TestMapReader check);
  /// Asks the check at most every half second and reloads the cells of a
  /// re-saved map.
  void PollHotReload(double time);
  bool ReloadMapTiles(const std::string& text, std::string* error);

  // ---- drawing ----
  void Draw(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, const MapView2D& view,
            std::int32_t screen_width, std::int32_t screen_height, float alpha, float scroll_x, float scroll_y);
  void DrawBackgrounds(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, const MapView2D& view,
                       std::int32_t screen_width, std::int32_t screen_height, float scroll_x, float scroll_y);
  void DrawTileLayers(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, const MapView2D& view,
                      std::int32_t screen_width, std::int32_t screen_height);
  void DrawActors(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, float alpha);
  static void DrawBox(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, int layer, float x, float y,
                      float width, float height, std::uint32_t colour);

 private:
  void ResolveMapImages(IGame2DPlatformServices& services);
  const GameState* m_state = nullptr;
  MapConditionReader m_conditions;
};

/// The platform mode's HUD values: "hp", "max_hp"/"maxhp", "lives",
/// "score", "time" (whole seconds); any other key a game variable.
class PlatformHudSource2D final : public IHudValueSource2D {
 public:
  PlatformHudSource2D(const PlatformWorld2D& world, HudStateReader2D variables)
      : m_world(world), m_variables(std::move(variables)) {}
  std::int64_t Value(const std::string& key) override;
  bool MaxValue(const std::string& key, std::int64_t& max) override;

 private:
  const PlatformWorld2D& m_world;
  HudStateReader2D m_variables;
};

}  // namespace torvex
