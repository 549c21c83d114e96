// What a finished step on the RPG field counts toward: the random-encounter
// table with its countdown over painted floor regions, and the auto-pilot
// that walks the player from waypoint to waypoint on its own. Plain values
// owned by the field world; frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_input_frame.h"

namespace torvex::rpg {

class FieldWorld2D;

/// The encounter region of a collision code: code - 20 for 20..29, else 0.
std::int32_t FloorRegion(std::uint32_t code);

struct EncounterEntry {
  std::int32_t region = 0;  ///< 1..9
  std::string troop;
  std::int32_t weight = 0;  ///< entries at 0 or below, or without a troop, are ignored
};

struct EncounterTable {
  std::vector<EncounterEntry> entries;
  std::int32_t steps = 0;  ///< average steps between encounters; 0 or less: none
  std::int32_t countdown = 0;
  bool enabled = true;

  /// One eligible step on `region`; true with `troop` set when it meets.
  /// Nothing moves when the table is off or the region has no usable entry.
  bool Roll(std::int32_t region, Pcg32& rng, std::string* troop);
  /// A new countdown in steps -/+ 40 %, at least 1; 0 when `steps` is off.
  void ResetCountdown(Pcg32& rng);
};

struct FieldAutoPilot {
  bool on = false;
  std::int32_t ordinal = 0;
  std::vector<std::int32_t> path;  ///< cells (column + row * width), start first
  std::int32_t plannedFor = -1;
  std::int32_t usedAt = -1;
  std::int32_t turnedAt = -1;
  std::int32_t lastCell = -1;
  std::int32_t stuckSteps = 0;
  std::vector<std::int32_t> parents;

  void Reset();
  /// Writes this step's steering into `input`; nothing when off, without a
  /// bound map or without waypoints.
  void Drive(const FieldWorld2D& world, Game2DInputFrame* input);
  /// Breadth-first over walkable cells; the target cell itself is always
  /// enterable. False (path empty) when a cell is outside or none is found.
  bool PlanPath(const FieldWorld2D& world, std::int32_t fromColumn, std::int32_t fromRow, std::int32_t toColumn,
                std::int32_t toRow);

 private:
  void NextWaypoint(std::size_t count);
};

}  // namespace torvex::rpg
