// The walking part of the RPG mode: a bound tile map on which the player
// walks (on the grid or freely), NPCs move and talk and the map's spots
// stand. It draws and plays nothing: what it decides leaves through three
// queues (field events, presentation cues, transfer requests) that its owner
// drains after each frame. One per RPG host; frame thread only, no locks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/maps/follow_camera.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/tile_collision_view.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/rpg/field_movement.h"
#include "runtime/genres/rpg/field_npc.h"
#include "runtime/genres/rpg/field_steps.h"

namespace torvex::rpg {

/// Map-object kinds the field gives meaning to.
inline constexpr std::int32_t kFieldKindPlayerStart = 1, kFieldKindNpc = 5, kFieldKindWaypoint = 6,
                              kFieldKindDoor = 7, kFieldKindExit = 8, kFieldKindCameraZone = 12,
                              kFieldKindChest = 13, kFieldKindSign = 14, kFieldKindStairs = 15,
                              kFieldKindEvent = 16, kFieldKindSavePoint = 17;
inline constexpr std::uint8_t kFieldHazardCode = 5;

/// A door, exit, chest, sign, stairs, event or save point of the map.
struct FieldSpot {
  std::int32_t kind = 0;
  std::string name;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  std::int32_t cellX = 0, cellY = 0;
  std::string sprite;
  bool enabled = true;
  bool done = false;
  std::int32_t objectIndex = 0;
};

/// [x, x + width) x [y, y + height).
bool FieldSpotContains(const FieldSpot& spot, Point2 point);

struct FieldSpotProps {
  std::string when;
  std::string need;
  std::string event;
  std::string to;
  std::string entry;
  std::string dir;
  std::string se;
  std::string talk;
  std::string text;
  bool once = false;
  bool touch = true;
  bool inside = false;
  bool solid = false;
};

struct FieldEvent {
  std::string name;
  std::int32_t reserved = 0;
  float x = 0.0f, y = 0.0f;
  std::int32_t objectIndex = 0;
  bool blocking = false;
};

struct FieldCue {
  std::int32_t kind = 0;  ///< 0 sound, 1 particle, 2 shake, 3 flag, 4 timeline, 5 add
  std::string text;
  float x = 0.0f, y = 0.0f;
  float a = 0.0f, b = 0.0f;
};

struct FieldTransfer {
  std::string map;
  std::string entry;
  std::int32_t dir = 0;
  bool hasDir = false;
  std::string se;
};

struct FieldTimer {
  std::string name;
  float period = 0.0f;
  float remaining = 0.0f;
  bool repeat = false;
};

struct TileChange {
  std::int32_t layer = -1;
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t value = 0;
};

/// True for the words the field raises itself: "talk:", "event:", "save:",
/// "menu:", "door:", "exit:" prefixes and "defeat".
bool IsFieldEventWord(std::string_view word);

/// The done key of a map object: map name + "." + object name.
std::string MakeDoneKey(std::string_view mapName, std::string_view objectName);

class FieldWorld2D final {
 public:
  static constexpr std::size_t kMaxQueued = 1024;

  FieldWorld2D();
  FieldWorld2D(const FieldWorld2D&) = delete;
  FieldWorld2D& operator=(const FieldWorld2D&) = delete;

  void Reset();
  /// Binds a copy of the map and places the player; the problems of a usable
  /// map go to `report` ("; " between). False only for an empty map.
  bool BindMap(const TileMap2D& source, std::string_view entry, std::string* report);
  /// One fixed step; nothing at all when dt is not above 0.
  void Step(const Game2DInputFrame& input, float dt);

  bool PollEvent(FieldEvent* out);
  bool PollCue(FieldCue* out);
  bool PollTransfer(FieldTransfer* out);
  bool HasBlockingEvent() const;
  bool IsPlayerMoving() const;
  /// Every NPC stops talking.
  void EndTalk();

  Point2 PlayerPosition() const;
  std::int32_t PlayerCellX() const;
  std::int32_t PlayerCellY() const;
  std::int32_t PlayerFacing() const;
  Point2 PlayerDrawPosition(float alpha) const;
  Point2 FollowerDrawPosition(std::size_t index, float alpha) const;
  std::int32_t FollowerFacing(std::size_t index) const;
  bool TeleportPlayer(std::int32_t column, std::int32_t row, std::int32_t dir);
  /// Puts back the trail and the party behind the player as a save kept
  /// them, after the player was placed: the first `at.size()` followers
  /// (at most those the options walk) stand there and face `facing`. False,
  /// the followers left as they were, unless the trail holds 4 points and
  /// every point lies on the bound map.
  bool RestoreFollowers(const std::vector<Point2>& savedTrail, const std::vector<Point2>& at,
                        const std::vector<std::int32_t>& facing);
  void SetViewSize(float width, float height);
  bool SetTile(std::int32_t layer, std::int32_t column, std::int32_t row, std::int32_t value);
  std::int32_t TileAt(std::int32_t layer, std::int32_t column, std::int32_t row) const;
  /// Conditions and done flags again; both occupancy grids rebuilt.
  void Refresh();
  bool IsDone(std::string_view key) const;
  void MarkDone(std::string_view key);
  bool TestCondition(std::string_view condition) const;

