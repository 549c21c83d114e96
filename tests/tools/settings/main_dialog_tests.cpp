/*
 * Runs the settings dialog without a user: the dialog tests write files into the fixture's game
 * folder, let Initialise read them into the SettingsModel, and then press keys or call
 * SaveSettings, LoadFromFile or LayoutFor. Message boxes go to a hook that records them and gives
 * a fixed reply, and the file picker is replaced by a scripted chooser. The checks look at
 * widgets, recorded boxes and files on disk, often through a second model that reads the result
 * afresh. The page re-layout is tested apart from the dialog, with a small page of its own.
 */
#include "tools/settings/kelvane/main_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/window.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/system/system_save.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/file_picker.h"

namespace fs = std::filesystem;
using namespace torvex_tools::settings;
using torvex_tools::savemanager::testing::ManagerTest;
using torvex_tools::savemanager::testing::ReadText;
using torvex_tools::savemanager::testing::WriteText;

namespace {

// Qt allows one application object per process, so one that exists is reused and otherwise one is
// made and kept until the process ends.
QApplication* App() {
  // QApplication keeps a reference to argc and the argv pointers for its whole life, so these must
  // be static and not locals of the first call.
  static int argc = 1;
  static char name[] = "main_dialog_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app =
      QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
  return app;
}

// Message boxes land in m_boxes and get m_answer as their reply. The hook captures this fixture,
// so TearDown has to take it out before the object is gone.
class MainDialogTest : public ManagerTest {
 protected:
  void SetUp() override {
    App();
    ManagerTest::SetUp();
    // This state belongs to the process and not to the fixture, so it is reset before and after
    // the test body; otherwise one test could see the save data of another.
    torvex::ResetSystemSaveStateForTests();
    torvex::ResetSaveLocationBatchForTests();
    torvex::SetDialogAnswerHook([this](const std::string& caption, const std::string& text) {
      m_boxes.emplace_back(caption, text);
      return m_answer;
    });
  }
  void TearDown() override {
    torvex::SetDialogAnswerHook(nullptr);
    // A test's chooser captures that test's locals by reference, so it must not stay installed for
    // the next test.
    torvex_tools::SetFilePickerChooserForTests(nullptr);
    torvex::ResetSystemSaveStateForTests();
    torvex::ResetSaveLocationBatchForTests();
    ManagerTest::TearDown();
  }
  // Top-level items are the categories and their direct children the pages, so categories are left
  // out of the count.
  static int CountPages(QTreeWidget* tree) {
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) count += tree->topLevelItem(i)->childCount();
    return count;
  }
  // Gives the first category with this caption, or null when there is none; callers check for null
  // before they use it.
  static QTreeWidgetItem* Category(QTreeWidget* tree, const QString& caption) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      if (tree->topLevelItem(i)->text(0) == caption) return tree->topLevelItem(i);
    }
    return nullptr;
  }
  // sendEvent delivers at once and does not take ownership, so the events can live on the stack
  // and their effects, even a closed dialog, are complete on return. A key the target ignores goes
  // on to its parent widgets, as with real input.
  static void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }

  std::vector<std::pair<std::string, std::string>> m_boxes;
  // The reply to every box: in the question that Escape asks, 0 is Yes and 1 is No.
  int m_answer = 1;
};

