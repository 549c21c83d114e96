/*
 * Turns one frame of keys, pad, mouse, wheel and touch into board actions, and spreads settings
 * over the panels it animates and draws. ReadBoardInput steps the cursor with the keys first and
 * lets the pointer override it, then copies the resulting cell to the overlay. A touch lives
 * across frames in the press, drag and last-position members, so it needs a call every frame to
 * see the finger go down, move and lift. Touch buttons are drawn and hit-tested from one rectangle
 * function, which keeps the two in step while both get the same text size.
 */
#include "runtime/genres/tactics/tactics_ui.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {
namespace {

// In the order of the TacticsTouchButton values, which start at 1; the drawing code therefore
// indexes with the value minus 1.
constexpr std::array<std::string_view, 4> kTacButtonKeys = {"tac_btn_decide", "tac_btn_back", "tac_btn_next",
                                                            "tac_btn_menu"};

// Takes a bit's position, not a mask; it must be below 32.
bool TacActionBit(std::uint32_t bits, std::uint32_t bit) { return (bits >> bit & 1u) != 0; }

}  // namespace

void TacticsTouchButtonRect(IRpgDrawContext* dc, std::int32_t text_size, std::int32_t button, float* x, float* y,
                            float* width, float* height) {
  *x = *y = *width = *height = 0;
  // At text size 24 decide and back are 120 by 48 and menu is 48 square. Decide and back hang on
  // the corner button's position, so decide starts 8 + 120 = 128 to the left of back.
  const auto s = static_cast<float>(TacticsTextSize(text_size));
  float cx = 0, cy = 0, cw = 0, ch = 0;
  CornerButtonRect(dc, TacticsTextSize(text_size), &cx, &cy, &cw, &ch);
  switch (button) {
    case kTacButtonDecide:
      *x = cx - 8 - 5 * s, *y = cy, *width = 5 * s, *height = 2 * s;
      break;
    case kTacButtonBack:
      *x = cx, *y = cy, *width = 5 * s, *height = 2 * s;
      break;
    case kTacButtonNext:
      *x = 16, *y = 16, *width = 5 * s, *height = 2 * s;
      break;
    case kTacButtonMenu:
      *x = static_cast<float>(dc->Width()) - 16 - 2 * s, *y = 16, *width = 2 * s, *height = 2 * s;
      break;
    default:
      break;
  }
}

void DrawTacticsTouchButtons(IRpgDrawContext* dc, UiTextCache* cache, IRpgUiModel* model, std::int32_t text_size,
                             std::int32_t layer) {
  const std::int32_t s = TacticsTextSize(text_size);
  for (std::int32_t b = kTacButtonDecide; b <= kTacButtonMenu; ++b) {
    float x = 0, y = 0, w = 0, h = 0;
    TacticsTouchButtonRect(dc, s, b, &x, &y, &w, &h);
    dc->FillRect(x, y, w, h, 0xBF382820u, layer);
    // Centred by a text height of 1.3 sizes: at 24 that is 31.2 in a box of 48, so the text starts
    // 8.4 below the top.
    cache->DrawText(dc, TacticsUiText(kTacButtonKeys[static_cast<std::size_t>(b - 1)], model), s, x + w / 2,
                    y + (h - 1.3f * static_cast<float>(s)) / 2, 0xFFFFFFFFu, layer + 1, UiTextAlign::kCentre);
  }
}

std::int32_t HitTacticsTouchButton(IRpgDrawContext* dc, std::int32_t text_size, float px, float py) {
  for (std::int32_t b = kTacButtonDecide; b <= kTacButtonMenu; ++b) {
    float x = 0, y = 0, w = 0, h = 0;
    TacticsTouchButtonRect(dc, text_size, b, &x, &y, &w, &h);
    // The right and bottom edges lie outside, so an empty box is never hit.
    if (x <= px && px < x + w && y <= py && py < y + h) return b;
  }
  return kTacButtonNone;
}

TacticsUi::TacticsUi() { ApplyTextSize(); }

bool TacticsUi::SetParam(std::string_view name, std::string_view value) {
  if (name == "show_grid") {
    if (value == "1" || value == "true" || value == "on") {
      show_grid = true;
    } else if (value == "0" || value == "false" || value == "off") {
      show_grid = false;
    } else {
      return false;
    }
    // The overlay holds its own copy of the flag, so writing show_grid directly does not reach it.
    overlay.show_grid = show_grid;
    return true;
  }
  double number = 0;
  if (!ParseTacReal(value, &number)) return false;
  if (name == "enemy_speed" || name == "move_speed") {
    // Written as a negated range so that a NaN is refused as well; 0 is refused and 60 accepted.
    if (!(number > 0 && number <= 60)) return false;
    (name == "enemy_speed" ? enemy_speed : move_speed) = static_cast<float>(number);
    return true;
  }
  if (name == "font_size") {
    // Whole sizes only: 24 passes, 24.5 does not.
    if (!(number >= 8 && number <= 96) || number != std::floor(number)) return false;
    text_size = static_cast<std::int32_t>(number);
    ApplyTextSize();
    return true;
  }
  return false;
}

