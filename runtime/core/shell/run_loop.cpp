#include "runtime/core/shell/run_loop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"

namespace torvex {
namespace {

std::atomic<bool> g_ticking{false};
std::mutex g_ticking_log_mutex;
std::uint64_t g_ticking_last_log_ms = 0;
bool g_ticking_logged_once = false;
int g_ticking_suppressed = 0;

std::atomic<int> g_target_fps{60};
std::atomic<int> g_wake_margin{1};
std::function<void(int)> g_fps_listener;
std::function<void(bool)> g_idle_listener;

// Smoothed interval: exponential average with weight 1/8 (main thread).
std::uint64_t g_last_frame_start_us = 0;
std::uint32_t g_keep_alive_draws_at_start = 0;  // the keep-alive draw count at that start
double g_smoothed_ms = 0.0;
std::atomic<int> g_smoothed_ms_int{0};

struct Caller {
  int id;
  std::string name;
  FrameTickCallers::Fn fn;
};
// Replaced, never changed in place: a running stage keeps the list it
// started with when a caller adds or removes callers, at no copy per tick.
using CallerList = std::shared_ptr<const std::vector<Caller>>;
CallerList g_callers[static_cast<int>(FrameStage::kCount)];
int g_next_caller_id = 1;

FrameDrawHooks g_draw_hooks;
KeepAliveProbes g_probes;
std::uint64_t g_frame_index = 0;
double g_engine_clock = 0.0;
std::uint64_t g_last_tick_us = 0;

std::atomic<std::uint32_t> g_keep_alive_draws{0};
std::atomic<std::uint32_t> g_presented{0};
std::atomic<std::uint64_t> g_last_present_ms{0};
// NowUs() when the last frame (tick or keep-alive draw) began: keep-alive
// frames are spaced from it, so a slow draw or present does not stretch the
// time between them.
std::atomic<std::uint64_t> g_last_frame_begin_us{0};
// Where the run loop's pace counts from: the start of the last frame, on the
// engine's clock and in real time (the frame clock of test runs stands still
// between frames).
std::atomic<std::uint64_t> g_pace_start_us{0};
std::atomic<std::uint64_t> g_pace_start_real_us{0};
std::atomic<bool> g_keep_alive_busy{false};
// Set when a keep-alive frame that was due was refused since the last frame
// began (a hidden window, a nested pump, the main loop ticking): the wait
// loops then keep their own step instead of asking again at once.
std::atomic<bool> g_due_frame_refused{false};
std::function<void(double)> g_first_frame_listener;

// Gaps between the starts of consecutive frames (run-loop ticks and
// keep-alive draws), from the first presented frame on, in whole
// milliseconds: the stutter a player sees, long script runs between two
// frames included. Main thread only.
struct FrameGapRecord {
  static constexpr std::size_t kLastBucketMs = 2000;  ///< gaps of 2 s and more share the last bucket
  std::array<std::uint32_t, kLastBucketMs + 1> histogram{};
  std::uint64_t last_start_us = 0;
  std::uint64_t max_us = 0;
  std::uint32_t count = 0;
  std::uint32_t over_100ms = 0;
  std::uint64_t idle_us = 0;  ///< the loop's own idle waits since the last frame start
  // What the frame before took to draw and to present: a long present is a
  // wait for the device's earlier frames, a long draw the main thread's own
  // work, and the rest of a long gap what ran between the frames.
  std::uint64_t draw_us = 0;
  std::uint64_t present_us = 0;
  std::uint64_t movie_us = 0;  ///< the movie frame's copy into the overlay, before the draw
  // The frame before's tick steps, the slowest of them, and when its present
  // ended: what ran after that (a script between the frames of its wait, a
  // message) is the rest of the gap.
  std::uint64_t steps_us = 0;
  std::uint64_t slowest_step_us = 0;
  CallerList slowest_step_list;  ///< holds the slowest step's name
  const std::string* slowest_step = nullptr;
  std::uint64_t presented_at_us = 0;
  // The slowest piece of work named to NoteFrameWork since the frame began
  // (a script's call), so that a long gap says what held it.
  std::uint64_t slowest_work_us = 0;
  std::string slowest_work;
};
FrameGapRecord g_gaps;

// The frame step now running, innermost first. A wait inside a step (a
// command's) draws frames of its own: the step's time before such a frame is
// that frame's gap, and its clock starts again after the frame's present, so
// no time is counted in two gaps. Main thread only.
struct RunningStep {
  std::uint64_t start_us = 0;  ///< when the step began or went on after a frame it drew; 0 during that frame
  const std::string* name = nullptr;
};
RunningStep* g_running_step = nullptr;

// After a frame drawn inside a step: the step's clock goes on from here.
void ResumeRunningStep() {
  if (g_running_step != nullptr && g_running_step->start_us == 0) g_running_step->start_us = NowUs();
}

constexpr std::uint64_t kLongFrameGapUs = 33000;  ///< two frames at 60 Hz: a player sees a longer gap

// When the loop's idle wait now running began (0: none, or its idle part is
// already counted). A message the wait delivers is dispatched inside it: a
// click's script, and the frames its waits draw, run there, and only the time
// before the first message is idle.
std::uint64_t g_idle_wait_start_us = 0;

// The idle part of the loop's wait: from its start to its first message, or
// to `now_us` when none came. Counted once.
std::uint64_t TakeIdleWaitUs(std::uint64_t now_us) {
  const std::uint64_t start = std::exchange(g_idle_wait_start_us, 0);
  if (start == 0 || now_us <= start) return 0;
  const std::uint64_t woke = OuterWaitWokeUs();
  const std::uint64_t end = woke >= start && woke < now_us ? woke : now_us;
  return end - start;
}

void NoteFrameBegin(std::uint64_t now_us) {
  g_last_frame_begin_us.store(now_us == 0 ? 1 : now_us);
  g_due_frame_refused.store(false);
  // A frame drawn by a wait inside the idle wait's dispatch: the idle time
  // before the message is no part of its gap.
  if (g_idle_wait_start_us != 0) g_gaps.idle_us += TakeIdleWaitUs(now_us);
  if (g_presented.load() == 0) return;  // start-up has a figure of its own
  const std::uint64_t idle_us = std::exchange(g_gaps.idle_us, 0);
  // A frame drawn by a wait inside a step: the step's time so far is part of
  // this gap, and its clock stands still until the frame is presented.
  std::uint64_t running_us = 0;
  if (g_running_step != nullptr && g_running_step->start_us != 0) {
    running_us = now_us > g_running_step->start_us ? now_us - g_running_step->start_us : 0;
    g_running_step->start_us = 0;
    if (running_us > g_gaps.slowest_step_us) {
      g_gaps.slowest_step_us = running_us;
      g_gaps.slowest_step = g_running_step->name;
    }
  }
  if (g_gaps.last_start_us != 0 && now_us > g_gaps.last_start_us) {
    // A still picture waited on is no stall: the wait itself is left out.
    const std::uint64_t span = now_us - g_gaps.last_start_us;
    const std::uint64_t gap = span - std::min(span, idle_us);
    ++g_gaps.histogram[std::min<std::uint64_t>(gap / 1000, FrameGapRecord::kLastBucketMs)];
    ++g_gaps.count;
    if (gap > 100000) ++g_gaps.over_100ms;
    g_gaps.max_us = std::max(g_gaps.max_us, gap);
    // Named in the log with its time, so that the lines before it show what
    // held the frame up.
    if (gap > kLongFrameGapUs) {
      const std::uint64_t since_present = g_gaps.presented_at_us != 0 && now_us > g_gaps.presented_at_us
                                              ? now_us - g_gaps.presented_at_us
                                              : 0;
      // What ran after the present and is no step's time of the frame before.
      std::uint64_t after_us = since_present - std::min(since_present, idle_us);
      after_us -= std::min(after_us, g_gaps.presented_at_us != 0 ? running_us : 0);
      std::string slowest;
      if (g_gaps.slowest_step != nullptr) {
        char ms[32];
        std::snprintf(ms, sizeof ms, " %.1fms", static_cast<double>(g_gaps.slowest_step_us) / 1000.0);
        slowest = " 最長 " + LogExcerpt(*g_gaps.slowest_step, 40) + ms;
      }
      std::string held;
      if (!g_gaps.slowest_work.empty()) {
        char ms[32];
        std::snprintf(ms, sizeof ms, " %.1fms", static_cast<double>(g_gaps.slowest_work_us) / 1000.0);
        held = " 重い呼び出し " + g_gaps.slowest_work + ms;
      }
      DiagLog::Writef(
          "[計測] 長い間隔 %.1fms（前の画面の描画 %.1fms 表示 %.1fms 動画 %.1fms 処理 %.1fms 実行中 %.1fms%s 表示の後 "
          "%.1fms%s）",
          static_cast<double>(gap) / 1000.0, static_cast<double>(g_gaps.draw_us) / 1000.0,
          static_cast<double>(g_gaps.present_us) / 1000.0, static_cast<double>(g_gaps.movie_us) / 1000.0,
          static_cast<double>(g_gaps.steps_us) / 1000.0, static_cast<double>(running_us) / 1000.0, slowest.c_str(),
          static_cast<double>(after_us) / 1000.0, held.c_str());
    }
  }
  g_gaps.last_start_us = now_us;
  g_gaps.draw_us = g_gaps.present_us = g_gaps.movie_us = g_gaps.steps_us = g_gaps.slowest_step_us =
      g_gaps.presented_at_us = 0;
  g_gaps.slowest_step = nullptr;
  g_gaps.slowest_step_list.reset();
  g_gaps.slowest_work_us = 0;
  g_gaps.slowest_work.clear();
}

void StartFramePace(std::uint64_t now_us) {
  g_pace_start_us.store(std::max<std::uint64_t>(now_us, 1));
  g_pace_start_real_us.store(std::max<std::uint64_t>(RealNowUs(), 1));
}

// Whole milliseconds since the last frame began (none yet: the longest).
std::uint64_t MsSinceFrameBegin() {
  const std::uint64_t last = g_last_frame_begin_us.load();
  const std::uint64_t now = NowUs();
  if (last == 0) return UINT64_MAX;
  return now > last ? (now - last) / 1000 : 0;
}

// Copies the movie's current frame into its overlay, timed for the gap line.
void CopyMovieFrameTimed() {
  if (!g_draw_hooks.copy_movie_frame) return;
  const std::uint64_t start = NowUs();
  g_draw_hooks.copy_movie_frame();
  g_gaps.movie_us += NowUs() - start;
}

// Draws the frame and presents it, noting both times for the next gap.
bool DrawAndPresentTimed() {
  const std::uint64_t start = NowUs();
  if (g_draw_hooks.draw_frame) g_draw_hooks.draw_frame();
  const std::uint64_t drawn = NowUs();
  const bool presented = g_draw_hooks.present ? g_draw_hooks.present() : false;
  // Added up: a frame drawn inside one of this frame's steps left its own
  // draw and present in the record.
  g_gaps.draw_us += drawn - start;
  g_gaps.presented_at_us = NowUs();
  g_gaps.present_us += g_gaps.presented_at_us - drawn;
  return presented;
}

struct WakeSource {
  int id;
  std::string name;
  std::function<std::uint64_t(std::uint64_t)> due_ms;
};
std::vector<WakeSource> g_wake_sources;
int g_next_wake_source_id = 1;

std::map<int, std::pair<std::string, std::function<void(int)>>> g_tickers;
int g_next_ticker_id = 1;

// Frames in a row whose work ended in an exception (out of memory, mostly).
int g_failed_frames = 0;
constexpr int kFailedFramesToQuit = 3;

// A frame whose work threw ends there: the next frame runs as usual, and a
// few failures in a row end the program as a quit does, which writes the
// last whole saves on its way out.
void TellFailedFrame(const char* what) noexcept {
  const bool quit = ++g_failed_frames >= kFailedFramesToQuit;
  try {
    DebugAndDiagLog(std::string("[Frame] フレームの処理が例外で止まりました: ") + LogExcerpt(what, 200) + "（" +
                    (quit ? "続けて失敗したので終了します" : "このフレームの残りは飛ばしました") + "）");
  } catch (...) {
    // Nothing left to tell it with.
  }
  if (quit && !IsQuitPending()) PostQuit(0);
}

// Runs FrameTick with the time since the last tick.
void TickSinceLast() {
  std::uint64_t now = NowUs();
  double seconds = g_last_tick_us == 0 ? 0.0 : static_cast<double>(now - g_last_tick_us) / 1e6;
  g_last_tick_us = now;
  FrameTick(seconds);
}

// Under the frame clock of test runs, each drawn frame moves time one step.
void DrawAndPresent() {
  CopyMovieFrameTimed();
  if (DrawAndPresentTimed()) NotePresentedFrame();
  AdvanceFrameClock();
}

// Waits until `deadline_us` or until a message (input, a posted call)
// arrives; the message is dispatched before it answers.
void WaitForMessageUntilUs(std::uint64_t deadline_us) {
  const std::uint64_t now = NowUs();
  if (now >= deadline_us) return;
  if (WaitEventOrMessage(nullptr, static_cast<std::uint32_t>((deadline_us - now + 999) / 1000)) ==
      WaitResult::kFailed) {
    std::this_thread::sleep_for(std::chrono::microseconds(deadline_us - now));
  }
}

}  // namespace

bool IsMainLoopTicking() { return g_ticking.load(); }

TickingPause::TickingPause() : m_was(IsMainLoopTicking()) { SetMainLoopTicking(false); }
TickingPause::~TickingPause() { SetMainLoopTicking(m_was); }

void SetMainLoopTicking(bool ticking) {
  bool old = g_ticking.exchange(ticking);
  if (old == ticking) return;
  std::lock_guard<std::mutex> lock(g_ticking_log_mutex);
  std::uint64_t now = NowMs();
  if (g_ticking_logged_once && now - g_ticking_last_log_ms < 2000) {
    ++g_ticking_suppressed;
    return;
  }
  if (g_ticking_suppressed > 0) {
    DiagLog::Writef("[Torvex] DIAG: SetMainLoopTicking toggled %d times (suppressed)\n", g_ticking_suppressed);
    g_ticking_suppressed = 0;
  }
  DiagLog::Writef("[Torvex] DIAG: SetMainLoopTicking(%s) [changed from %ld]\n", ticking ? "true" : "false",
                  static_cast<long>(old ? 1 : 0));
  g_ticking_logged_once = true;
  g_ticking_last_log_ms = now;
}

void RunLoop::SetTargetFps(int fps) {
  fps = std::clamp(fps, 1, 1000);
  g_target_fps.store(fps);
  if (g_fps_listener) g_fps_listener(fps);
}

int RunLoop::GetTargetFps() { return g_target_fps.load(); }

void RunLoop::SetFpsListener(std::function<void(int)> listener) { g_fps_listener = std::move(listener); }

void RunLoop::SetIdleListener(std::function<void(bool)> listener) { g_idle_listener = std::move(listener); }

std::uint32_t RunLoop::IdleWaitMs(int still_frames, bool settled, bool frame_clock, std::uint64_t until_due_ms) {
  if (frame_clock || until_due_ms == 0) return 0;
  // Even settled, the frame after a change is looked at: something that
  // moves without a wake source then shows before the loop sleeps long.
  if (settled && still_frames >= 1) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(until_due_ms, kSettledWaitMs));
  }
  if (still_frames < kStillFramesBeforeIdle) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(until_due_ms, kIdleWaitMs));
}

