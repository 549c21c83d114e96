/*
 * Carries out what follows a finished step on the field, and steers the player along the map's
 * waypoints when the auto-pilot is on. A step first lets touched spots act, then applies hazard
 * floor, and rolls for an encounter in the floor's region if no spot fired. The auto-pilot reads
 * the world without changing it and acts by writing to the input frame. It keeps its planned path
 * between calls and searches again when the waypoint changes or the player is off that path.
 */
#include "runtime/genres/rpg/field_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"
#include "runtime/genres/rpg/field_world.h"

namespace torvex::rpg {
namespace {

constexpr std::uint32_t kFieldPilotInteractBit = 1u << kGame2DButtonInteract;
// Counted in Drive calls during which the player's cell stays the same.
constexpr std::int32_t kFieldPilotStuckLimit = 180;

// Both passes in Roll use this filter, so the weight total and the pick agree on the entries.
bool FieldUsableEncounter(const EncounterEntry& entry, std::int32_t region) {
  return entry.region == region && entry.weight > 0 && !entry.troop.empty();
}

float FieldSign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

}  // namespace

std::int32_t FloorRegion(std::uint32_t code) {
  // Code 23 gives region 3. Code 20 gives 0, the same as plain floor, and Roll has no encounters
  // for region 0.
  return code >= 20 && code <= 29 ? static_cast<std::int32_t>(code) - 20 : 0;
}

// ---- encounters ----

void EncounterTable::ResetCountdown(Pcg32& rng) {
  if (steps <= 0) {
    countdown = 0;
    return;
  }
  const std::int64_t average = steps;
  // The countdown varies by two fifths either way: steps 30 gives 18 to 42, steps 1 gives exactly
  // 1. The 64-bit sums keep large step counts from overflowing before the clamp.
  const std::int64_t spread = (2 * average) / 5;
  const std::int64_t low = std::max<std::int64_t>(average - spread, 1);
  const std::int64_t high = std::min<std::int64_t>(std::max(average + spread, low), 2147483647);
  countdown = Pcg32RangeInt(rng, static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
}

bool EncounterTable::Roll(std::int32_t region, Pcg32& rng, std::string* troop) {
  if (!enabled || steps <= 0 || region <= 0) return false;
  std::int64_t total = 0;
  for (const EncounterEntry& entry : entries) {
    if (FieldUsableEncounter(entry, region)) total += entry.weight;
  }
  // Leaving here keeps the countdown as it is, so steps in a region without usable entries don't
  // bring the next encounter closer.
  if (total <= 0) return false;
  // A fresh countdown counts the current step too: a draw of 3 brings the encounter on the third
  // step.
  if (countdown < 1) ResetCountdown(rng);
  --countdown;
  if (countdown >= 1) return false;
  // Weights past 32 bits are drawn over the first 2^31 - 1 of them.
  std::int64_t r = Pcg32RangeInt(rng, 0, static_cast<std::int32_t>(std::min<std::int64_t>(total, 2147483647) - 1));
  const EncounterEntry* chosen = nullptr;
  for (const EncounterEntry& entry : entries) {
    if (!FieldUsableEncounter(entry, region)) continue;
    // Each passed entry's weight is taken off r. With weights 3 and 1, draws 0 to 2 pick the
    // first, and draw 3 becomes 0 and picks the second.
    if (r < entry.weight) {
      chosen = &entry;
      break;
    }
    r -= entry.weight;
  }
  ResetCountdown(rng);
  if (chosen == nullptr) return false;
  *troop = chosen->troop;
  return true;
}

// ---- step effects ----

bool FieldWorld2D::IsWalkableCell(std::int32_t column, std::int32_t row) const {
  // The bounds test has to come before solidGrid is indexed.
  if (!mapLoaded || !CellInside(column, row)) return false;
  return FieldCodeWalkable(collision.CellAt(column, row)) && solidGrid[CellIndex(column, row)] == 0;
}

void FieldWorld2D::OnStep(bool withSpots) {
  ++steps;
  const Point2 foot = PlayerPosition();
  PushCue(0, "step", foot, 0.0f, 0.0f);
  const std::int32_t column = freeMode ? FieldCellX(free.x, TileW()) : grid.cellX;
  const std::int32_t row = freeMode ? FieldCellY(free.y, TileH()) : grid.cellY;
  bool fired = false;
  if (withSpots && !freeMode) {
    fired = TouchSpots({(static_cast<float>(column) + 0.5f) * static_cast<float>(TileW()),
                        (static_cast<float>(row) + 0.5f) * static_cast<float>(TileH())});
  }
  const std::uint32_t code = mapLoaded ? collision.CellAt(column, row) : 0u;
  if (code == kFieldHazardCode) FireEvent("floor:hurt", foot, 0, false);
  // A fired spot skips the roll entirely, so that step doesn't lower the countdown either. Hazard
  // floor doesn't count as fired.
  if (!fired && options.encounter) {
    std::string troop;
    if (encounters.Roll(FloorRegion(code), rng, &troop)) {
      PushCue(0, "encounter", foot, 0.0f, 0.0f);
      FireEvent("encounter:" + troop, foot, 0, false);
      fired = true;
    }
  }
  // Drops the distance left over from this step, so it isn't carried into another one after a spot
  // or encounter.
  if (fired) grid.carry = 0.0f;
}

// ---- auto-pilot ----

void FieldAutoPilot::Reset() {
  ordinal = 0;
  path.clear();
  // -1 matches no ordinal, which forces a new plan and a new use.
  plannedFor = usedAt = turnedAt = lastCell = -1;
  stuckSteps = 0;
}

void FieldAutoPilot::NextWaypoint(std::size_t count) {
  ordinal = count == 0 ? 0 : static_cast<std::int32_t>((static_cast<std::size_t>(ordinal) + 1) % count);
  // With a single waypoint the ordinal wraps to itself, so the old marks would otherwise stop it
  // from being used again.
  usedAt = turnedAt = -1;
  stuckSteps = 0;
  path.clear();
  plannedFor = -1;
}

// Breadth-first search over the four directions, giving a shortest path of cell indices with both
// ends included. On failure the path is left empty.
bool FieldAutoPilot::PlanPath(const FieldWorld2D& world, std::int32_t fromColumn, std::int32_t fromRow,
                              std::int32_t toColumn, std::int32_t toRow) {
  path.clear();
  const TileMap2D& map = world.map;
  if (!world.mapLoaded || !map.IsInside(fromColumn, fromRow) || !map.IsInside(toColumn, toRow)) return false;
  const std::int32_t width = map.width;
  const auto cells = static_cast<std::size_t>(map.CellCount());
  const std::int32_t from = fromColumn + fromRow * width;
  const std::int32_t to = toColumn + toRow * width;
  parents.assign(cells, -1);
  // The start is its own parent: that marks it visited and ends the walk back from the target.
  parents[static_cast<std::size_t>(from)] = from;
  std::vector<std::int32_t> queue{from};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::int32_t f = queue[head];
    if (f == to) break;
    const std::int32_t fc = f % width;
    const std::int32_t fr = f / width;
    for (const std::int32_t dir : {kFieldDown, kFieldLeft, kFieldRight, kFieldUp}) {
      const FieldDelta d = DirectionDelta(dir);
      const std::int32_t nc = fc + d.dx;
      const std::int32_t nr = fr + d.dy;
      if (!map.IsInside(nc, nr)) continue;
      const std::int32_t n = nc + nr * width;
      if (parents[static_cast<std::size_t>(n)] != -1) continue;
      // The target may be an unwalkable cell, so a waypoint on a blocked cell can still be
      // approached.
      if (n != to && !world.IsWalkableCell(nc, nr)) continue;
      parents[static_cast<std::size_t>(n)] = f;
      queue.push_back(n);
    }
  }
  if (parents[static_cast<std::size_t>(to)] == -1) return false;
  for (std::int32_t c = to;; c = parents[static_cast<std::size_t>(c)]) {
    path.push_back(c);
    if (c == from) break;
  }
  std::reverse(path.begin(), path.end());
  return true;
}

void FieldAutoPilot::Drive(const FieldWorld2D& world, Game2DInputFrame* input) {
  if (!on || !world.mapLoaded || input == nullptr) return;
  std::vector<std::size_t> waypoints;
  for (std::size_t i = 0; i < world.map.objects.size(); ++i) {
    if (world.map.objects[i].kindId == kFieldKindWaypoint) waypoints.push_back(i);
  }
  if (waypoints.empty()) return;
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= waypoints.size()) ordinal = 0;
  const std::int32_t width = world.map.width;
  const std::int32_t tw = world.TileW();
  const std::int32_t th = world.TileH();
  const std::int32_t px = world.PlayerCellX();
  const std::int32_t py = world.PlayerCellY();
  const std::int32_t c = px + py * width;
  // A changed cell resets the count, and the cap keeps it from growing during a long stay.
  stuckSteps = c == lastCell ? std::min(stuckSteps + 1, kFieldPilotStuckLimit) : 0;
  lastCell = c;
  const MapObject2D& target = world.map.objects[waypoints[static_cast<std::size_t>(ordinal)]];
  const std::int32_t tx = FieldCellX(target.x, tw);
  const std::int32_t ty = FieldCellY(target.y, th);
  const Point2 player = world.PlayerPosition();
  const float centreX = static_cast<float>(tx) * static_cast<float>(tw) + static_cast<float>(tw) / 2.0f;
  bool arrived = px == tx && py == ty && !world.IsPlayerMoving();
  // Free movement can enter the cell near its edge, so the foot also has to be within 2 pixels of
  // the middle column line.
  if (arrived && world.freeMode) arrived = std::fabs(player.x - centreX) <= 2.0f;

