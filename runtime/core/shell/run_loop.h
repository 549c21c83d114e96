// The run loop: message drain, frame tick and frame pacing; the keep-alive
// that draws frames while a modal wait runs; frame counters and the
// animation timer of the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Whether the run loop's frame tick drives the drawing (atomic).
bool IsMainLoopTicking();
/// Stores the flag; a change is logged (changes within 2000 ms of the last
/// logged one are only counted and reported before the next logged one).
void SetMainLoopTicking(bool ticking);
/// Clears the ticking flag for as long as it lives, so that frames come from
/// KeepAliveIfStalled (a loop of its own, or one frame drawn now); restores
/// the flag as it was at the end.
class TickingPause {
 public:
  TickingPause();
  ~TickingPause();
  TickingPause(const TickingPause&) = delete;
  TickingPause& operator=(const TickingPause&) = delete;

 private:
  bool m_was;
};

/// Frame pacing of the run loop.
class RunLoop final {
 public:
  /// Clamps to 1..1000, stores it and hands it to the fps listener.
  static void SetTargetFps(int fps);
  static int GetTargetFps();
  /// The render core's SetTargetFps; null clears it.
  static void SetFpsListener(std::function<void(int fps)> listener);
  /// Runs until the quit latch is raised; answers its exit code.
  static int Run();
  /// How long the loop may wait for a message after a frame (0: keep the
  /// frame rate). `still_frames` counts the frames in a row that showed
  /// nothing new with no input or posted call in between; `settled` says the
  /// picture has changed only at the wake sources' due times for a while;
  /// `until_due_ms` is the time to the earliest due time (UINT64_MAX: none).
  /// Settled, the loop waits from the first still frame until that time, at
  /// most kSettledWaitMs; else,
  /// after kStillFramesBeforeIdle still frames, at most kIdleWaitMs, which
  /// catches what moves without a wake source. A due time that has come keeps
  /// the frame rate, and so does the frame clock of test runs.
  static std::uint32_t IdleWaitMs(int still_frames, bool settled, bool frame_clock, std::uint64_t until_due_ms);
  static constexpr int kStillFramesBeforeIdle = 2;
  /// Told true before the loop waits for a message on a still picture and
  /// false when the wait ends; null clears it.
  static void SetIdleListener(std::function<void(bool idle)> listener);
  static constexpr std::uint32_t kIdleWaitMs = 50;
  static constexpr std::uint32_t kSettledWaitMs = 250;
  /// Idle waits in a row that ended with no message and left the picture
  /// still, after which the loop counts as settled.
  static constexpr int kQuietWaitsToSettle = 2;
  /// Adds a source of the time (NowMs) at which what it shows or steps next
  /// changes on its own: UINT64_MAX when nothing is due, the current time or
  /// earlier while it changes every frame. The run loop waiting on a still
  /// picture wakes then. Answers an id for RemoveWakeSource.
  static int AddWakeSource(std::string name, std::function<std::uint64_t(std::uint64_t now_ms)> due_ms);
  static void RemoveWakeSource(int id);
  /// The earliest due time of all wake sources (UINT64_MAX: none).
  static std::uint64_t NextWakeMs(std::uint64_t now_ms);
  /// Feeds the smoothed interval with a frame start (injected clock, µs).
  /// `idle_us` is how long the loop waited on a still picture since the
  /// last start: such an interval is no frame's time and is not counted,
  /// nor one in which frames were drawn inside a script's wait.
  static void NoteFrameStart(std::uint64_t now_us, std::uint64_t idle_us = 0);
  /// Forgets the measured intervals (tests).
  static void ResetMeasurements();
};

/// Ceiling of 1000 / fps.
int GetTargetFrameIntervalMs();
/// The pace of every frame the run loop draws and of the frames that waits
/// ask for at it (KeepAliveAtFramePace): a frame is due one target interval
/// after the last frame began, the loop's measured from before its message
/// drain. Under the frame clock of test runs, whose time stands still between
/// frames, the interval is counted in real time. Microseconds until the next
/// frame is due (0: due now).
std::uint64_t FramePaceDueInUs();
/// Sleeps until the next frame is due at that pace.
void SleepUntilFrameDue();
/// Measured frame interval, smoothed (0 before two frames).
int GetSmoothedFrameIntervalMs();
/// Clamped to 0..12.
void SetFrameWakeMargin(int ms);
int GetFrameWakeMargin();