// The steps add the environment variable and the key rows, then the work key, and last change the
// variable from 1 to yes. Only the state with all three in place shows the extra page, which takes
// the count from 23 to 24.
TEST_F(MainDialogTest, TreeListsThePagesAndThe2DPageOnlyInPreview) {
  {
    // Each step builds a new model and dialog after the files or the environment changed, so
    // nothing kept from the step before can decide the result.
    SettingsModel model;
    MainDialog dialog(&model);
    dialog.Initialise();
    EXPECT_EQ(dialog.pageList().size(), 23u);
    EXPECT_EQ(CountPages(dialog.tree()), 23);
    EXPECT_EQ(dialog.tree()->topLevelItemCount(), 9);
    QTreeWidgetItem* in_game = Category(dialog.tree(), QString::fromUtf8("ゲーム内の設定"));
    ASSERT_NE(in_game, nullptr);
    EXPECT_EQ(in_game->childCount(), 2);
    ASSERT_NE(dialog.currentPage(), nullptr);
    EXPECT_EQ(dialog.currentPage()->TemplateId(), 201);
    EXPECT_FALSE(dialog.game2DPreview());
  }
  // Each condition of the preview matters.
  SetEnv("TORVEX_G2D_PREVIEW", "1");
  WriteText(m_game / "Kelvane/Config.txt", "config.g2d.keyRows=up, Down;jump\n");
  {
    SettingsModel model;
    MainDialog dialog(&model);
    dialog.Initialise();
    EXPECT_FALSE(dialog.game2DPreview());  // no work key yet
  }
  WriteText(m_game / "GameData/.author/torvex_work.key", std::string(32, 'k'));
  {
    SettingsModel model;
    MainDialog dialog(&model);
    dialog.Initialise();
    EXPECT_TRUE(dialog.game2DPreview());
    EXPECT_EQ(dialog.pageList().size(), 24u);
    EXPECT_EQ(CountPages(dialog.tree()), 24);
  }
  SetEnv("TORVEX_G2D_PREVIEW", "yes");
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  EXPECT_EQ(CountPages(dialog.tree()), 23);
}

TEST_F(MainDialogTest, AShownPageGivesTheFocusToItsFirstInput) {
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  dialog.show();
  QTreeWidgetItem* window = Category(dialog.tree(), QString::fromUtf8("ウィンドウ"));
  ASSERT_NE(window, nullptr);
  // A page's tree item carries its template id under UserRole. It is checked first, so that a
  // changed page order fails here and not as a puzzling focus error below.
  ASSERT_EQ(window->child(0)->data(0, Qt::UserRole).toInt(), 235);
  dialog.tree()->setCurrentItem(window->child(0));
  // QWidget::focusWidget remembers the child that was given the focus even while the window is not
  // active, so this does not depend on a window manager.
  ASSERT_NE(dialog.focusWidget(), nullptr);
  // The spin of the width, not its label nor the page itself.
  EXPECT_EQ(dialog.focusWidget()->objectName(), "2312");
}

TEST_F(MainDialogTest, TreeWidthFollowsTheClientWidth) {
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  // The widths fit width * 6 / 23, cut to a whole number and held at 260: 996 gives 259.8 and so
  // 259, 997 gives 260.08 and so 260, and 1600 stays at 260.
  const std::vector<std::pair<int, int>> cases = {{460, 120}, {500, 130}, {690, 180}, {996, 259}, {997, 260},
                                                  {1600, 260}};
  for (const auto& [width, tree] : cases) {
    dialog.LayoutFor(width, 600);
    EXPECT_EQ(dialog.tree()->width(), tree) << width;
    EXPECT_EQ(dialog.tree()->x(), 10);
  }
  // The dialog's widgets have their control number as object name, which is how they are found
  // here.
  QWidget* host = dialog.findChild<QWidget*>("1002");
  ASSERT_NE(host, nullptr);
  dialog.LayoutFor(997, 600);
  // The host begins 6 pixels after the tree, 10 + 260 + 6 = 276. At 711 wide it ends at 987, which
  // leaves 10 pixels to the right edge.
  EXPECT_EQ(host->x(), 276);
  EXPECT_EQ(host->width(), 997 - 260 - 26);
  // The page sits one pixel inside the host.
  EXPECT_EQ(dialog.currentPage()->window->geometry(), host->geometry().adjusted(1, 1, -1, -1));
}

