// The in-game menu bar's mouse handling: the pointer near the top slides the
// bar in, hovering lights a button (with its sound), a click on a button
// runs its action, a right click or the pointer leaving slides the bar out.
// The main window offers it its mouse input first; the waits with loops of
// their own (the scenario's click wait, the choice list, the popup screens)
// offer it the presses and releases they take. Main thread only.
#pragma once

#include <cstdint>

namespace torvex {

struct InputEvent;

enum class MenuBarMouse : std::uint8_t { kMove, kLeftDown, kLeftUp, kRightDown, kLeave };

/// Mouse input in client pixels of a client area of the given size; true
/// when the bar consumed it (the input then goes no further).
bool MenuBarHandleMouse(MenuBarMouse kind, int x, int y, int client_width, int client_height);
/// The same for the main window's client area (false without one).
bool MenuBarHandleMainWindowMouse(MenuBarMouse kind, int x, int y);
/// A held input event a wait took, offered to the bar as the main window
/// offers it: moves, leaves, left presses and releases and right presses
/// (false for the others).
bool MenuBarHandleMainWindowInput(const InputEvent& e);
/// Index of the button under the point, -1 for none or a disabled button.
int MenuBarHitTestButton(int x, int y);
/// True while the bar is in use and one of its buttons is lit under the pointer.
bool IsMenuBarButtonHovered();
/// Forgets a right click's hide and the pressed button (tests, a new bar).
void ResetMenuBarMouse();

}  // namespace torvex