/// What a frame tick hands to its callers.
struct FrameTime {
  double seconds = 0.0;  ///< frame time, clamped to 0..0.1
  std::uint64_t index = 0;
};

/// The places of the frame tick, in the order they run.
enum class FrameStage : int {
  kDebugTools = 0,     ///< frame hooks of the debug-tools library
  kInput,              ///< InputManager::Update, Title::TickTicker
  kUpkeep,             ///< TickCursorWarpAndAutoHide, TickBgmDucking, movie upkeep
  kScene,              ///< the current scene's update
  kAudio,              ///< AudioSystem::Update
  kLibraries,          ///< StepAnimeLibrary, UpdateVoiceLipSync, StepMotionLibrary, TickTitle
  kAnimators,          ///< AnimatorStep and the animated layers of the API host
  kScriptTimer,        ///< the periodic script timer
  kDeferredActions,    ///< RunDeferredActionsFromFrame
  kLayerAnimators,     ///< TickLayerAnimators
  kKeepAliveUpkeep,    ///< only for keep-alive frames: layer upkeep, title rebuild
  kCount
};

/// The ordered callers of the frame tick. Callers of one stage run in the
/// order they were added.
class FrameTickCallers final {
 public:
  using Fn = std::function<void(const FrameTime&)>;
  /// Answers an id for Remove.
  static int Add(FrameStage stage, std::string name, Fn fn);
  /// A step that is handed the time since its own last run: in the normal
  /// tick the frame's time until the step has run inside a wait, then the
  /// time since that run; with `in_waits` it also runs in the frames drawn
  /// inside waits (kKeepAliveUpkeep), with the time since its last run
  /// (both clamped like a frame's time). One id for Remove.
  static int AddStep(FrameStage stage, std::string name, Fn fn, bool in_waits);
  static void Remove(int id);
  static void RunStage(FrameStage stage, const FrameTime& time);
  static void Clear();
};

/// How a frame reaches the screen; the render core fills these.
struct FrameDrawHooks {
  std::function<void()> copy_movie_frame;  ///< MovieOverlay::CopyFrame
  std::function<bool()> draw_frame;        ///< RenderCore::DrawFrame
  std::function<bool()> present;           ///< RenderCore::Present; true when presented
  /// True when the frame just drawn showed nothing new (null: never).
  std::function<bool()> frame_still;
};
void SetFrameDrawHooks(FrameDrawHooks hooks);

/// The stages with the given frame time, then draw and present.
void FrameTick(double frame_seconds);
/// Seconds of the engine clock (sum of clamped frame times).
double GetEngineClockSeconds();

/// What the keep-alive looks at, gathered for one decision.
struct KeepAliveState {
  bool ticking = false;
  bool quit_pending = false;
  bool title_hold_off = false;   ///< title layout hold-off mark set, at most 400 ms old
  bool window_exists = true;
  bool window_visible = true;
  bool window_minimised = false;
  bool busy = false;             ///< another keep-alive is drawing
  int nested_pump_depth = 0;
  bool turn_available = true;    ///< ClaimKeepAliveTurn would answer true
  std::uint64_t ms_since_frame = 0;   ///< since the last frame (tick or keep-alive draw) began
  std::uint64_t us_until_due = 0;     ///< FramePaceDueInUs
};
struct KeepAliveRequest {
  std::uint32_t min_ms = 0;
  bool skip_in_nested_pump = false;  ///< also draws at most once per blocking section
  int wake_margin_ms = 0;            ///< subtracted from minima up to 17 ms
  /// At the run loop's pace: too soon while kFramePaceSlackUs or more remain
  /// before the next frame is due (the rest is slept before the frame).
  bool paced = false;
};
/// How close to its due time a paced keep-alive frame waits for it: the wait
/// loops that ask for such frames come back about every millisecond.
constexpr std::uint64_t kFramePaceSlackUs = 2000;
enum class KeepAliveDecision : std::uint8_t {
  kDraw, kTicking, kQuitPending, kTitleHoldOff, kNoWindow, kHidden, kMinimised, kBusy, kNestedPump,
  kTurnTaken, kTooSoon
};
/// The pure decision of KeepAliveIfStalled.
KeepAliveDecision DecideKeepAlive(const KeepAliveState& state, const KeepAliveRequest& request);
/// The least time between the starts of two keep-alive frames asked for
/// with `min_ms`: the wake margin comes off minima up to 17 ms (a frame's
/// worth), so that a wait that ends on time is not a frame late.
std::uint32_t KeepAliveSpacingMs(std::uint32_t min_ms, int wake_margin_ms);
/// How long a loop that asks for keep-alive frames `min_ms` apart may wait
/// for input before the next one is due, at most `longest_ms`: a loop that
/// waited its whole step after each frame would show every other frame a
/// step late. When the due time has passed, 0 (the frame is drawn at once)
/// unless a due frame was refused since the last one began; then, and under
/// the frame clock, `longest_ms`.
std::uint32_t KeepAliveWaitMs(std::uint32_t min_ms, std::uint32_t longest_ms);

