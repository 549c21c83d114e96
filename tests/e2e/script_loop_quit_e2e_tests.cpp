// A start-up script that spins in a loop calling nothing, played by the real
// torvex program on a small game of its own, in each of three forms (a copy
// of a value, a count, a string sum on each turn). SIGTERM ends the program
// within 2 s with exit code 0; so does, on a private X server without and
// under openbox, a close of the window once its exit question (終了確認) has
// been answered by the test. Each run tells the file and the line of the
// loop the quit stopped, on the terminal and in both logs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Spin {
  const char* name;
  const char* prelude;  ///< line 3 of the script
  const char* loop;     ///< line 4
};

const Spin kSpins[] = {
    {"Copies", "var a = [1, [2, [3]]];", "while (true) var b = [a];"},
    {"Counts", "var i = 0;", "while (true) { i = i + 1; }"},
    {"StringSums", "var s = \"\";", "while (true) { s = s + \"x\"; if (s.length > 64) s = \"\"; }"},
};

void PrintTo(const Spin& spin, std::ostream* os) { *os << spin.name; }

constexpr char kStopLine[] = "[Script] 終わりの求めでループを止めました: startup.txt 4 行目";

// The small game in `work`/game: an empty Config and the start-up script
// that logs "spin begins" and spins in `spin`'s loop.
fs::path LayOutSpinGame(const fs::path& work, const Spin& spin) {
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game / "script" / "system");
  EXPECT_TRUE(WriteWholeFile((game / "script/system/Config.txt").string(), "// config\n"));
  EXPECT_TRUE(WriteWholeFile((game / "script/startup.txt").string(),
                             std::string("// @torvex\nSystem.log(\"spin begins\");\n") + spin.prelude + "\n" +
                                 spin.loop + "\n"));
  e2e::PlaceProgram(game);
  return game;
}

// The run of that game: debug mode (the terminal and both logs), private
// folders, the real clock.
e2e::ProgramRun SpinRun(const fs::path& work, const std::string& platform) {
  return e2e::RealClockDebugRun(work, work / "game", platform);
}

// After the run: the stop line on the terminal after `marks`, and in both
// logs.
void ExpectTheStopTold(const fs::path& work, std::vector<std::string> marks) {
  std::string output;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &output));
  marks.insert(marks.end(), {kStopLine, "[Shutdown] 完了"});
  e2e::ExpectInOrder(output, marks);
  for (const char* log : {"torvex_diag.log", "torvex_debug.log"}) {
    std::string text;
    ASSERT_TRUE(ReadWholeFileText((work / "game" / log).string(), &text)) << log;
    EXPECT_NE(text.find(kStopLine), std::string::npos) << log;
  }
}

std::string SpinCaseName(const ::testing::TestParamInfo<Spin>& info) { return info.param.name; }

class ScriptLoopSigtermTest : public ::testing::TestWithParam<Spin> {};

TEST_P(ScriptLoopSigtermTest, SigtermEndsTheProgramWithinTwoSeconds) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("loop-sigterm-") + GetParam().name);
  LayOutSpinGame(work, GetParam());
  e2e::ProgramRun run = SpinRun(work, "offscreen");
  std::optional<Clock::time_point> begun, signalled;
  run.poll = [&](pid_t pid) {
    if (!signalled) {
      // A little into the loop: past the host call's pump after the line.
      if (e2e::PastLineBy(work / "output.txt", "[Script] spin begins", std::chrono::milliseconds(300), &begun)) {
        signalled = Clock::now();
        kill(pid, SIGTERM);
      }
    } else if (Clock::now() - *signalled > std::chrono::seconds(10)) {
      kill(pid, SIGKILL);  // the loop never heard it
    }
  };
  const int code = e2e::RunProgram(run);
  const auto took = Clock::now() - signalled.value_or(Clock::now());
  ASSERT_TRUE(signalled.has_value()) << e2e::TailOf(run.output, 3000);
  EXPECT_EQ(code, 0) << e2e::TailOf(run.output, 3000);
  EXPECT_LT(took, std::chrono::seconds(2));
  ExpectTheStopTold(work, {"[Script] spin begins"});
}

