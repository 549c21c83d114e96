// The tactics battle screen as the host drives it: one frame's input read
// once (the host's button bits with repeat, the battle UI's board actions,
// the menus' navigation), the camera that follows the cursor, the player's
// select phase, the unit command menu and target choice with its preview,
// and the frame's picture: map, units, then the UI draw context's queue.
// The host owns one for the mode's life. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/tactics/tactics_board_camera.h"
#include "runtime/genres/tactics/tactics_board_drawing.h"
#include "runtime/genres/tactics/tactics_screen_drawing.h"
#include "runtime/genres/tactics/tactics_selection.h"
#include "runtime/genres/tactics/tactics_target_preview.h"
#include "runtime/genres/tactics/tactics_ui.h"

namespace torvex {
class IGame2DPlatformServices;
class TileMap2D;
class TileMapState2D;
struct Game2DActionState;
struct Game2DRawInput;
}  // namespace torvex

namespace vk2d {
class ISpriteBatch2D;
}  // namespace vk2d

namespace torvex::tac {

/// What the host hands the frame's picture.
struct TacticsDrawSources {
  IGame2DPlatformServices* services = nullptr;
  const TacticsDatabase* database = nullptr;
  const TileMap2D* map = nullptr;  ///< null: no map loaded
  TileMapState2D* map_state = nullptr;
  const std::vector<game2d::MapImageSlot>* map_images = nullptr;
  TacticsScreenFrame frame;
  TacticsUnitDrawParams units;
};

/// What a target-choice frame decided.
enum TacticsTargetChoice : std::int32_t { kTacTargetOpen = 0, kTacTargetConfirm = 1, kTacTargetCancel = 2 };

class TacticsBattleScreen final {
 public:
  TacticsUi ui;
  TacticsBoardCamera camera;
  TacticsButtonInput buttons;
  TacticsActionFlags flags;
  TacticsSelection select;
  TacticsUnitSprites sprites;
  TacticsTargetPointer target_pointer;
  /// The 2D host's key configuration, for the B key that no action takes;
  /// null: no key is bound.
  const Game2DKeyConfig* keys = nullptr;
  IRpgDrawServices* draw_place = nullptr;
  Game2DRpgDrawContext dc{&draw_place};

  // The frame's input, read by ReadInput.
  UiInputState nav;
  Game2DInputFrame actions;
  TacticsBoardInput board_input;
  bool touch_used = false;
  float frame_dt = 0.0f;

  TacticsBattleScreen();

  /// The board the screen looks at; its size sizes the cursor and camera.
  void SetBoard(TacticsBoard2D* board, std::int32_t tile_width, std::int32_t tile_height);
  /// Once per frame before the host's step; the board actions are read
  /// only when `board_input_wanted` (the select phase) and no menu or
  /// window has the input (it alone reads the frame's keys). The host's step
  /// animates the panels (ui.Animate with `nav`).
  void ReadInput(const Game2DActionState& state, const Game2DRawInput& raw, float dt, bool board_input_wanted);
  /// Where the board lies on the screen at the camera's zoom.
  TacticsBoardGeometry ScreenGeometry() const;
  /// The cursor cell with the camera keeping it in view.
  void SetCursor(std::int32_t x, std::int32_t y);

  /// The command menu with these commands (TacticsCommand ids).
  void OpenCommands(const std::vector<std::int32_t>& commands);
  /// -2 while the menu stays open, -1 cancelled, else the command chosen.
  std::int32_t CommandInput(float dt);

  /// One frame of target choice: directions step through the targets
  /// (the preview follows), decide or a click on the current one
  /// confirms (silently: the action carried out plays its sound), cancel
  /// backs out.
  std::int32_t TargetInput(TacticsAim* aim, const TacticsPreviewSources& preview,
                           const TacticsActionSources& actions_read);

  /// The frame's picture into the begun batch: the camera's view (scale,
  /// zoom and shake as the 2D host gives them), the map's layers, the
  /// units, then the battle UI. What it drew: the map's sprites and the
  /// texts laid out for it.
  TacticsScreenDrawn DrawFrame(vk2d::ISpriteBatch2D* batch, const TacticsDrawSources& sources,
                               std::int32_t pixel_scale, float zoom, float offset_x, float offset_y);
  /// Highlights, menus, preview and panels closed.
  void CloseAll();
  /// As CloseAll, with every window off the board at once, the battle
  /// menu closed, the log's lines and banner ended and no touch press
  /// going on: a board loaded or built again from a save shows nothing of
  /// the battle before it, even in frames drawn with no step to finish a
  /// closing (the story's line over a rebuilt board), and takes input at
  /// once.
  void ResetPanels();
  /// Every text layout, image name and canvas of the UI forgotten, so the
  /// next frame makes them again (the batch was lost or rebuilt).
  void ClearUiCaches();

 private:
  TacticsBoard2D* m_board = nullptr;
};

}  // namespace torvex::tac
