// Scripted input for end-to-end test runs: a list of steps (clicks, keys,
// frame waits, log waits, frame captures) played one frame at a time into
// the window as if the player had sent them. Off unless a test run asks for
// it (TORVEX_TEST_STEPS with TORVEX_TEST_NO_ACTIVATE=1, never in a
// distribution build). Main thread only, except NoteLogLine.
//
// The input of the steps either enters through the pump's input seam
// (synthetic), or, with TORVEX_TEST_INPUT_DRIVER, is asked of an outside
// driver that sends it through the window system (real input): one request
// line each on the driver's pipe, answered by one byte when done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct InputEvent;
class VirtualGamePad;

enum class TestStepKind : std::uint8_t {
  kClick, kRightClick, kMove, kKey, kWheel, kChoose, kWaitFrames, kWaitLog, kWaitText, kCheckpoint, kMeasure,
  kFrameAfter, kConfirm, kQuit, kPad, kKeyDown, kKeyUp, kClose, kPadStick, kDismiss, kPress, kRelease, kWaitMs,
  kResize, kDestroy, kTilt
};

struct TestStep {
  TestStepKind kind = TestStepKind::kWaitFrames;
  int x = 0, y = 0;   ///< design coordinates (1280x720) of clicks
  int value = 0;      ///< key code, wheel or tilt notches, choice number, frames
  std::uint32_t modifiers = 0;  ///< kMod* bits held with a key; pad: the button bits
  int tolerance = 0;  ///< checkpoint: percent of pixels a comparison may miss
  std::string name;   ///< checkpoint or measurement name
  std::string text;   ///< log text to wait for; confirm: "yes" or "no"
  int line = 0;       ///< line in the steps file
};

/// Parses the steps text, one step a line ('#' starts a comment):
///   click X Y | right-click X Y | move X Y | press X Y | release X Y |
///   key [Alt+|Ctrl+|Shift+]NAME |
///   key-down NAME | key-up NAME |
///   wheel N | choose N |
///   wait-frames N | wait-ms N | wait-log TEXT | wait-text | checkpoint NAME [PERCENT] |
///   measure NAME FRAMES | frame-after NAME TEXT |
///   confirm X Y CAPTION yes|no | dismiss [MODIFIER+]NAME CAPTION |
///   pad BUTTON | pad-stick X Y [BUTTON] | close | quit
/// wait-ms lets N milliseconds of real time pass, frames going on (the frame
/// clock of a test run runs ahead of real time; sound devices do not);
/// measure logs the CPU time, frame count and memory over the next FRAMES
/// frames; wait-text waits until the message text has typed itself out;
/// frame-after waits for TEXT in the log and logs the time from that
/// line to the next presented frame. Both log "[計測] NAME: ..." lines.
/// key-down and key-up press or release one key alone (a key held over
/// several steps); move only moves the pointer; press and release do one
/// half of a left click each, the button held over the steps between them
/// (a drag, a gesture); confirm clicks and answers the question window
/// titled CAPTION that the click opens (real input in that window;
/// synthetic steps answer it in its place, as the player would, and fail
/// when no such question comes); dismiss (real input only) presses the key,
/// which opens a modal window titled CAPTION, and closes that window with a
/// real Escape. pad presses a button of a virtual game pad
/// (A, B, Up, Down, Left, Right, Start, LB, RB) for at least 100 ms and
/// releases it: the pad watcher turns it into the window's input. pad-stick
/// pushes the virtual pad's left stick fully to X, Y (-1, 0 or 1 each, Y up
/// positive) with the button held (none without one) for 6 frames and leaves
/// it there until the next pad step (pad-stick 0 0 lets go); the engine reads
/// the stick itself, so frames, not the watcher's polls, set its pace. close
/// closes the window as the desktop's close button does (real input: by the
/// window manager, or as one would without it).
/// False with "line N: why" on the first bad line.
bool ParseTestSteps(std::string_view text, std::vector<TestStep>* out, std::string* error);

/// Windows virtual-key code of a key name ("Return", "Escape", "Space", "Up",
/// "PageDown", "F5", "A", "7", ...); 0 when unknown. Case-insensitive.
int TestKeyCode(std::string_view name);