void TacticsUi::SetWindowSkin(const std::string& name, std::int32_t border) {
  window_skin = name;
  skin_border = border > 0 ? border : 8;
  // Each window keeps its own skin, so a new panel has to be added here, and likewise in SetModel
  // and ApplyTextSize.
  for (UiWindow* window : {&command_window.window, &preview.window, &unit_panel.window, &terrain_panel.window,
                           &log.window, &menu.menu_window, &menu.confirm_window, &pick_window.window}) {
    window->SetSkin(window_skin, skin_border);
  }
}

// Only the pointer is kept, so the model must stay alive until another one is set.
void TacticsUi::SetModel(IRpgUiModel* ui_model) {
  model = ui_model;
  command_window.model = preview.model = unit_panel.model = terrain_panel.model = log.model = menu.model =
      pick_window.model = model;
}

void TacticsUi::ApplyTextSize() {
  const std::int32_t s = TacticsTextSize(text_size);
  command_window.text_size = preview.text_size = unit_panel.text_size = terrain_panel.text_size = log.text_size =
      menu.text_size = pick_window.text_size = s;
}

void TacticsUi::Animate(const UiInputState& input, float dt) {
  preview.window.Animate(dt);
  unit_panel.window.Animate(dt);
  terrain_panel.window.Animate(dt);
  // The active command window is stepped by its own Update; stepping it here too would run its
  // animation at double speed.
  if (!command_window.active) command_window.Animate(dt);
  if (!menu.active) menu.Animate(dt);
  if (!pick_window.active) pick_window.window.Animate(dt);
  log.Update(input, dt);
}

