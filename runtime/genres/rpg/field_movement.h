// How things walk on the RPG field: the movement options with their text
// keys, the grid mover (the player in grid mode and every NPC), the free
// mover with its body box, and the field's directions and walkable codes.
// Movers read the collision view and a blocker that claims occupied cells;
// cells outside the map are walls for them whatever the map's edges say.
// Plain values; used on the frame thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/game2d/worlds/tile_collision_view.h"

namespace torvex::rpg {

/// A position in map pixels.
struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
};

inline constexpr std::int32_t kFieldDown = 0, kFieldLeft = 1, kFieldRight = 2, kFieldUp = 3;

struct FieldDelta {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

/// (0, +1), (-1, 0), (+1, 0), (0, -1) for down, left, right, up; (0, 0) else.
FieldDelta DirectionDelta(std::int32_t dir);
/// Down <-> up, left <-> right; 0 for anything else.
std::int32_t OppositeDirection(std::int32_t dir);
/// "down", "left", "right", "up"; "down" for anything else.
std::string_view DirectionName(std::int32_t dir);
/// Spaces and tabs removed, A-Z folded: exactly one of the four names.
bool ParseDirection(std::string_view text, std::int32_t* dir);
/// Codes 0, 5 and 20..29 are floor; everything else is a wall.
bool FieldCodeWalkable(std::uint32_t code);

/// Whole values as integers ("80", "-3"); others with trailing zeros cut ("2.5").
std::string FormatFieldNumber(float value);

/// (column, row) -> the cell is taken by something else.
using FieldBlocker = std::function<bool(std::int32_t, std::int32_t)>;

/// The cell of a foot point; 0 on an axis whose tile size is not positive.
std::int32_t FieldCellX(float x, std::int32_t tileWidth);
std::int32_t FieldCellY(float y, std::int32_t tileHeight);

struct FieldOptions {
  bool free = false;         ///< "move": "grid" or "free"
  float walkSpeed = 80.0f;   ///< "walk_speed", pixels per second
  float dashRate = 2.0f;     ///< "dash_rate"
  std::int32_t turnFrames = 4;  ///< "turn_frames"
  float bodyWidth = 12.0f;   ///< "body_w"
  float bodyHeight = 8.0f;   ///< "body_h"
  std::int32_t follow = 0;   ///< "follow", 0..3
  bool encounter = true;     ///< "encounter"

  /// The option's text; false for a key that is none of the above.
  bool Get(std::string_view key, std::string* out) const;
  /// False (nothing changed) for an unknown key or a refused value.
  bool Set(std::string_view key, std::string_view value);
};

struct MoveResult {
  bool moved = false;
  bool stepped = false;
  bool turned = false;
  bool bumped = false;
  std::int32_t cellX = 0;
  std::int32_t cellY = 0;
  bool started = false;
};

/// Cell-to-cell walking: a step is one tile long; distance left over at the
/// end of a step is carried into the next one while the input stays held.
class GridActor final {
 public:
  void Init(std::int32_t cellX, std::int32_t cellY, std::int32_t facing, std::int32_t tileWidth,
            std::int32_t tileHeight);
  /// One update; `dir` -1 for no input. `blocker` may be empty.
  MoveResult Update(std::int32_t dir, bool dash, float dashRate, float dt, const TileCollisionView& view,
                    const FieldBlocker& blocker);
  bool CanStep(std::int32_t dir, const TileCollisionView& view, const FieldBlocker& blocker) const;
  /// progress / step length while moving; 1 standing.
  float StepProgress() const;
  Point2 CellFoot(std::int32_t column, std::int32_t row) const;

  float x = 0.0f, y = 0.0f;
  float prevX = 0.0f, prevY = 0.0f;
  std::int32_t cellX = 0, cellY = 0;
  std::int32_t fromX = 0, fromY = 0;
  std::int32_t tileWidth = 16, tileHeight = 16;
  std::int32_t facing = kFieldDown;
  std::int32_t moveDir = kFieldDown;
  bool moving = false;
  bool arrived = false;
  bool turning = false;
  float speed = 80.0f;
  float progress = 0.0f;
  float carry = 0.0f;
  std::int32_t turnFrames = 0;
  std::int32_t holdCount = 0;
  std::int32_t heldDir = -1;

 private:
  void Advance(float distance, MoveResult* result);
};

/// Pixel walking with a body box [x - width/2, x + width/2) x [y - height, y)
/// that stops flush on walls and slides round corners it misses by up to
/// four pixels.
class FreeActor final {
 public:
  void Init(Point2 foot, float width, float height, std::int32_t facing);
  MoveResult Update(float ax, float ay, bool dash, float walkSpeed, float dashRate, float dt,
                    const TileCollisionView& view, const FieldBlocker& blocker);
  CollisionRect2D Box() const;

  float x = 0.0f, y = 0.0f;
  float prevX = 0.0f, prevY = 0.0f;
  float width = 12.0f, height = 8.0f;
  std::int32_t facing = kFieldDown;
  float stride = 0.0f;

 private:
  bool MoveAxis(bool vertical, float amount, const TileCollisionView& view, const FieldBlocker& blocker);
  void Nudge(bool vertical, float amount, const TileCollisionView& view, const FieldBlocker& blocker);
};

/// True when a cell the box overlaps is outside the map, a wall, or claimed
/// by the blocker; a right or bottom edge on a cell border stops short of
/// the next cell. False when the view's tile size is not positive.
bool BoxBlocked(const CollisionRect2D& box, const TileCollisionView& view, const FieldBlocker& blocker);

/// The first and last column (or row) a box edge pair overlaps.
void FieldBoxCells(float low, float size, std::int32_t tile, std::int32_t* first, std::int32_t* last);

}  // namespace torvex::rpg
