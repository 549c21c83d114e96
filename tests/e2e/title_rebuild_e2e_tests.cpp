// A title built again in one rebuild of many calls, played by the real torvex
// program on a small game of its own (tests/data/e2e/title_rebuild_game) on a
// private X server, without and under openbox: a click the player makes on
// the title's button while the rebuild runs is taken only once Title.show
// has made the title whole, and the button answers it then.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TitleRebuildRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(TitleRebuildRealInputTest, AClickDuringTheRebuildIsTakenOnceTheTitleIsShown) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "title-rebuild-openbox" : "title-rebuild");
  const fs::path game = e2e::LayOutTestGame(work, {fs::path(TORVEX_E2E_DATA_DIR) / "title_rebuild_game"});
  // On the real clock: the rebuild's three seconds are the wall clock's.
  e2e::ProgramRun run = e2e::RealClockDebugRun(work, game, "xcb");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  run.extra_env.push_back("DISPLAY=" + x.display());
  const fs::path output = work / "output.txt";
  std::optional<Clock::time_point> begun, clicked, pressed;
  run.poll = [&](pid_t pid) {
    if (!clicked) {
      if (!e2e::PastLineBy(output, "[Script] rebuild: begins", std::chrono::milliseconds(0), &begun)) return;
      const std::string id = e2e::MainWindowAmong(x.display(), e2e::ShownWindowsOf(pid, x.env()));
      if (id.empty()) return;
      if (e2e::RunTool({"xdotool", "mousemove", "--window", id, "300", "330", "click", "1"}, x.env()) == 0) {
        clicked = Clock::now();
      }
      return;
    }
    if (!pressed) {
      // SIGTERM once the script has also told the title shown: a quit raised
      // earlier would rightly stop the script before that line.
      std::optional<Clock::time_point> seen, shown;
      if (e2e::PastLineBy(output, "[Script] rebuild: start pressed", std::chrono::milliseconds(0), &seen) &&
          e2e::PastLineBy(output, "[Script] rebuild: shown", std::chrono::milliseconds(0), &shown)) {
        pressed = Clock::now();
        kill(pid, SIGTERM);
      } else if (Clock::now() - *clicked > std::chrono::seconds(20)) {
        kill(pid, SIGKILL);  // the click never reached the button
      }
    }
  };
  const int code = e2e::RunPlay(work, run);
  ASSERT_TRUE(clicked.has_value()) << e2e::TailOf(run.output, 3000);
  ASSERT_TRUE(pressed.has_value()) << e2e::TailOf(run.output, 3000);
  EXPECT_EQ(code, 0) << e2e::TailOf(run.output, 3000);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText(run.output, &terminal));
  // The press comes in at the host call of Title.show, past its end.
  e2e::ExpectInOrder(terminal, {"[Script] rebuild: begins", "[Script] rebuild: built",
                                "[Title] Title.show via SystemScriptEngine -> ok", "[押した位置] start",
                                "[Script] rebuild: start pressed", "[Script] rebuild: shown"});
  EXPECT_EQ(e2e::CountOf(terminal, "rebuild: start pressed"), 1u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TitleRebuildRealInputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoWindowManager";
                         });

}  // namespace
}  // namespace torvex
