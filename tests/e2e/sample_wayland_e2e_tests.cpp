// The sample game at a Wayland display: a private headless weston (its own
// socket in the run's private runtime folder, the CPU renderer, one
// 1600x1000 output with the desktop shell, which places the window where it
// likes), the torvex program on the wayland platform without window
// decorations, and synthetic steps.
//
// The first run holds the title still enough for a screenshot of the
// compositor's output: the window is found in it, and its static part (the
// sky, the logo and the buttons; the moving glow and cloud lie right of it)
// must be what the renderer drew, as the program's own capture of that frame
// shows. A window that presents nothing (frames drawn offscreen) shows the
// toolkit's black fill there. The
// second run plays the whole sample to its end with the synthetic steps, so
// the pump gets the window's input under Wayland as well. A third ends the
// compositor under a running story, a fourth while a confirmed slot save is
// written. The rest end a running story in the ways
// a Wayland session does: its output idle (a blanked or locked screen) then
// SIGTERM, and a logout (SIGTERM, then the compositor's end); and a quit whose
// way out blocks in a present. The last closes the window by its close box
// at a weston nested on a private X server while a save script spins.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/core/exit_codes.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"

extern char** environ;

namespace torvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSocket = "torvex-e2e";
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A headless weston whose socket lies in `runtime_dir`; with `idle_seconds`
// above 0 its output goes idle that long after its start (no input comes),
// as a blanked or locked screen does: it shows no frame and asks its clients
// for none. Given an X display, it is nested there instead: its output a
// window of that server (1400x900 at its top left), whose pointer and keys
// are its seat's.
class Weston {
 public:
  bool Start(const fs::path& runtime_dir, const fs::path& home, int idle_seconds, std::string* why,
             const std::string& x_display = "") {
    m_env.clear();
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("HOME=", 0) != 0) {
        m_env.push_back(entry);
      }
    }
    m_env.push_back("XDG_RUNTIME_DIR=" + runtime_dir.string());
    m_env.push_back("WAYLAND_DISPLAY=" + std::string(kSocket));
    m_env.push_back("HOME=" + home.string());
    if (!x_display.empty()) m_env.push_back("DISPLAY=" + x_display);
    // --debug opens the screenshot interface to clients.
    m_pid = e2e::Spawn({"weston", x_display.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
                        "--use-pixman", x_display.empty() ? "--width=1600" : "--width=1400",
                        x_display.empty() ? "--height=1000" : "--height=900", std::string("--socket=") + kSocket,
                        "--idle-time=" + std::to_string(idle_seconds), "--no-config", "--debug"},
                       m_env, -1);
    if (m_pid <= 0) {
      *why = "weston did not start";
      return false;
    }
    const fs::path socket = runtime_dir / kSocket;
    for (int i = 0; i < 400; ++i) {
      if (fs::exists(socket)) return true;
      if (kill(m_pid, 0) != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    *why = "weston opened no socket";
    return false;
  }
  ~Weston() { e2e::Stop(&m_pid); }
  /// Ends the compositor under its clients, as a session's end does.
  void End() { e2e::Stop(&m_pid); }

  /// The compositor's output as a PNG written into `folder`; empty when
  /// none was taken.
  fs::path Screenshot(const fs::path& folder) const {
    fs::create_directories(folder);
    if (e2e::RunTool({"weston-screenshooter"}, m_env, nullptr, folder.string()) != 0) return {};
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      if (file.path().extension() == ".png") return file.path();
    }
    return {};
  }

 private:
  pid_t m_pid = -1;
  std::vector<std::string> m_env;
};

class SampleWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::OnPath("weston")) GTEST_SKIP() << "weston is not installed";
  }

  // Lays the game out afresh in a work folder `name` and starts weston in
  // the run's runtime folder (nested on the X display `x_display`, if given).
  void Prepare(const std::string& name, int idle_seconds = 0, const std::string& x_display = "") {
    m_work = fs::path(TORVEX_E2E_WORK_DIR) / name;
    fs::remove_all(m_work);
    m_game = m_work / "game";
    m_captures = m_work / "captures";
    fs::create_directories(m_captures);
    e2e::CopySampleData(m_game);
    e2e::PlaceProgram(m_game);
    // The run's private runtime folder holds weston's socket.
    fs::create_directories(m_work / "run");
    fs::permissions(m_work / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::string why;
    ASSERT_TRUE(m_weston.Start(m_work / "run", m_work / "home", idle_seconds, &why, x_display)) << why;
  }

  // `hold` names the main thread's call that the preloaded library holds
  // (main_thread_hold.cpp), once the test puts `hold` into HoldFolder().
  int Play(const std::string& steps, std::function<void(pid_t)> poll = nullptr, int seconds = 300,
           const std::string& hold = "", const std::vector<std::string>& more_env = {}) {
    e2e::ProgramRun run;
    run.program = (m_game / "torvex").string();
    run.extra_env = e2e::TestRunEnvironment(m_work, steps, m_captures);
    for (const std::string& entry : more_env) {
      // An empty value takes the entry of that name out: the real clock.
      if (entry.back() == '=') {
        std::erase_if(run.extra_env, [&](const std::string& e) { return e.rfind(entry, 0) == 0; });
      } else {
        run.extra_env.push_back(entry);
      }
    }
    run.extra_env.emplace_back("QT_QPA_PLATFORM=wayland");
    run.extra_env.emplace_back("DISPLAY=");
    if (!m_decorated) run.extra_env.emplace_back("QT_WAYLAND_DISABLE_WINDOWDECORATION=1");
    run.extra_env.push_back("WAYLAND_DISPLAY=" + std::string(kSocket));
    if (!hold.empty()) {
      fs::create_directories(HoldFolder());
      run.extra_env.push_back(std::string("LD_PRELOAD=") + TORVEX_E2E_MAIN_THREAD_HOLD);
      run.extra_env.push_back("TORVEX_E2E_MAIN_HOLD_FOLDER=" + HoldFolder().string());
      run.extra_env.push_back("TORVEX_E2E_MAIN_HOLD=" + hold);
    }
    run.output = (m_work / "output.txt").string();
    run.seconds = seconds;
    run.poll = std::move(poll);
    return e2e::RunPlay(m_work, run);
  }

  std::string Log() const { return e2e::TailOf((m_game / "torvex_diag.log").string(), 4000); }
  fs::path HoldFolder() const { return m_work / "hold"; }
  // The terminal's text so far holds `text`.
  bool OutputHas(const std::string& text) const {
    std::string out;
    return ReadWholeFileText((m_work / "output.txt").string(), &out) && out.find(text) != std::string::npos;
  }
  void Touch(const std::string& name) const { EXPECT_TRUE(WriteWholeFile((HoldFolder() / name).string(), "")); }
  // The story's resume point on disk names the opening, where the plays of
  // lost_display/steps.txt stop.
  void ExpectResumePointWhole() const {
    ResumeState resume;
    ASSERT_TRUE(LoadState((m_game / "save" / "quickresume.dat").string(), "QuickResume", &resume)) << Log();
    EXPECT_EQ(resume.scriptPath, "scenario/opening.txt");
    EXPECT_FALSE(fs::exists(m_game / "torvex_crash.log"));
  }

  fs::path m_work, m_game, m_captures;
  Weston m_weston;
  bool m_decorated = false;  // the toolkit draws the window's frame and its close box
};

// Share of the pixels in the columns [0, width) of `frame` that differ by
// more than 16 in a channel from the screen's pixels at (dx, dy) on; every
// `step`th pixel of every `step`th row is looked at.
double ShareDiffering(const ImageBgra& screen, int dx, int dy, const ImageBgra& frame, int width, int step) {
  int differing = 0, total = 0;
  for (int y = 0; y < frame.height; y += step) {
    for (int x = 0; x < width; x += step) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
      const std::uint8_t* q = screen.pixels.data() + static_cast<std::size_t>(y + dy) * screen.stride + (x + dx) * 4;
      ++total;
      if (std::abs(p[0] - q[0]) > 16 || std::abs(p[1] - q[1]) > 16 || std::abs(p[2] - q[2]) > 16) ++differing;
    }
  }
  return total > 0 ? static_cast<double>(differing) / total : 1.0;
}

// The share of the static part of the frame that the screen shows
// differently, at the place where the screen shows it best.
double ShareShownDifferently(const ImageBgra& screen, const ImageBgra& frame, int width) {
  int best_x = 0, best_y = 0;
  double best = 2.0;
  for (int dy = 0; dy + frame.height <= screen.height; ++dy) {
    for (int dx = 0; dx + frame.width <= screen.width; ++dx) {
      const double share = ShareDiffering(screen, dx, dy, frame, width, 37);
      if (share < best) {
        best = share;
        best_x = dx;
        best_y = dy;
      }
    }
  }
  return ShareDiffering(screen, best_x, best_y, frame, width, 1);
}

