/*
 * Moves a body through tiles and solid objects and reports walls, landings, hazards and crushing.
 * Carry shifts a body along with something else and records how far it really went; Move then uses
 * that record for the previous position, pushes the body out of solids, sweeps it in short
 * sub-steps and looks for ground under its feet. Both work through a MoverPass, which holds the
 * view, the solids and a reference to the body, so each sweep starts where the last one ended. A
 * body's x is its centre and its y its feet, with y growing downward.
 */
#include "runtime/game2d/worlds/platform_mover.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {
namespace {

// Slack for float rounding, so that a body resting exactly on an edge is treated as touching it
// and not as being inside.
constexpr float kMoverEps = 0.001f;

bool IsFloorCode(std::uint8_t code) { return code == kCollisionOneWay || code == kCollisionLadderTop; }
bool IsClimbCode(std::uint8_t code) { return code == kCollisionLadder || code == kCollisionLadderTop; }

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool RectsOverlap(const CollisionRect2D& a, const CollisionRect2D& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The best ground found so far, or one candidate for it. A solidId of 0 means the ground is a
// tile.
struct GroundProbe {
  bool found = false;
  float surface = 0.0f;
  std::uint8_t code = 0;
  std::int32_t solidId = 0;
  bool onSlope = false;
  bool onOneWay = false;
};

// One body against the mover's view and solids for the length of one call.
class MoverPass {
 public:
  // An unbound view is treated like none, and tiles then count as 16 by 16 so that sub-steps still
  // have a length.
  MoverPass(const PlatformMover& mover, PlatformBody& body)
      : m_view(mover.view != nullptr && mover.view->IsBound() ? mover.view : nullptr),
        m_solids(mover.solids),
        m_body(body),
        m_tw(m_view != nullptr ? static_cast<float>(m_view->TileWidth()) : 16.0f),
        m_th(m_view != nullptr ? static_cast<float>(m_view->TileHeight()) : 16.0f) {}

  bool HasView() const { return m_view != nullptr; }
  float TileWidth() const { return m_tw; }
  float TileHeight() const { return m_th; }
  const TileCollisionView* View() const { return m_view; }

  std::int32_t Column(float px) const { return CollisionFirstCell(px, m_tw); }
  std::int32_t Row(float py) const { return CollisionFirstCell(py, m_th); }
  std::int32_t LastColumn(float px) const { return CollisionLastCell(px, m_tw); }
  std::int32_t LastRow(float py) const { return CollisionLastCell(py, m_th); }
  // Reads m_view directly, so callers must know that there is a view.
  std::uint8_t Cell(std::int32_t cx, std::int32_t cy) const { return m_view->CellAt(cx, cy); }
  // Gives a world y: the top of the row plus the slope's offset at localX, which is measured from
  // the cell's left edge.
  float SlopeSurface(std::uint8_t code, std::int32_t row, float localX) const {
    return static_cast<float>(row) * m_th + SlopeSurfaceOffset(code, localX, m_tw, m_th);
  }

  int SolidCount() const { return m_solids != nullptr ? m_solids->Count() : 0; }

  // Shrunk by 0.01 on each side, so that a body flush with a wall or floor is not taken to be
  // inside it. The size stops at 0 for tiny bodies.
  CollisionRect2D Inset() const {
    const PlatformBody& b = m_body;
    return {b.x - b.width / 2.0f + 0.01f, b.y - b.height + 0.01f, std::max(b.width - 0.02f, 0.0f),
            std::max(b.height - 0.02f, 0.0f)};
  }

  // Mere contact at the side does not count, or a solid next to the body could serve as its floor
  // or ceiling.
  bool HorizontalOverlap(const CollisionRect2D& s) const {
    const float left = m_body.x - m_body.width / 2.0f;
    const float right = m_body.x + m_body.width / 2.0f;
    return left < s.left + s.width - kMoverEps && s.left + kMoverEps < right;
  }

  bool VerticalOverlap(const CollisionRect2D& s) const {
    return m_body.y - m_body.height < s.top + s.height - kMoverEps && s.top + kMoverEps < m_body.y;
  }

  // One-way solids are skipped, as they can never crush. Passing -1 for `except` leaves no solid
  // out.
  bool OverlapsSolidActor(int except) const {
    const CollisionRect2D inset = Inset();
    for (int i = 0; i < SolidCount(); ++i) {
      if (i == except || m_solids->FlagsAt(i)) continue;
      if (RectsOverlap(inset, m_solids->BoundsAt(i))) return true;
    }
    return false;
  }

  bool InsetInSolidCell() const { return m_view != nullptr && m_view->OverlapsSolid(Inset()); }

  // A wall cell for a sideways sweep: solid, or a slope whose surface at the
  // edge met (localX) rises above what may be climbed over.
  bool BlocksSideways(std::uint8_t code, std::int32_t row, float localX, float low) const {
    if (code == kCollisionSolid) return true;
    return CollisionIsSlope(code) && SlopeSurface(code, row, localX) < low - kMoverEps;
  }

  // Returns 1 for a block on the right, -1 on the left and 0 for none. Tiles are tested only down
  // to `stepUp` above the feet, which lets a body on a slope pass over a small rise.
  int SweepX(float dx, float stepUp) {
    if (dx == 0.0f) return 0;
    PlatformBody& b = m_body;
    const float half = b.width / 2.0f;
    const float top = b.y - b.height;
    const float low = b.y - stepUp;
    bool blocked = false;
    if (dx > 0.0f) {
      const float front = b.x + half;
      const float target = front + dx;
      float stop = target;
      if (m_view != nullptr && top < low) {
        const std::int32_t row_from = Row(top);
        const std::int32_t row_to = LastRow(low);
        // Starts at the column after the one the front edge is in, so a cell already entered does
        // not block. With 16-wide tiles, a front at 30 moving by 6 tests column 2, and a solid
        // cell there stops it at 32.
        for (std::int32_t c = LastColumn(front) + 1; c <= LastColumn(target) && !blocked; ++c) {
          for (std::int32_t r = row_from; r <= row_to; ++r) {
            if (BlocksSideways(Cell(c, r), r, 0.0f, low)) {
              stop = static_cast<float>(c) * m_tw;
              blocked = true;
              break;
            }
          }
        }
      }
      for (int i = 0; i < SolidCount(); ++i) {
        if (m_solids->FlagsAt(i)) continue;
        const CollisionRect2D s = m_solids->BoundsAt(i);
        // Only solids that begin at or beyond the front edge block here; one that already overlaps
        // the body is left to PushOutOfSolids.
        if (front <= s.left + kMoverEps && s.left < stop && VerticalOverlap(s)) {
          stop = s.left;
          blocked = true;
        }
      }
      // The tolerance above can put `stop` slightly behind the front, and max keeps that from
      // moving the body backward.
      b.x = std::max(stop - half, b.x);
      return blocked ? 1 : 0;
    }
    // The same sweep to the left, meeting the right edges of cells and solids, hence m_tw as the
    // local x for slopes.
    const float front = b.x - half;
    const float target = front + dx;
    float stop = target;
    if (m_view != nullptr && top < low) {
      const std::int32_t row_from = Row(top);
      const std::int32_t row_to = LastRow(low);
      for (std::int32_t c = Column(front) - 1; c >= Column(target) && !blocked; --c) {
        for (std::int32_t r = row_from; r <= row_to; ++r) {
          if (BlocksSideways(Cell(c, r), r, m_tw, low)) {
            stop = static_cast<float>(c + 1) * m_tw;
            blocked = true;
            break;
          }
        }
      }
    }
    for (int i = 0; i < SolidCount(); ++i) {
      if (m_solids->FlagsAt(i)) continue;
      const CollisionRect2D s = m_solids->BoundsAt(i);
      const float right = s.left + s.width;
      if (right - kMoverEps <= front && stop < right && VerticalOverlap(s)) {
        stop = right;
        blocked = true;
      }
    }
    b.x = std::min(stop + half, b.x);
    return blocked ? -1 : 0;
  }

  // Lowers the feet by dy or to the highest floor on the way, and returns whether one was met.
  // While dropping, one-way cells, ladder tops and one-way solids are ignored.
  bool SweepDown(float dy, bool dropping) {
    PlatformBody& b = m_body;
    const float target = b.y + dy;
    float stop = target;
    bool hit = false;
    if (m_view != nullptr) {
      const std::int32_t row_from = Row(b.y - kMoverEps);
      const std::int32_t row_to = Row(target);
      const std::int32_t column_from = Column(b.x - b.width / 2.0f);
      const std::int32_t column_to = LastColumn(b.x + b.width / 2.0f);
      for (std::int32_t r = row_from; r <= row_to && !hit; ++r) {
        const float row_top = static_cast<float>(r) * m_th;
        // Only row tops between the feet and the target can be landed on, which is what lets a
        // body rise through a one-way floor. With feet at 32, dy 6 and 16-high tiles, row 1 is
        // skipped for its top at 16 and row 2 is accepted at 32.
        if (row_top < b.y - kMoverEps || row_top > target) continue;
        for (std::int32_t c = column_from; c <= column_to; ++c) {
          const std::uint8_t code = Cell(c, r);
          const bool floor = code == kCollisionSolid ||
                             (!dropping && (code == kCollisionOneWay || (code == kCollisionLadderTop && !b.climbing)));
          if (floor) {
            stop = row_top;
            hit = true;
            break;
          }
        }
      }
      // Slopes are tested under the body's centre alone, and only the first one found counts. It
      // replaces a flat floor when its surface is no lower.
      const std::int32_t column = Column(b.x);
      for (std::int32_t r = row_from; r <= row_to; ++r) {
        const std::uint8_t code = Cell(column, r);
        if (!CollisionIsSlope(code)) continue;
        const float surface = SlopeSurface(code, r, b.x - static_cast<float>(column) * m_tw);
        if (surface >= b.y - kMoverEps && surface <= stop) {
          stop = surface;
          hit = true;
        }
        break;
      }
    }
    for (int i = 0; i < SolidCount(); ++i) {
      if (dropping && m_solids->FlagsAt(i)) continue;
      const CollisionRect2D s = m_solids->BoundsAt(i);
      if (!HorizontalOverlap(s)) continue;
      // The feet were at or above where its top stood before this step.
      const float was_top = std::max(s.top, s.top - m_solids->DeltaAt(i).dy);
      // A solid that rose into the feet still catches them. With its top now at 96 after a dy of
      // -4, was_top is 100, so feet at 99 count as having been above and are set to 96.
      if (b.y <= was_top + kMoverEps && s.top <= target && s.top <= stop) {
        stop = s.top;
        hit = true;
      }
    }
    b.y = hit ? stop : target;
    return hit;
  }

  // Only solid cells and solids that are not one-way stop the head; slopes, one-way floors and
  // ladder tops let it through.
  bool SweepUp(float dy) {
    PlatformBody& b = m_body;
    const float top = b.y - b.height;
    const float target = top + dy;
    float stop = target;
    bool hit = false;
    if (m_view != nullptr) {
      const std::int32_t column_from = Column(b.x - b.width / 2.0f);
      const std::int32_t column_to = LastColumn(b.x + b.width / 2.0f);
      const std::int32_t row_to = Row(target);
      // Starts in the row above the head. With the head at 36, dy -8 and 16-high tiles, a solid
      // cell in row 1 has its bottom at 32 and stops the head there.
      for (std::int32_t r = Row(top + kMoverEps) - 1; r >= row_to && !hit; --r) {
        const float bottom = static_cast<float>(r + 1) * m_th;
        if (bottom > top + kMoverEps || !(target < bottom)) continue;
        for (std::int32_t c = column_from; c <= column_to; ++c) {
          if (Cell(c, r) == kCollisionSolid) {
            stop = bottom;
            hit = true;
            break;
          }
        }
      }
    }
    for (int i = 0; i < SolidCount(); ++i) {
      if (m_solids->FlagsAt(i)) continue;
      const CollisionRect2D s = m_solids->BoundsAt(i);
      if (!HorizontalOverlap(s)) continue;
      const float bottom = s.top + s.height;
      // Where the underside stood before the solid moved down, so that a descending solid still
      // meets a head it has just passed.
      const float was_bottom = std::min(bottom, bottom - m_solids->DeltaAt(i).dy);
      if (was_bottom - kMoverEps <= top && target < bottom && stop < bottom) {
        stop = bottom;
        hit = true;
      }
    }
    // `stop` is where the head ends up, so the height is added to get back to the feet.
    b.y = stop + b.height;
    return hit;
  }

  // The higher surface wins. At equal height a solid with a nonzero id replaces a tile, so that
  // the body is recorded as standing on that solid.
  static void Offer(GroundProbe& ground, const GroundProbe& candidate) {
    if (!ground.found || candidate.surface < ground.surface - kMoverEps ||
        (candidate.solidId != 0 && std::fabs(candidate.surface - ground.surface) <= kMoverEps)) {
      ground = candidate;
      ground.found = true;
    }
  }

  // Searches from the feet down to `reach` without moving the body. Slopes come first, then flat
  // cells if no slope was found, and solids are always compared with the result.
  GroundProbe ProbeGround(float reach, float stepUp, bool dropping) const {
    const PlatformBody& b = m_body;
    GroundProbe ground;
    const float deepest = b.y + reach + kMoverEps;
    if (m_view != nullptr) {
      const std::int32_t column = Column(b.x);
      const std::int32_t row_end = Row(b.y + reach);
      for (std::int32_t r = Row(b.y - kMoverEps); r <= row_end; ++r) {
        const std::uint8_t code = Cell(column, r);
        // A solid cell covers whatever lies below it, so a slope further down is no ground for
        // this body.
        if (code == kCollisionSolid) break;
        if (!CollisionIsSlope(code)) continue;
        const float surface = SlopeSurface(code, r, b.x - static_cast<float>(column) * m_tw);
        if (surface <= deepest) {
          GroundProbe slope;
          slope.surface = surface;
          slope.code = code;
          slope.onSlope = true;
          Offer(ground, slope);
        }
        break;
      }
    }
    // Skipped on a slope, since flat cells under the body's corners would otherwise lift it off
    // the slope's surface.
    if (m_view != nullptr && !ground.found) {
      const std::int32_t column_from = Column(b.x - b.width / 2.0f);
      const std::int32_t column_to = LastColumn(b.x + b.width / 2.0f);
      const std::int32_t row_end = Row(b.y + reach);
      // Begins up to `stepUp` above the feet. Solid cells may raise the body by that much, while
      // one-way cells and ladder tops must be level with the feet or lower.
      for (std::int32_t r = Row(b.y - std::max(stepUp, kMoverEps)); r <= row_end; ++r) {
        const float row_top = static_cast<float>(r) * m_th;
        if (row_top > deepest) break;
        if (row_top < b.y - stepUp - kMoverEps) continue;
        for (std::int32_t c = column_from; c <= column_to; ++c) {
          const std::uint8_t code = Cell(c, r);
          GroundProbe cell;
          cell.surface = row_top;
          if (code == kCollisionSolid) {
            cell.code = kCollisionSolid;
          } else if (IsFloorCode(code) && !dropping && !(code == kCollisionLadderTop && b.climbing) &&
                     row_top >= b.y - kMoverEps) {
            cell.code = code;
            cell.onOneWay = true;
          } else {
            continue;
          }
          Offer(ground, cell);
        }
        if (ground.found) break;
      }
    }
    for (int i = 0; i < SolidCount(); ++i) {
      const bool one_way = m_solids->FlagsAt(i);
      if (dropping && one_way) continue;
      const CollisionRect2D s = m_solids->BoundsAt(i);
      // Solids get no step-up: a top above the feet is not ground, however small the difference.
      if (!HorizontalOverlap(s) || s.top < b.y - kMoverEps || s.top > deepest) continue;
      GroundProbe solid;
      solid.surface = s.top;
      solid.solidId = m_solids->IdAt(i);
      solid.onOneWay = one_way;
      Offer(ground, solid);
    }
    return ground;
  }

  // Moves the body out of solids it overlaps and returns true if a push left it inside a solid
  // cell or another solid. One-way solids do not push.
  bool PushOutOfSolids() {
    PlatformBody& b = m_body;
    bool crushed = false;
    const float half = b.width / 2.0f;
    for (int i = 0; i < SolidCount(); ++i) {
      if (m_solids->FlagsAt(i)) continue;
      const CollisionRect2D s = m_solids->BoundsAt(i);
      if (!RectsOverlap(Inset(), s)) continue;
      const PlatformSolidDelta d = m_solids->DeltaAt(i);
      // The order must match the depths array below, whose index is cast to this type.
      enum { kUp, kRight, kLeft, kDown } side = kUp;
      if (d.dx == 0.0f && d.dy == 0.0f) {
        // Out by the shallowest side; ties go up, right, left, down.
        const float depths[4] = {b.y - s.top, (s.left + s.width) - (b.x - half), (b.x + half) - s.left,
                                 (s.top + s.height) - (b.y - b.height)};
        int best = 0;
        for (int k = 1; k < 4; ++k) {
          if (depths[k] < depths[best]) best = k;
        }
        side = static_cast<decltype(side)>(best);
      } else if (std::fabs(d.dx) > std::fabs(d.dy)) {
        side = d.dx > 0.0f ? kRight : kLeft;
      } else {
        side = d.dy < 0.0f ? kUp : kDown;
      }
      switch (side) {
        case kUp:
          b.y = s.top;
          break;
        case kRight:
          b.x = s.left + s.width + half;
          break;
        case kLeft:
          b.x = s.left - half;
          break;
        case kDown:
          b.y = s.top + s.height + b.height;
          break;
      }
      // Checked right after each push, because a later solid could move the body out again and
      // hide the squeeze.
      if (InsetInSolidCell() || OverlapsSolidActor(i)) crushed = true;
    }
    return crushed;
  }

 private:
  const TileCollisionView* m_view;
  const IPlatformSolids2D* m_solids;
  PlatformBody& m_body;
  float m_tw;
  float m_th;
};

// Rounds up and keeps the count from 1 to 64: a distance of 20 in units of 8 gives 3. The negated
// test also turns NaN into 1, which a plain comparison would let through to the cast.
int SubStepCount(float distance, float unit) {
  const float n = std::ceil(distance / std::max(unit, 1.0f));
  if (!(n >= 1.0f)) return 1;
  return n >= 64.0f ? 64 : static_cast<int>(n);
}

// Leaves position and velocity alone; only the record of what the body stands on is emptied.
void ClearGround(PlatformBody& body) {
  body.onGround = false;
  body.onSlope = false;
  body.onOneWay = false;
  body.groundSolidId = 0;
  body.groundCode = 0;
}

}  // namespace

// The order matters: solids push first, the sweeps follow, then climbing is settled, and the
// ground is probed last because it depends on whether the body still climbs.
PlatformMoveResult PlatformMover::Move(PlatformBody& body, float dt, bool dropRequest) const {
  PlatformMoveResult result;
  MoverPass pass(*this, body);
  const float tw = pass.TileWidth();
  const float th = pass.TileHeight();
  const float w = body.width;
  const float h = body.height;

  const bool was_on_ground = body.onGround;
  // Takes off what Carry added since the last move, so the previous position is the one before
  // carrying. The sums are then cleared for the next step, which means Carry has to come before
  // Move.
  body.previousX = body.x - body.carriedX;
  body.previousY = body.y - body.carriedY;
  body.carriedX = 0.0f;
  body.carriedY = 0.0f;
  body.hitWallLeft = body.hitWallRight = body.hitCeiling = false;

  // Ignoring the floor for one step would not get the feet past it, so dropping lasts 0.2 seconds,
  // about twelve steps at 60 per second.
  if (dropRequest && body.onGround && body.onOneWay) body.dropTimer = 0.2f;
  const bool dropping = body.dropTimer > 0.0f;

  // Has to precede the sweeps, which ignore solids that already overlap the body sideways.
  bool crushed = pass.PushOutOfSolids();

  // A body on a slope may walk over a rise up to this high.
  float allowance = 0.0f;
  if (was_on_ground && body.onSlope) {
    float g = 0.0f;
    if (body.groundCode == kCollisionSlopeUp || body.groundCode == kCollisionSlopeDown) {
      g = 1.0f;
    } else if (body.groundCode >= kCollisionSlopeUpLow && body.groundCode <= kCollisionSlopeDownLow) {
      g = 0.5f;
    }
    // Half the width times the gradient, plus 1, but less than a tile. A body 16 wide gets 9 on a
    // full slope and 5 on a low one, with 16-high tiles capping it at 15.
    allowance = std::min(w * 0.5f * g + 1.0f, th - 1.0f);
  }

  const float dx = body.climbing ? 0.0f : dt * body.vx;
  const float dy = dt * body.vy;
  // A sub-step covers at most half a tile unless the cap of 64 is reached: 20 across 16-wide tiles
  // becomes three steps.
  const int n = SubStepCount(std::max(std::fabs(dx), std::fabs(dy)), std::min(tw, th) * 0.5f);
  const float step_x = dx / static_cast<float>(n);
  const float step_y = dy / static_cast<float>(n);
  bool vertical_blocked = false;
  bool reached_ladder_top = false;
  const TileCollisionView* view = pass.View();
  for (int i = 0; i < n; ++i) {
    // Sideways comes before vertical in each sub-step. step_x is kept after a hit, so a rising
    // body can still get over a ledge in a later sub-step of the same move.
    const int wall = pass.SweepX(step_x, allowance);
    if (wall != 0) {
      body.vx = 0.0f;
      result.hitWall = true;
      if (wall < 0) body.hitWallLeft = true;
      if (wall > 0) body.hitWallRight = true;
    }
    if (!vertical_blocked && step_y != 0.0f) {
      if (step_y < 0.0f) {
        float m = step_y;
        if (body.climbing && view != nullptr) {
          // The ladder's end stops a climber: the middle at the top of the
          // last ladder cell, or the feet on top of a ladder-top cell.
          const std::int32_t c = pass.Column(body.x);
          const std::int32_t rm = pass.Row(body.y - h / 2.0f + 0.001f);
          const std::int32_t rf = pass.Row(body.y - 0.001f);
          const float rm_top = static_cast<float>(rm) * th;
          const float rf_top = static_cast<float>(rf) * th;
          // The climb is shortened to end exactly at the limit. With the middle at 50, a last
          // ladder cell whose top is at 48 and m at -4, m becomes -2.
          if (pass.Cell(c, rm) == kCollisionLadder && !IsClimbCode(pass.Cell(c, rm - 1))) {
            if ((body.y - h / 2.0f) + m <= rm_top) {
              body.vy = 0.0f;
              vertical_blocked = true;
              m = rm_top - (body.y - h / 2.0f);
            }
          } else if (pass.Cell(c, rf) == kCollisionLadderTop && !IsClimbCode(pass.Cell(c, rf - 1))) {
            if (body.y + m <= rf_top) {
              body.vy = 0.0f;
              vertical_blocked = true;
              // Remembered because it ends the climb below and lets the ground probe reach down
              // although the body was not on the ground before.
              reached_ladder_top = true;
              m = rf_top - body.y;
            }
          }
        }
        // m is 0 when the climber is already at the limit, and then there is nothing to sweep.
        if (m != 0.0f && pass.SweepUp(m)) {
          vertical_blocked = true;
          body.vy = 0.0f;
          body.hitCeiling = true;
          result.hitCeiling = true;
        }
      } else if (pass.SweepDown(step_y, dropping)) {
        vertical_blocked = true;
        if (body.vy > 0.0f) body.vy = 0.0f;
      }
    }
    // Lifts feet that went sideways into a slope up to its surface. A rising body is left alone,
    // or the slope would pull at the start of a jump.
    if (!body.climbing && body.vy >= 0.0f && view != nullptr) {
      const std::int32_t c = pass.Column(body.x);
      const std::int32_t r = pass.Row(body.y - 0.001f);
      const std::uint8_t code = pass.Cell(c, r);
      if (CollisionIsSlope(code)) {
        const float surface = pass.SlopeSurface(code, r, body.x - static_cast<float>(c) * tw);
        if (surface < body.y - 0.001f) body.y = surface;
      }
    }
  }

  if (body.climbing) {
    bool keep = false;
    if (!reached_ladder_top) {
      const GroundProbe ground = pass.ProbeGround(0.0f, 0.0f, dropping);
      const bool ladder = view != nullptr && (view->IsLadderAt(body.x, body.y - h / 2.0f) ||
                                              view->IsLadderAt(body.x, body.y - 0.5f));
      // The climb goes on while the middle or the feet are on a ladder, unless the body is moving
      // down and has reached ground.
      keep = ladder && (!ground.found || !(dy > 0.0f));
    }
    if (!keep) {
      body.climbing = false;
      body.gravity = true;
    }
  }

  // A rising body has no ground even if its feet still touch the floor; otherwise the probe would
  // pull a jump back down.
  if (body.climbing || body.vy < 0.0f) {
    ClearGround(body);
  } else {
    // A body that was grounded is followed down by its sideways distance plus 4, so walking
    // downhill does not become a fall: a dx of 3 gives a reach of 7. One in the air gets 0 and has
    // to touch the floor.
    const float reach = was_on_ground || reached_ladder_top ? std::fabs(dx) + 4.0f : 0.0f;
    const float step_up = was_on_ground ? std::max(allowance, 1.0f) : 0.0f;
    const GroundProbe ground = pass.ProbeGround(reach, step_up, dropping);
    if (ground.found) {
      body.onSlope = ground.onSlope;
      body.onOneWay = ground.onOneWay;
      body.groundCode = ground.code;
      body.groundSolidId = ground.solidId;
      // The feet snap to the surface here, without another sweep.
      body.y = ground.surface;
      body.onGround = true;
      if (body.vy > 0.0f) body.vy = 0.0f;
    } else {
      ClearGround(body);
    }
  }
  // Both results compare with the state on entry, so a body that merely stays on the ground
  // reports neither.
  result.landed = body.onGround && !was_on_ground;
  result.leftGround = was_on_ground && !body.onGround;

  if (view != nullptr) {
    const CollisionRect2D inset = pass.Inset();
    result.touchesDamage = view->OverlapsCode(inset, kCollisionDamage);
    result.touchesKill = view->OverlapsCode(inset, kCollisionKill);
    // Counts only when that edge is open and the whole body, head included, is below the map's
    // last row.
    result.fellOut = view->Edge(3) == kTileEdgeOpen &&
                     body.y - h >= static_cast<float>(view->Height()) * th;
    // Also crushed when the finished move leaves the body in a solid cell and a solid at once.
    // Either alone is not enough here.
    if (!crushed) crushed = pass.InsetInSolidCell() && pass.OverlapsSolidActor(-1);
  }
  body.crushed = crushed;
  result.crushed = crushed;
  body.dropTimer = std::max(body.dropTimer - dt, 0.0f);
  return result;
}

// May be called several times before Move, as the distances add up in carriedX and carriedY.
// Velocity is not touched.
void PlatformMover::Carry(PlatformBody& body, float dx, float dy) const {
  MoverPass pass(*this, body);
  const float start_x = body.x;
  const float start_y = body.y;
  if (dx != 0.0f) {
    const int n = SubStepCount(std::fabs(dx), pass.TileWidth() * 0.5f);
    for (int i = 0; i < n; ++i) {
      // A wall ends the sideways carry, and the body stays behind while its carrier moves on.
      if (pass.SweepX(dx / static_cast<float>(n), 0.0f) != 0) break;
    }
  }
  // Going down, the shift is applied directly, and undone and swept only if it would end inside a
  // solid cell.
  if (dy > 0.0f) {
    body.y += dy;
    if (pass.InsetInSolidCell()) {
      body.y -= dy;
      pass.SweepDown(dy, false);
    }
  } else if (dy < 0.0f) {
    if (pass.SweepUp(dy)) body.crushed = true;
  }
  // Records the distance really covered, which is shorter than dx or dy when something was in the
  // way.
  body.carriedX += body.x - start_x;
  body.carriedY += body.y - start_y;
}

}  // namespace torvex
