// One drawn frame of the tactics battle screen into the host's draw
// context: the board view (highlights, grid and cursor) in world pixels
// through an offset adapter over the camera's view, then the battle UI's
// panels on their layers and, while touch input is in use, the touch
// buttons; the units and the map go straight into the sprite batch
// (tactics_board_drawing.h). Main thread only.
#pragma once

#include <cstdint>

#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
class Game2DRpgDrawContext;
}  // namespace torvex

namespace torvex::tac {

class TacticsBoardCamera;
class TacticsUi;

/// Whether the board cursor shows in a phase of the host's frame step:
/// only while the player selects a unit or a target.
bool TacticsPhaseShowsCursor(std::int32_t phase);

struct TacticsScreenFrame {
  std::int32_t columns = 0, rows = 0;  ///< 0: no map loaded
  std::int32_t phase = 0;
  bool running = true;         ///< a run of the 2D host drives the frames
  bool step_had_event = false;  ///< the last step returned an event word
  float battle_time = 0.0f;
};

struct TacticsScreenDrawn {
  bool buttons_shown = false;
  /// The UI text cache's rasterisations of this frame.
  UiTextCache::FrameStats texts;
  /// The map's sprites drawn (tiles and map objects).
  std::uint32_t map_sprites = 0;
};

/// Sizes the context to the camera's view (at least 16 x 16), empties its
/// draw list and records the frame's drawing.
TacticsScreenDrawn DrawTacticsScreen(Game2DRpgDrawContext* dc, TacticsUi* ui, const TacticsBoardCamera& camera,
                                     const TacticsScreenFrame& frame);

}  // namespace torvex::tac
