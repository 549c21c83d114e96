// The save location dialog: the custom-folder checks and what OK, the
// warnings and the last question do to the dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/tools/savemanager/dialog_test_support.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tools/savemanager/location_dialog.h"
#include "tools/savemanager/manager_helpers.h"

namespace torvex_tools::savemanager {
namespace {

using testing::Control;
using testing::WhenDialogShows;
using torvex_tools::testing::ScriptedAsker;

TEST(CustomFolderCheckTest, FormsAcceptedAndRefused) {
  // Only a leading "/" makes a path absolute, so drive letters and "~" are refused. ".." counts
  // only as a whole part, with both "/" and "\" as separators: "/data\..\x" is refused, while
  // "/data/..x/x.." passes.
  const struct {
    const char* typed;
    CustomFolderCheck check;
    // The path handed back is the typed text without blanks and tabs at its ends, also for refused
    // forms. Nothing else is normalised: "/data//x/" stays as it is.
    const char* path;
  } cases[] = {
      {"", CustomFolderCheck::kEmpty, ""},
      {"  \t ", CustomFolderCheck::kEmpty, ""},
      {"Saves/Game", CustomFolderCheck::kNotAbsolute, "Saves/Game"},
      {"C:", CustomFolderCheck::kNotAbsolute, "C:"},
      {"C:\\Games", CustomFolderCheck::kNotAbsolute, "C:\\Games"},
      {"~/saves", CustomFolderCheck::kNotAbsolute, "~/saves"},
      {"/data/../x", CustomFolderCheck::kParentPart, "/data/../x"},
      {"/data/..", CustomFolderCheck::kParentPart, "/data/.."},
      {"/data\\..\\x", CustomFolderCheck::kParentPart, "/data\\..\\x"},
      {"/data/./x", CustomFolderCheck::kOk, "/data/./x"},
      {"/data//x/", CustomFolderCheck::kOk, "/data//x/"},
      {"/data/..x/x..", CustomFolderCheck::kOk, "/data/..x/x.."},
      {" \t/data/My Saves \t", CustomFolderCheck::kOk, "/data/My Saves"},
      {"/", CustomFolderCheck::kOk, "/"},
  };
  for (const auto& c : cases) {
    // A stale value proves that the check writes the path in the empty cases too.
    std::string path = "stale";
    EXPECT_EQ(CheckCustomFolder(c.typed, &path), c.check) << c.typed;
    EXPECT_EQ(path, c.path) << c.typed;
  }
}

// The click is delivered before mouseClick returns, so callers can look at the dialog's new state
// on the next line.
void ClickOk(QDialog* dialog) { QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton); }

TEST(LocationDialogTest, ApplicationDataIgnoresTypedText) {
  LocationChoice choice;
  // Leftovers from an earlier choice: the dialog still opens on button 1401, and OK overwrites
  // both fields.
  choice.kind = 3;
  choice.customPath = "old";
  bool warning_hidden = false, edit_disabled = false;
  // Set up before ChooseSaveLocation, which does not return until the dialog has closed.
  WhenDialogShows("102", [&](QDialog* dialog) {
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1401)->isChecked());
    // A child of a closed dialog is never visible, so these states are read while it is open and
    // checked afterwards.
    warning_hidden = !Control<QLabel>(dialog, 1408)->isVisible();
    edit_disabled = !Control<QLineEdit>(dialog, 1406)->isEnabled();
    // setText works on a disabled edit as well, so there is text for OK to ignore.
    Control<QLineEdit>(dialog, 1406)->setText("/typed");
    ClickOk(dialog);
  });
  ScriptedAsker asker;
  EXPECT_TRUE(ChooseSaveLocation(&choice, nullptr, "/games/g"));
  EXPECT_EQ(choice.kind, 0);
  EXPECT_EQ(choice.customPath, "");
  // The folder was passed without a trailing slash and gets one.
  EXPECT_EQ(choice.installFolder, "/games/g/");
  EXPECT_TRUE(warning_hidden);
  EXPECT_TRUE(edit_disabled);
  EXPECT_TRUE(asker.asked.empty());
}