/// Draws and presents one frame when the run loop is not ticking and the
/// other conditions hold; no minimum interval, draws inside nested pumps.
void KeepAliveIfStalled();
/// Same with a minimum time since the last frame began (0: at once).
void KeepAliveIfStalled(std::uint32_t min_ms);
/// With `skip_in_nested_pump`: nothing while a nested pump runs, and at most
/// once per blocking section (the form of long waits).
void KeepAliveIfStalled(std::uint32_t min_ms, bool skip_in_nested_pump);
/// A frame at the run loop's pace (FramePaceDueInUs), for the waits of
/// scripts, which ask on every pass: none while the next frame is more than
/// kFramePaceSlackUs away, else the rest is slept and the frame drawn. Under
/// the frame clock each call draws, as KeepAliveIfStalled does, once the
/// frame is due in real time, so the frames drawn are those of any run.
void KeepAliveAtFramePace(bool skip_in_nested_pump);

/// Asks `pending` every 2 ms until it answers false, drawing frames (none
/// while a quit is pending) and taking window messages meanwhile; under the
/// frame clock nothing is drawn and it only asks until the answer is false.
/// The wait of work the main thread hands to a worker and must see finished.
/// `nap`, when given, takes the place of the sleep between two asks: it
/// waits up to the milliseconds it is handed and returns as soon as the
/// work is done, so the wait ends with the work rather than with a sleep.
void WaitWithFrames(const std::function<bool()>& pending, const std::function<void(std::uint32_t ms)>& nap = {});

/// What the keep-alive asks about the world; EngineApp installs them.
struct KeepAliveProbes {
  std::function<void(bool* exists, bool* visible, bool* minimised)> window_state;
  std::function<bool()> title_hold_off;  ///< TitleHoldOffMark of the title layout
};
void SetKeepAliveProbes(KeepAliveProbes probes);

std::uint32_t GetKeepAliveDrawCount();
std::uint32_t GetPresentedFrameCount();
/// Names a piece of the main thread's work (a script's call) that took `us`
/// microseconds: the slowest since the frame began is named at the end of the
/// next long gap's line ("重い呼び出し <what> <ms>"). Main thread only.
void NoteFrameWork(std::string_view what, std::uint64_t us);
/// NowMs() of the last present (0: none yet).
std::uint64_t GetLastPresentMs();
/// Frame statistics of one presented frame (FrameTick and keep-alive call it).
void NotePresentedFrame();
/// Gaps between the starts of consecutive frames (ticks and keep-alive
/// draws) since the first presented frame, less the run loop's own idle
/// waits on a still picture; the run loop logs them as a "[計測] frames:"
/// line when it ends.
struct FrameGapFigures {
  std::uint32_t frames = 0;      ///< gaps measured
  std::uint32_t p99_ms = 0;      ///< 99 % of the gaps are shorter than this (whole milliseconds)
  double max_ms = 0.0;           ///< the longest gap
  std::uint32_t over_100ms = 0;  ///< gaps over 100 ms
};
FrameGapFigures GetFrameGapFigures();
void ResetFrameGapFigures();
/// Time the run loop slept on a still picture; the next frame's gap leaves it out.
void NoteIdleWaitUs(std::uint64_t us);
/// Called once, after the first presented frame, with the seconds since the
/// process started.
void SetFirstFrameListener(std::function<void(double seconds_since_start)> listener);

/// The animation timer of the main window: tickers run with a fixed step of
/// 16 ms on every tick (also while a modal loop holds the run loop).
class AnimationTimer final {
 public:
  static constexpr int kStepMs = 16;
  static int AddTicker(std::string name, std::function<void(int step_ms)> fn);
  static void RemoveTicker(int id);
  static bool HasTickers();
  /// One tick: every ticker with kStepMs.
  static void Tick();
  static void Clear();
};

}  // namespace torvex