  if (!arrived) {
    if (stuckSteps >= kFieldPilotStuckLimit) {
      NextWaypoint(waypoints.size());
      return;
    }
    std::int32_t t = -1;
    if (plannedFor == ordinal) {
      // The player's cell is looked up on the path; if it isn't there, a new path is planned from
      // where the player stands.
      const auto found = std::find(path.begin(), path.end(), c);
      t = found == path.end() ? -1 : static_cast<std::int32_t>(found - path.begin());
    }
    if (plannedFor != ordinal || t == -1) {
      plannedFor = ordinal;
      t = PlanPath(world, px, py, tx, ty) ? 0 : -1;
    }
    // Without a path, or on its last cell, the pilot steers straight at the waypoint. The stuck
    // limit ends hopeless attempts.
    std::int32_t nx = tx, ny = ty;
    if (t >= 0 && static_cast<std::size_t>(t) + 1 < path.size()) {
      nx = path[static_cast<std::size_t>(t) + 1] % width;
      ny = path[static_cast<std::size_t>(t) + 1] / width;
    }
    if (world.freeMode) {
      const float ddx = static_cast<float>(nx) * static_cast<float>(tw) + static_cast<float>(tw) / 2.0f - player.x;
      // The foot is the bottom of the body box, so half its height is added to centre the box: row
      // 2, tile 16, height 8 gives 44 and a box from 36 to 44.
      const float ddy = static_cast<float>(ny) * static_cast<float>(th) + static_cast<float>(th) / 2.0f +
                        world.options.bodyHeight / 2.0f - player.y;
      // The one-pixel dead zone keeps the player from swinging back and forth across the goal.
      input->moveX = std::fabs(ddx) > 1.0f ? FieldSign(ddx) : 0.0f;
      input->moveY = std::fabs(ddy) > 1.0f ? FieldSign(ddy) : 0.0f;
    } else {
      const std::int32_t dx = nx - px;
      const std::int32_t dy = ny - py;
      // One axis per call, the larger difference first; a tie goes sideways.
      if (std::abs(dx) >= std::abs(dy) && dx != 0) {
        input->moveX = dx < 0 ? -1.0f : 1.0f;
      } else if (dy != 0) {
        input->moveY = dy < 0 ? -1.0f : 1.0f;
      }
    }
    return;
  }

  const bool use = Trim(target.Property("use")) == "1";
  if (!use || usedAt == ordinal) {
    NextWaypoint(waypoints.size());
    return;
  }
  // The first call after arriving gives no input, so turning or interacting starts one call later.
  if (turnedAt != ordinal) {
    turnedAt = ordinal;
    return;
  }
  std::int32_t dir = kFieldDown;
  // The direction is pressed on each call until the player faces it, and then the interact button
  // follows.
  if (target.HasProperty("dir") && ParseDirection(target.Property("dir"), &dir) && dir != world.PlayerFacing()) {
    const FieldDelta d = DirectionDelta(dir);
    input->moveX = static_cast<float>(d.dx);
    input->moveY = static_cast<float>(d.dy);
    return;
  }
  input->held |= kFieldPilotInteractBit;
  input->pressed |= kFieldPilotInteractBit;
  // The player is still on the waypoint at the next call, and this mark makes that call move on
  // instead of pressing again.
  usedAt = ordinal;
}

}  // namespace torvex::rpg
