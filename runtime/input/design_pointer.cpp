/*
 * Converts between design points and client pixels by recomputing the scale and offsets from the
 * current client size at each conversion, so a resized window needs no notice. Window access goes
 * through small helpers that try the installed probe first and the main window second. Queries
 * read the cursor, map it and remember the last good answer in a shared static state; moves turn a
 * button into a client point, check permission and then place the cursor. The same state carries
 * the left-button edge and the count of logged refusals.
 */
#include "runtime/input/design_pointer.h"

#include <algorithm>
#include <utility>

#include "platform/key_state.h"
#include "platform/window.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/input/input_manager.h"
#include "runtime/render/frame_composition.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_settings.h"

namespace torvex {
namespace {

constexpr int kMaxRefusedMoveLogs = 3;

struct PointerState {
  int lastDesignX = 0;
  int lastDesignY = 0;
  bool leftWasDown = false;
  int refusedMoveLogs = 0;
};

PointerState& PointerStateOf() {
  static PointerState state;
  return state;
}

// Each function in the probe is tested on its own, so replacing just one leaves the other helpers
// on the main window.
PointerWindowProbe& PointerProbe() {
  static PointerWindowProbe probe;
  return probe;
}

PlatformWindow* PointerMainWindow() {
  MainWindow* main = GetMainWindow();
  return main != nullptr ? main->platform() : nullptr;
}

bool PointerClientSize(int* width, int* height) {
  if (PointerProbe().clientSize) return PointerProbe().clientSize(width, height);
  PlatformWindow* window = PointerMainWindow();
  if (window == nullptr) return false;
  window->GetClientSize(width, height);
  return true;
}

bool PointerCursorPos(int* x, int* y) {
  if (PointerProbe().cursorPos) return PointerProbe().cursorPos(x, y);
  PlatformWindow* window = PointerMainWindow();
  return window != nullptr && window->GetCursorPos(x, y);
}

bool SetCursorPosInClient(int x, int y) {
  if (PointerProbe().setCursorPos) return PointerProbe().setCursorPos(x, y);
  PlatformWindow* window = PointerMainWindow();
  return window != nullptr && window->SetCursorPos(x, y);
}

int PointerScaleMode() { return GetComposedFrameTarget().GetScaleMode(); }

}  // namespace

DesignMapping ComputeDesignMapping(int client_width, int client_height, int scale_mode) {
  // An empty client area (a window being created or minimised) maps as
  // the design size, not as a picture shrunk to nothing.
  if (client_width <= 0) client_width = kDesignSpaceWidth;
  if (client_height <= 0) client_height = kDesignSpaceHeight;
  DesignMapping m;
  // The tighter side decides: a 1600x720 client gives min(1.25, 1.0) = 1, so the content is 1280
  // wide and offsetX is 160.
  m.scale = std::min(static_cast<float>(client_width) / kDesignSpaceWidth,
                     static_cast<float>(client_height) / kDesignSpaceHeight);
  // ClientToDesignIn and ClientToDesignPoint divide by the scale, so it has to stay above zero;
  // the negated test would catch a NaN as well.
  if (!(m.scale > 0)) m.scale = 1;
  const int content_width = static_cast<int>(m.scale * kDesignSpaceWidth + 0.5f);
  const int content_height = static_cast<int>(m.scale * kDesignSpaceHeight + 0.5f);
  // The integer division leaves an odd spare pixel on the right: a 1367x720 client has 87 spare
  // columns, 43 to the left and 44 to the right.
  m.offsetX = (client_width - content_width) / 2;
  m.offsetY = GetLetterboxOffsetY(client_height, content_height, scale_mode);
  return m;
}

void DesignToClientIn(int client_width, int client_height, int scale_mode, int x, int y, int* cx, int* cy) {
  // Adding 0.5 before the cast rounds to the nearest pixel: at scale 1.5 with no offset, x = 101
  // gives 151.5 and lands on 152.
  const DesignMapping m = ComputeDesignMapping(client_width, client_height, scale_mode);
  *cx = m.offsetX + static_cast<int>(static_cast<float>(x) * m.scale + 0.5f);
  *cy = m.offsetY + static_cast<int>(static_cast<float>(y) * m.scale + 0.5f);
}

void ClientToDesignIn(int client_width, int client_height, int scale_mode, int cx, int cy, int* x, int* y) {
  // Truncating sends each client pixel of an enlarged design column back to that column: at scale
  // 2 with no offset, 100 and 101 both give 50.
  const DesignMapping m = ComputeDesignMapping(client_width, client_height, scale_mode);
  *x = static_cast<int>(static_cast<float>(cx - m.offsetX) / m.scale);
  *y = static_cast<int>(static_cast<float>(cy - m.offsetY) / m.scale);
}

bool DesignToClient(int x, int y, int* cx, int* cy) {
  *cx = x;
  *cy = y;
  int width = 0, height = 0;
  // The mapping would treat an empty client as 1280x720, so it is refused here before a made-up
  // position can be returned.
  if (!PointerClientSize(&width, &height) || width <= 0 || height <= 0) return false;
  DesignToClientIn(width, height, PointerScaleMode(), x, y, cx, cy);
  return true;
}

bool ClientToDesignPoint(int cx, int cy, float* x, float* y) {
  int width = 0, height = 0;
  if (!PointerClientSize(&width, &height)) return false;
  const DesignMapping m = ComputeDesignMapping(width, height, PointerScaleMode());
  *x = static_cast<float>(cx - m.offsetX) / m.scale;
  *y = static_cast<float>(cy - m.offsetY) / m.scale;
  return *x >= 0 && *y >= 0 && *x < kDesignSpaceWidth && *y < kDesignSpaceHeight;
}

bool GetCursorClientPos(int* cx, int* cy) { return PointerCursorPos(cx, cy); }

void GetMouseDesignPos(int* x, int* y) {
  PointerState& s = PointerStateOf();
  int cx = 0, cy = 0, width = 0, height = 0;
  // Both reads must succeed before the stored position changes. Until the first success the answer
  // is 0, 0.
  if (PointerClientSize(&width, &height) && PointerCursorPos(&cx, &cy)) {
    ClientToDesignIn(width, height, PointerScaleMode(), cx, cy, &s.lastDesignX, &s.lastDesignY);
  }
  *x = s.lastDesignX;
  *y = s.lastDesignY;
}

// X and Y each take a fresh reading, so a caller that needs both from one moment uses
// GetMouseDesignPos, as IsMouseInDesignRect does.
int GetMouseDesignX() {
  int x = 0, y = 0;
  GetMouseDesignPos(&x, &y);
  return x;
}

int GetMouseDesignY() {
  int x = 0, y = 0;
  GetMouseDesignPos(&x, &y);
  return y;
}

bool IsMouseInDesignRect(int x, int y, int w, int h) {
  int px = 0, py = 0;
  GetMouseDesignPos(&px, &py);
  return x <= px && px < x + w && y <= py && py < y + h;
}

bool GetButtonCenterClient(int index, int* cx, int* cy) {
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  const ChoiceEntry& e = entries[static_cast<std::size_t>(index)];
  // A disabled choice still counts as visible unless the arrangement hides disabled ones.
  const bool visible = GetChoiceSettings().choiceShown && (e.enabled || !GetChoiceSettings().EffectiveArrangement().hideDisabled);
  if (!visible || e.w <= 0 || e.h <= 0 || !IsSelectEntryOnPage(index)) return false;
  int width = 0, height = 0;
  // Without a window the size falls back to 0x0, which maps at scale 1 with offsetX 0, so a button
  // at x 400 and 480 wide still answers 640.
  if (!PointerClientSize(&width, &height)) width = height = 0;
  const DesignMapping m = ComputeDesignMapping(width, height, PointerScaleMode());
  *cx = static_cast<int>((static_cast<float>(e.x) + static_cast<float>(e.w) * 0.5f) * m.scale) + m.offsetX;
  *cy = m.offsetY + static_cast<int>((static_cast<float>(e.y) + static_cast<float>(e.h) * 0.5f) * m.scale);
  return true;
}

bool IsWindowInFront() { return !IsTestNoActivate() && IsMainWindowActive(); }

bool IsMainWindowActive() {
  // An installed inFront function decides alone; visibility and minimised state are not looked at
  // then.
  if (PointerProbe().inFront) return PointerProbe().inFront();
  MainWindow* main = GetMainWindow();
  PlatformWindow* window = main != nullptr ? main->platform() : nullptr;
  if (window == nullptr || !window->IsVisible() || window->IsMinimised()) return false;
  const WindowHandle active = GetActiveWindowHandle();
  // With no active window the handle is null, and the first test keeps it from matching a null
  // main handle.
  return active != nullptr && active == main->handle();
}

bool IsCursorInMainClient() {
  if (!IsMainWindowActive()) return false;
  int x = 0, y = 0, width = 0, height = 0;
  if (!PointerCursorPos(&x, &y) || !PointerClientSize(&width, &height)) return false;
  // The test is against the whole client area, so a cursor over the bars beside the picture counts
  // as inside.
  return x >= 0 && y >= 0 && x < width && y < height;
}

bool MoveCursorTo(int cx, int cy) {
  int width = 0, height = 0;
  // This early exit comes before the refusal count, so a missing window uses up none of the log
  // lines.
  if (!PointerClientSize(&width, &height)) return false;
  // A window system that refuses to move the pointer (Wayland) is logged
  // like any other refusal.
  if (UserConfig::Instance().mouseAutoMove && IsWindowInFront() && SetCursorPosInClient(cx, cy)) {
    // The condition tries the move last, so activity is noted only once the cursor has really been
    // placed.
    NoteMouseActivity();
    return true;
  }
  PointerState& s = PointerStateOf();
  if (s.refusedMoveLogs < kMaxRefusedMoveLogs) {
    ++s.refusedMoveLogs;
    DiagLog::Write("[Cursor] カーソルを動かしません（テストの入口・自動移動が切り・窓が前に無いのどれか）\n");
  }
  return false;
}

bool MoveCursorToButton(int index) {
  int cx = 0, cy = 0;
  return GetButtonCenterClient(index, &cx, &cy) && MoveCursorTo(cx, cy);
}

// Each call consumes the edge: while the button is held the first call answers true and the next
// false, so two callers polling in turn do not both see one press.
bool WasLeftButtonPressed() {
  const bool down = IsKeyStateDown(kVkLeftButton);
  const bool pressed = down && !PointerStateOf().leftWasDown;
  PointerStateOf().leftWasDown = down;
  return pressed;
}

bool IsLeftButtonDown() { return IsKeyStateDown(kVkLeftButton); }
bool IsRightButtonDown() { return IsKeyStateDown(kVkRightButton); }

void SetPointerWindowForTest(PointerWindowProbe probe) { PointerProbe() = std::move(probe); }

// The installed probe is kept; only SetPointerWindowForTest replaces it.
void ResetDesignPointerForTest() { PointerStateOf() = PointerState{}; }

}  // namespace torvex