// An empty caption has two meanings: for the main form it is taken and clears the window title,
// while a page with an empty caption keeps its built-in text.
TEST_F(MainDialogTest, CaptionsFromTheGuiFile) {
  WriteText(m_game / "Kelvane/Kelvane_gui_u.txt",
            "MainForm.caption=\nPageCategory[3][4].caption=\nPageCategory[3][5].caption=Bar\nPageCategory[0].caption=Start\n"
            "SaveButton.caption=Save\n");
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  EXPECT_TRUE(dialog.guiTexts().loaded);
  EXPECT_EQ(dialog.windowTitle(), QString());
  // Read as a Qt property, so that the test need not know the class of the button.
  EXPECT_EQ(dialog.findChild<QWidget*>("1004")->property("text").toString(), QString("Save"));
  QTreeWidgetItem* screen = Category(dialog.tree(), QString::fromUtf8("画面"));
  ASSERT_NE(screen, nullptr);
  QStringList items;
  for (int i = 0; i < screen->childCount(); ++i) items << screen->child(i)->text(0);
  EXPECT_TRUE(items.contains(QString::fromUtf8("拡大の仕方 / 4:3 画面モード")));
  EXPECT_TRUE(items.contains(QString("Bar")));
  EXPECT_NE(Category(dialog.tree(), QString("Start")), nullptr);
  // The message boxes keep the built-in caption.
  m_answer = 1;
  // Escape is pressed just to bring up a box; the reply No ends the question without further
  // effect.
  Press(dialog.tree(), Qt::Key_Escape);
  ASSERT_FALSE(m_boxes.empty());
  EXPECT_EQ(m_boxes.back().first, "エンジン設定");
}

// A damaged container, a text save whose first half was zeroed (its
// byte-order mark with it): the opening says plainly that it could not be
// read, never that it can be read and saved in its form, and leaves it in place.
TEST_F(MainDialogTest, ADamagedSystemDataIsReportedAndLeftInPlace) {
  torvex::SystemSaveData record;
  record.Reset();
  // Many variables make the text long, so a good deal of readable content is left after the half
  // that gets zeroed.
  for (int i = 0; i < 200; ++i) record.GameConfigVars.push_back({"config.setting" + std::to_string(i), i});
  record.presenceMask |= torvex::HasGameConfig;
  fs::create_directories(m_root / "good");
  ASSERT_TRUE(torvex::WriteSystemDataFile((m_root / "good/systemdata.dat").string(), record, torvex::kWriteModeText));
  std::string zeroed_half = ReadText(m_root / "good/systemdata.dat");
  std::fill_n(zeroed_half.begin(), zeroed_half.size() / 2, '\0');
  // The first case is 46 bytes, a six-byte head that begins with SDAT and forty bytes of 0x11; the
  // second is the text save with its first half zeroed.
  for (const std::string& damaged : {std::string("SDAT\x01\x02", 6) + std::string(40, '\x11'), zeroed_half}) {
    SCOPED_TRACE(damaged.size());
    // Starting from an empty folder lets the file count at the end show that opening put no copy
    // or new file beside the damaged one.
    fs::remove_all(m_game / "save");
    WriteText(m_game / "save/systemdata.dat", damaged);
    m_boxes.clear();
    SettingsModel model;
    MainDialog dialog(&model);
    dialog.Initialise();
    // Opening may show more than one box. One of them has to report the file, and none may contain
    // the phrase about keeping its form.
    bool told = false;
    for (const auto& [caption, text] : m_boxes) {
      told = told || text.starts_with("systemdata.dat を読めませんでした");
      EXPECT_EQ(text.find("この形式のまま"), std::string::npos) << text;
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(ReadText(m_game / "save/systemdata.dat"), damaged);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_game / "save"), {}), 1);
  }
}

// A config.ini the game refuses: the opening says so, and a save of other
// settings leaves that file as it is.
TEST_F(MainDialogTest, AConfigIniTheGameRefusesIsReportedAndLeftInPlace) {
  // The NUL bytes come from a std::string, because a literal converted from a C string would end
  // at the first of them.
  const std::string ini = "[Window]\r\nTitle=Sample" + std::string(6, '\0') + "\r\n[Confirm]\r\nExitType=1\r\n";
  WriteText(m_game / "config.ini", ini);
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  dialog.show();
  bool told = false;
  for (const auto& [caption, text] : m_boxes) {
    told = told || text.starts_with("config.ini を読めませんでした（テキストではありません");
  }
  EXPECT_TRUE(told);
  // The width belongs to the save data and the exit setting to config.ini, so one save shows that
  // the first arrives while the refused file stays byte for byte the same.
  model.Edit.ClientWidth = 1024;
  model.Edit.ExitDialog = 0;
  dialog.SaveSettings();
  EXPECT_EQ(ReadText(m_game / "config.ini"), ini);
  // A new model reads from disk, so the width cannot come from the edit still held in memory.
  SettingsModel again;
  again.LoadAll();
  EXPECT_EQ(again.Edit.ClientWidth, 1024);
}

