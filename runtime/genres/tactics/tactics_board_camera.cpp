/*
 * Turns a cursor cell into a map scroll, and the 2D host's actions, keys, pad and touch into the
 * presses the tactics UI reads. The camera position is a centre in map pixels: following moves it,
 * clamping bounds it by the map, and the per-frame call snaps it and stores the snapped value, so
 * later origin queries use it. Both input classes find presses against state kept from their
 * previous call, so they need one call per frame.
 */
#include "runtime/genres/tactics/tactics_board_camera.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"

namespace torvex::tac {
namespace {

// Virtual-key codes of the mouse buttons in the raw input's key table.
constexpr int kTacMouseLeft = 1, kTacMouseRight = 2;
constexpr int kTacKeyShift = 16, kTacKeyB = 66;

// The camera centre on one axis: the middle of a map narrower than the view,
// else kept so the view never leaves the map.
float TacClampAxis(float centre, float visible, float map_size) {
  if (visible >= map_size) return map_size / 2.0f;
  return std::max(visible / 2.0f, std::min(centre, map_size - visible / 2.0f));
}

// Scrolls one axis the least that keeps [cell, cell + tile) `margin` tiles
// inside the visible span.
float TacFollowAxis(float centre, float visible, float tile, std::int32_t cell, std::int32_t margin) {
  // With visible 320, tile 16, margin 2 and centre 160, cell 18 ends at 304 but the kept span ends
  // at 288, so the centre moves 16 to 176; cell 10 moves nothing.
  const float left = centre - visible / 2.0f;
  const float x = tile * static_cast<float>(cell);
  const float keep = tile * static_cast<float>(margin);
  if (keep + left > x) centre -= keep + left - x;
  if (tile + x > visible + left - keep) centre += tile + x - (visible + left - keep);
  return centre;
}

bool TacBit(std::uint32_t bits, int action) { return (bits >> action) & 1u; }

}  // namespace

// Position and `placed` survive a map change, so a camera already placed is just clamped to the
// new map by the next Frame. Negative cell counts become 0, which makes HasMap false.
void TacticsBoardCamera::SetMap(std::int32_t columns, std::int32_t rows, std::int32_t tile_width,
                                std::int32_t tile_height) {
  m_columns = std::max(columns, 0);
  m_rows = std::max(rows, 0);
  m_tileWidth = std::max(tile_width, 1);
  m_tileHeight = std::max(tile_height, 1);
}

void TacticsBoardCamera::Clamp() {
  if (!HasMap()) return;
  const float z = Zoom();
  camera_x = TacClampAxis(camera_x, view_width / z, static_cast<float>(m_columns * m_tileWidth));
  camera_y = TacClampAxis(camera_y, view_height / z, static_cast<float>(m_rows * m_tileHeight));
}

void TacticsBoardCamera::FollowCell(std::int32_t column, std::int32_t row, std::int32_t margin_cells) {
  if (!HasMap()) return;
  const float tw = static_cast<float>(m_tileWidth), th = static_cast<float>(m_tileHeight);
  if (!placed) {
    camera_x = (static_cast<float>(column) + 0.5f) * tw;
    camera_y = (static_cast<float>(row) + 0.5f) * th;
    placed = true;
  }
  const float z = Zoom();
  camera_x = TacFollowAxis(camera_x, view_width / z, tw, column, margin_cells);
  camera_y = TacFollowAxis(camera_y, view_height / z, th, row, margin_cells);
  Clamp();
}

float TacticsBoardCamera::OriginX() const { return camera_x - view_width / Zoom() / 2.0f; }
float TacticsBoardCamera::OriginY() const { return camera_y - view_height / Zoom() / 2.0f; }

vk2d::SpriteView2D TacticsBoardCamera::Frame(std::int32_t scale, float new_zoom, float extra_x, float extra_y,
                                             std::int32_t cursor_x, std::int32_t cursor_y, std::int32_t margin_cells) {
  zoom = new_zoom > kTacMinZoom ? new_zoom : 1.0f;
  vk2d::SpriteView2D view;
  view.zoom = zoom;
  view.offsetX = extra_x;
  view.offsetY = extra_y;
  if (!HasMap()) return view;
  if (!placed) FollowCell(cursor_x, cursor_y, margin_cells);
  Clamp();
  // Whole screen pixels: the scroll is a multiple of 1 / zoom map pixels.
  const float hw = view_width / 2.0f, hh = view_height / 2.0f;
  // This is the centre less half the unzoomed view, so it differs from OriginX() unless the zoom
  // is 1. With zoom 2, view width 1280 and camera_x 700.3, 60.3 map pixels become 120.6 screen
  // pixels, round to 121 and give 60.5; camera_x becomes 700.5.
  view.scrollX = std::floor((camera_x - hw) * zoom + 0.5f) / zoom;
  view.scrollY = std::floor((camera_y - hh) * zoom + 0.5f) / zoom;
  camera_x = hw + view.scrollX;
  camera_y = hh + view.scrollY;
  if (scale > 1) {
    view.offsetX = std::floor(extra_x + 0.5f);
    view.offsetY = std::floor(extra_y + 0.5f);
  }
  return view;
}

void TacticsButtonInput::Reset() { *this = TacticsButtonInput{}; }

void TacticsButtonInput::Update(std::uint32_t actions_held, std::uint32_t actions_pressed, const Game2DRawInput& raw,
                                float dt) {
  held = 0;
  pressed = 0;
  pointer = TacticsPointerState{};
  for (int d = 0; d < 4; ++d) {
    if (TacBit(actions_held, d)) held |= 1u << d;
  }
  // `held` has just the four direction bits at this point, so decide never reaches the repeat, and
  // a press whose direction is not held is dropped.
  pressed |= m_repeat.Update(held, actions_pressed & 0x0Fu & held, dt);
  if (TacBit(actions_held, 12)) held |= kTacBitDecide;
  if (TacBit(actions_pressed, 12) || TacBit(actions_pressed, 7) || TacBit(actions_pressed, 4)) {
    pressed |= kTacBitDecide;
  }
  // Without focus the button reads as up, so regaining focus with it down makes a new cancel
  // press.
  const bool right_held = raw.focus != 0 && raw.keys[kTacMouseRight] != 0;
  if (TacBit(actions_pressed, 13) || TacBit(actions_pressed, 5) || (right_held && !m_rightWasHeld)) {
    pressed |= kTacBitCancel;
  }
  if (TacBit(actions_pressed, 15) || TacBit(actions_pressed, 14)) pressed |= kTacBitThird;

  const Game2DTouch* touch = nullptr;
  for (const Game2DTouch& finger : raw.fingers) {
    if (finger.id >= 0 && finger.down != 0) {
      touch = &finger;
      break;
    }
  }
  const bool left_held = raw.keys[kTacMouseLeft] != 0;
  // A finger outranks the mouse. The first frame without one reports a single release at the raw
  // mouse position, since no finger is left to read.
  if (touch != nullptr) {
    pointer.valid = pointer.moved = true;
    pointer.x = touch->x;
    pointer.y = touch->y;
    pointer.clicked = !m_touchWasActive;
  } else if (m_touchWasActive) {
    pointer.valid = pointer.released = true;
    pointer.x = raw.mouseX;
    pointer.y = raw.mouseY;
  } else if (raw.mouseInside != 0) {
    pointer.valid = pointer.moved = true;
    pointer.x = raw.mouseX;
    pointer.y = raw.mouseY;
    pointer.clicked = left_held && !m_leftWasHeld;
    pointer.released = !left_held && m_leftWasHeld;
  }
  // Updated whichever pointer was used, so a left button pressed during a touch does not click
  // when the mouse takes over.
  m_touchWasActive = touch != nullptr;
  m_leftWasHeld = left_held;
  m_rightWasHeld = right_held;
}

void TacticsActionFlags::Build(Game2DInputFrame* out, const Game2DActionState& actions, const Game2DRawInput& raw,
                               const Game2DKeyConfig& config) {
  actions.ToInputFrame(*out);
  // Bits below are actions less 4.
  auto press = [&](int action) { out->pressed |= 1u << (action - 4); };
  out->pressed &= ~(1u << (11 - 4));
  if (TacBit(actions.pressed, 12) || TacBit(actions.pressed, 7) || TacBit(actions.pressed, 4)) press(12);
  auto went_down = [&](int button) {
    return raw.padButtons[static_cast<std::size_t>(button)] != 0 && m_padCopy[static_cast<std::size_t>(button)] == 0;
  };
  if (went_down(g2d_pad::kRightShoulder)) {
    press(8);
    // Y is tested after this, so a frame where both buttons go down still presses 6.
    if (!(raw.focus != 0 && raw.keys[kTacKeyShift] != 0)) out->pressed &= ~(1u << (6 - 4));
  }
  if (went_down(g2d_pad::kY)) press(6);
  const std::uint8_t key_b = raw.focus != 0 ? raw.keys[kTacKeyB] : 0;
  if (key_b != 0 && m_keyB == 0) {
    bool bound = false;
    // A binding that uses B in either slot suppresses the extra press, so the key does not do two
    // things.
    for (const Game2DKeyBinding& binding : config.bindings) {
      bound = bound || binding.key1 == kTacKeyB || binding.key2 == kTacKeyB;
    }
    if (!bound) press(8);
  }
  m_keyB = key_b;
  // Copied after both pad tests; copying earlier would make went_down false for every button.
  std::copy(raw.padButtons.begin(), raw.padButtons.end(), m_padCopy.begin());
}

}  // namespace torvex::tac