int RunLoop::AddWakeSource(std::string name, std::function<std::uint64_t(std::uint64_t)> due_ms) {
  const int id = g_next_wake_source_id++;
  g_wake_sources.push_back(WakeSource{id, std::move(name), std::move(due_ms)});
  return id;
}

void RunLoop::RemoveWakeSource(int id) {
  std::erase_if(g_wake_sources, [id](const WakeSource& s) { return s.id == id; });
}

std::uint64_t RunLoop::NextWakeMs(std::uint64_t now_ms) {
  std::uint64_t due = UINT64_MAX;
  for (const WakeSource& source : g_wake_sources) {
    if (source.due_ms) due = std::min(due, source.due_ms(now_ms));
  }
  return due;
}

void RunLoop::NoteFrameStart(std::uint64_t now_us, std::uint64_t idle_us) {
  // Frames drawn inside a script's wait since the last start mean the loop
  // did not tick in between: that span is no frame's time either.
  const std::uint32_t draws = g_keep_alive_draws.load();
  const bool nested = draws != g_keep_alive_draws_at_start;
  g_keep_alive_draws_at_start = draws;
  if (idle_us == 0 && !nested && g_last_frame_start_us != 0 && now_us >= g_last_frame_start_us) {
    double measured = static_cast<double>(now_us - g_last_frame_start_us) / 1000.0;
    g_smoothed_ms = g_smoothed_ms == 0.0 ? measured : g_smoothed_ms + (measured - g_smoothed_ms) / 8.0;
    g_smoothed_ms_int.store(static_cast<int>(g_smoothed_ms + 0.5));
  }
  g_last_frame_start_us = now_us;
}