TEST_F(SampleWaylandTest, TheWindowShowsTheFramesTheRendererDrew) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_screenshot"));
  // The title, captured once its buttons have come in, then held long
  // enough for the screenshot.
  const fs::path steps = m_work / "steps.txt";
  ASSERT_TRUE(WriteWholeFile(steps.string(),
                                 "wait-log [Title] Show() 開始\nwait-frames 90\ncheckpoint title\nwait-frames 600\nquit\n"));
  fs::path shot;
  bool tried = false;
  const int code = Play(steps.string(), [&](pid_t) {
    if (tried || !fs::exists(m_captures / "title.png")) return;
    tried = true;
    shot = m_weston.Screenshot(m_work / "shots");
  });
  ASSERT_EQ(code, 0) << Log();
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  ImageBgra screen, capture;
  ASSERT_EQ(DecodeImageFile(shot.string(), &screen), ImageCodecStatus::kOk);
  ASSERT_EQ(DecodeImageFile((m_captures / "title.png").string(), &capture), ImageCodecStatus::kOk);
  ASSERT_EQ(capture.width * 10000 + capture.height, 1280 * 10000 + 720);
  ASSERT_GE(screen.width, capture.width);
  ASSERT_GE(screen.height, capture.height);
  // Left of the glow and the cloud the title does not move.
  EXPECT_LT(ShareShownDifferently(screen, capture, 760), 0.01) << shot;
}

TEST_F(SampleWaylandTest, PlaysTheSampleToItsEndWithSyntheticSteps) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_play"));
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_steps.txt";
  ASSERT_EQ(Play(steps), 0) << Log();
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((m_game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos) << Log();
  // Every checkpoint was reached and captured at the design size. (Frames
  // paced by the compositor land on other frames of the timed pictures than
  // the offscreen run's, so they are not held to its golden images.)
  int captured = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(m_captures)) {
    ImageBgra frame;
    ASSERT_EQ(DecodeImageFile(file.path().string(), &frame), ImageCodecStatus::kOk);
    EXPECT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << file.path().filename();
    ++captured;
  }
  EXPECT_GE(captured, 10);
}

// The compositor ended under a running story (from the title to the
// opening's second line, tests/data/e2e/lost_display/steps.txt) ends the
// program as a quit does, with the exit code of a lost display: the resume
// point whole on disk, no crash log.
TEST_F(SampleWaylandTest, ACompositorThatEndsEndsTheProgramAsAQuitDoes) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_lost"));
  bool ended = false;
  const int code = Play(std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/steps.txt", [&](pid_t) {
    std::string out;
    if (ended || !ReadWholeFileText((m_work / "output.txt").string(), &out)) return;
    if (out.find("[TestSteps] チェックポイント held") == std::string::npos) return;
    ended = true;
    m_weston.End();
  });
  ASSERT_TRUE(ended) << Log();
  EXPECT_EQ(code, kExitDisplayLost) << Log();
  ExpectResumePointWhole();
  EXPECT_NE(Log().find("[Shutdown] 完了（画面なし）"), std::string::npos) << Log();
}

// An output that goes idle a second after the compositor's start, so that
// the story is played on it: its frames go on (the present never waits for
// the compositor to ask for one), and SIGTERM at the opening's second line
// ends the program in its usual time with the resume point written.
TEST_F(SampleWaylandTest, AnIdleOutputHoldsNeitherTheStoryNorAQuit) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_idle", 1));
  const Clock::time_point start = Clock::now();
  bool reached = false;
  std::optional<Clock::time_point> terminated;
  const int code = Play(
      std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/steps.txt",
      [&](pid_t pid) {
        if (terminated) return;
        reached = OutputHas("[TestSteps] チェックポイント held");
        // A story held at an idle output is asked to end all the same.
        // Idle from 1 s on, the output is asleep (its fade done) by 3 s.
        if (!(reached && SecondsSince(start) > 3) && SecondsSince(start) < 60) return;
        terminated = Clock::now();
        kill(pid, SIGTERM);
      },
      90);
  ASSERT_TRUE(terminated.has_value()) << Log();
  EXPECT_TRUE(reached) << "the story stopped at the idle output\n" << Log();
  EXPECT_LT(SecondsSince(*terminated), 3.0) << Log();
  EXPECT_EQ(code, 0) << Log();
  ExpectResumePointWhole();
}

