// The pointer in the 1280x720 design space and the cursor placement: the
// one mapping between design points and client pixels of the main window
// (uniform scale, centred horizontally, letterboxed vertically only in
// scale mode 0), the pointer and button queries of the Input object, and
// moving the cursor onto a point or a choice button, which the player's
// automatic-move setting, the window being in front and the no-activate
// test switch all have to allow. Main thread only.
#pragma once

#include <functional>

namespace torvex {

inline constexpr int kDesignSpaceWidth = 1280;
inline constexpr int kDesignSpaceHeight = 720;

/// How the design space lies in a client area.
struct DesignMapping {
  float scale = 1;
  int offsetX = 0;
  int offsetY = 0;
};
/// s = min(w / 1280, h / 720) (1 when not positive); the content is
/// trunc(1280 s + 0.5) x trunc(720 s + 0.5), centred horizontally and, in
/// scale mode 0 only, vertically. A width or height of 0 or less counts as
/// 1280 or 720.
DesignMapping ComputeDesignMapping(int client_width, int client_height, int scale_mode);
/// A design point in client pixels of a client of the given size.
void DesignToClientIn(int client_width, int client_height, int scale_mode, int x, int y, int* cx, int* cy);
/// A client point in design coordinates (truncated; outside 0..1279 and
/// 0..719 over the bars).
void ClientToDesignIn(int client_width, int client_height, int scale_mode, int cx, int cy, int* x, int* y);

/// A design point in client pixels of the main window; false (outputs the
/// point itself) without a window or with an empty client area.
bool DesignToClient(int x, int y, int* cx, int* cy);
/// A client point of the main window in design coordinates (not
/// truncated); true when it lies inside 0..1280 x 0..720 (not over the
/// bars). False, outputs untouched, without a window.
bool ClientToDesignPoint(int cx, int cy, float* x, float* y);
/// The cursor in client pixels of the main window; false when it cannot be
/// read.
bool GetCursorClientPos(int* cx, int* cy);
/// The pointer in design coordinates; the last answer again when the window
/// or the pointer cannot be read.
void GetMouseDesignPos(int* x, int* y);
int GetMouseDesignX();
int GetMouseDesignY();
/// x <= px < x + w and y <= py < y + h for the pointer's design position.
bool IsMouseInDesignRect(int x, int y, int w, int h);
/// The client centre of a shown, laid-out choice button on the visible page.
bool GetButtonCenterClient(int index, int* cx, int* cy);
/// The main window is shown, not minimised and active, whatever the
/// no-activate test switch says (a test run whose driver brought the window
/// forward gets the true answer).
bool IsMainWindowActive();
/// IsMainWindowActive and the no-activate test switch is off.
bool IsWindowInFront();
/// Moves the pointer to a client point when allowed; a refusal, also one
/// by the window system, is logged (three times a run at most) and answers
/// false.
bool MoveCursorTo(int cx, int cy);
bool MoveCursorToButton(int index);
/// The left button is down now and was not at the previous call.
bool WasLeftButtonPressed();
bool IsLeftButtonDown();
bool IsRightButtonDown();

/// The window the pointer functions read and move the cursor in. Empty
/// functions use the main window.
struct PointerWindowProbe {
  std::function<bool(int* width, int* height)> clientSize;  ///< false: no window
  std::function<bool(int* x, int* y)> cursorPos;            ///< client pixels
  std::function<bool(int x, int y)> setCursorPos;           ///< client pixels
  std::function<bool()> inFront;
};
void SetPointerWindowForTest(PointerWindowProbe probe);
/// Forgets the last position, the button edge and the refusal count.
void ResetDesignPointerForTest();

}  // namespace torvex