void RunLoop::ResetMeasurements() {
  g_last_frame_start_us = 0;
  g_smoothed_ms = 0.0;
  g_smoothed_ms_int.store(0);
  g_last_tick_us = 0;
}

int RunLoop::Run() {
  SetMainLoopTicking(true);
  // The gaps logged at the end are the loop's own, counted from its first
  // frame: start-up has a figure of its own (to the title's first frame), so
  // a start-up script's work between the window's first frames is not
  // counted twice.
  ResetFrameGapFigures();
  struct LogGapsAtEnd {
    ~LogGapsAtEnd() {
      const FrameGapFigures f = GetFrameGapFigures();
      if (f.frames == 0) return;
      DiagLog::Writef("[計測] frames: フレーム %u 回 間隔 p99 %ums 最大 %.1fms（100ms 超 %u 回）\n", f.frames, f.p99_ms,
                      f.max_ms, f.over_100ms);
    }
  } log_gaps_at_end;
  // Frames in a row that showed nothing new with no message between them:
  // a still picture needs no frame rate, only an answer to the next input
  // and a frame when a wake source's due time comes. Once idle waits have
  // passed with nothing moving, the picture is settled: what changes it then
  // is only what the wake sources announce, and the loop sleeps until their
  // due time. Input, a posted call or a change at any other time unsettles it.
  int still_frames = 0;
  int quiet_waits = 0;
  bool woke_for_due = false;    // the last wait ended at a due time with no message
  bool waited_quietly = false;  // the last wait ended with no message
  // The last idle wait: a still picture's wait says nothing of how long the
  // machine takes for a frame, which the waits inside scripts pace by.
  std::uint64_t idle_us = 0;
  // The first tick keeps the pace of the frames start-up's waits drew.
  SleepUntilFrameDue();
  for (;;) {
    std::uint64_t frame_start = NowUs();
    StartFramePace(frame_start);
    NoteFrameStart(frame_start, std::exchange(idle_us, 0));
    const std::uint64_t input_before = InputAndCallCount();
    PumpPendingMessages();
    if (IsQuitPending()) break;
    TickSinceLast();  // the messages were just pumped
    if (IsQuitPending()) break;
    const bool quiet = InputAndCallCount() == input_before;
    const bool still = quiet && g_draw_hooks.frame_still && g_draw_hooks.frame_still();
    still_frames = still ? still_frames + 1 : 0;
    if (still && waited_quietly) {
      quiet_waits = std::min(quiet_waits + 1, kQuietWaitsToSettle);
    } else if (!still && !(quiet && woke_for_due)) {
      quiet_waits = 0;
    }
    waited_quietly = woke_for_due = false;
    const auto interval_us = static_cast<std::uint64_t>(GetTargetFrameIntervalMs()) * 1000;
    const bool settled = quiet_waits >= kQuietWaitsToSettle;
    // The sources are asked only when the loop may wait.
    const bool may_wait = !IsFrameClock() && (settled || still_frames >= kStillFramesBeforeIdle);
    const std::uint64_t now_ms = NowMs();
    const std::uint64_t due_ms = may_wait ? NextWakeMs(now_ms) : UINT64_MAX;
    const std::uint64_t until_due_ms = due_ms == UINT64_MAX ? UINT64_MAX : (due_ms > now_ms ? due_ms - now_ms : 0);
    if (const std::uint32_t idle_ms = IdleWaitMs(still_frames, settled, IsFrameClock(), until_due_ms);
        idle_ms > 0) {
      if (g_idle_listener) g_idle_listener(true);
      const std::uint64_t before_wait = InputAndCallCount();
      g_idle_wait_start_us = std::max<std::uint64_t>(NowUs(), 1);
      WaitForMessageUntilUs(frame_start + std::max<std::uint64_t>(interval_us, idle_ms * 1000ull));
      idle_us = TakeIdleWaitUs(NowUs());
      NoteIdleWaitUs(idle_us);
      waited_quietly = InputAndCallCount() == before_wait;
      woke_for_due = waited_quietly && due_ms != UINT64_MAX && NowMs() >= due_ms;
      if (g_idle_listener) g_idle_listener(false);
    } else {
      SleepUntilFrameDue();
    }
  }
  SetMainLoopTicking(false);
  return QuitExitCode();
}