// A logout: SIGTERM at the opening's second line, then the compositor's end,
// 30 ms later as a session sends them, or while the quit's end runs (held
// where it takes the window's swap chain down, then let go). The program
// ends at once, with the status of the quit (0), or of the lost display (5)
// when the compositor's end came before the quit's end began; never the
// watchdog's, and with its saves whole.
TEST_F(SampleWaylandTest, ALogoutEndsTheProgramAtOnceWithItsSaves) {
  for (const bool during_end : {false, true}) {
    SCOPED_TRACE(during_end ? "during the quit's end" : "30 ms after SIGTERM");
    ASSERT_NO_FATAL_FAILURE(Prepare(during_end ? "wayland_logout_late" : "wayland_logout"));
    std::optional<Clock::time_point> terminated, released;
    bool ended = false;
    const int code = Play(
        std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/steps.txt",
        [&](pid_t pid) {
          if (ended) return;
          if (!terminated) {
            if (!OutputHas("[TestSteps] チェックポイント held")) return;
            if (during_end) Touch("hold");
            terminated = Clock::now();
            kill(pid, SIGTERM);
            if (during_end) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
          } else if (!fs::exists(HoldFolder() / "held")) {
            return;
          }
          ended = true;
          m_weston.End();
          if (!during_end) return;
          released = Clock::now();
          Touch("release");
        },
        120, during_end ? "vkDestroySwapchainKHR" : "");
    ASSERT_TRUE(ended) << Log();
    EXPECT_LT(SecondsSince(released.value_or(*terminated)), 3.0) << Log();
    if (during_end) {
      EXPECT_EQ(code, 0) << Log();
      EXPECT_NE(Log().find("[Shutdown] 画面との接続が切れたので、窓の後始末を待たずに終わります（exit=0）"),
                std::string::npos)
          << Log();
    } else {
      EXPECT_TRUE(code == 0 || code == kExitDisplayLost) << code << "\n" << Log();
    }
    EXPECT_EQ(Log().find("[Watchdog]"), std::string::npos) << Log();
    ExpectResumePointWhole();
  }
}

// A quit whose way out blocks (the main thread held in a present, as a
// window system that never answers would hold it) is ended by the shutdown
// watchdog 8 s after the quit, with its status.
TEST_F(SampleWaylandTest, AQuitHeldInAPresentIsEndedByTheWatchdog) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_present_held"));
  std::optional<Clock::time_point> terminated;
  bool holding = false;
  const int code = Play(
      std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/steps.txt",
      [&](pid_t pid) {
        if (terminated) return;
        if (!holding) {
          if (!OutputHas("[TestSteps] チェックポイント held")) return;
          holding = true;
          Touch("hold");
        }
        if (!fs::exists(HoldFolder() / "held")) return;
        terminated = Clock::now();
        kill(pid, SIGTERM);
      },
      90, "vkQueuePresentKHR");
  Touch("release");
  ASSERT_TRUE(terminated.has_value()) << Log();
  EXPECT_EQ(code, kExitWatchdog) << Log();
  EXPECT_LT(SecondsSince(*terminated), 20.0) << Log();
  EXPECT_NE(Log().find("[Watchdog] 終了処理が 8000 ms で終わらないため"), std::string::npos) << Log();
}

