// Movement geometry of the tactics board: a snapshot of the board as one
// unit sees it (MoveGrid with its MoveRules), the cells it can reach and
// stop on within its move points, paths, walking-cost maps towards targets
// and the cells at attack distance of a set of cells. Grids are 4-connected
// and every search visits the neighbours up, left, right, down; costs are
// integers, distances Manhattan. Cells are indexes x + y * width. Pure
// functions over their arguments.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex::tac {

/// Occupant of an empty cell.
inline constexpr std::uint8_t kMoveCellEmpty = 255;

class MoveGrid final {
 public:
  /// False when a size is outside 1..128 (the grid unchanged); else every
  /// cost 1, every cell empty, no zone of control.
  bool Resize(std::int32_t width, std::int32_t height);
  // The setters ignore cells outside the grid.
  /// Clamped to 0..99; 0 = cannot be entered.
  void SetCost(std::int32_t x, std::int32_t y, std::int32_t cost);
  /// 255 (empty) for a negative side.
  void SetOccupant(std::int32_t x, std::int32_t y, std::int32_t side);
  void SetZoc(std::int32_t x, std::int32_t y, std::int32_t value);

  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  bool Inside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  const std::vector<std::uint8_t>& Costs() const { return m_cost; }
  const std::vector<std::uint8_t>& Occupants() const { return m_occupant; }
  const std::vector<std::uint8_t>& Zoc() const { return m_zoc; }

  /// A cell's cost where a mover with the mask may walk through it, else 0.
  std::vector<std::uint8_t> PassableCosts(std::uint32_t passMask) const;

 private:
  std::int32_t m_width = 0, m_height = 0;
  std::vector<std::uint8_t> m_cost;
  std::vector<std::uint8_t> m_occupant;
  std::vector<std::uint8_t> m_zoc;
};

struct MoveRules {
  std::int32_t side = 0;
  /// Bit s: cells held by side s may be walked through.
  std::uint32_t passMask = 1;
  std::int32_t movePoints = 0;
  std::uint8_t ignoreZoc = 0;
  /// The start cell counts as a stop cell.
  std::uint8_t stayAllowed = 1;
};

struct ReachResult {
  /// -1 when the search did not run.
  std::int32_t start = -1;
  std::int32_t width = 0, height = 0;
  /// Per cell: cheapest cost from the start, -1 unreachable.
  std::vector<std::int32_t> cost;
  /// Per cell: the cell it was entered from, -1 none.
  std::vector<std::int32_t> from;
  std::vector<std::uint8_t> stop;
  /// Cells the mover may stop on, ascending.
  std::vector<std::int32_t> stops;

  /// Start to (x, y), both included; empty outside or unreached.
  std::vector<std::int32_t> PathTo(std::int32_t x, std::int32_t y) const;
  bool CanStop(std::int32_t x, std::int32_t y) const;
};

std::int32_t ManhattanDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

/// Dijkstra bounded by the move points. Entering a zone of control ends a
/// walk there (the start cell is always left); friends' cells are crossed
/// but never stopped on. False (result emptied) for a start outside.
bool ComputeReach(const MoveGrid& grid, std::int32_t x, std::int32_t y, const MoveRules& rules, ReachResult* result);
/// A cheapest path with no limit of move points (A*), start and goal included.
bool FindPath(const MoveGrid& grid, std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY,
              const MoveRules& rules, std::vector<std::int32_t>* path);
/// Walking cost from every cell to the nearest target (0 on targets, -1
/// where none can be reached); zones of control play no part. False for an
/// empty grid or no target cell on it.
bool BuildDistanceMap(const MoveGrid& grid, const std::vector<std::int32_t>& targets, const MoveRules& rules,
                      std::vector<std::int32_t>* out);
/// Every cell at Manhattan distance min..max (max capped at 20) of a listed
/// cell, ascending.
void CellsInRange(const MoveGrid& grid, const std::vector<std::int32_t>& cells, std::int32_t min, std::int32_t max,
                  std::vector<std::int32_t>* out);

}  // namespace torvex::tac
