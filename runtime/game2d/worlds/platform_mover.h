// Moves one platformer body (an axis-aligned box anchored at the middle of
// its bottom edge) by its velocity for one fixed step through the tile map's
// collision cells and among moving solids, and reports its contacts. The
// mover chooses no velocities and holds no state: everything lives in the
// body. It reads the view and the solids and must not run while they change.
#pragma once

#include <cstdint>

#include "runtime/game2d/worlds/tile_collision_view.h"

namespace torvex {

struct PlatformBody {
  float x = 0.0f;  ///< centre of the box
  float y = 0.0f;  ///< bottom of the box (the feet)
  float previousX = 0.0f;
  float previousY = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::int32_t facing = 1;
  bool gravity = true;
  bool onGround = false;
  bool onSlope = false;
  bool onOneWay = false;  ///< stood on a one-way cell, a ladder top or a one-way solid
  bool climbing = false;
  bool hitWallLeft = false;  ///< the hit flags describe the last move only
  bool hitWallRight = false;
  bool hitCeiling = false;
  bool crushed = false;
  std::int32_t groundSolidId = 0;  ///< 0 on tiles or nothing
  std::uint8_t groundCode = 0;     ///< 0 on a solid
  float dropTimer = 0.0f;          ///< seconds left of ignoring one-way floors
  float carriedX = 0.0f;           ///< what Carry moved since the last move
  float carriedY = 0.0f;
};

struct PlatformMoveResult {
  bool landed = false;
  bool leftGround = false;
  bool hitCeiling = false;
  bool hitWall = false;
  bool crushed = false;
  bool touchesDamage = false;
  bool touchesKill = false;  ///< kill cells and the map's kill edges
  bool fellOut = false;      ///< wholly below a map whose bottom edge is open
};

struct PlatformSolidDelta {
  float dx = 0.0f;
  float dy = 0.0f;
};

/// The solids a world's bodies meet (its moving platforms), read only.
class IPlatformSolids2D {
 public:
  virtual ~IPlatformSolids2D() = default;
  virtual int Count() const = 0;
  virtual int IdAt(int i) const = 0;
  virtual CollisionRect2D BoundsAt(int i) const = 0;
  /// True for a one-way solid, stood on from above only.
  virtual bool FlagsAt(int i) const = 0;
  /// How far solid i moved this step, already applied to its bounds.
  virtual PlatformSolidDelta DeltaAt(int i) const = 0;
};

/// Neither pointer is owned; without a bound view the body meets solids only
/// (16 x 16 tiles assumed, no cells, no edges).
struct PlatformMover {
  const TileCollisionView* view = nullptr;
  const IPlatformSolids2D* solids = nullptr;

  /// One step of dt seconds; dropRequest drops through the one-way floor the
  /// body stands on.
  PlatformMoveResult Move(PlatformBody& body, float dt, bool dropRequest) const;
  /// Moves the body by what a solid imposes, against the cells, and adds what
  /// it really moved to the body's carried displacement.
  void Carry(PlatformBody& body, float dx, float dy) const;
};

}  // namespace torvex