INSTANTIATE_TEST_SUITE_P(Loops, ScriptLoopSigtermTest, ::testing::ValuesIn(kSpins), SpinCaseName);

class ScriptLoopCloseRealInputTest : public ::testing::TestWithParam<std::tuple<Spin, bool>> {};

TEST_P(ScriptLoopCloseRealInputTest, TheWindowsCloseAsksAndTheAnswerEndsTheProgram) {
  const Spin& spin = std::get<0>(GetParam());
  const bool window_manager = std::get<1>(GetParam());
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) /
                        (std::string("loop-close-") + spin.name + (window_manager ? "-openbox" : ""));
  LayOutSpinGame(work, spin);
  e2e::ProgramRun run = SpinRun(work, "xcb");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  run.extra_env.push_back("DISPLAY=" + x.display());
  std::optional<Clock::time_point> begun, closed, answered;
  Clock::time_point looked;
  run.poll = [&](pid_t pid) {
    if (answered) {
      if (Clock::now() - *answered > std::chrono::seconds(10)) kill(pid, SIGKILL);
      return;
    }
    if (Clock::now() - looked < std::chrono::milliseconds(100)) return;
    looked = Clock::now();
    if (!closed) {
      if (!e2e::PastLineBy(work / "output.txt", "[Script] spin begins", std::chrono::milliseconds(300), &begun)) {
        return;
      }
      const std::string id = e2e::MainWindowAmong(x.display(), e2e::ShownWindowsOf(pid, x.env()));
      if (id.empty()) return;
      // The window manager closes the active window on Alt+F4; without one
      // the message it would send is sent here. The keys go through the
      // keyboard (a `key` chained to the activation would be sent to the
      // window itself, past the window manager, whenever the program has not
      // yet taken the focus it was given).
      const bool sent =
          window_manager
              ? e2e::RunTool({"xdotool", "windowactivate", "--sync", id}, x.env()) == 0 &&
                    e2e::RunTool({"xdotool", "key", "--clearmodifiers", "alt+F4"}, x.env()) == 0
              : e2e::SendDeleteWindow(x.display(), id);
      if (sent) closed = Clock::now();
      return;
    }
    std::string out;
    if (e2e::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^終了確認$"}, x.env(), &out) != 0) {
      if (Clock::now() - *closed > std::chrono::seconds(15)) kill(pid, SIGKILL);  // never asked
      return;
    }
    const std::string question = out.substr(0, out.find('\n'));
    // Return presses the default button, Yes.
    const int pressed = e2e::RunTool({"xdotool", window_manager ? "windowactivate" : "windowfocus", "--sync",
                                      question, "key", "--clearmodifiers", "Return"},
                                     x.env());
    if (pressed == 0) answered = Clock::now();
  };
  const int code = e2e::RunProgram(run);
  const auto took = Clock::now() - answered.value_or(Clock::now());
  ASSERT_TRUE(closed.has_value()) << e2e::TailOf(run.output, 3000);
  ASSERT_TRUE(answered.has_value()) << "no exit question\n" << e2e::TailOf(run.output, 3000);
  EXPECT_EQ(code, 0) << e2e::TailOf(run.output, 3000);
  EXPECT_LT(took, std::chrono::seconds(2));
  ExpectTheStopTold(work, {"[Script] spin begins", "[MainWindow] 閉じる操作を受けました"});
}

std::string CloseCaseName(const ::testing::TestParamInfo<std::tuple<Spin, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Openbox" : "NoWindowManager");
}

INSTANTIATE_TEST_SUITE_P(Loops, ScriptLoopCloseRealInputTest,
                         ::testing::Combine(::testing::ValuesIn(kSpins), ::testing::Bool()), CloseCaseName);

}  // namespace
}  // namespace torvex