int GetTargetFrameIntervalMs() {
  int fps = g_target_fps.load();
  return (1000 + fps - 1) / fps;
}

std::uint64_t FramePaceDueInUs() {
  const bool real = IsFrameClock();
  const std::uint64_t start = (real ? g_pace_start_real_us : g_pace_start_us).load();
  if (start == 0) return 0;
  const std::uint64_t due = start + static_cast<std::uint64_t>(GetTargetFrameIntervalMs()) * 1000;
  const std::uint64_t now = real ? RealNowUs() : NowUs();
  return now < due ? due - now : 0;
}

void SleepUntilFrameDue() {
  // A sleep ends within about a tenth of a millisecond of its time, so the
  // whole rest is slept: yielding the last part away in a loop cost an idle
  // game about a percent of a core.
  const std::uint64_t rest = FramePaceDueInUs();
  if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(rest));
}

int GetSmoothedFrameIntervalMs() { return g_smoothed_ms_int.load(); }

void SetFrameWakeMargin(int ms) { g_wake_margin.store(std::clamp(ms, 0, 12)); }
int GetFrameWakeMargin() { return g_wake_margin.load(); }

namespace {

void AddCallerWithId(FrameStage stage, int id, std::string name, FrameTickCallers::Fn fn) {
  CallerList& list = g_callers[static_cast<int>(stage)];
  auto grown = list ? std::make_shared<std::vector<Caller>>(*list) : std::make_shared<std::vector<Caller>>();
  grown->push_back(Caller{id, std::move(name), std::move(fn)});
  list = std::move(grown);
}

// When a step last ran, and whether that was inside a wait.
struct FrameStepClock {
  std::uint64_t last_us = 0;
  bool ran_in_wait = false;
};

double StepSecondsSince(FrameStepClock& clock, std::uint64_t now_us) {
  const double seconds = now_us > clock.last_us ? static_cast<double>(now_us - clock.last_us) / 1e6 : 0.0;
  clock.last_us = now_us;
  return std::clamp(seconds, 0.0, 0.1);
}

}  // namespace

