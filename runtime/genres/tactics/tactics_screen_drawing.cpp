/*
 * Records one frame of the battle screen in a draw context. The context is sized and cleared
 * first, then the board overlay goes in through a world-space adapter, and the UI follows in
 * screen space. Canvases are uploaded and text statistics taken only after the UI has drawn.
 * Without a map the overlay is skipped but the UI still appears.
 */
#include "runtime/genres/tactics/tactics_screen_drawing.h"

#include <algorithm>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/genres/tactics/tactics_board_camera.h"
#include "runtime/genres/tactics/tactics_ui.h"

namespace torvex::tac {
namespace {

// The phases of the host's frame step in which the player aims the cursor.
constexpr std::int32_t kTacDrawPhaseSelect = 3, kTacDrawPhaseTarget = 7;
// The board view's cells lie under the units and the panels.
constexpr std::int32_t kTacLayerBoardView = 3;

}  // namespace

bool TacticsPhaseShowsCursor(std::int32_t phase) {
  return phase == kTacDrawPhaseSelect || phase == kTacDrawPhaseTarget;
}

TacticsScreenDrawn DrawTacticsScreen(Game2DRpgDrawContext* dc, TacticsUi* ui, const TacticsBoardCamera& camera,
                                     const TacticsScreenFrame& frame) {
  TacticsScreenDrawn drawn;
  if (dc == nullptr || ui == nullptr) return drawn;
  dc->SetSize(std::max(16, static_cast<std::int32_t>(camera.view_width)),
              std::max(16, static_cast<std::int32_t>(camera.view_height)));
  dc->ClearCommands();
  if (frame.columns > 0 && frame.rows > 0) {
    // The lower bound on zoom protects the divisions below. A 1280 wide view at zoom 2 covers 641
    // world pixels, the extra one covering a fraction cut off by the cast.
    const float z = std::max(camera.zoom, kTacMinZoom);
    const float origin_x = camera.OriginX(), origin_y = camera.OriginY();
    Game2DTacWorldDc world(dc, origin_x, origin_y, static_cast<std::int32_t>(camera.view_width / z + 1.0f),
                           static_cast<std::int32_t>(camera.view_height / z + 1.0f));
    TacticsBoardGeometry geometry;
    geometry.origin_x = -origin_x;
    geometry.origin_y = -origin_y;
    geometry.cell_width = static_cast<float>(camera.TileWidth());
    geometry.cell_height = static_cast<float>(camera.TileHeight());
    geometry.columns = frame.columns;
    geometry.rows = frame.rows;
    geometry.layer = kTacLayerBoardView;
    ui->overlay.cursor_visible = TacticsPhaseShowsCursor(frame.phase);
    ui->overlay.Draw(&world, geometry, frame.battle_time);
  }
  // Touch buttons stay hidden on a frame whose step returned an event.
  drawn.buttons_shown = ui->TouchButtonsShown() && frame.running && !frame.step_had_event;
  ui->Draw(dc, drawn.buttons_shown);
  dc->UploadCanvases();
  drawn.texts = ui->text_cache.TakeFrameStats();
  return drawn;
}

}  // namespace torvex::tac
