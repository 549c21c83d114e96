// The message window's picture buttons: the list and its script methods,
// hover, press and click from the main window's mouse, tooltips, the fade
// that hides the buttons while the pointer is away from the window, the
// built-in actions and the drawing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

class TextCanvas;

/// Appends a button whose normal picture loads (its size becomes the
/// button's); false, with nothing added, when it does not.
bool AddMessageButton(const std::string& actionId, std::int32_t x, std::int32_t y, const std::string& normal,
                      const std::string& hover, const std::string& pressed, const std::string& disabled);
void ClearMessageButtons();
/// Every button of that name; disabling returns it to its normal state.
void SetMessageButtonVisible(const std::string& name, bool visible);
/// The first button of that name takes the tooltip picture (read on first
/// hover); false when there is no such button or the path is empty.
bool SetMessageButtonTooltip(const std::string& name, const std::string& path);
void SetButtonsLocked(bool locked);
bool GetButtonsLocked();
/// A negative value keeps the current one.
void SetButtonsAnimation(std::int32_t durationMs, double slideDistance, std::int32_t proximityMargin);
/// A negative duration or distance keeps the current one; the offset is always stored.
void SetTooltipAnimation(std::int32_t durationMs, double slideDistance, std::int32_t offsetY);
/// Hands the id to the installed message-window action handler (the system
/// script engine's), as a button without a built-in action does.
void InvokeMessageButtonAction(const std::string& actionId);

enum class MessageMouse : std::uint8_t { kMove, kLeftDown, kLeftUp, kLeave };
/// Mouse input in client pixels; true when it belongs to a button.
bool MessageWindowMouseHandler(MessageMouse kind, int x, int y);
/// The main window's pointer moved (client pixels) or left it: the open
/// backlog view or the window's buttons follow it.
void MessageWindowPointerMoved(int x, int y, bool inside);
/// Lights the button under the last pointer position (none when the pointer
/// is elsewhere or outside), unless the keys lit one: for a window coming
/// back from a view that took the pointer's moves (the backlog).
void RelightMessageButtonsAtPointer();
/// The keys' focus on the buttons: lights the next visible, enabled button
/// after the lit one (step +1) or before it (-1), wrapping around, and shows
/// buttons faded out while the pointer is away; false when there is none.
/// Moving the pointer onto another button or off the buttons drops it.
bool MoveMessageButtonKeyFocus(int step);
/// The shown window has a button under the pointer.
bool IsMessageButtonUnderPointer();
/// Whether the lit button was chosen with the keys.
bool HasMessageButtonKeyFocus();
/// Runs the action of the button lit by the keys (as a click does); false
/// when no button has the keys' focus.
bool PressMessageButtonKeyFocus();
/// The lit button goes out when the keys had chosen it.
void DropMessageButtonKeyFocus();
/// The enabled flag of the first button of that name; false when none.
bool IsMessageWindowButtonEnabled(const std::string& name);
/// Hiding the window forgets hover, press and the tooltip.
void ResetMessageButtonPointerState();
/// The index of the button under a window-local design point, or -1.
std::int32_t HitTestMessageButton(std::int32_t x, std::int32_t y);
/// Starts the buttons' fade in or out from the last pointer position.
void UpdateButtonProximityFade();
/// True once whenever the modes that light buttons (auto, skip, the lock)
/// changed since the last call, however they were changed: the window is
/// drawn again so that the lights follow.
bool TakeButtonLightsChange();
/// Draws the buttons and the tooltip in window-local design pixels.
void DrawMessageButtons(TextCanvas* canvas, std::int32_t frameWidth);

// Actions shared by the buttons and the system script's message-window actions.
/// Hides the window and bumps the hide counter that waits compare.
void HideMessageWindowAction();
/// Toggles the lock; config.sysBtnAutoHide becomes the opposite of it.
void ToggleMessageButtonsLock();
/// Asks "sceneJump"; when agreed, the jump veil and scene skip.
void SceneForwardAction();
/// Asks "sceneBack" / "sceneBackFirst" when a scene can be gone back to;
/// when agreed, the back veil and the scene-back request.
void SceneBackAction(bool toFirst);
/// Asks the confirmation dialog of a kind; true when the player agrees.
bool ConfirmByKind(const std::string& kind);

}  // namespace torvex