int FrameTickCallers::Add(FrameStage stage, std::string name, Fn fn) {
  const int id = g_next_caller_id++;
  AddCallerWithId(stage, id, std::move(name), std::move(fn));
  return id;
}

int FrameTickCallers::AddStep(FrameStage stage, std::string name, Fn fn, bool in_waits) {
  auto clock = std::make_shared<FrameStepClock>();
  clock->last_us = NowUs();
  auto step = std::make_shared<const Fn>(std::move(fn));
  const int id = g_next_caller_id++;
  AddCallerWithId(stage, id, name, [clock, step](const FrameTime& time) {
    FrameTime own = time;
    const double since = StepSecondsSince(*clock, NowUs());
    if (clock->ran_in_wait) own.seconds = since;
    clock->ran_in_wait = false;
    if (*step) (*step)(own);
  });
  if (in_waits && stage != FrameStage::kKeepAliveUpkeep) {
    AddCallerWithId(FrameStage::kKeepAliveUpkeep, id, std::move(name), [clock, step](const FrameTime& time) {
      FrameTime own = time;
      own.seconds = StepSecondsSince(*clock, NowUs());
      clock->ran_in_wait = true;
      if (*step) (*step)(own);
    });
  }
  return id;
}

void FrameTickCallers::Remove(int id) {
  for (CallerList& list : g_callers) {
    if (!list || std::none_of(list->begin(), list->end(), [id](const Caller& c) { return c.id == id; })) continue;
    auto kept = std::make_shared<std::vector<Caller>>(*list);
    std::erase_if(*kept, [id](const Caller& c) { return c.id == id; });
    list = std::move(kept);
  }
}

