// The scenario's movie wait under Qt's offscreen platform: the movie's poll
// is scripted (playing for a number of polls) and the stop recorded through
// the service seam; keys and the window close come through Qt.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/scenario/movie_wait.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// Lets a test act in the middle of a blocking wait: m_at_pass holds actions by pass number, and
// the pass hook runs the one that is due. Passes are counted from 1 again in each Wait, while the
// actions stay filed until replaced.
class MovieWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    WindowCallbacks callbacks;
    // Turns a window close into a posted quit, which is how the wait learns of it.
    callbacks.closed = [] { PostQuit(0); };
    callbacks.key_pressed = [this](int key, std::uint32_t) {
      m_keys_delivered.push_back(key);
      // Notes the pass in which the key arrived, so that a test can tell delivery during the wait
      // from delivery after it.
      m_delivered_at_pass = m_passes;
      return true;
    };
    m_window = CreatePlatformWindow(WindowCreateInfo{"movie wait", 320, 240, true}, std::move(callbacks));
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    // Window creation may leave messages or a quit behind; both are gone before a wait starts, as
    // a pending quit would end it at once.
    ClearQuit();
    ClearQuitRequest();
    SetServiceCallHookForTesting([this](const std::string& call) -> std::optional<std::string> {
      // The poll is counted before it is compared: with 6 playing polls, calls 1 to 6 answer "1"
      // and the seventh answers "0".
      if (call == "PollQuenmoviePlaying()") return std::string(++m_polls <= m_playing_polls ? "1" : "0");
      if (call == "StopMovie()") {
        ++m_stops;
        return std::string("1");
      }
      if (call == "GetMovieCancelInputCount()") return std::to_string(m_cancel_inputs);
      return std::nullopt;
    });
    SetScenarioWaitPassHookForTesting([this] {
      ++m_passes;
      if (auto it = m_at_pass.find(m_passes); it != m_at_pass.end()) it->second();
    });
  }
  void TearDown() override {
    // Both hooks capture `this`, so they are removed before the fixture goes away.
    SetScenarioWaitPassHookForTesting(nullptr);
    SetServiceCallHookForTesting(nullptr);
    SetMovieCancelMode(0);
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
    // Cleared after the last pumping, so that no quit from this test reaches the next one.
    ClearQuit();
    ClearQuitRequest();
  }

  /// Runs one wait with the movie playing for `playing_polls` polls.
  bool Wait(int playing_polls, int cancel_mode, DebugCapture* log) {
    SetMovieCancelMode(cancel_mode);
    m_playing_polls = playing_polls;
    m_polls = m_passes = m_stops = 0;
    m_keys_delivered.clear();
    const bool result = ScenarioMovieWait("movie");
    // Checked here so that it holds for each way out: the movie ending, a skip or a quit.
    EXPECT_EQ(GetMovieWaitDepth(), 0);
    EXPECT_TRUE(log->Contains("[シナリオ] movie 待ち終わり"));
    return result;
  }

  void PressEscapeAt(int pass) {
    m_at_pass[pass] = [] {
      InputEvent e;
      e.kind = InputKind::kKeyDown;
      e.key = kVkEscape;
      InjectInputEvent(e);
    };
  }

  std::unique_ptr<PlatformWindow> m_window;
  std::map<int, std::function<void()>> m_at_pass;
  int m_playing_polls = 0;
  int m_polls = 0;
  int m_passes = 0;
  int m_stops = 0;
  int m_cancel_inputs = 0;
  std::vector<int> m_keys_delivered;
  int m_delivered_at_pass = 0;
};

TEST_F(MovieWaitTest, AMovieAlreadyEndedReturnsAtOnce) {
  // Turned on so that a restored flag can be told from one left off. TearDown does not touch it,
  // so the test turns it off again.
  SetMainLoopTicking(true);
  DebugCapture log;
  EXPECT_TRUE(Wait(0, 3, &log));
  EXPECT_EQ(m_passes, 0);
  EXPECT_EQ(m_stops, 0);
  EXPECT_TRUE(log.Contains("(loops=0 skipped=0 mode=3)"));
  EXPECT_TRUE(IsMainLoopTicking()) << "the ticking flag comes back";
  SetMainLoopTicking(false);
}

