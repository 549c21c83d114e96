#include "runtime/scenario/movie_wait.h"

#include <cstdio>

#include "platform/key_state.h"
#include "platform/pump.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

int g_depth = 0;
constexpr std::uint32_t kMovieWaitStepMs = 16;

// Takes every held Escape press; the rest of the held input is delivered.
bool TakeEscapePresses() {
  bool taken = false;
  while (TakeHeldInput([](const InputEvent& e) { return e.kind == InputKind::kKeyDown && e.key == kVkEscape; })) {
    taken = true;
  }
  return taken;
}

}  // namespace

void EnterMovieWait() { ++g_depth; }

void LeaveMovieWait() {
  if (g_depth > 0) --g_depth;
}

int GetMovieWaitDepth() { return g_depth; }

bool ScenarioMovieWait(const std::string& command) {
  const bool ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  const MovieWaitScope depth;
  const int mode = GetMovieWaitCancelMode();
  unsigned long loops = 0;
  // A skip while the movie still started counts here too.
  bool skipped = mode != 0 && SERVICE(WasMovieStartSkipped);
  bool result = true;
  if (!skipped && SERVICE(PollQuenmoviePlaying)) {
    // A click (or key) that the window hands to the movie's own cancel
    // input stops the movie there; it is a skip as much as Escape here.
    const std::uint32_t cancels_before = SERVICE(GetMovieCancelInputCount);
    bool ended = false;  // the movie stopped by itself, or a quit arrived
    // Input for the game window is held so that the wait sees Escape first;
    // the other windows get theirs as usual.
    InputHoldScope hold;
    while (!IsQuitRequested()) {
      if (IsQuitPending()) {
        RequestQuit();
        break;
      }
      if (!IsPumpReady()) break;  // nothing could pace or end the wait
      WaitEventOrMessage(nullptr, KeepAliveWaitMs(kMovieWaitStepMs, kMovieWaitStepMs));
      RunScenarioWaitPassHook();
      if (IsQuitPending()) {
        // The quit stays latched: the top-level loop acts on it.
        RequestQuit();
        SERVICE(StopMovie);
        result = false;
        ended = true;
        break;
      }
      if (mode != 0) skipped = TakeEscapePresses();
      DispatchHeldInput();
      if (mode != 0 && SERVICE(GetMovieCancelInputCount) != cancels_before) {
        skipped = true;
        ended = true;  // already stopped
        break;
      }
      if (skipped) break;
      KeepAliveIfStalled(kMovieWaitStepMs);
      const bool playing = SERVICE(PollQuenmoviePlaying);
      ++loops;
      if (!playing) {
        ended = true;
        break;
      }
    }
    if (!ended) SERVICE(StopMovie);
  }
  SetMainLoopTicking(ticking);
  char line[160];
  std::snprintf(line, sizeof line, "[シナリオ] %s 待ち終わり (loops=%lu skipped=%d mode=%d)\n", command.c_str(), loops,
                skipped ? 1 : 0, mode);
  DiagLog::Write(line);
  DebugLog(line);
  return result;
}

}  // namespace torvex