void FrameTickCallers::RunStage(FrameStage stage, const FrameTime& time) {
  const CallerList callers = g_callers[static_cast<int>(stage)];
  if (!callers) return;
  for (const Caller& caller : *callers) {
    if (!caller.fn) continue;
    // Timed for the long-gap line: which step held a slow frame up. A frame
    // the step's wait drew took the step's time before it.
    RunningStep run{NowUs(), &caller.name};
    RunningStep* const outer = std::exchange(g_running_step, &run);
    struct Restore {
      RunningStep* outer;
      ~Restore() { g_running_step = outer; }
    } restore{outer};
    caller.fn(time);
    const std::uint64_t now = NowUs();
    const std::uint64_t took = run.start_us != 0 && now > run.start_us ? now - run.start_us : 0;
    g_gaps.steps_us += took;
    if (took > g_gaps.slowest_step_us) {
      g_gaps.slowest_step_us = took;
      if (g_gaps.slowest_step_list != callers) g_gaps.slowest_step_list = callers;
      g_gaps.slowest_step = &caller.name;
    }
  }
}

void FrameTickCallers::Clear() {
  for (CallerList& list : g_callers) list.reset();
}

void SetFrameDrawHooks(FrameDrawHooks hooks) { g_draw_hooks = std::move(hooks); }

void FrameTick(double frame_seconds) {
  NoteFrameBegin(NowUs());
  FrameTime time;
  time.seconds = std::clamp(frame_seconds, 0.0, 0.1);
  time.index = g_frame_index++;
  g_engine_clock += time.seconds;
  try {
    for (int stage = 0; stage < static_cast<int>(FrameStage::kKeepAliveUpkeep); ++stage) {
      FrameTickCallers::RunStage(static_cast<FrameStage>(stage), time);
    }
    DrawAndPresent();
    ResumeRunningStep();
    g_failed_frames = 0;
  } catch (const std::exception& e) {
    TellFailedFrame(e.what());
  } catch (...) {
    TellFailedFrame("?");
  }
}

double GetEngineClockSeconds() { return g_engine_clock; }

std::uint32_t KeepAliveSpacingMs(std::uint32_t min_ms, int wake_margin_ms) {
  if (min_ms == 0 || min_ms > 17) return min_ms;
  const std::uint32_t slack = static_cast<std::uint32_t>(std::max(0, wake_margin_ms));
  return min_ms > slack ? min_ms - slack : 0;
}