/// The proportional set size of a process in MB: `rollup` is the text of
/// /proc/PID/smaps_rollup, `smaps` that of /proc/PID/smaps, whose mappings of
/// the software Vulkan driver and its compiler library (libvulkan_lvp,
/// libLLVM) are summed apart. The driver's own heap is not told apart.
struct PssFigures {
  double total_mb = 0;
  double driver_mb = 0;
};
PssFigures ParsePssFigures(std::string_view rollup, std::string_view smaps);

struct TestStepServices {
  std::function<bool(const InputEvent&)> inject;
  /// Real input: hands one request line to the outside driver ("click X Y
  /// BUTTON", "press X Y BUTTON", "release X Y BUTTON", "move X Y",
  /// "wheel X Y NOTCHES", "key VK MODIFIERS", "keydown VK", "keyup VK",
  /// "confirm X Y CAPTION yes|no", "close", "destroy", "resize WIDTH HEIGHT"; client
  /// coordinates, buttons 1 left 2 middle 3 right); false when it is gone.
  /// While set, inject is not used.
  std::function<bool(const std::string& request)> drive;
  /// Real input: how many requests the driver finished since the last call.
  std::function<int()> driven;
  std::function<void(int* width, int* height)> client_size;
  /// Captures the shown frame under this checkpoint name.
  std::function<bool(const std::string& name)> capture;
  std::function<void(int exit_code)> quit;
  /// Asks the window to close, as the desktop's close button does.
  std::function<void()> close_window;
  /// Gives the window this client size, as dragging its frame does.
  std::function<void(int width, int height)> resize_window;
  std::function<void(const std::string& line)> log;
  std::function<std::uint32_t()> presented_frames;
  std::function<std::uint64_t()> last_present_ms;  ///< on the NowMs clock
  std::function<bool()> text_complete;             ///< the message text is all shown
};

class TestStepRunner final {
 public:
  /// Frames a wait for a log line, the text or a frame lasts before the run fails.
  static constexpr int kLogWaitFrames = 3600;

  TestStepRunner(std::vector<TestStep> steps, TestStepServices services);
  /// Plays what this frame allows; call once a drawn frame.
  void OnFrame();
  /// Any thread: a line the program wrote to its diagnostic output.
  void NoteLogLine(std::string_view line);
  bool Finished() const { return m_next >= m_steps.size(); }

 private:
  void Fail(const TestStep& step, const std::string& why);
  void Press(int key, std::uint32_t modifiers = 0);
  /// One key's press or release alone.
  void KeyEdge(int key, bool down);
  void ClickAt(const TestStep& step, bool right);
  void Drive(const std::string& request);
  bool WaitDriven(const TestStep& step);
  bool Measure(const TestStep& step);
  bool FrameAfter(const TestStep& step);
  bool PressPad(const TestStep& step);
  /// Synthetic confirm: true once the question was answered.
  bool ConfirmInPlace(const TestStep& step);

  std::vector<TestStep> m_steps;
  TestStepServices m_services;
  std::size_t m_next = 0;
  int m_frames_waited = 0;
  int m_driving = 0;  // requests the outside driver has not finished
  bool m_settling = false;  // the driver answered; one more frame before going on
  // The running measurement or frame-after wait.
  bool m_started = false;
  double m_start_cpu_ms = 0;
  std::uint64_t m_start_ms = 0;
  std::uint64_t m_wait_start_us = 0;  ///< wait-ms: when the wait began (real clock), 0 between waits
  std::uint32_t m_start_presented = 0;
  bool m_failed = false;
  std::shared_ptr<VirtualGamePad> m_pad;  // made by the first pad step
  std::uint64_t m_pad_since_us = 0;
  std::uint64_t m_pad_released_us = 0;  ///< RealNowUs() of the last pad release still settling
  int m_stick_frames = 0;  // frames the current pad-stick step has held
  struct LogWatch;
  std::shared_ptr<LogWatch> m_watch;
  struct ConfirmWait;
  std::shared_ptr<ConfirmWait> m_confirm;  // a synthetic confirm's question, while it waits
};

/// Reads TORVEX_TEST_STEPS (the steps file) when test switches are on and
/// starts a runner with these services; null when off or the file is bad
/// (reported through services.log, and the program asked to end with
/// kExitTestStepFailed, as a failed step ends it). TORVEX_TEST_INPUT_DRIVER="W,R" (two
/// inherited pipe ends: requests written to W, answers read from R) sets
/// drive and driven.
std::unique_ptr<TestStepRunner> StartTestStepsFromEnvironment(TestStepServices services);

}  // namespace torvex