// The compositor ended while a save over a used slot is written (the
// second of its three writes after the yes held by a preloaded library,
// tests/e2e/slot_fsync_hold.cpp, until the program has seen the display go):
// the three writes land, as under a quit, and the program ends with the
// exit code of a lost display. The game's copy opens the save menu from the
// message window's first save button; the steps are
// tests/data/e2e/wayland_slot_save/steps.txt.
TEST_F(SampleWaylandTest, ACompositorThatEndsDuringAConfirmedSlotSaveLeavesItsThreeWrites) {
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_slot_save"));
  const fs::path window_script = m_game / "script" / "system" / "MessageWindow.txt";
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(window_script.string(), &text));
  const std::string quick = "addButton(\"qsave\", ";
  const std::size_t at = text.find(quick);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, quick.size(), "addButton(\"save\", ");
  ASSERT_TRUE(WriteWholeFile(window_script.string(), text));
  // The sample's copy, changed so, is what the play is held to.
  e2e::DamageSampleGame(m_work, [&](const fs::path& folder) {
    if (folder != m_game) ASSERT_TRUE(WriteWholeFile((folder / "script/system/MessageWindow.txt").string(), text));
  });
  const fs::path hold = m_work / "hold";
  fs::create_directories(hold);
  bool ended = false, released = false;
  const int code = Play(
      std::string(TORVEX_E2E_DATA_DIR) + "/wayland_slot_save/steps.txt",
      [&](pid_t) {
        if (!ended) {
          if (!fs::exists(hold / "held")) return;
          m_weston.End();
          ended = true;
        }
        if (released) return;
        // The write goes on once the program has seen the compositor go: an
        // end that waits for the save says so, one that does not goes to its
        // own steps.
        std::string out;
        if (!ReadWholeFileText((m_work / "output.txt").string(), &out)) return;
        if (out.find("[Shutdown] 画面との接続が切れたので、書いている途中のセーブを終えてから終わります") == std::string::npos &&
            out.find("[Shutdown] worker's writes") == std::string::npos) {
          return;
        }
        released = WriteWholeFile((hold / "release").string(), std::string_view());
      },
      300, "",
      {std::string("LD_PRELOAD=") + TORVEX_E2E_SLOT_FSYNC_HOLD, "TORVEX_E2E_HOLD_FOLDER=" + hold.string(),
       // The first save of slot 1 flushes three times; the fifth is the
       // second write after the yes.
       "TORVEX_E2E_HOLD_AT=5",
       // On the real clock, as a player plays: the writes draw frames and
       // pump while they wait, as the frame clock's do not.
       "TORVEX_TEST_CLOCK="});
  ASSERT_TRUE(ended) << Log();
  EXPECT_EQ(code, kExitDisplayLost) << Log();
  EXPECT_FALSE(fs::exists(m_game / "torvex_crash.log"));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((m_work / "output.txt").string(), &log));
  const std::size_t answered = log.find("[ダイアログ] 答え=1");
  ASSERT_NE(answered, std::string::npos) << Log();
  std::size_t writes = 0, last_size = 0;
  const std::string mark = "[計測] 書込 save002.dat ";
  for (std::size_t w = log.find(mark, answered); w != std::string::npos; w = log.find(mark, w + 1)) {
    ++writes;
    last_size = static_cast<std::size_t>(std::strtoull(log.c_str() + w + mark.size(), nullptr, 10));
  }
  EXPECT_EQ(writes, 3u) << "saveState, saveThumbnail and save each write the slot";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile((m_game / "save" / "save002.dat").string(), &bytes));
  EXPECT_EQ(bytes.size(), last_size);
  SaveBlob blob;
  ASSERT_TRUE(DecodeSaveSlotFile(bytes, &blob));
  bool titled = false;
  for (const auto& [key, value] : blob.meta) titled = titled || key == "sceneTitle";
  EXPECT_TRUE(titled) << "the slot's keys were not written";
  for (const fs::directory_entry& file : fs::directory_iterator(m_game / "save")) {
    EXPECT_EQ(file.path().filename().string().find(".tmp-"), std::string::npos) << file.path();
  }
  EXPECT_NE(Log().find("[Shutdown] 完了（画面なし）"), std::string::npos) << Log();
}

// The keyboard steps at the compositor's window, which is never the active
// one here (a headless compositor gives no client the keyboard), so the menu
// bar's own shortcuts do not answer: the window's menus open by their access
// keys all the same (menu_access_keys_steps.txt: with the bar away and with
// it shown), and the sample's keys-only play goes from the title through
// both endings with the menu keys of its third chapter. Each play starts
// from a fresh game: the first one's saves would change the title's buttons.
struct WaylandMenuKeysPlay {
  const char* work;
  const char* steps;
  std::vector<std::string> in_order;  ///< log lines the play leaves, in order
};

class SampleWaylandMenuKeysTest : public SampleWaylandTest, public ::testing::WithParamInterface<WaylandMenuKeysPlay> {};