std::uint32_t KeepAliveWaitMs(std::uint32_t min_ms, std::uint32_t longest_ms) {
  // Under the frame clock the waits keep their real-time length: how many
  // frames a step's real-time wait lets pass stays as it was.
  const std::uint64_t last = g_last_frame_begin_us.load();
  if (IsFrameClock() || last == 0) return longest_ms;
  const std::uint64_t due = last + static_cast<std::uint64_t>(KeepAliveSpacingMs(min_ms, GetFrameWakeMargin())) * 1000;
  const std::uint64_t now = NowUs();
  // A frame already due and refused for another reason (hidden window, a
  // nested pump) leaves the loop its own step rather than a spin. One due
  // and not asked for yet (the frame before took its whole spacing to
  // draw and present) is drawn at once: a step's wait on top of a slow
  // frame would double the time between the two.
  if (now >= due) return g_due_frame_refused.load() ? longest_ms : 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((due - now + 999) / 1000, longest_ms));
}

KeepAliveDecision DecideKeepAlive(const KeepAliveState& state, const KeepAliveRequest& request) {
  if (state.ticking) return KeepAliveDecision::kTicking;
  if (state.quit_pending) return KeepAliveDecision::kQuitPending;
  if (request.skip_in_nested_pump && state.nested_pump_depth > 0) return KeepAliveDecision::kNestedPump;
  if (state.title_hold_off) return KeepAliveDecision::kTitleHoldOff;
  if (!state.window_exists) return KeepAliveDecision::kNoWindow;
  if (!state.window_visible) return KeepAliveDecision::kHidden;
  if (state.window_minimised) return KeepAliveDecision::kMinimised;
  if (state.busy) return KeepAliveDecision::kBusy;
  const std::uint32_t min_ms = KeepAliveSpacingMs(request.min_ms, request.wake_margin_ms);
  if (min_ms > 0 && state.ms_since_frame < min_ms) return KeepAliveDecision::kTooSoon;
  if (request.paced && state.us_until_due >= kFramePaceSlackUs) return KeepAliveDecision::kTooSoon;
  if (request.skip_in_nested_pump && !state.turn_available) return KeepAliveDecision::kTurnTaken;
  return KeepAliveDecision::kDraw;
}

namespace {

void KeepAlive(const KeepAliveRequest& request) {
  const bool skip_in_nested_pump = request.skip_in_nested_pump;
  KeepAliveState state;
  state.ticking = IsMainLoopTicking();
  if (state.ticking) {
    g_due_frame_refused.store(true);
    return;
  }
  state.quit_pending = IsQuitPending();
  state.nested_pump_depth = GetNestedPumpDepth();
  state.title_hold_off = g_probes.title_hold_off ? g_probes.title_hold_off() : false;
  if (g_probes.window_state) {
    g_probes.window_state(&state.window_exists, &state.window_visible, &state.window_minimised);
  } else {
    state.window_exists = false;
  }
  state.busy = g_keep_alive_busy.load();
  state.ms_since_frame = MsSinceFrameBegin();
  // The frame clock moves only with frames, so under it no frame is too soon;
  // a paced frame waits for its due time in real time instead.
  if (IsFrameClock()) {
    state.ms_since_frame = UINT64_MAX;
  } else if (request.paced) {
    state.us_until_due = FramePaceDueInUs();
  }
  // The once-per-section turn is claimed only when everything else allows a
  // frame, so a refused call does not use it up.
  state.turn_available = true;
  const KeepAliveDecision decision = DecideKeepAlive(state, request);
  if (decision == KeepAliveDecision::kTooSoon) return;
  if (decision != KeepAliveDecision::kDraw || (skip_in_nested_pump && !ClaimKeepAliveTurn()) ||
      g_keep_alive_busy.exchange(true)) {
    g_due_frame_refused.store(true);
    return;
  }
  if (request.paced) SleepUntilFrameDue();
  const std::uint64_t begin_us = NowUs();
  NoteFrameBegin(begin_us);
  StartFramePace(begin_us);
  std::uint64_t start = NowMs();
  FrameTime time;
  time.seconds = 0.0;
  time.index = g_frame_index;
  FrameTickCallers::RunStage(FrameStage::kKeepAliveUpkeep, time);
  std::uint64_t upkeep_done = NowMs();
  CopyMovieFrameTimed();
  std::uint64_t movie_done = NowMs();
  const bool presented = DrawAndPresentTimed();
  std::uint64_t end = NowMs();
  if (presented) NotePresentedFrame();
  AdvanceFrameClock();
  g_keep_alive_draws.fetch_add(1);
  ResumeRunningStep();
  if (end - start >= 100) {
    DiagLog::Writef("[遅い描画] keep-alive %lums (title=%lu movie=%lu draw=%lu present=%lu)",
                    static_cast<unsigned long>(end - start), static_cast<unsigned long>(upkeep_done - start),
                    static_cast<unsigned long>(movie_done - upkeep_done),
                    static_cast<unsigned long>(g_gaps.draw_us / 1000), static_cast<unsigned long>(g_gaps.present_us / 1000));
  }
  g_keep_alive_busy.store(false);
}

}  // namespace