  /// Applies one definition key to the first NPC with the name.
  bool SetNpcProperty(std::string_view name, std::string_view key, std::string_view value);
  bool SetNpcActive(std::string_view name, bool on);
  /// The check action on one cell; true when something answered.
  bool CheckCell(std::int32_t column, std::int32_t row);
  void PushCue(std::int32_t kind, std::string_view text, Point2 at, float a, float b);
  /// Runs the event's action list, then queues it; past the queue's size the
  /// oldest event that does not block goes (the oldest of all when each does).
  void FireEvent(std::string_view name, Point2 at, std::int32_t objectIndex, bool blocking);
  /// An event at the player's foot point without object.
  void PushEvent(std::string_view name, bool blocking);
  /// Every spot's inside flag from the player's touch point.
  void UpdateInsideFlags();
  /// Exits, stairs and touch events at a point; at most one fires. True when one did.
  bool TouchSpots(Point2 point);
  void QueueTransfer(std::size_t spotIndex, std::string_view sound);
  /// Replaces the timers of the name; seconds not above 0 (or NaN) only removes.
  void AddTimer(std::string_view name, float seconds, bool repeat);
  void TickTimers(float dt);
  /// -1 collision, a layer by name, then by its index; -2 for none.
  std::int32_t ResolveLayer(std::string_view layerName) const;
  /// What a finished step does: counting, the step cue, spots (grid mode),
  /// hazard floor and the encounter count.
  void OnStep(bool withSpots);
  /// Inside the bound map, walkable and not taken by a solid spot.
  bool IsWalkableCell(std::int32_t column, std::int32_t row) const;
  /// The bound map's tile size; 16 without a map.
  std::int32_t TileW() const;
  std::int32_t TileH() const;

  Pcg32 rng;
  FieldOptions options;
  TileMap2D map;
  TileCollisionView collision;
  bool mapLoaded = false;
  GridActor grid;
  FreeActor free;
  std::vector<FieldNpc> npcs;
  std::vector<FieldSpot> spots;
  std::vector<Point2> followerPos;
  std::vector<std::int32_t> followerFacing;
  std::vector<std::string> doneKeys;
  std::function<bool(std::string_view)> condition;
  FollowCamera2D camera;
  std::deque<FieldEvent> events;
  std::deque<FieldCue> cues;
  std::deque<FieldTransfer> transfers;
  double elapsed = 0.0;
  std::int32_t steps = 0;
  float viewWidth = 1280.0f;
  float viewHeight = 720.0f;
  std::vector<FieldSpotProps> spotProps;
  std::vector<std::uint8_t> solidGrid;
  std::vector<std::uint8_t> npcGrid;
  std::vector<Point2> trail;
  std::vector<Point2> followerPrev;
  FieldBlocker playerBlocked;
  FieldBlocker npcBlocked;
  std::vector<TileChange> tileChanges;
  EncounterTable encounters;
  FieldAutoPilot autoPilot;
  EventActionMap eventActions;
  std::vector<FieldTimer> timers;
  bool freeMode = false;
  bool bumpedLast = false;
  bool activeMargin = true;
  std::int32_t npcsUpdated = 0;
  std::int32_t lastAxis = 0;
  bool xHeld = false;
  bool yHeld = false;
  bool stopMove = false;

 private:
  bool CellInside(std::int32_t column, std::int32_t row) const;
  std::size_t CellIndex(std::int32_t column, std::int32_t row) const;
  void BindObject(std::size_t index, std::string* report, std::vector<std::pair<std::int32_t, std::string>>* skipped);
  void PlacePlayer(std::int32_t column, std::int32_t row, std::int32_t facing);
  void MarkNpcCells(const FieldNpc& npc, std::int32_t amount);
  void RebuildSolidGrid();
  void RebuildNpcGrid();
  void ResetFollowers();
  void UpdateFollowers();
  std::int32_t GridDirection(const Game2DInputFrame& input);
  void CheckAction();
  void MovePlayer(const Game2DInputFrame& input, float dt);
  void UpdateNpcs(float dt);
  Point2 CameraTarget() const;
  std::string DoneKey(const FieldSpot& spot) const;
  bool OnBodyCells(std::int32_t column, std::int32_t row) const;
  bool CheckSpots(std::int32_t column, std::int32_t row);
  void RunEventActions(const std::vector<EventAction>& actions, Point2 at, bool* blocking);
  void RecordTileChange(std::int32_t layer, std::int32_t column, std::int32_t row, std::int32_t value);
};

}  // namespace torvex::rpg