TEST_P(SampleWaylandMenuKeysTest, TheMenusAccessKeysReachTheWindowsMenu) {
  const WaylandMenuKeysPlay& play = GetParam();
  ASSERT_NO_FATAL_FAILURE(Prepare(play.work));
  ASSERT_EQ(Play(std::string(TORVEX_E2E_DATA_DIR) + "/" + play.steps), 0) << Log();
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((m_game / "torvex_diag.log").string(), &log));
  e2e::ExpectInOrder(log, play.in_order);
}

INSTANTIATE_TEST_SUITE_P(
    Plays, SampleWaylandMenuKeysTest,
    ::testing::Values(WaylandMenuKeysPlay{"wayland_menu_keys", "menu_access_keys_steps.txt",
                                   {"[メニュー] 受け取り id=settings.window", "[メニュー] 受け取り id=game.save",
                                    "[TestSteps] 終わりまで進みました"}},
                      WaylandMenuKeysPlay{"wayland_keys", "sample_keys_steps.txt",
                                   {"[メニュー] 受け取り id=settings.window", "[メニュー] 受け取り id=help.debugDump",
                                    "[メニュー] 受け取り id=game.save", "[TestSteps] 終わりまで進みました"}}),
    [](const ::testing::TestParamInfo<WaylandMenuKeysPlay>& info) {
      return std::string(info.param.steps == std::string("sample_keys_steps.txt") ? "KeysOnlyPlay" : "MenuAccessKeys");
    });


// The close box of the window's frame (drawn by the toolkit) in a screenshot
// of the compositor's output: the frame's title bar is the first row from
// the top with a run of over 1000 light grey pixels, and the box is the
// dark cross at its right end; nullopt when there is none.
std::optional<std::pair<int, int>> CloseBoxIn(const ImageBgra& shot) {
  const auto pixel = [&](int x, int y) { return shot.pixels.data() + static_cast<std::size_t>(y) * shot.stride + x * 4; };
  const auto light = [&](int x, int y) {
    const std::uint8_t* p = pixel(x, y);
    return std::min({p[0], p[1], p[2]}) >= 225 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 6;
  };
  for (int y = 0; y < shot.height; ++y) {
    int run = 0;
    for (int x = 0; x <= shot.width; ++x) {
      if (x < shot.width && light(x, y)) {
        ++run;
        continue;
      }
      if (run > 1000) {
        long sum_x = 0, sum_y = 0, dark = 0;
        for (int by = y; by < std::min(y + 30, shot.height); ++by) {
          for (int bx = std::max(0, x - 40); bx < x; ++bx) {
            const std::uint8_t* p = pixel(bx, by);
            if (std::max({p[0], p[1], p[2]}) < 120) {
              sum_x += bx;
              sum_y += by;
              ++dark;
            }
          }
        }
        if (dark == 0) return std::nullopt;
        return std::make_pair(static_cast<int>(sum_x / dark), static_cast<int>(sum_y / dark));
      }
      run = 0;
    }
  }
  return std::nullopt;
}

