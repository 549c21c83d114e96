// The frame driver of the 2D game loop: while Game2D.run (or a key capture)
// owns the main thread, it does what the engine's run loop does otherwise:
// takes the window input, reads keys, mouse and pad, keeps the clock and
// gets each composed frame onto the screen. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/game2d/input/raw_input.h"

namespace torvex {

struct InputEvent;

class IGame2DFrameDriver {
 public:
  virtual ~IGame2DFrameDriver() = default;
  /// Once when a run or a key capture starts.
  virtual void BeginRun() = 0;
  /// Takes the waiting window input and fills the record with this frame's
  /// input; false when the loop must stop (quit, window gone).
  virtual bool PollInput(Game2DRawInput& input) = 0;
  /// Gets the composed screen presented once, not sooner than a frame of
  /// the rate set by SetFrameRate after the last one (a call that presents
  /// nothing sleeps a millisecond). Under the test clock the next poll's
  /// pump draws the frame; the call only keeps the loop to that rate.
  virtual void PresentFrame() = 0;
  /// Once when the run ends.
  virtual void EndRun() = 0;
  /// True once the engine or the window asked to quit.
  virtual bool QuitRequested() = 0;
  /// Monotonic seconds (the engine's clock, which tests replace).
  virtual double NowSeconds() = 0;
  /// Changes whenever the display device was made again.
  virtual std::uint32_t DisplayGeneration() = 0;
  /// The game's frames a second, which the presents keep to where no
  /// display refresh holds them (60 until set; kept to 1..1000).
  virtual void SetFrameRate(double frames_per_second) { (void)frames_per_second; }
  /// After something else took the window's input within a run (a screen
  /// over the game): keys it saw go up are up for the game too.
  virtual void DropReleasedTestKeys() {}
};

/// What the driver asks of the engine around it. Empty functions answer
/// no window, not in front, no quit, no cursor and generation 0.
struct Game2DFrameDriverHooks {
  std::function<bool()> windowExists;
  /// The game window is the foreground window (its keys may be read).
  std::function<bool()> windowInFront;
  std::function<bool()> quitRequested;
  /// A client point in design coordinates; true when it lies inside the
  /// picture (not over the letterbox bars).
  std::function<bool(int client_x, int client_y, float* x, float* y)> clientToDesign;
  /// The cursor in client pixels; false when it cannot be read.
  std::function<bool(int* client_x, int* client_y)> cursorClientPos;
  /// The mouse moved or clicked (the hidden cursor comes back).
  std::function<void()> mouseActivity;
  std::function<std::uint32_t()> displayGeneration;
  /// Presents one frame when the engine's loop is not ticking; true when
  /// one was presented. Empty: KeepAliveIfStalled and its draw count.
  std::function<bool()> presentFrame;
  /// Dispatches the waiting window messages once a poll; under the test
  /// clock it draws the window's frame of that poll too. Empty:
  /// PumpPendingMessages.
  std::function<void()> pumpMessages;
};
void SetGame2DFrameDriverHooks(Game2DFrameDriverHooks hooks);

/// Input events the driver handles per poll at most; the rest wait.
inline constexpr int kGame2DEventsPerPoll = 200;

/// A test run (IsTestNoActivate: its windows never come to the front), or
/// TORVEX_G2D_TEST_INPUT is exactly "1" and the build accepts developer
/// switches (in a distribution build a set switch is reported once and
/// ignored). Then key events of our windows count as held keys without the
/// window having the focus.
bool ReadGame2DTestInputSwitch();

/// The driver over the engine's pump, its key table and the pad service.
std::unique_ptr<IGame2DFrameDriver> CreateGame2DFrameDriver();

}  // namespace torvex