TEST_F(MainDialogTest, EscapeAsksAndEnterSaves) {
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  dialog.show();
  m_answer = 1;  // No
  // Answered with No, the question leaves the dialog open.
  Press(dialog.tree(), Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.back().second, "変更を保存せずに終了しますか？");

  model.Edit.ClientWidth = 1024;
  m_boxes.clear();
  Press(dialog.tree(), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(m_boxes.size(), 1u);
  // rfind with position 0 can match at the start alone, so this tests for a prefix; the rest of
  // the message may vary.
  EXPECT_EQ(m_boxes.back().second.rfind("設定を保存しました。", 0), 0u);
  EXPECT_NE(m_boxes.back().second.find("変えた項目だけを書きました"), std::string::npos);
  EXPECT_TRUE(fs::exists(m_game / "save/systemdata.dat"));

  SettingsModel again;
  MainDialog second(&again);
  second.Initialise();
  // Nothing was edited in the second dialog, yet Escape still goes through the question; Yes
  // closes it as rejected.
  second.show();
  EXPECT_EQ(again.Edit.ClientWidth, 1024);
  m_answer = 0;  // Yes
  Press(second.tree(), Qt::Key_Escape);
  EXPECT_FALSE(second.isVisible());
  EXPECT_EQ(second.result(), QDialog::Rejected);
}

// The script names the data id mine and the save on disk says theirs. The save must be refused
// with one box, the dialog must stay open and the other work's file must not change.
TEST_F(MainDialogTest, SaveRefusalsKeepTheDialogOpen) {
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataId(\"mine\");\n");
  WriteText(m_game / "save/systemdata.dat", "[SystemSave]\r\nSaveDataID=theirs\r\n");
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  dialog.show();
  // Boxes from the opening are dropped, so the count below covers the save alone.
  m_boxes.clear();
  dialog.SaveSettings();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes.back().second.find("別のデータ ID"), std::string::npos);
  EXPECT_EQ(ReadText(m_game / "save/systemdata.dat"), "[SystemSave]\r\nSaveDataID=theirs\r\n");
}

TEST_F(MainDialogTest, LoadsASettingsFileChosenInThePicker) {
  WriteText(m_root / "chosen/settings.txt", "ClientWidth=1024\nClientHeight=576\n");
  WriteText(m_root / "chosen/broken.txt", "nothing=here\n");
  std::u16string offered_folder;
  // The chooser reads this variable by reference at the time of the call, so a new value later
  // makes the same chooser pick another file.
  std::u16string answer = torvex::Utf8ToWide((m_root / "chosen/settings.txt").string());
  torvex_tools::SetFilePickerChooserForTests(
      [&](const torvex_tools::FilePickerView& view, std::u16string* chosen, std::uint32_t* type) {
        offered_folder = view.startFolder;
        EXPECT_EQ(view.types.size(), 4u);
        *chosen = answer;
        *type = 3;
        return true;
      });
  SettingsModel model;
  MainDialog dialog(&model);
  dialog.Initialise();
  m_boxes.clear();
  dialog.LoadFromFile();
  EXPECT_EQ(model.Edit.ClientWidth, 1024);
  EXPECT_EQ(model.Edit.ClientHeight, 576);
  // The picker is offered the game folder to start in, not the folder of the file that gets
  // chosen.
  EXPECT_EQ(offered_folder, torvex::Utf8ToWide(m_game.string()));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.back().second, "設定ファイルを読み込みました。");

  // The author's message file replaces the built-in error text, and :n: in it stands for a line
  // break, so bad:n:file is shown on two lines.
  WriteText(m_game / "Kelvane/Kelvane_message_u.txt", "[jp]\nErrorLoadFile=bad:n:file\n");
  SettingsModel second_model;
  MainDialog second(&second_model);
  second.Initialise();
  answer = torvex::Utf8ToWide((m_root / "chosen/broken.txt").string());
  m_boxes.clear();
  second.LoadFromFile();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.back().second, "bad\nfile");
  // The 1024 loaded by the first dialog was not saved, and a file without a known setting changes
  // nothing, so the default width remains.
  EXPECT_EQ(second_model.Edit.ClientWidth, 1280);
}

