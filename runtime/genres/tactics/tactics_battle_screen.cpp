/*
 * Ties the battle's input, camera, UI and drawing together for one frame at a time. ReadInput
 * turns the raw state into `nav`, `actions` and `board_input`, and CommandInput and TargetInput
 * then work from `nav` and the stored pointer, so it has to run before them. DrawFrame sets the
 * camera's view, queues the UI, draws map and units, and submits the queue last. SetBoard supplies
 * the board that geometry, target choice and drawing share.
 */
#include "runtime/genres/tactics/tactics_battle_screen.h"

#include <algorithm>

#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"
#include "runtime/render/sprite_batch_2d.h"
#include "runtime/genres/tactics/tactics_board.h"

namespace torvex::tac {

TacticsBattleScreen::TacticsBattleScreen() {
  // The selection keeps pointers to members of this very object, and the sound callback captures
  // `this`, so they hold only while the screen stays at the address where it was built.
  select.ui = &ui;
  select.camera = &camera;
  select.play = [this](std::string_view name) { dc.PlaySound(name); };
}

void TacticsBattleScreen::SetBoard(TacticsBoard2D* board, std::int32_t tile_width, std::int32_t tile_height) {
  m_board = board;
  select.board = board;
  const std::int32_t columns = board != nullptr ? board->Width() : 0;
  const std::int32_t rows = board != nullptr ? board->Height() : 0;
  camera.SetMap(columns, rows, tile_width, tile_height);
  camera.placed = false;
  // Without a board the camera gets a size of 0 by 0, but the cursor keeps at least one cell.
  ui.cursor.SetBoardSize(std::max(columns, 1), std::max(rows, 1));
  sprites.MarkStale();
}

TacticsBoardGeometry TacticsBattleScreen::ScreenGeometry() const {
  const float z = std::max(camera.zoom, kTacMinZoom);
  TacticsBoardGeometry g;
  // The camera's point lands in the middle of the view. With a view 1280 wide, zoom 2 and camera_x
  // 300 the origin is 640 - 600 = 40; a tile 32 wide then covers 64, so column 3 starts at 40 + 3
  // * 64 = 232.
  g.origin_x = camera.view_width / 2.0f - z * camera.camera_x;
  g.origin_y = camera.view_height / 2.0f - z * camera.camera_y;
  g.cell_width = static_cast<float>(camera.TileWidth()) * z;
  g.cell_height = static_cast<float>(camera.TileHeight()) * z;
  g.columns = m_board != nullptr ? m_board->Width() : 0;
  g.rows = m_board != nullptr ? m_board->Height() : 0;
  return g;
}

void TacticsBattleScreen::ReadInput(const Game2DActionState& state, const Game2DRawInput& raw, float dt,
                                    bool board_input_wanted) {
  frame_dt = dt;
  buttons.Update(state.held, state.pressed, raw, dt);
  flags.Build(&actions, state, raw, keys != nullptr ? *keys : Game2DKeyConfig{});
  // A tap that went down and up between two frames leaves no direction
  // held; the cursor and the menus still take its step.
  const std::uint32_t taps = state.pressed & ~state.held;
  // Taps fill in only when neither axis has a direction, so they never override a held one. If
  // opposite directions were tapped in the same frame, the later test wins: right over left, down
  // over up.
  if (actions.moveX == 0.0f && actions.moveY == 0.0f) {
    if ((taps & (1u << 2)) != 0) actions.moveX = -1.0f;
    if ((taps & (1u << 3)) != 0) actions.moveX = 1.0f;
    if ((taps & (1u << 0)) != 0) actions.moveY = -1.0f;
    if ((taps & (1u << 1)) != 0) actions.moveY = 1.0f;
  }
  // Has to come before `nav` is filled, since the menus get their steps from these pressed bits.
  buttons.pressed |= taps & (kTacBitUp | kTacBitDown | kTacBitLeft | kTacBitRight);
  nav = UiInputState{};
  nav.held = buttons.held;
  nav.triggers = buttons.pressed;
  const TacticsPointerState& p = buttons.pointer;
  // In the frame of the release the pointer no longer counts as active, but its position is still
  // passed on.
  nav.pointerActive = p.valid && !p.released ? 1 : 0;
  nav.pointerPressed = p.clicked ? 1 : 0;
  nav.pointerReleased = p.released ? 1 : 0;
  nav.pointerX = p.x;
  nav.pointerY = p.y;
  touch_used = false;
  for (const Game2DTouch& finger : raw.fingers) touch_used = touch_used || (finger.id >= 0 && finger.down != 0);
  nav.touch = touch_used ? 1 : 0;
  // Cleared even when the board is not read, so last frame's actions cannot be carried out again.
  board_input = TacticsBoardInput{};
  // An open menu or pick window alone reads the keys: the board cursor
  // must not walk under it.
  const bool window_owns_input = ui.menu.active || ui.pick_window.active;
  if (board_input_wanted && !window_owns_input) ui.ReadBoardInput(&board_input, actions, nav, ScreenGeometry(), &dc, dt);
}

void TacticsBattleScreen::SetCursor(std::int32_t x, std::int32_t y) {
  ui.cursor.SetCell(x, y);
  // Read back from the cursor rather than taken from x and y, so that overlay and camera agree
  // with the cell the cursor holds.
  ui.overlay.cursor_x = ui.cursor.X();
  ui.overlay.cursor_y = ui.cursor.Y();
  camera.FollowCell(ui.cursor.X(), ui.cursor.Y(), ui.cursor.edgeMargin);
}

void TacticsBattleScreen::OpenCommands(const std::vector<std::int32_t>& commands) {
  ui.overlay.Clear();
  ui.command_window.Open(commands);
}

std::int32_t TacticsBattleScreen::CommandInput(float dt) {
  std::int32_t command = -1;
  bool cancelled = false;
  if (!ui.command_window.active) return -1;
  // A false answer here means the command menu is still open, the reverse of
  // TacticsBattleMenu::Update, where true means still running.
  if (!ui.command_window.Update(nav, dt, &dc, &command, &cancelled)) return -2;
  return cancelled ? -1 : command;
}

std::int32_t TacticsBattleScreen::TargetInput(TacticsAim* aim, const TacticsPreviewSources& preview,
                                              const TacticsActionSources& actions_read) {
  // Also keeps the remainders below from dividing by zero.
  if (aim->targets.empty()) return kTacTargetCancel;
  const auto count = static_cast<std::int32_t>(aim->targets.size());
  const std::int32_t before = aim->target_index;
  bool confirm = false, cancel = false;
  const std::int32_t picked = target_pointer.Pick(buttons.pointer, touch_used, ScreenGeometry(), *m_board, *aim, &dc,
                                                  ui.text_size, &confirm, &cancel);
  if (picked >= 0) aim->target_index = picked;
  const std::uint32_t t = nav.triggers;
  if ((t & (kUiNavRight | kUiNavDown)) != 0) aim->target_index = (aim->target_index + 1) % count;
  // Adding count - 1 steps back without going negative: with three targets, index 0 becomes (0 +
  // 2) % 3 = 2. Left and right in the same frame cancel out, and the preview is then left alone.
  if ((t & (kUiNavLeft | kUiNavUp)) != 0) aim->target_index = (aim->target_index + count - 1) % count;
  if (aim->target_index != before) {
    dc.PlaySound("cursor");
    UpdateTacticsTargetPreview(preview, actions_read, *aim, &ui);
    camera.FollowCell(ui.cursor.X(), ui.cursor.Y(), ui.cursor.edgeMargin);
  }
  // Cancel is tested before confirm, so it wins when both arrive in one frame.
  if (cancel || (t & kUiNavCancel) != 0) {
    dc.PlaySound("cancel");
    ui.preview.shown = false;
    ui.overlay.Clear();
    return kTacTargetCancel;
  }
  if (confirm || (t & kUiNavConfirm) != 0) {
    // The action carried out plays the confirming press's sound.
    ui.preview.shown = false;
    ui.overlay.Clear();
    return kTacTargetConfirm;
  }
  return kTacTargetOpen;
}

TacticsScreenDrawn TacticsBattleScreen::DrawFrame(vk2d::ISpriteBatch2D* batch, const TacticsDrawSources& sources,
                                                  std::int32_t pixel_scale, float zoom, float offset_x,
                                                  float offset_y) {
  if (batch == nullptr) return {};
  const vk2d::SpriteView2D view =
      camera.Frame(pixel_scale, zoom, offset_x, offset_y, ui.cursor.X(), ui.cursor.Y(), ui.cursor.edgeMargin);
  batch->SetView(view);
  TacticsScreenFrame frame = sources.frame;
  const bool board_shown = sources.map != nullptr && m_board != nullptr;
  frame.columns = board_shown ? m_board->Width() : 0;
  frame.rows = board_shown ? m_board->Height() : 0;
  // The UI goes into the draw context's queue here, ahead of the map, but reaches the batch only
  // with Submit at the end, which puts it after the map and units.
  TacticsScreenDrawn drawn = DrawTacticsScreen(&dc, &ui, camera, frame);
  if (board_shown) {
    if (sources.map_images != nullptr) {
      drawn.map_sprites = DrawTacticsMapLayers(batch, sources.services, sources.map_state, *sources.map, *sources.map_images, view,
                           static_cast<std::int32_t>(camera.view_width),
                           static_cast<std::int32_t>(camera.view_height), sources.frame.battle_time);
    }
    // The sprites are brought up to date with the board before the units are drawn from them.
    sprites.Refresh(sources.services, *m_board, sources.database);
    if (!m_board->Units().empty()) DrawTacticsUnits(batch, sources.services, *m_board, sprites, sources.units);
  }
  dc.Submit(batch);
  return drawn;
}

void TacticsBattleScreen::CloseAll() {
  select.Reset();
  ui.overlay.Clear();
  ui.command_window.active = false;
  ui.command_window.window.Close();
  ui.pick_window.Close();
  ui.preview.shown = false;
  ui.unit_panel.Hide();
  ui.terrain_panel.Hide();
}

void TacticsBattleScreen::ResetPanels() {
  CloseAll();
  // CloseAll only starts some of these windows closing; this loop ends the closing without waiting
  // for further frames.
  for (UiWindow* window : {&ui.command_window.window, &ui.pick_window.window, &ui.preview.window,
                           &ui.unit_panel.window, &ui.terrain_panel.window}) {
    window->CloseNow();
  }
  // Finish comes first because it ends the run and clears the result; TakeAway touches nothing but
  // the two windows.
  ui.menu.Finish({});
  ui.menu.TakeAway();
  ui.log.Flush();
  ui.log.window.CloseNow();
  ui.pressing = ui.dragging = ui.press_on_button = false;
  ui.wheel_sum = 0.0f;
}

void TacticsBattleScreen::ClearUiCaches() {
  ui.text_cache.Clear();
  dc.ForgetTextures();
  ui.overlay.images_resolved = false;
}

}  // namespace torvex::tac
