/*
 * Turns the one shared MenuBarLook into sprites and changes that state for the MenuBar calls.
 * ComposeMenuBar scales the bar to the client width, appends background, logo and buttons in paint
 * order, and records where each drawn button landed. The hit rectangles share their index with the
 * button list, so clearing one clears both and drops the hovered and pressed indices.
 */
#include "runtime/render/menu_bar.h"

#include "runtime/render/frame_composition.h"

namespace torvex {

MenuBarLook& GetMenuBarLook() {
  static MenuBarLook look;
  return look;
}

void ComposeMenuBar(std::vector<SystemUiSprite>* list, int width, float progress) {
  MenuBarLook& m = GetMenuBarLook();
  // Progress 0 hides a sliding bar only; in mode 1 the bar is still drawn, at inplaceMin.
  if (!m.active || !m.applied || (m.displayMode == 0 && progress <= 0.0f) || m.background <= 0 ||
      m.backgroundWidth <= 0 || m.backgroundHeight <= 0) {
    return;
  }
  // One factor from the width serves both axes. A 1280x40 background in a 1920 wide client gives g
  // 1.5 and dh 60; sliding at progress 0.25 then puts the bar at y -45.
  const double g = static_cast<double>(width) / m.backgroundWidth;
  const int dh = RoundHalfUp(m.backgroundHeight * g);
  float opacity = 1.0f;
  int y_offset = 0;
  if (m.displayMode == 1) {
    opacity = m.inplaceMin + (m.inplaceMax - m.inplaceMin) * progress;
  } else {
    y_offset = -static_cast<int>((1.0 - progress) * dh + 0.5);
  }
  const int sampler = g > 1.01 ? 2 : -1;
  // Returns a copy of the sprite, so later growth of the list cannot invalidate it.
  auto quad = [&](std::int32_t texture, int x, int y, int w, int h) {
    list->push_back(MakeSystemUiSprite(texture, x, y, w, h, opacity, sampler));
    return list->back();
  };
  quad(m.background, 0, y_offset, width, dh);
  if (m.logo > 0 && m.logoWidth > 0) {
    quad(m.logo, RoundHalfUp(m.logoX * g), y_offset + RoundHalfUp(m.logoY * g), RoundHalfUp(m.logoWidth * g),
         RoundHalfUp(m.logoHeight * g));
  }
  // Starts from empty rectangles, so a button skipped for lack of a normal image keeps its index
  // but covers no area.
  m.hitRects.assign(m.buttons.size(), MenuBarHitRect{});
  for (std::size_t i = 0; i < m.buttons.size(); ++i) {
    const MenuBarButton& b = m.buttons[i];
    if (b.normal <= 0) continue;
    std::int32_t texture = b.normal;
    const int index = static_cast<int>(i);
    // The first state that applies and has its own texture wins; otherwise the normal image stays.
    if (!b.enabled && b.inactive > 0) {
      texture = b.inactive;
    } else if (index == m.pressed && b.active > 0) {
      texture = b.active;
    } else if (index == m.hovered && b.rollover > 0) {
      texture = b.rollover;
    }
    const SystemUiSprite s = quad(texture, RoundHalfUp(b.x * g), y_offset + RoundHalfUp(b.y * g),
                                  RoundHalfUp(b.width * g), RoundHalfUp(b.height * g));
    m.hitRects[i] = MenuBarHitRect{s.x, s.y, s.x + s.width, s.y + s.height};
  }
}

std::string MenuBarSetActive(int mode, std::int32_t* stored_mode, std::int32_t* scope) {
  static constexpr const char* kNames[] = {"off", "scenario", "system", "both"};
  const std::string answer = std::string("MenuBar.setActive mode=") + kNames[mode < 0 ? 0 : mode > 3 ? 3 : mode];
  MenuBarLook& m = GetMenuBarLook();
  if (mode < 0) {
    *stored_mode = 0;
    m.active = false;
    return answer;
  }
  *stored_mode = mode > 3 ? 3 : mode;
  // Modes 1, 2 and 3 become scopes 0, 1 and 2. Mode 0 leaves the scope untouched, and no path here
  // sets the active flag.
  if (*stored_mode != 0) {
    *scope = *stored_mode - 1;
  } else {
    m.active = false;
  }
  return answer;
}

void MenuBarSetButtonEnabled(const std::string& action_id, bool enabled) {
  for (MenuBarButton& b : GetMenuBarLook().buttons) {
    if (b.actionId == action_id) {
      b.enabled = enabled;
      return;
    }
  }
}

void MenuBarClearButtons() {
  MenuBarLook& m = GetMenuBarLook();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  for (const MenuBarButton& b : m.buttons) {
    for (std::int32_t id : {b.normal, b.rollover, b.active, b.inactive}) {
      if (id != 0) target.ReleaseTexture(id);
    }
  }
  m.buttons.clear();
  m.hitRects.clear();
  m.hovered = m.pressed = -1;
}

}  // namespace torvex