TEST(LocationDialogTest, CustomFolderWarningsKeepTheDialogOpen) {
  LocationChoice choice;
  std::vector<std::string> after_each;
  WhenDialogShows("102", [&](QDialog* dialog) {
    auto* edit = Control<QLineEdit>(dialog, 1406);
    QTest::mouseClick(Control<QRadioButton>(dialog, 1405), Qt::LeftButton);
    EXPECT_TRUE(Control<QLabel>(dialog, 1408)->isVisible());
    EXPECT_TRUE(edit->isEnabled());
    // The first three texts bring one warning each. The fourth passes the check but the last
    // question is answered No, so the dialog stays; the fifth try gets Yes and closes it. That
    // makes three warnings and two questions, five entries in asker.asked.
    for (const char* typed : {"   ", "Saves/Game", "/data/../x", "/data/./x", "/data/./x"}) {
      edit->setText(QString::fromUtf8(typed));
      ClickOk(dialog);
      // The edit must keep the text exactly as typed after a refusal, even the three blanks.
      after_each.push_back(dialog->isVisible() ? edit->text().toStdString() : "(closed)");
    }
  });
  // The last question: No, then Yes.
  ScriptedAsker asker({AskAnswer::kNo, AskAnswer::kYes});
  EXPECT_TRUE(ChooseSaveLocation(&choice, nullptr, "/games/g/"));
  EXPECT_EQ(after_each, (std::vector<std::string>{"   ", "Saves/Game", "/data/../x", "/data/./x", "(closed)"}));
  EXPECT_EQ(choice.kind, 4);
  EXPECT_EQ(choice.customPath, "/data/./x");
  ASSERT_EQ(asker.asked.size(), 5u);
  EXPECT_EQ(asker.asked[0].text, "「任意」を選択した場合はフォルダを指定してください。");
  EXPECT_EQ(asker.asked[0].caption, "セーブフォルダの切り替え");
  // rfind from position 0 can match only at the start, so this compares the first line and leaves
  // the rest of the message open.
  EXPECT_EQ(asker.asked[1].text.rfind("絶対パスを指定してください。\n", 0), 0u);
  EXPECT_EQ(asker.asked[1].caption, "パスの形式が不正");
  EXPECT_EQ(asker.asked[2].text, "パスに \"..\" を含めることはできません。\nフォルダを直接指定してください。");
  EXPECT_EQ(asker.asked[3].caption, "任意フォルダ指定の確認（非推奨）");
  // With No as the default, the custom folder needs a deliberate Yes.
  EXPECT_EQ(asker.asked[3].defaultAnswer, AskAnswer::kNo);
  EXPECT_EQ(asker.asked[3].buttons, AskButtons::kYesNo);
}

TEST(LocationDialogTest, CancelAndThePickerButton) {
  LocationChoice choice;
  std::string picker_start;
  // Stands in for the real folder picker and records the folder it was asked to start in.
  SetFolderPickerChooserForTests([&](const std::string& start) {
    picker_start = start;
    return std::string("/picked/folder");
  });
  std::string shown;
  WhenDialogShows("102", [&](QDialog* dialog) {
    QTest::mouseClick(Control<QRadioButton>(dialog, 1405), Qt::LeftButton);
    Control<QLineEdit>(dialog, 1406)->setText("/no/such/place");
    QTest::mouseClick(Control<QPushButton>(dialog, 1407), Qt::LeftButton);
    shown = Control<QLineEdit>(dialog, 1406)->text().toStdString();
    // Cancel after picking: the picked folder has reached the edit, but the choice must not count
    // as accepted.
    QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
  });
  ScriptedAsker asker;
  EXPECT_FALSE(ChooseSaveLocation(&choice, nullptr, "/tmp"));
  // The chooser holds a reference to the local picker_start, so it must be gone before this test
  // returns.
  SetFolderPickerChooserForTests(nullptr);
  EXPECT_EQ(shown, "/picked/folder");
  EXPECT_EQ(picker_start, "/tmp");  // neither the typed text nor its parent exists
  EXPECT_FALSE(choice.accepted);
}

}  // namespace
}  // namespace torvex_tools::savemanager
