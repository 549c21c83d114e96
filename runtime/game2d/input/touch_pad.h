// The on-screen touch pad of the 2D modes: a stick and buttons placed in the
// game's own pixels, each held by at most one finger of the frame's raw
// input. The action state reads its stick direction and pressed buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

namespace game2d {
class IGame2DConfigAccess;
}  // namespace game2d
struct Game2DRawInput;

/// Divides (x, y) by its length when that is above 1.
void LimitToUnitLength(float& x, float& y);

struct TouchPadButton2D {
  std::string name;
  std::int32_t action = 0;
  float x = 0, y = 0, radius = 0;
};

struct TouchPad2D {
  bool enabled = false;
  bool shown = true;
  float restX = 160, restY = 560;
  float radius = 96;  ///< at least 1
  std::int32_t stickFinger = -1;
  float directionX = 0, directionY = 0;  ///< length at most 1
  std::vector<TouchPadButton2D> buttons;
  std::vector<std::int32_t> buttonFingers;  ///< one per button, -1 none
  float layoutWidth = 1280, layoutHeight = 720;
  float scale = 1.0f;    ///< 0.5..2
  float opacity = 0.6f;  ///< 0.1..1
  bool swapSides = false;
  std::int32_t displayMode = 0;  ///< 0 automatic, 1 always shown, 2 never
  float originX = 160, originY = 560;
  float knobX = 160, knobY = 560;
  bool touchedThisFrame = false;
  std::vector<std::int32_t> fingersSeen;

  /// One frame of fingers: the stick goes to a new finger on its side that
  /// is not on a button, each button to the first finger inside it.
  /// Everything is released without focus, disabled or in mode 2.
  void Update(const Game2DRawInput& input);
  /// The button whose hit circle holds the point (nearest centre, first on
  /// ties); -1 for none.
  int ButtonAt(float x, float y) const;
  /// Some button bound to the action has a finger this frame.
  bool IsKeyHeld(std::int32_t action) const;
  /// The touch holds the stick or a button of a pad in use.
  bool ClaimsTouch(std::int32_t id) const;
  /// A finger is on the stick or a button this frame.
  bool HasFinger() const;

  /// "config.g2d.touch.mode", ".scale", ".alpha" and ".swap".
  void ReadConfig(game2d::IGame2DConfigAccess& access);
  /// Each side at least 16.
  void SetLayoutSize(float width, float height);
  /// The stick's rest place and radius (at least 1); a free stick moves
  /// there at once.
  void SetStick(float x, float y, float stick_radius);
  void ClearButtons();
  /// The buttons a pad holds at most.
  static constexpr std::size_t kMaxButtons = 64;
  /// Appends the button, free of fingers; false (nothing added) when the
  /// pad holds kMaxButtons already.
  bool AddButton(const TouchPadButton2D& button);

 private:
  void ReleaseStick();
  float StickReach() const { return scale * radius; }
};

}  // namespace torvex
