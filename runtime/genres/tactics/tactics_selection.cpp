/*
 * Runs the select phase one call per frame. An open battle menu takes the whole frame; otherwise
 * camera pan, cursor move, info toggle, hover panels and unit cycling run in that order, and then
 * at most one of cancel, menu and decide acts. Selecting a unit stores its cell as the origin and
 * keeps its reach, and later cursor moves and decides are tested against that stored reach. A walk
 * is only reported: the outcome carries the unit and its path, and the selection is dropped in the
 * same frame. Board cells in lists are single numbers, x + y * width.
 */
#include "runtime/genres/tactics/tactics_selection.h"

#include <algorithm>

#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_board_camera.h"
#include "runtime/genres/tactics/tactics_ui.h"

namespace torvex::tac {

// Takes any index, so the negative answer of UnitAt for an empty cell can be passed in unchecked;
// it is simply not ready.
bool TacticsSelection::IsReadyPlayerUnit(std::int32_t unit) const {
  if (board == nullptr || unit < 0 || static_cast<std::size_t>(unit) >= board->Units().size()) return false;
  const BoardUnit& u = board->Units()[static_cast<std::size_t>(unit)];
  return u.side == 0 && u.state == kUnitOnBoard && u.done == 0;
}

std::int32_t TacticsSelection::CountReadyPlayerUnits() const {
  std::int32_t count = 0;
  if (board == nullptr) return 0;
  for (std::size_t i = 0; i < board->Units().size(); ++i) count += IsReadyPlayerUnit(static_cast<std::int32_t>(i));
  return count;
}

// Leaves the origin, the cursor and show_info alone. The reach is emptied, so a path must be taken
// from it before this call.
void TacticsSelection::Reset() {
  selected_unit = -1;
  range_peek = false;
  reach = ReachResult{};
  ClearHighlights();
}

void TacticsSelection::ClearHighlights() {
  if (ui == nullptr) return;
  TacticsBoardOverlay& overlay = ui->overlay;
  overlay.move_cells.clear();
  overlay.attack_cells.clear();
  overlay.path_cells.clear();
  overlay.support_cells.clear();
}

void TacticsSelection::SetCursor(std::int32_t x, std::int32_t y) {
  ui->cursor.SetCell(x, y);
  // The cell is read back from the cursor after the move, so the overlay marks the cell the cursor
  // really holds.
  ui->overlay.cursor_x = ui->cursor.X();
  ui->overlay.cursor_y = ui->cursor.Y();
}

void TacticsSelection::OpenMenu() {
  ui->menu.Open(menu_items, CountReadyPlayerUnits(), save_allowed);
  Play("decide");
}

// The index is not checked here; Step passes only units that IsReadyPlayerUnit accepted.
void TacticsSelection::SelectUnit(std::int32_t unit) {
  const BoardUnit& u = board->Units()[static_cast<std::size_t>(unit)];
  selected_unit = unit;
  origin_x = u.x;
  origin_y = u.y;
  ShowMoveRange(unit, true);
  range_peek = false;
  Play("decide");
}

void TacticsSelection::ShowMoveRange(std::int32_t unit, bool keep) {
  const BoardUnit& u = board->Units()[static_cast<std::size_t>(unit)];
  MoveGrid grid;
  board->BuildMoveGrid(unit, &grid);
  ReachResult found;
  ComputeReach(grid, u.x, u.y, board->MoveRulesFor(unit), &found);
  std::vector<std::int32_t> strike;
  CellsInRange(grid, found.stops, u.rangeMin, u.rangeMax, &strike);
  // Cells the unit can stop on are taken out of the strike list, so a cell is highlighted as move
  // or as attack, not both. The binary search needs the stops in ascending order.
  std::erase_if(strike, [&](std::int32_t cell) {
    return std::binary_search(found.stops.begin(), found.stops.end(), cell);
  });
  ClearHighlights();
  // Copied, not moved, because the stops still belong to the reach that may be kept below.
  ui->overlay.move_cells = found.stops;
  ui->overlay.attack_cells = std::move(strike);
  if (keep) reach = std::move(found);
}

void TacticsSelection::UpdateHoverPanels() {
  const std::int32_t x = ui->cursor.X(), y = ui->cursor.Y();
  const std::int32_t unit = board->UnitAt(x, y);
  TacticsUnitInfo info;
  if (show_info && unit >= 0 && describe_unit && describe_unit(unit, &info)) {
    ui->unit_panel.Show(info);
  } else {
    ui->unit_panel.Hide();
  }
  const BoardTerrain* terrain = board->TerrainAt(x, y);
  if (!show_info || terrain == nullptr) {
    ui->terrain_panel.Hide();
    return;
  }
  TacticsTerrainInfo shown;
  shown.name = terrain->name;
  shown.def = terrain->def;
  shown.avo = terrain->avo;
  shown.heal = terrain->heal;
  shown.cost = -1;
  if (selected_unit >= 0 && static_cast<std::size_t>(selected_unit) < board->Units().size()) {
    const std::int32_t type = board->Units()[static_cast<std::size_t>(selected_unit)].moveType;
    // A move type outside the cost table, or one with a negative entry, falls back to the default
    // cost. With costs {1, -1}, type 0 shows 1 and type 1 shows defaultCost.
    const bool listed = type >= 0 && static_cast<std::size_t>(type) < terrain->costs.size() &&
                        terrain->costs[static_cast<std::size_t>(type)] >= 0;
    shown.cost = listed ? terrain->costs[static_cast<std::size_t>(type)] : terrain->defaultCost;
  }
  ui->terrain_panel.Show(shown);
}

void TacticsSelection::CycleUnit(std::int32_t direction) {
  const auto count = static_cast<std::int32_t>(board->Units().size());
  if (count == 0) return;
  const std::int32_t step = direction < 0 ? -1 : 1;
  std::int32_t at = board->UnitAt(ui->cursor.X(), ui->cursor.Y());
  // Without a unit under the cursor the search starts just outside the list, so the first step
  // lands on unit 0 going forward or on the last unit going back.
  if (at < 0) at = step > 0 ? -1 : count;
  for (std::int32_t n = 0; n < count; ++n) {
    // Adding count repairs the negative remainder: with 5 units, at 0 and step -1, -1 % 5 is -1
    // and becomes 4. The last of the count steps returns to a starting unit, so a lone ready unit
    // finds itself again.
    at = ((at + step) % count + count) % count;
    if (!IsReadyPlayerUnit(at)) continue;
    const BoardUnit& u = board->Units()[static_cast<std::size_t>(at)];
    SetCursor(u.x, u.y);
    Play("cursor");
    return;
  }
}

TacticsSelectOutcome TacticsSelection::Step(const TacticsBoardInput& input, const UiInputState& ui_input, float dt,
                                            IRpgDrawContext* dc) {
  TacticsSelectOutcome out;
  if (board == nullptr || ui == nullptr) return out;
  if (ui->menu.active) {
    // The result is looked at only once Update returns false; until then the frame asks nothing of
    // the host.
    if (ui->menu.Update(ui_input, dt, dc)) return out;
    const std::string chosen = ui->menu.result;
    if (chosen == "menu:end_turn") {
      out.end_turn = true;
    } else if (!chosen.empty() && chosen != "menu:units") {
      // The word ends the run: no later frame would finish the closing.
      out.word = chosen;
      ui->menu.TakeAway();
    }
    return out;
  }
  if (camera != nullptr && (input.pan_x != 0.0f || input.pan_y != 0.0f)) {
    // Pan is divided by the zoom, so a pan of 10 at zoom 2 shifts the camera by 5; the lower bound
    // keeps a tiny zoom from blowing the step up.
    const float z = std::max(camera->zoom, kTacMinZoom);
    camera->camera_x += input.pan_x / z;
    camera->camera_y += input.pan_y / z;
    camera->Clamp();
  }
  if (input.cursor_moved) {
    SetCursor(input.cursor_x, input.cursor_y);
    Play("cursor");
    if (camera != nullptr) camera->FollowCell(ui->cursor.X(), ui->cursor.Y(), ui->cursor.edgeMargin);
    if (selected_unit >= 0) {
      const bool reachable = reach.CanStop(ui->cursor.X(), ui->cursor.Y());
      // An unreachable cell empties the path, so the one drawn for the previous cell does not
      // linger.
      ui->overlay.path_cells = reachable ? reach.PathTo(ui->cursor.X(), ui->cursor.Y()) : std::vector<std::int32_t>{};
    }
  }
  if (input.toggle) show_info = !show_info;
  UpdateHoverPanels();
  if (!input.cancel && (input.next_unit || input.previous_unit)) CycleUnit(input.next_unit ? 1 : -1);

  // Read after cycling, so a decide in the same frame acts on the unit just jumped to.
  const std::int32_t cx = ui->cursor.X(), cy = ui->cursor.Y();
  if (input.cancel) {
    if (selected_unit >= 0) {
      SetCursor(origin_x, origin_y);
      Reset();
      Play("cancel");
    } else if (range_peek) {
      ClearHighlights();
      range_peek = false;
    }
  } else if (input.menu && selected_unit < 0) {
    OpenMenu();
  } else if (input.decide) {
    const std::int32_t there = board->UnitAt(cx, cy);
    if (selected_unit < 0) {
      if (IsReadyPlayerUnit(there)) {
        SelectUnit(there);
      } else if (there < 0) {
        OpenMenu();
      } else {
        ShowMoveRange(there, false);
        range_peek = true;
      }
    } else if (cx == origin_x && cy == origin_y) {
      // Deciding on the unit's own cell is a walk of one cell, which lets it act without moving.
      // It is tested before the reach branch, which demands an empty cell. On a board 20 wide,
      // origin (3, 2) gives the path {43}.
      out.walk_unit = selected_unit;
      out.walk_path = {origin_x + origin_y * board->Width()};
      Reset();
    } else if (reach.CanStop(cx, cy) && there < 0) {
      // Unit and path are copied out before Reset clears both sources.
      out.walk_unit = selected_unit;
      out.walk_path = reach.PathTo(cx, cy);
      Play("decide");
      Reset();
    } else {
      Play("buzzer");
    }
  }
  return out;
}

}  // namespace torvex::tac
