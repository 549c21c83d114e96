/*
 * Checks how the updater reads its command line, finds the game folder from its own program path
 * and reports a notice. The parser is tried with a table of accepted and refused argument lists,
 * then field by field.
 */
#include "tools/updater/options.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

TEST(UpdaterOptions, ParseTable) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // Switches are case-sensitive, a switch that takes a value fails without one, and --exe takes a
  // bare file name: separators, a drive colon, ".." and an empty name are refused.
  const std::vector<Case> cases = {
      {{}, true},
      {{"--apply"}, true},
      {{"--APPLY"}, false},
      {{"--apply", "--pid"}, false},
      {{"--apply", "--unknown"}, false},
      {{"--exe", "a/b"}, false},
      {{"--exe", "a\\b"}, false},
      {{"--exe", "c:game"}, false},
      {{"--exe", ".."}, false},
      {{"--exe", ""}, false},
      {{"--exe", "GAME"}, true},
      {{"--server"}, false},
      {{"--key"}, false},
  };
  for (const Case& c : cases) {
    UpdaterOptions options;
    EXPECT_EQ(options.Parse(c.args), c.ok) << ::testing::PrintToString(c.args);
  }
}

TEST(UpdaterOptions, FillsEveryField) {
  UpdaterOptions options;
  EXPECT_EQ(options.exe, "torvex");
  // Of two modes the later one wins, and the number for --pid ends at the first character that
  // isn't a digit, so "12ab" gives 12.
  ASSERT_TRUE(options.Parse({"--recover", "--apply", "--server", "https://a/|https://b/", "--key", "TUPK1:x",
                             "--app", "g", "--current", "1.0", "--pid", "12ab", "--exe", "game",
                             "--allow-loopback-http", "--no-restart", "--out", "r.txt"}));
  EXPECT_EQ(options.mode, UpdaterMode::kApply);
  EXPECT_EQ(options.server, "https://a/|https://b/");
  EXPECT_EQ(options.key, "TUPK1:x");
  EXPECT_EQ(options.app, "g");
  EXPECT_EQ(options.current, "1.0");
  EXPECT_EQ(options.pid, 12);
  EXPECT_EQ(options.exe, "game");
  EXPECT_EQ(options.out, "r.txt");
  EXPECT_TRUE(options.allowLoopbackHttp);
  EXPECT_TRUE(options.noRestart);

  UpdaterOptions minus;
  ASSERT_TRUE(minus.Parse({"--pid", "  -7x"}));
  EXPECT_EQ(minus.pid, -7);
  UpdaterOptions none;
  ASSERT_TRUE(none.Parse({"--pid", "abc"}));
  EXPECT_EQ(none.pid, 0);
  UpdaterOptions missing;
  missing.app = "kept";
  EXPECT_FALSE(missing.Parse({"--app"}));
  // The failed parse has already emptied the field, so options aren't usable after a false result.
  EXPECT_EQ(missing.app, "");
}

TEST(UpdaterOptions, GameFolderFromTheProgramPath) {
  EXPECT_EQ(InstallDirForProgram("/games/Title/_update/run/Brannock"), "/games/Title/");
  EXPECT_EQ(InstallDirForProgram("/games/Title/_UPDATE/RUN/Brannock"), "/games/Title/");
  EXPECT_EQ(InstallDirForProgram("/games/Title/Brannock"), "/games/Title/");
  // Stripping _update/run here would leave the file system's root, so the program's own folder is
  // used.
  EXPECT_EQ(InstallDirForProgram("/_update/run/Brannock"), "/_update/run/");
  UpdaterOptions options;
  ASSERT_TRUE(options.DetermineInstallDir());
  EXPECT_TRUE(options.root.ends_with("/"));
}

TEST(UpdaterOptions, NoticeIsLoggedAndShownUnlessTestSwitch) {
  int shown = 0;
  SetNoticePresenter([&](std::string_view text, NoticeIcon) {
    EXPECT_EQ(text, "更新できません");
    ++shown;
  });
  DebugCapture capture;
  ShowNotice("更新できません", NoticeIcon::kError);
  EXPECT_TRUE(capture.Contains("[Brannock] 知らせ: 更新できません"));
  EXPECT_EQ(shown, IsTestNoActivate() ? 0 : 1);
  // The presenter refers to the local counter and must be gone before the test returns.
  SetNoticePresenter(nullptr);
}

}  // namespace
}  // namespace torvex::update
