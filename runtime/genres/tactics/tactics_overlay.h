// The board overlay of the tactics battle screen: the cells a unit can move
// to, attack or support, a further set of marked cells, the planned path, an
// optional grid and the blinking cursor, drawn over the map through the
// board view's draw context with the game's "ui:tac_*" part images, or flat
// colours where the game has none. The battle UI owns it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {
class IRpgDrawContext;
}  // namespace torvex

namespace torvex::tac {

/// Where the board lies on the screen for one draw.
struct TacticsBoardGeometry {
  float origin_x = 0.0f, origin_y = 0.0f;  ///< cell 0,0 after scrolling
  float cell_width = 0.0f, cell_height = 0.0f;
  std::int32_t columns = 0, rows = 0;
  std::int32_t layer = 0;

  /// The cell under a screen point; column and row are -1 when it is off
  /// the board (false).
  bool CellAt(float x, float y, std::int32_t* column, std::int32_t* row) const;
};

/// Cells are stored as row * columns + column.
class TacticsBoardOverlay {
 public:
  std::vector<std::int32_t> move_cells;
  std::vector<std::int32_t> attack_cells;
  std::vector<std::int32_t> path_cells;  ///< first cell first
  std::int32_t cursor_x = 0, cursor_y = 0;
  std::vector<std::int32_t> mark_cells;  ///< drawn first, always flat
  bool show_grid = false;
  bool cursor_visible = false;
  bool images_resolved = false;
  std::int32_t images_generation = 0;
  std::int32_t move_image = 0, attack_image = 0, cursor_image = 0;
  std::vector<std::int32_t> support_cells;
  std::int32_t support_image = 0;

  /// Empties every cell list; the cursor, the flags and the images stay.
  void Clear();
  /// The draw calls issued; `seconds` drives the pulse and the blink.
  std::int32_t Draw(IRpgDrawContext* dc, const TacticsBoardGeometry& geometry, float seconds);
};

}  // namespace torvex::tac
