// The save-data manager on the sample game: a run of the game leaves a quick
// save in the game's save folder; Ostrel's main dialog, clicked on Qt's
// offscreen platform with scripted answers, moves the saves to a custom
// folder; the game started again finds them there (its load menu shows the
// quick save, checked against a golden image), loads it, and writes its next
// quick save into the custom folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "tests/tools/savemanager/dialog_test_support.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/savemanager/manager_state.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using torvex_tools::savemanager::testing::Control;
using torvex_tools::savemanager::testing::WhenDialogShows;

int PlaySteps(const fs::path& work, const fs::path& game, const std::string& steps, const fs::path& captures,
              const std::string& output) {
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, captures);
  run.output = output;
  return e2e::RunPlay(work, run);
}

// Clicks "move" in the manager's main dialog, picks the custom folder
// `custom` in the location dialog and says yes to every question.
void MoveSavesWithTheManager(const fs::path& game, const fs::path& custom) {
  SetProgramFolderForTests(game.string());
  torvex_tools::savemanager::ManagerState state;
  torvex_tools::savemanager::MainDialog dialog(&state);
  torvex_tools::testing::ScriptedAsker asker({torvex_tools::AskAnswer::kYes, torvex_tools::AskAnswer::kYes,
                                              torvex_tools::AskAnswer::kYes});
  WhenDialogShows("102", [&custom](QDialog* location) {
    Control<QRadioButton>(location, 1405)->click();
    Control<QLineEdit>(location, 1406)->setText(QString::fromStdString(custom.string()));
    QTest::mouseClick(Control<QPushButton>(location, 1), Qt::LeftButton);
  });
  QTest::mouseClick(Control<QPushButton>(&dialog, 1201), Qt::LeftButton);
  EXPECT_GE(asker.asked.size(), 1u);
  SetProgramFolderForTests("");
}

// The folder (under `root`) that holds `name`, or empty.
fs::path FolderHolding(const fs::path& root, const std::string& name) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() == name) return entry.path().parent_path();
  }
  return {};
}

TEST(SampleGameSaveManager, MovedSavesAreLoadedAndWrittenInTheCustomFolder) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "ostrel";
  const fs::path game = e2e::LayOutSampleGame(work);

  const std::string before = std::string(TORVEX_E2E_DATA_DIR) + "/ostrel_before_steps.txt";
  ASSERT_EQ(PlaySteps(work, game, before, work / "captures-before", (work / "before.txt").string()), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  ASSERT_TRUE(fs::exists(game / "save" / "quicksave.dat"));
  std::vector<std::uint8_t> first_quick;
  ASSERT_TRUE(ReadWholeFile((game / "save" / "quicksave.dat").string(), &first_quick));

  const fs::path custom = work / "custom";
  MoveSavesWithTheManager(game, custom);
  const fs::path moved = FolderHolding(custom, "quicksave.dat");
  ASSERT_FALSE(moved.empty()) << "the quick save was not moved";
  EXPECT_FALSE(fs::exists(game / "save" / "quicksave.dat"));
  const auto moved_time = fs::last_write_time(moved / "quicksave.dat");

  const std::string after = std::string(TORVEX_E2E_DATA_DIR) + "/ostrel_after_steps.txt";
  const fs::path captures = work / "captures-after";
  ASSERT_EQ(PlaySteps(work, game, after, captures, (work / "after.txt").string()), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(after, captures, "ostrel", "ostrel-"), 1);
  e2e::ExpectAlteredCopiesFail(after, captures, work / "diffs", "ostrel-");
  // The next quick save went to the custom folder, not back to the game's.
  EXPECT_FALSE(fs::exists(game / "save" / "quicksave.dat"));
  std::vector<std::uint8_t> second_quick;
  ASSERT_TRUE(ReadWholeFile((moved / "quicksave.dat").string(), &second_quick));
  EXPECT_NE(second_quick, first_quick);
  EXPECT_GT(fs::last_write_time(moved / "quicksave.dat"), moved_time);
}

}  // namespace
}  // namespace torvex
