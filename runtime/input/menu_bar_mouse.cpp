/*
 * Turns pointer moves, presses, releases and leaves into changes of the menu bar's look and slide.
 * A window event or a plain kind with client coordinates ends up in MenuBarHandleMouse, which
 * edits the shared hovered and pressed indices and has the sprites rebuilt. A press stores the
 * button's index, and the release must hit the same button before its action runs. A static state
 * beside the look keeps a right click's hide and whether an action is running.
 */
#include "runtime/input/menu_bar_mouse.h"

#include <string>

#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/render/menu_bar.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

struct MouseState {
  bool manual_hidden = false;  ///< a right click hid the bar until the pointer goes well below it
  bool in_action = false;      ///< a button's action runs
};

MouseState& Mouse() {
  static MouseState state;
  return state;
}

void PlayIfSet(const std::string& sound) {
  if (!sound.empty()) PlaySe(sound);
}

// The bar's kind of a held input event; false for the kinds it is not given.
bool MenuBarMouseKindOf(const InputEvent& e, MenuBarMouse* kind) {
  const bool left = e.button == MouseButton::kLeft;
  if (e.kind == InputKind::kMouseMove) {
    *kind = MenuBarMouse::kMove;
  } else if (e.kind == InputKind::kMouseLeave) {
    *kind = MenuBarMouse::kLeave;
  } else if (e.kind == InputKind::kMouseDown && (left || e.button == MouseButton::kRight)) {
    *kind = left ? MenuBarMouse::kLeftDown : MenuBarMouse::kRightDown;
  } else if (e.kind == InputKind::kMouseUp && left) {
    *kind = MenuBarMouse::kLeftUp;
  } else {
    return false;
  }
  return true;
}

// A direction of -1 means the bar is already on its way out, so a repeated call does not start the
// slide again.
void SlideOutUnlessSliding() {
  const MenuBarState& m = GetMenuBarState();
  if (m.slide > 0.0f && m.slideDirection != -1) HideMenuBarSlide();
}

}  // namespace

int MenuBarHitTestButton(int x, int y) {
  const MenuBarLook& look = GetMenuBarLook();
  for (std::size_t i = 0; i < look.hitRects.size(); ++i) {
    const MenuBarHitRect& r = look.hitRects[i];
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    // The first rectangle holding the point decides, even when its button is disabled. An index
    // beyond the button list counts as enabled, so code that goes on to use it on the buttons
    // checks the range first.
    return i >= look.buttons.size() || look.buttons[i].enabled ? static_cast<int>(i) : -1;
  }
  return -1;
}

bool IsMenuBarButtonHovered() {
  const MenuBarLook& look = GetMenuBarLook();
  return look.active && look.hovered >= 0 && static_cast<std::size_t>(look.hovered) < look.buttons.size();
}

bool MenuBarHandleMouse(MenuBarMouse kind, int x, int y, int client_width, int client_height) {
  MenuBarLook& look = GetMenuBarLook();
  MenuBarState& state = GetMenuBarState();
  MouseState& mouse = Mouse();
  if (!look.active || !look.applied || client_width <= 0) return false;
  // The bar's height in client pixels: its background scaled to the width.
  const int h = look.backgroundWidth < 1 || look.backgroundHeight < 1
                    ? 0
                    : static_cast<int>(static_cast<double>(look.backgroundHeight) * client_width /
                                           look.backgroundWidth + 0.5);
  const bool in_place = look.displayMode == 1;
  const float progress = state.slide;
  // A 1280x40 background in a 1920 wide client gives h = 60. At slide 0.5 a sliding bar shows 30
  // rows, while display mode 1 counts all 60 whatever the slide.
  const int shown_height = in_place ? h : static_cast<int>(h * progress);
  switch (kind) {
    case MenuBarMouse::kMove: {
      NoteMouseActivity();
      const bool inside = x >= 0 && x < client_width && y >= 0 && y < client_height;
      if (y > h || !inside || mouse.manual_hidden) {
        // The 8 rows below the bar are a dead band where it starts to slide neither in nor out, so
        // a pointer trembling at the edge does not make it flicker. A right click's hide ends
        // beyond them too.
        if (y > h + 8) {
          SlideOutUnlessSliding();
          mouse.manual_hidden = false;
        }
      } else if (progress < 1.0f && state.slideDirection != 1) {
        ShowMenuBarSlide();
      }
      if ((!in_place && progress > 0.5f) || (in_place && progress > 0.0f)) {
        const int index = MenuBarHitTestButton(x, y);
        if (index != look.hovered) {
          if (index >= 0) PlayIfSet(state.hoverSound);
          look.hovered = index;
          RebuildSystemUiSprites();
        }
      }
      return in_place ? y <= h : y <= shown_height && progress > 0.1f;
    }
    case MenuBarMouse::kLeftDown:
      // A press during a running action is swallowed, so no other button can be armed until the
      // action returns.
      if (mouse.in_action) return true;
      if ((!in_place && progress < 0.5f) || y > shown_height) return false;
      look.pressed = MenuBarHitTestButton(x, y);
      if (look.pressed >= 0) RebuildSystemUiSprites();
      return true;
    case MenuBarMouse::kLeftUp: {
      if (look.pressed < 0) return false;
      const int index = MenuBarHitTestButton(x, y);
      const int pressed = look.pressed;
      // Cleared before the action runs, so a release handled from inside the action finds nothing
      // pressed.
      look.pressed = -1;
      if (index == pressed && index < static_cast<int>(look.buttons.size()) && !mouse.in_action) {
        PlayIfSet(state.clickSound);
        // A copy, so the id outlives a change of the button list during the action.
        const std::string action = look.buttons[static_cast<std::size_t>(index)].actionId;
        if (!action.empty()) {
          mouse.in_action = true;
          DeliverMenuBarAction(action);
          mouse.in_action = false;
        }
      }
      RebuildSystemUiSprites();
      return true;
    }
    case MenuBarMouse::kRightDown:
      // With 0.3 or less of the bar out, the right click is left to the caller.
      if (progress <= 0.3f) return false;
      mouse.manual_hidden = true;
      look.hovered = look.pressed = -1;
      SlideOutUnlessSliding();
      RebuildSystemUiSprites();
      return true;
    case MenuBarMouse::kLeave:
      SlideOutUnlessSliding();
      if (look.hovered >= 0 || look.pressed >= 0) {
        look.hovered = look.pressed = -1;
        RebuildSystemUiSprites();
      }
      // A leave is not consumed, so others can react to it too.
      return false;
  }
  return false;
}

bool MenuBarHandleMainWindowMouse(MenuBarMouse kind, int x, int y) {
  MainWindow* main = GetMainWindow();
  PlatformWindow* window = main != nullptr ? main->platform() : nullptr;
  if (window == nullptr) return false;
  int width = 0, height = 0;
  window->GetClientSize(&width, &height);
  return MenuBarHandleMouse(kind, x, y, width, height);
}

bool MenuBarHandleMainWindowInput(const InputEvent& e) {
  MenuBarMouse kind = MenuBarMouse::kMove;
  return MenuBarMouseKindOf(e, &kind) && MenuBarHandleMainWindowMouse(kind, e.x, e.y);
}

void ResetMenuBarMouse() { Mouse() = MouseState{}; }

}  // namespace torvex