const TacticsBoardInput& TacticsUi::ReadBoardInput(TacticsBoardInput* out, const Game2DInputFrame& actions,
                                                   const UiInputState& ui, const TacticsBoardGeometry& geometry,
                                                   IRpgDrawContext* dc, float dt) {
  TacticsBoardInput& in = *out;
  in = TacticsBoardInput{};
  in.decide =
      TacActionBit(actions.pressed, kGame2DButtonInteract) || TacActionBit(actions.pressed, kGame2DButtonConfirm);
  in.cancel = TacActionBit(actions.pressed, kGame2DButtonCancel) || (ui.triggers & kUiNavCancel) != 0;
  in.next_unit = TacActionBit(actions.pressed, kGame2DButtonAttack);
  in.previous_unit = TacActionBit(actions.pressed, kGame2DButtonGuard);
  in.toggle = TacActionBit(actions.pressed, kGame2DButtonSlow);
  in.menu = TacActionBit(actions.pressed, kGame2DButtonPause) || TacActionBit(actions.pressed, kGame2DButtonMenu) ||
            (ui.triggers & kUiNavMenu) != 0;
  in.fast = TacActionBit(actions.held, kGame2DButtonDash);

  // Taken before keys or pointer act, so that cursor_moved compares the whole frame.
  const std::int32_t start_x = cursor.X(), start_y = cursor.Y();
  CursorKeys keys;
  keys.horizontal = actions.moveX;
  keys.vertical = actions.moveY;
  keys.buttons = in.fast ? kCursorFastButton : 0u;
  cursor.StepKeys(keys, dt);

  std::int32_t col = -1, row = -1;
  // Off the board the hover cell stays at -1, which the mouse branch reads as "not on a cell".
  if (geometry.CellAt(ui.pointerX, ui.pointerY, &col, &row)) in.hover_x = col, in.hover_y = row;

  if (ui.touch != 0) {
    last_input_touch = true;
    float px = ui.pointerX, py = ui.pointerY;
    // A lift is judged where the finger was last held, not at the position reported with the
    // release, and the hover cell is looked up again for that point.
    if (ui.pointerReleased != 0 && pressing) {
      px = last_x, py = last_y;
      in.hover_x = in.hover_y = -1;
      if (geometry.CellAt(px, py, &col, &row)) in.hover_x = col, in.hover_y = row;
    }
    const bool held = ui.pointerActive != 0 && ui.pointerReleased == 0;
    if (ui.pointerPressed != 0) {
      pressing = true;
      dragging = false;
      press_x = last_x = px;
      press_y = last_y = py;
      press_on_button = false;
      const std::int32_t button = HitTacticsTouchButton(dc, text_size, px, py);
      if (button != kTacButtonNone) {
        // The button claims the whole touch: until the finger lifts, the touch neither pans the
        // board nor reaches the cursor's gestures.
        press_on_button = true;
        in.button = button;
        in.decide = in.decide || button == kTacButtonDecide;
        in.cancel = in.cancel || button == kTacButtonBack;
        in.next_unit = in.next_unit || button == kTacButtonNext;
        in.menu = in.menu || button == kTacButtonMenu;
      }
    }
    if (!press_on_button) {
      if (pressing && held) {
        if (dragging) {
          // The pan is the finger's travel negated: 3 to the right gives pan_x -3.
          in.pan_x = -(px - last_x);
          in.pan_y = -(py - last_y);
        } else if (std::hypot(px - press_x, py - press_y) >= cursor.dragDistance) {
          dragging = true;
          // The first drag frame pans by the whole way since the press, so nothing is lost to the
          // threshold. Pressed at 100 and crossing it at 115 gives -15; 118 on the next frame
          // gives -3.
          in.pan_x = -(px - press_x);
          in.pan_y = -(py - press_y);
        }
      }
      in.gesture =
          cursor.Pointer(held, ui.pointerPressed != 0, ui.pointerReleased != 0, px, py, in.hover_x, in.hover_y, dt);
      if (in.gesture == kGestureDecide) in.decide = true;
      if (in.gesture == kGestureLongPress) in.toggle = true;
    }
    // Updated after the pan, which needs the previous position, and not on release, whose position
    // is not used.
    if (held) last_x = px, last_y = py;
    // Cleared last, because the release frame still needs these flags above.
    if (ui.pointerReleased != 0 || ui.pointerActive == 0) pressing = dragging = press_on_button = false;
  } else if (ui.pointerActive != 0 || ui.pointerPressed != 0 || ui.wheel != 0) {
    // Hides the touch buttons through TouchButtonsShown; keys alone leave the flag as it was.
    last_input_touch = false;
    const bool on_cell = in.hover_x >= 0;
    // A resting mouse does not pull the cursor back from a cell reached by keys.
    if (ui.pointerActive != 0 && (ui.pointerX != last_hover_x || ui.pointerY != last_hover_y)) {
      last_hover_x = ui.pointerX;
      last_hover_y = ui.pointerY;
      if (on_cell) cursor.SetCell(in.hover_x, in.hover_y);
    }
    if (ui.pointerPressed != 0 && on_cell) {
      // Set again because keys may have moved the cursor since the mouse last did.
      cursor.SetCell(in.hover_x, in.hover_y);
      in.decide = true;
    }
    // Small wheel steps add up: three frames of 0.4 reach 1.2 and give one unit change, and the
    // remaining 0.2 is dropped. A single large step also gives just one.
    wheel_sum += ui.wheel;
    if (wheel_sum >= 1) {
      in.previous_unit = true;
      wheel_sum = 0;
    } else if (wheel_sum <= -1) {
      in.next_unit = true;
      wheel_sum = 0;
    }
  }
  // Cancel wins over the other choices of the frame, so this must follow every source that sets
  // them.
  if (in.cancel) in.decide = in.next_unit = in.previous_unit = false;
  in.cursor_x = cursor.X();
  in.cursor_y = cursor.Y();
  in.cursor_moved = in.cursor_x != start_x || in.cursor_y != start_y;
  overlay.cursor_x = in.cursor_x;
  overlay.cursor_y = in.cursor_y;
  return in;
}

void TacticsUi::Draw(IRpgDrawContext* dc, bool buttons_shown) {
  const std::int32_t s = TacticsTextSize(text_size);
  if (unit_panel.shown) unit_panel.Draw(dc, &text_cache, s, kTacLayerInfoPanels);
  // Set before the panel draws.
  terrain_panel.lifted = buttons_shown;
  if (terrain_panel.shown) terrain_panel.Draw(dc, &text_cache, s, kTacLayerInfoPanels);
  if (preview.shown) preview.Draw(dc, &text_cache, s, kTacLayerPreview);
  // Tested by openness rather than by the active flag, so a window that is closing is still drawn.
  if (command_window.window.Openness() > 0) command_window.Draw(dc, &text_cache, s, kTacLayerCommands);
  if (pick_window.window.Openness() > 0) pick_window.Draw(dc, &text_cache, s, kTacLayerCommands);
  if (menu.menu_window.Openness() > 0) menu.Draw(dc, &text_cache, s, kTacLayerMenu);
  log.Draw(dc, &text_cache, s, kTacLayerLog);
  if (buttons_shown) DrawTacticsTouchButtons(dc, &text_cache, model, s, kTacLayerButtons);
}

}  // namespace torvex::tac