// A close of the window at a compositor while a save script of the test's
// own spins after `saveState` on the first save into slot 1, which never
// reaches its save: the window's close box (the frame the toolkit draws)
// clicked by the pointer of a weston nested on a private X server, the
// pointer entering weston's output right at the box. The close is a quit
// within 2 s all the same, as at an X server: the loop stops at it, the two
// other calls still write and the program ends with its saves. The steps'
// own close, after the loop began, never plays while the script spins.
TEST_F(SampleWaylandTest, ACloseDuringASaveScriptThatNeverEndsIsAQuit) {
  if (!e2e::OnPath("xdotool") || !e2e::OnPath("Xvfb")) GTEST_SKIP() << "xdotool or Xvfb is not installed";
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(fs::path(TORVEX_E2E_WORK_DIR) / "wayland_close_home", false, &why, "1600x1000x24")) << why;
  ASSERT_NO_FATAL_FAILURE(Prepare("wayland_close", 0, x.display()));
  m_decorated = true;
  // The message window's first save button opens the save menu, and the
  // save script spins once the slot's state is written.
  const std::string window_script = "script/system/MessageWindow.txt", slot_script = "script/system/SlotMenu.txt";
  e2e::DamageSampleGame(m_work, [&](const fs::path& folder) {
    for (const auto& [file, anchor, insert] :
         {std::tuple(window_script, std::string("addButton(\"qsave\", "), std::string("addButton(\"save\", ")),
          std::tuple(slot_script, std::string("      SaveSlot.saveState(slots[i]);\n"),
                     std::string("      SaveSlot.saveState(slots[i]);\n      System.log(\"slot save loops\");\n"
                                 "      var spins = 0;\n      while (true) { spins = spins + 1; }\n"))}) {
      std::string text;
      ASSERT_TRUE(ReadWholeFileText((folder / file).string(), &text));
      const std::size_t at = text.find(anchor);
      ASSERT_NE(at, std::string::npos) << file;
      text.replace(at, anchor.size(), insert);
      ASSERT_TRUE(WriteWholeFile((folder / file).string(), text));
    }
  });
  const fs::path steps = m_work / "steps.txt";
  ASSERT_TRUE(WriteWholeFile(steps.string(),
                             "wait-log [Title] Show() 開始\nwait-frames 30\nclick 300 330\n"
                             "wait-log [MovieOverlay] フレームを\nclick 640 640\nwait-log skipped=1 mode=3)\n"
                             "wait-log ShowText 結果=成功、クリック待ち\nwait-text\nclick 820 537\n"
                             "wait-log [Screen] 開き終わり: slots\nwait-frames 5\nclick 420 190\n"
                             "wait-log [Script] slot save loops\nclose\nwait-frames 600\nquit\n"));
  std::optional<Clock::time_point> closed, stopped;
  std::string box;
  bool gave_up = false;
  const int code = Play(
      steps.string(),
      [&](pid_t pid) {
        std::string out;
        if (stopped || !ReadWholeFileText((m_work / "output.txt").string(), &out)) return;
        const std::size_t begun = out.find("[Script] slot save loops");
        if (begun == std::string::npos) return;
        if (!closed) {
          const fs::path shot = m_weston.Screenshot(m_work / "shots");
          ImageBgra screen;
          std::optional<std::pair<int, int>> at;
          if (!shot.empty() && DecodeImageFile(shot.string(), &screen) == ImageCodecStatus::kOk) at = CloseBoxIn(screen);
          if (!at) {
            gave_up = true;
            kill(pid, SIGKILL);
            return;
          }
          box = std::to_string(at->first) + "," + std::to_string(at->second);
          // Out of weston's output and in again at the box: weston places
          // its pointer where the X pointer enters, and moves it by the X
          // pointer's moves from there.
          EXPECT_EQ(e2e::RunTool({"xdotool", "mousemove", "1500", "950", "sleep", "0.2", "mousemove",
                                  std::to_string(at->first), std::to_string(at->second), "sleep", "0.2", "click", "1"},
                                 x.env()),
                    0);
          closed = Clock::now();
        } else if (out.find("[Script] 終わりの求めでループを止めました: ", begun) != std::string::npos) {
          stopped = Clock::now();
        } else if (!gave_up && SecondsSince(*closed) > 10) {
          gave_up = true;
          kill(pid, SIGKILL);  // the close was never heard
        }
      },
      240, "", {"TORVEX_TEST_CLOCK="});
  ASSERT_TRUE(closed.has_value()) << "the save script's loop never began, or no close box was found\n" << Log();
  ASSERT_TRUE(stopped.has_value()) << "the loop never stopped for the close (box at " << box << ")\n" << Log();
  EXPECT_LT(std::chrono::duration<double>(*stopped - *closed).count(), 2.0);
  EXPECT_EQ(code, 0) << Log();
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((m_work / "output.txt").string(), &log));
  const std::size_t opened = log.find("[Screen] 開き終わり: slots");
  ASSERT_NE(opened, std::string::npos);
  std::size_t writes = 0;
  for (std::size_t w = log.find("[計測] 書込 save002.dat ", opened); w != std::string::npos;
       w = log.find("[計測] 書込 save002.dat ", w + 1)) {
    ++writes;
  }
  EXPECT_EQ(writes, 3u) << "saveState, saveThumbnail and save each write the slot";
  const std::size_t scripted = log.find("[TestSteps] 窓を閉じます");
  EXPECT_TRUE(scripted == std::string::npos || scripted > log.find("[Script] 終わりの求めでループを止めました: "))
      << "the steps' own close played while the script looped";
  EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", log.rfind("[計測] 書込 save002.dat ")), std::string::npos);
  ExpectResumePointWhole();
}

}  // namespace
}  // namespace torvex
