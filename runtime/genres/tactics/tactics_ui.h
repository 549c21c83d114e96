// The tactics battle screen as one object: its panels (command window,
// preview, unit and terrain panels, log with banners, battle menu, pick
// window), the board cursor and overlay, the settings a game may change
// (window skin, text size, walk speeds, grid), the four touch buttons, and
// the translation of keys, pads, mouse, wheel and touch into board actions
// for the tactics host, which owns one for the mode's life. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/tactics/tactics_battle_log.h"
#include "runtime/genres/tactics/tactics_battle_menu.h"
#include "runtime/genres/tactics/tactics_cursor.h"
#include "runtime/genres/tactics/tactics_overlay.h"
#include "runtime/genres/tactics/tactics_panels.h"
#include "runtime/genres/tactics/tactics_pick_window.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
struct Game2DInputFrame;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

/// Board actions of one frame; all zero except where set.
struct TacticsBoardInput {
  bool decide = false;
  bool cancel = false;
  bool next_unit = false;
  bool previous_unit = false;
  bool toggle = false;
  bool menu = false;
  bool fast = false;
  bool cursor_moved = false;
  std::int32_t cursor_x = 0, cursor_y = 0;
  std::int32_t gesture = 0;  ///< TacticsCursor::Pointer's answer for a touch on the board
  std::int32_t button = 0;   ///< TacticsTouchButton pressed this frame
  float pan_x = 0.0f, pan_y = 0.0f;
  std::int32_t hover_x = -1, hover_y = -1;
};

enum TacticsTouchButton : std::int32_t {
  kTacButtonNone = 0,
  kTacButtonDecide = 1,
  kTacButtonBack = 2,
  kTacButtonNext = 3,
  kTacButtonMenu = 4,
};

/// A touch button's box; all 0 for any other value.
void TacticsTouchButtonRect(IRpgDrawContext* dc, std::int32_t text_size, std::int32_t button, float* x, float* y,
                            float* width, float* height);
void DrawTacticsTouchButtons(IRpgDrawContext* dc, UiTextCache* cache, IRpgUiModel* model, std::int32_t text_size,
                             std::int32_t layer);
/// The first button whose box holds the point; 0 for none.
std::int32_t HitTacticsTouchButton(IRpgDrawContext* dc, std::int32_t text_size, float px, float py);

/// Layers of the battle screen's panels.
inline constexpr std::int32_t kTacLayerInfoPanels = 13, kTacLayerPreview = 15, kTacLayerCommands = 17,
                              kTacLayerMenu = 19, kTacLayerLog = 23, kTacLayerButtons = 25;

class TacticsUi {
 public:
  std::string window_skin;
  float enemy_speed = 8.0f;  ///< cells per second of the host's own moves
  float move_speed = 8.0f;   ///< cells per second of the player's moves
  bool show_grid = false;
  std::int32_t text_size = 24;
  std::int32_t skin_border = 8;
  IRpgUiModel* model = nullptr;
  UiTextCache text_cache;
  TacticsCursor cursor;
  TacticsBoardOverlay overlay;
  TacticsCommandWindow command_window;
  TacticsPreviewPanel preview;
  TacticsUnitPanel unit_panel;
  TacticsTerrainPanel terrain_panel;
  TacticsBattleLog log;
  TacticsBattleMenu menu;
  TacticsPickWindow pick_window;
  bool last_input_touch = false;
  bool pressing = false;
  bool dragging = false;
  bool press_on_button = false;
  float press_x = 0.0f, press_y = 0.0f;
  float last_x = 0.0f, last_y = 0.0f;
  float last_hover_x = -1.0f, last_hover_y = -1.0f;
  float wheel_sum = 0.0f;

  TacticsUi();

  /// "show_grid", "enemy_speed", "move_speed", "font_size"; false (nothing
  /// changed) for another name or an unacceptable value.
  bool SetParam(std::string_view name, std::string_view value);
  /// A border of 0 or less is 8.
  void SetWindowSkin(const std::string& name, std::int32_t border);
  void SetModel(IRpgUiModel* ui_model);
  /// Every panel takes the UI's text size.
  void ApplyTextSize();
  /// Window openness of the panels not taking input, and the log.
  void Animate(const UiInputState& input, float dt);
  bool TouchButtonsShown() const { return last_input_touch; }
  const TacticsBoardInput& ReadBoardInput(TacticsBoardInput* out, const Game2DInputFrame& actions,
                                          const UiInputState& ui, const TacticsBoardGeometry& geometry,
                                          IRpgDrawContext* dc, float dt);
  /// Every panel in its order and on its layer; the touch buttons when
  /// `buttons_shown`, which also lifts the terrain panel.
  void Draw(IRpgDrawContext* dc, bool buttons_shown);
};

}  // namespace torvex::tac