void KeepAliveIfStalled() { KeepAliveIfStalled(0, false); }

void KeepAliveIfStalled(std::uint32_t min_ms) { KeepAliveIfStalled(min_ms, false); }

void KeepAliveIfStalled(std::uint32_t min_ms, bool skip_in_nested_pump) {
  KeepAlive(KeepAliveRequest{min_ms, skip_in_nested_pump, GetFrameWakeMargin()});
}

void KeepAliveAtFramePace(bool skip_in_nested_pump) {
  KeepAliveRequest request{0, skip_in_nested_pump, GetFrameWakeMargin()};
  request.paced = true;
  KeepAlive(request);
}

void WaitWithFrames(const std::function<bool()>& pending, const std::function<void(std::uint32_t ms)>& nap) {
  const auto rest = [&nap](std::uint32_t ms) { nap ? nap(ms) : SleepMs(ms); };
  // Under the frame clock each frame moves time: frames drawn while the
  // work runs would make the picture after it depend on how long it took.
  if (IsFrameClock()) {
    while (pending()) rest(1);
    return;
  }
  if (!pending()) return;
  TickingPause pause;
  // A quit pending draws no frame, and the wait goes on to its end.
  while (pending()) {
    KeepAliveIfStalled(16);
    {
      NestedPump pump;
      PumpPendingMessages();
    }
    rest(2);
  }
}

void SetKeepAliveProbes(KeepAliveProbes probes) { g_probes = std::move(probes); }

std::uint32_t GetKeepAliveDrawCount() { return g_keep_alive_draws.load(); }
std::uint32_t GetPresentedFrameCount() { return g_presented.load(); }

void NoteFrameWork(std::string_view what, std::uint64_t us) {
  if (us <= g_gaps.slowest_work_us || what.empty()) return;
  g_gaps.slowest_work_us = us;
  g_gaps.slowest_work = LogExcerpt(what, 48);
}
std::uint64_t GetLastPresentMs() { return g_last_present_ms.load(); }

void NotePresentedFrame() {
  std::uint64_t now = NowMs();
  g_last_present_ms.store(now == 0 ? 1 : now);
  if (g_presented.fetch_add(1) == 0 && g_first_frame_listener) {
    g_first_frame_listener(ProcessUptimeSeconds());
  }
  // What the frame logged reaches the files with it.
  DiagLog::Flush();
  FlushPendingDebugLog();
}

void SetFirstFrameListener(std::function<void(double)> listener) { g_first_frame_listener = std::move(listener); }

FrameGapFigures GetFrameGapFigures() {
  FrameGapFigures f;
  f.frames = g_gaps.count;
  f.over_100ms = g_gaps.over_100ms;
  f.max_ms = static_cast<double>(g_gaps.max_us) / 1000.0;
  if (g_gaps.count == 0) return f;
  // The smallest gap that at least 99 % of the gaps do not exceed.
  const std::uint64_t wanted = (static_cast<std::uint64_t>(g_gaps.count) * 99 + 99) / 100;
  std::uint64_t seen = 0;
  for (std::size_t ms = 0; ms < g_gaps.histogram.size(); ++ms) {
    seen += g_gaps.histogram[ms];
    if (seen >= wanted) {
      f.p99_ms = static_cast<std::uint32_t>(ms + 1);  // the bucket holds gaps below ms + 1
      break;
    }
  }
  return f;
}

void ResetFrameGapFigures() { g_gaps = FrameGapRecord{}; }

void NoteIdleWaitUs(std::uint64_t us) { g_gaps.idle_us += us; }

int AnimationTimer::AddTicker(std::string name, std::function<void(int)> fn) {
  int id = g_next_ticker_id++;
  g_tickers[id] = {std::move(name), std::move(fn)};
  return id;
}

void AnimationTimer::RemoveTicker(int id) { g_tickers.erase(id); }

bool AnimationTimer::HasTickers() { return !g_tickers.empty(); }

void AnimationTimer::Tick() {
  auto tickers = g_tickers;
  for (auto& [id, ticker] : tickers) {
    if (ticker.second) ticker.second(kStepMs);
  }
}

void AnimationTimer::Clear() { g_tickers.clear(); }

}  // namespace torvex
