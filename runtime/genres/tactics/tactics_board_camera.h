// The camera over the tactics board and the host's button bits. The camera
// keeps a cell in view with a margin, clamps itself to the map (a map
// smaller than the view stays centred) and snaps its offset to whole
// screen pixels at the current zoom. The button input turns the 2D host's
// actions and raw input into the tactics host's held and pressed bits, with
// direction repeat, and a pointer state of one frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/game2d/input/direction_repeat.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
struct Game2DActionState;
struct Game2DInputFrame;
struct Game2DKeyConfig;
struct Game2DRawInput;
}  // namespace torvex

namespace torvex::tac {

/// The zoom below which the camera uses 1.
inline constexpr float kTacMinZoom = 0.05f;

class TacticsBoardCamera final {
 public:
  float view_width = 1280.0f, view_height = 720.0f;
  float zoom = 1.0f;
  /// The world point at the centre of the view, in map pixels.
  float camera_x = 0.0f, camera_y = 0.0f;
  bool placed = false;

  /// The map the camera looks at; no map (0 cells) stops every camera move.
  void SetMap(std::int32_t columns, std::int32_t rows, std::int32_t tile_width, std::int32_t tile_height);
  bool HasMap() const { return m_columns > 0 && m_rows > 0; }
  std::int32_t TileWidth() const { return m_tileWidth; }
  std::int32_t TileHeight() const { return m_tileHeight; }

  /// Once per drawn frame: takes the zoom (1 for 0.05 or less), places the
  /// camera on the cursor cell (FollowCell with the cursor's margin) when it
  /// has not been placed, clamps and snaps. The view is {offset, zoom, 0, extra}; with a scale above 1 the
  /// extra offset is rounded to whole pixels.
  vk2d::SpriteView2D Frame(std::int32_t scale, float new_zoom, float extra_x, float extra_y, std::int32_t cursor_x,
                           std::int32_t cursor_y, std::int32_t margin_cells);
  void Clamp();
  /// Scrolls the least that keeps the cell `margin_cells` away from the
  /// edges (the cursor's edge margin), then clamps; an unplaced camera is put
  /// on the cell first.
  void FollowCell(std::int32_t column, std::int32_t row, std::int32_t margin_cells);
  /// The world position of the view's top-left corner.
  float OriginX() const;
  float OriginY() const;

 private:
  float Zoom() const { return zoom > kTacMinZoom ? zoom : kTacMinZoom; }

  std::int32_t m_columns = 0, m_rows = 0;
  std::int32_t m_tileWidth = 16, m_tileHeight = 16;
};

/// Held and pressed bits of the tactics host.
inline constexpr std::uint32_t kTacBitUp = 0x01, kTacBitDown = 0x02, kTacBitLeft = 0x04,
                               kTacBitRight = 0x08, kTacBitDecide = 0x10, kTacBitCancel = 0x20,
                               kTacBitThird = 0x40;

struct TacticsPointerState {
  bool moved = false, clicked = false, released = false, valid = false;
  float x = 0.0f, y = 0.0f;  ///< screen pixels
};

class TacticsButtonInput final {
 public:
  std::uint32_t held = 0;
  std::uint32_t pressed = 0;
  TacticsPointerState pointer;

  /// One frame: `actions_held` and `actions_pressed` are the 2D host's
  /// action bits (action n at bit n).
  void Update(std::uint32_t actions_held, std::uint32_t actions_pressed, const Game2DRawInput& raw, float dt);
  /// Every bit, timer and remembered button to rest.
  void Reset();

 private:
  DirectionRepeat m_repeat;
  bool m_touchWasActive = false;
  bool m_leftWasHeld = false;
  bool m_rightWasHeld = false;
};

/// The 2D host's action record of actions 4..15 as the battle UI reads it:
/// "attack" (action 11) never presses, any of the decide keys (12, 7, 4)
/// presses 12, the pad's right shoulder the unit list (8) in place of the
/// previous unit (6) unless Shift is held, the pad's Y the previous unit,
/// and an unbound B key the unit list. Edges of the pad and of B are found
/// against the copy kept from the last frame.
class TacticsActionFlags final {
 public:
  void Build(Game2DInputFrame* out, const Game2DActionState& actions, const Game2DRawInput& raw,
             const Game2DKeyConfig& config);

 private:
  std::array<std::uint8_t, 17> m_padCopy{};
  std::uint8_t m_keyB = 0;
};

}  // namespace torvex::tac