TEST_F(MovieWaitTest, TheWaitLastsWhileTheMoviePlays) {
  DebugCapture log;
  EXPECT_TRUE(Wait(6, 0, &log));
  EXPECT_EQ(m_polls, 7) << "the first poll and one per pass until the movie stopped";
  EXPECT_EQ(m_stops, 0) << "a movie that ended by itself is left to the caller";
  EXPECT_TRUE(log.Contains("(loops=6 skipped=0 mode=0)"));
}

TEST_F(MovieWaitTest, EscapeEndsTheWaitOnlyWhenTheMovieMayBeCancelled) {
  {
    PressEscapeAt(2);
    DebugCapture log;
    EXPECT_TRUE(Wait(10, 0, &log));
    // Ten playing polls and the one that found the movie ended, the same count as with no key
    // pressed.
    EXPECT_EQ(m_polls, 11) << "Escape did not end the wait";
    EXPECT_EQ(m_stops, 0);
    EXPECT_EQ(m_keys_delivered, std::vector<int>{kVkEscape}) << "the key reached the window";
    // The key is injected in pass 2. Had it arrived after the wait, the number noted would be 10.
    EXPECT_LE(m_delivered_at_pass, 3) << "during the wait, not after it";
    EXPECT_TRUE(log.Contains("(loops=10 skipped=0 mode=0)"));
  }
  {
    PressEscapeAt(2);
    DebugCapture log;
    // The 1000 polls are a bound: if Escape were missed, the wait would still end and the checks
    // below would fail instead of hanging.
    EXPECT_TRUE(Wait(1000, 1, &log));
    // A limit and not an exact number, since the injected key may take a further pass to come
    // through the event queue.
    EXPECT_LE(m_passes, 4);
    EXPECT_EQ(m_stops, 1) << "the skipped movie is stopped";
    EXPECT_TRUE(m_keys_delivered.empty()) << "the wait took the key";
    EXPECT_TRUE(log.Contains("skipped=1 mode=1)"));
  }
}

// A click that the window handed to the movie's cancel input stopped the
// movie during the wait: the wait ends at once and counts it as a skip.
TEST_F(MovieWaitTest, AClickThatStoppedTheMovieIsASkip) {
  // Raises the count that the service hook reports from 0 to 1; no input event is sent, so this
  // count is the wait's one sign of the click.
  m_at_pass[2] = [this] { ++m_cancel_inputs; };
  DebugCapture log;
  EXPECT_TRUE(Wait(1000, 3, &log));
  EXPECT_LE(m_passes, 3);
  EXPECT_EQ(m_stops, 0) << "the click already stopped it";
  EXPECT_TRUE(log.Contains("skipped=1 mode=3)"));
}

TEST_F(MovieWaitTest, OtherKeysReachTheWindowWhileEscapeIsTaken) {
  m_at_pass[2] = [] {
    // All three keys go in during one pass, with Escape in the middle, so 0x42 must reach the
    // window although the key before it ends the wait.
    for (const int key : {0x41, kVkEscape, 0x42}) {
      InputEvent e;
      e.kind = InputKind::kKeyDown;
      e.key = key;
      InjectInputEvent(e);
    }
  };
  DebugCapture log;
  EXPECT_TRUE(Wait(1000, 2, &log));
  EXPECT_EQ(m_keys_delivered, (std::vector<int>{0x41, 0x42}));
  EXPECT_TRUE(log.Contains("skipped=1 mode=2)"));
}

TEST_F(MovieWaitTest, AWindowCloseStopsTheMovieAndKeepsTheQuit) {
  m_at_pass[3] = [this] { m_window->RequestClose(); };
  DebugCapture log;
  // The answer is false for a close during the wait, and the log counts no skip although the movie
  // was stopped.
  EXPECT_FALSE(Wait(1000, 1, &log));
  EXPECT_EQ(m_stops, 1);
  EXPECT_TRUE(IsQuitPending()) << "the top-level loop still sees the quit";
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(log.Contains("skipped=0 mode=1)"));
}

TEST_F(MovieWaitTest, AQuitAskedForBeforeTheWaitStopsTheMovieAndAnswersTrue) {
  // Unlike a close during the wait, this quit is found before the first pass and the answer is
  // true, so true does not mean that the movie played. It is stopped even in mode 0, where Escape
  // has no effect.
  PostQuit(0);
  DebugCapture log;
  EXPECT_TRUE(Wait(1000, 0, &log));
  EXPECT_EQ(m_passes, 0);
  EXPECT_EQ(m_stops, 1);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(log.Contains("(loops=0 skipped=0 mode=0)"));
}

}  // namespace
}  // namespace torvex
