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
// compositor under a running story.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/core/exit_codes.h"
#include "runtime/save/slots/quick_resume.h"

extern char** environ;

namespace torvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSocket = "torvex-e2e";

// A headless weston whose socket lies in `runtime_dir`.
class Weston {
 public:
  bool Start(const fs::path& runtime_dir, const fs::path& home, std::string* why) {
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
    // --debug opens the screenshot interface to clients.
    m_pid = e2e::Spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--width=1600", "--height=1000",
                        std::string("--socket=") + kSocket, "--idle-time=0", "--no-config",
                        "--debug"},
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
  // the run's runtime folder.
  void Prepare(const std::string& name) {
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
    ASSERT_TRUE(m_weston.Start(m_work / "run", m_work / "home", &why)) << why;
  }

  int Play(const std::string& steps, std::function<void(pid_t)> poll = nullptr) {
    e2e::ProgramRun run;
    run.program = (m_game / "torvex").string();
    run.extra_env = e2e::TestRunEnvironment(m_work, steps, m_captures);
    for (const char* add : {"QT_QPA_PLATFORM=wayland", "DISPLAY=", "QT_WAYLAND_DISABLE_WINDOWDECORATION=1"}) {
      run.extra_env.emplace_back(add);
    }
    run.extra_env.push_back("WAYLAND_DISPLAY=" + std::string(kSocket));
    run.output = (m_work / "output.txt").string();
    run.seconds = 300;
    run.poll = std::move(poll);
    return e2e::RunPlay(m_work, run);
  }

  std::string Log() const { return e2e::TailOf((m_game / "torvex_diag.log").string(), 4000); }

  fs::path m_work, m_game, m_captures;
  Weston m_weston;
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
  EXPECT_FALSE(fs::exists(m_game / "torvex_crash.log"));
  ResumeState resume;
  ASSERT_TRUE(LoadState((m_game / "save" / "quickresume.dat").string(), "QuickResume", &resume));
  EXPECT_EQ(resume.scriptPath, "scenario/opening.txt");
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

}  // namespace
}  // namespace torvex