// A page with a few controls of the kinds the re-layout treats apart.
class ProbePage final : public PageBase {
 public:
  int TemplateId() const override { return 238; }

 protected:
  // Place takes the control number, then x, y, width and height in template units. A unit becomes
  // 1.5 pixels, cut to whole pixels: x 7 gives 10 and width 346 gives 519.
  void BuildTemplate(QWidget* page) override {
    Place(new QLineEdit(page), 2003, 7, 200, 346, 100);  // description box
    Place(new QLineEdit(page), 2420, 7, 20, 200, 40);     // backup list
    Place(new QLineEdit(page), 3000, 2, 10, 100, 12);     // left of the margin
    Place(new QLineEdit(page), 3001, 300, 10, 100, 12);   // past the right edge
  }
};

// Creating the page records its size and the controls' rectangles; Relayout scales those by the
// present size over the recorded one and then applies the margins of 6 pixels.
TEST(PageBaseTest, RelayoutScalesAndKeepsTheMargins) {
  App();
  QWidget parent;
  ProbePage page;
  ASSERT_TRUE(page.CreatePageWindow(&parent));
  EXPECT_TRUE(page.layoutCaptured);
  EXPECT_EQ(page.capturedWidth, 540);
  EXPECT_EQ(page.capturedHeight, 462);
  EXPECT_EQ(page.controlRects.size(), 4u);
  EXPECT_EQ(page.Control(3000)->x(), 3);  // as the template places it

  struct Case {
    int width;
    int height;
    int id;
    QRect expected;
  };
  // Traced for 3001 at the first size: it starts at 300 * 1.5 = 450 and is 150 wide, so it would
  // end at 600; the right limit is 540 - 6 = 534, which leaves 84. Control 3000 moves from 3 to 6
  // and keeps its right end at 153, so 147 remain.
  const std::vector<Case> cases = {
      {540, 462, 3000, QRect(6, 15, 147, 18)},    // moved to the margin and narrowed
      {540, 462, 3001, QRect(450, 15, 84, 18)},   // cut at the right margin
      {540, 462, 2420, QRect(10, 30, 300, 108)},  // the backup list reaches 138
      {540, 462, 2003, QRect(10, 300, 519, 156)},  // the description reaches 6 above the bottom
      {1080, 924, 2003, QRect(20, 600, 1038, 318)},
      {1080, 924, 2420, QRect(20, 60, 600, 216)},
      {1080, 924, 3000, QRect(6, 30, 300, 36)},
  };
  // The cases share one page, and each pass begins from the recorded rectangles. Control 3000
  // shows it: at double size it is 300 wide, twice the recorded 150 and not twice the 147 it was
  // narrowed to before.
  for (const Case& c : cases) {
    page.window->resize(c.width, c.height);
    page.Relayout();
    EXPECT_EQ(page.Control(c.id)->geometry(), c.expected) << c.id << " at " << c.width;
  }

  // A size of zero leaves everything where it was.
  const QRect kept = page.Control(2003)->geometry();
  // Scaling by zero would collapse the controls, so Relayout has to leave such a size alone.
  page.window->resize(0, 0);
  page.Relayout();
  EXPECT_EQ(page.Control(2003)->geometry(), kept);
}

}  // namespace
