/*
 * Tests the settings pages for the licence, saves, identity, backups, boot file and 2D keys one at
 * a time. A ShownPage puts a page up for a SettingsModel, the test changes controls or sends
 * OnCommand, and StoreControls carries the shown values back into model.Edit. Models are either
 * filled by hand or read by LoadAll from files written beforehand. Questions are answered by a
 * ScriptedAsker, while the file picker, program launcher and backup clock are replaced through
 * process-wide hooks. Several tests compare the model or the file on disk before and after, since
 * a page that is locked or unchanged must leave both alone.
 */
#include "tools/settings/kelvane/pages_periphery.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/launcher.h"
#include "platform/text.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/system/system_save.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/file_picker.h"
#include "tools/settings/kelvane/g2d_key_rows.h"
#include "tools/settings/kelvane/info_texts.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/recording_launcher.h"
#include "tools/settings/scripted_asker.h"
#include "tools/settings/settings_tool_fixture.h"
#include "tools/settings/shown_page.h"

namespace fs = std::filesystem;
using namespace torvex_tools::settings;
using torvex_tools::AskAnswer;
using torvex_tools::savemanager::testing::PutSystemData;
using torvex_tools::savemanager::testing::ReadText;
using torvex_tools::savemanager::testing::WriteText;
using torvex_tools::settings::page_testing::ShownPage;
using torvex_tools::testing::ScriptedAsker;

namespace {

// The time that goes into backup file names. It is a global because the clock hook is given a
// plain function, and the test sets it before a command so that the new file's name is known.
std::string g_stamp;
std::string TestStamp() { return g_stamp; }

class PeripheryPagesTest : public torvex_tools::settings::page_testing::SettingsToolTest {
 protected:
  // Reads a multi-line or a single-line text control. A control that is missing or of another kind
  // fails the test here, so the empty string returned then cannot pass for an empty text.
  static std::string Text(const ShownPage& shown, int id) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(shown.page->Control(id))) return box->toPlainText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(shown.page->Control(id))) return edit->text().toStdString();
    ADD_FAILURE() << "no text control " << id;
    return {};
  }
};

// Both config.ini pages open with `head` in their description, every input
// but the description grey, and their store changes nothing.
void ExpectBootPagesLocked(SettingsModel* model, const std::string& head) {
  // The caller keeps a copy of model.Edit and compares it afterwards; this function itself checks
  // just the description and the disabled inputs.
  for (int id : {243, 242}) {
    ShownPage shown(id, model);
    EXPECT_EQ(shown.Description().rfind(head, 0), 0u) << id << " " << shown.Description();
    int inputs = 0;
    for (QObject* child : shown.page->window->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      // children() also lists objects that are not widgets, such as layouts, and those are skipped
      // along with the description, control 2003.
      if (!widget || widget->objectName() == "2003") continue;
      EXPECT_FALSE(widget->isEnabled()) << id << " " << widget->objectName().toStdString();
      ++inputs;
    }
    // Without this count a page with no inputs at all would pass the loop above.
    EXPECT_GT(inputs, 3);
    shown.page->StoreControls();
  }
}

// The search covers the start folder c and then b and a; a file in m_root, one level higher, is
// out of reach. The nearest folder wins, so the file in b hides the one in a, and several
// spellings of the name are accepted.
TEST_F(PeripheryPagesTest, LicenceIsSearchedUpToTheGrandparentFolder) {
  const fs::path start = m_root / "a/b/c";
  fs::create_directories(start);
  EXPECT_EQ(FindLicenseFile(start.string()), "");
  WriteText(m_root / "License.txt", "too high");
  EXPECT_EQ(FindLicenseFile(start.string()), "");
  WriteText(m_root / "a/LICENSE", "grandparent");
  EXPECT_EQ(FindLicenseFile(start.string()), (m_root / "a/LICENSE").string());
  WriteText(m_root / "a/b/Lisence.txt", "parent");
  // The start folder may end with a slash and still leads to the same parent.
  EXPECT_EQ(FindLicenseFile(start.string() + "/"), (m_root / "a/b/Lisence.txt").string());

  // On the page: none, a zero-byte file, a UTF-16 file.
  torvex::SetProgramFolderForTests(start.string());
  // The files above have to go first, or the page would find them and not report that none exists.
  fs::remove(m_root / "a/LICENSE");
  fs::remove(m_root / "a/b/Lisence.txt");
  SettingsModel model;
  {
    ShownPage shown(202, &model);
    EXPECT_EQ(Text(shown, 2010).rfind("ライセンスファイルが見つかりません。", 0), 0u);
  }
  WriteText(start / "License.txt", "");
  {
    ShownPage shown(202, &model);
    // An empty file counts as found, so the text is empty and the message about a missing licence
    // does not appear.
    EXPECT_EQ(Text(shown, 2010), "");
  }
  // The length is given because UTF-16 text contains NUL bytes. The literal is split so that the A
  // is not read as one more hex digit of the escape before it. FF FE marks little-endian order, 41
  // 00 is A, and E9 00 becomes the two UTF-8 bytes C3 A9.
  WriteText(start / "License.txt", std::string("\xFF\xFE" "A\0\xE9\0", 6));
  ShownPage shown(202, &model);
  EXPECT_EQ(Text(shown, 2010), "A\xC3\xA9");
}

TEST_F(PeripheryPagesTest, CautionAndSaveFilePagesFollowTheModel) {
  SettingsModel model;
  {
    ShownPage shown(201, &model);
    const std::string text = Text(shown, 2003);
    EXPECT_EQ(text.rfind("■ はじめに", 0), 0u);
    EXPECT_NE(text.find("\n■ このツールの設定ファイル\n\n・設定ファイルはありません"), std::string::npos) << text;
    EXPECT_NE(text.find("・Config.txt の既定値: 0 項目\n"), std::string::npos);
  }
  ScriptedAsker asker;
  ShownPage shown(203, &model);
  EXPECT_EQ(Text(shown, 2011), "(未設定)");
  // Control 2011 holds the text for an unset folder, which names no folder on disk, so the command
  // ends in a message.
  shown.page->OnCommand(2012, 0);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].caption, "フォルダが見つかりません");

  // A folder that is there opens in the desktop's program; where none opens
  // folders, the user is told so and where the folder is.
  torvex_tools::testing::RecordingLauncher launcher;
  // The hook keeps the address of a local object, so it is taken out again further down. The
  // checks in between are EXPECTs, because an ASSERT would return early and leave the pointer
  // behind.
  torvex::SetProgramLauncher(&launcher);
  const fs::path folder = fs::path(::testing::TempDir()) / "kelvane_open_folder";
  fs::create_directories(folder);
  qobject_cast<QLineEdit*>(shown.page->Control(2011))->setText(QString::fromStdString(folder.string()));
  shown.page->OnCommand(2012, 0);
  EXPECT_EQ(launcher.opened, std::vector<std::string>{folder.string()});
  // Still one question: a folder that opened brings up no message.
  EXPECT_EQ(asker.asked.size(), 1u);
  // From here the launcher reports that nothing could open the folder, and the page has to tell
  // the user where it is.
  launcher.answer = false;
  shown.page->OnCommand(2012, 0);
  torvex::SetProgramLauncher(nullptr);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[1].caption, "フォルダを開けません");
  EXPECT_EQ(asker.asked[1].text, "フォルダを開くプログラムが見つかりません。\n場所: " + folder.string());
}

TEST_F(PeripheryPagesTest, IdentityPagesShowWhatTheWorkDecides) {
  struct Case {
    int source;
    const char* script_root;
    std::int32_t record_root;
    int radio;
  };
  // With source 1 the script's folder name decides, and an empty name falls back to the record's
  // number; with source 2 the record decides even though the script names a folder. In the cases
  // that use it, number n selects radio 2306 + n: 2 gives 2308 and 3 gives 2309.
  const Case cases[] = {
      {1, "documents", 0, 2307}, {1, "localappdata", 0, 2308}, {1, "desktop", 3, 2306},
      {1, "", 2, 2308},          {2, "documents", 3, 2309},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script_root);
    SettingsModel model;
    model.SaveSettingsSource = c.source;
    model.ScriptSaveRoot = c.script_root;
    model.ScriptBrand = "ScriptBrand";
    model.Edit.BrandName = "IniBrand";
    model.Edit.SaveRoot = c.record_root;
    ShownPage shown(234, &model);
    // Checks the four radios in turn, so a second one that is on by mistake fails as well.
    for (int radio : {2306, 2307, 2308, 2309}) EXPECT_EQ(shown.Checked(radio), radio == c.radio) << radio;
    EXPECT_EQ(Text(shown, 2301), c.source == 1 ? "ScriptBrand" : "IniBrand");
    for (int id : {2301, 2303, 2305, 2306, 2307, 2308, 2309}) EXPECT_FALSE(shown.page->Control(id)->isEnabled()) << id;
    const SettingsRecord before = model.Edit;
    // The store has to leave the record alone even where the page shows something else: the
    // desktop case has radio 2306 on while the record holds 3.
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit, before);
  }
  SettingsModel model;
  model.DefaultSaveFolder = "/games/save";
  // The two paths differ by the trailing slash alone, which must not count as a moved save folder.
  model.SaveFolder = "/games/save/";
  ShownPage shown(239, &model);
  EXPECT_EQ(Text(shown, 2361), "（移動していません）");
  EXPECT_NE(shown.Description().find("既定の場所 : /games/save\nいまの保存先 : /games/save/"), std::string::npos)
      << shown.Description();
  // isVisibleTo tells whether the control would show if its parent did, so the result does not
  // depend on the window being on screen.
  EXPECT_FALSE(shown.page->Control(2362)->isVisibleTo(&shown.parent));
}

// A backup with another data id asks about the id first and then for the usual confirmation. A
// restore sets the current file aside in the same folder, and that copy counts toward the limit of
// ten like the others.
TEST_F(PeripheryPagesTest, BackupsOfAnotherIdNeedTwoYesAndRestoresCountTowardTen) {
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataId(\"work-1\");\n");
  const fs::path save = m_game / "save";
  PutSystemData(save, u"work-1");
  // A save with the other id is made in a folder of its own and then copied in under a backup
  // name, so the page finds it as an existing backup.
  PutSystemData(m_root / "other", u"other-id");
  fs::create_directories(save / "backup");
  fs::copy_file(m_root / "other/systemdata.dat", save / "backup/systemdata.20260101-000000.bak");
  const std::string current = ReadText(save / "systemdata.dat");
  SetBackupClockForTests(&TestStamp);
  SettingsModel model;
  model.LoadAll();
  ASSERT_EQ(model.DataId, "work-1");
  ShownPage shown(244, &model);
  auto* list = shown.Get<QListWidget>(2420);
  ASSERT_EQ(list->count(), 1);
  {
    // No to the first question ends the command: the second question is not asked, and the save
    // and the list stay as they were.
    ScriptedAsker asker({AskAnswer::kNo});
    shown.page->OnCommand(2422, 0);
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].caption, "別のデータ ID のバックアップ");
    EXPECT_NE(asker.asked[0].text.find("\"other-id\""), std::string::npos);
    EXPECT_EQ(asker.asked[0].defaultAnswer, AskAnswer::kNo);
  }
  EXPECT_EQ(ReadText(save / "systemdata.dat"), current);
  EXPECT_EQ(list->count(), 1);
  {
    g_stamp = "20260102-000000";
    // Two answers cover three boxes, because the third is the report of success and decides
    // nothing.
    ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});
    shown.page->OnCommand(2422, 0);
    ASSERT_EQ(asker.asked.size(), 3u);
    EXPECT_EQ(asker.asked[1].caption, "リストア確認");
    EXPECT_EQ(asker.asked[2].text.rfind("バックアップから復元しました。", 0), 0u);
  }
  EXPECT_EQ(ReadText(save / "systemdata.dat"), ReadText(save / "backup/systemdata.20260101-000000.bak"));
  // The copy set aside holds the bytes from before the restore, so the restore itself can be
  // undone.
  EXPECT_EQ(ReadText(save / "backup/systemdata.20260102-000000.before-restore.bak"), current);
  ASSERT_EQ(list->count(), 2);
  // The newest stamp is listed first.
  EXPECT_EQ(list->item(0)->text().toStdString(), "systemdata.20260102-000000.before-restore.bak");

  // Nine backups more: eleven files, the oldest goes; a tenth: the file
  // set aside by the restore goes too.
  ScriptedAsker asker;
  for (int i = 1; i <= 10; ++i) {
    // The seconds are padded to two digits, so that the names sort by time: 000009 comes before
    // 000010.
    g_stamp = "20260103-0000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    shown.page->OnCommand(2421, 0);
    // The folder held two files before the loop. Nine more make eleven, so the imported backup,
    // the oldest, is removed and the copy from the restore stays until the tenth.
    if (i == 9) {
      EXPECT_FALSE(fs::exists(save / "backup/systemdata.20260101-000000.bak"));
      EXPECT_TRUE(fs::exists(save / "backup/systemdata.20260102-000000.before-restore.bak"));
    }
  }
  EXPECT_FALSE(fs::exists(save / "backup/systemdata.20260102-000000.before-restore.bak"));
  EXPECT_EQ(list->count(), 10);
  EXPECT_EQ(asker.asked.back().text.rfind("バックアップを作成しました:\n", 0), 0u);

  // Deleting asks first; No keeps the file.
  const std::string newest = (save / "backup" / list->item(0)->text().toStdString()).string();
  {
    ScriptedAsker no({AskAnswer::kNo});
    shown.page->OnCommand(2423, 0);
  }
  EXPECT_TRUE(fs::exists(newest));
  {
    ScriptedAsker yes({AskAnswer::kYes});
    // The first row is the newest file, and one fewer than the limit of ten remains once it is
    // deleted.
    shown.page->OnCommand(2423, 0);
  }
  EXPECT_FALSE(fs::exists(newest));
  EXPECT_EQ(list->count(), 9);
}

// Reset puts the author's defaults, or the built-in ones, into model.Edit, keeps the font, and
// leaves the save file untouched.
TEST_F(PeripheryPagesTest, ResetChangesOnlyTheEditedValues) {
  torvex::SystemSaveData record;
  record.Reset();
  record.ClientWidth = 1024;
  record.ClientHeight = 576;
  record.presenceMask |= torvex::HasClientSize;
  record.FontFamily = u"IPAGothic";
  record.presenceMask |= torvex::HasFontSettings;
  fs::create_directories(m_game / "save");
  ASSERT_TRUE(torvex::WriteSystemDataFile((m_game / "save/systemdata.dat").string(), record, torvex::kWriteModeText));
  WriteText(m_game / "Kelvane/Config.txt", "FPS=30\n[GameConfig]\nconfig.textSpeed=4\nconfig.brandNew=1\n");
  const std::string before = ReadText(m_game / "save/systemdata.dat");
  SettingsModel model;
  model.LoadAll();
  // textSpeed has an author default and vol.bgm has none, while the author's brandNew is not among
  // the saved variables. This covers the three ways a variable can meet the defaults.
  model.Edit.GameConfigVars = {{"config.textSpeed", 9}, {"config.vol.bgm", 3}};
  ShownPage shown(244, &model);
  {
    ScriptedAsker no({AskAnswer::kNo});
    shown.page->OnCommand(2425, 0);
  }
  EXPECT_EQ(model.Edit.ClientWidth, 1024);
  {
    ScriptedAsker yes({AskAnswer::kYes});
    shown.page->OnCommand(2425, 0);
  }
  // The built-in width replaces the saved 1024, since the author's file names none; the FPS of 30
  // does come from that file.
  EXPECT_EQ(model.Edit.ClientWidth, 1280);
  EXPECT_EQ(model.Edit.FPS, 30);
  EXPECT_EQ(model.Edit.FontFamily, "IPAGothic");
  EXPECT_TRUE(model.FontSaved);
  // Still two variables: textSpeed went from 9 back to 4, vol.bgm kept its 3, and brandNew was not
  // added.
  ASSERT_EQ(model.Edit.GameConfigVars.size(), 2u);
  EXPECT_EQ(model.Edit.GameConfigVars[0].value, 4);
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 3);
  EXPECT_EQ(ReadText(m_game / "save/systemdata.dat"), before);
}

// Values out of range are shown as the nearest choice or the default, and a store puts what was
// shown into the model: FPS 0 becomes 60, aspect 5 becomes 2 and exit type -1 becomes 0. An index
// in range, such as 2 for the menu, is kept.
TEST_F(PeripheryPagesTest, BootPagesShowStoredValuesInRange) {
  SettingsModel model;
  model.Edit.BootFPS = 0;
  model.Edit.AspectRatioLock = 5;
  model.Edit.ExitType = -1;
  model.Edit.MenuExitType = 2;
  model.Edit.Title = "";
  {
    ShownPage shown(243, &model);
    EXPECT_EQ(shown.Get<QSpinBox>(2404)->value(), 60);
    EXPECT_EQ(shown.Get<QComboBox>(2407)->currentIndex(), 2);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.BootFPS, 60);
    EXPECT_EQ(model.Edit.AspectRatioLock, 2);
    // An empty title is a valid value and is not replaced by a default.
    EXPECT_EQ(model.Edit.Title, "");
  }
  ShownPage shown(242, &model);
  EXPECT_EQ(shown.Get<QComboBox>(2393)->currentIndex(), 0);
  EXPECT_EQ(shown.Get<QComboBox>(2395)->currentIndex(), 2);
  EXPECT_TRUE(shown.Checked(2391));
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.ExitType, 0);
  EXPECT_EQ(model.Edit.ExitDialog, 0);
}

// The two config.ini pages name the game's file by its real path, the game
// folder joined with a '/', whether the file is there yet or not.
TEST_F(PeripheryPagesTest, BootPagesNameTheRealPathOfConfigIni) {
  const std::string ini = (m_game / "config.ini").string();
  struct Case {
    int page;
    bool exists;
    std::string line;
  };
  // Page 243 is listed twice without the file, because it then shows the warning and the usual
  // heading together and both lines have to be there.
  const Case cases[] = {
      {243, false, "※ " + ini + " が見つかりませんでした。\n"},
      {243, false, "ゲーム起動時のブート設定です (" + ini + ")。\n"},
      {243, true, "ゲーム起動時のブート設定です (" + ini + ")。\n"},
      {242, false, "※ " + ini + " がまだ存在しません。\n"},
  };
  for (const Case& c : cases) {
    SettingsModel model;
    model.IniEnabled = true;
    model.ConfigIniExists = c.exists;
    ShownPage shown(c.page, &model);
    const std::string text = shown.Description();
    EXPECT_NE(text.find(c.line), std::string::npos) << c.page << " " << text;
    // A path joined with a backslash would be a wrong name on this platform, even if the right
    // line stood beside it.
    EXPECT_EQ(text.find("\\config.ini"), std::string::npos) << c.page << " " << text;
  }
}

TEST_F(PeripheryPagesTest, IconChosenInsideTheProgramFolderIsStoredRelative) {
  // The folder is passed with its closing slash. That slash keeps a sibling folder whose name
  // merely begins the same, with a 2 at the end, from being taken as inside.
  const std::string exe = m_game.string() + "/";
  struct Case {
    std::string chosen;
    std::string stored;
  };
  const Case cases[] = {
      {m_game.string() + "/icons/game.ico", "icons/game.ico"},
      {m_game.string() + "/GAME.ico", "GAME.ico"},
      {"/elsewhere/game.ico", "/elsewhere/game.ico"},
      {m_game.string() + "2/game.ico", m_game.string() + "2/game.ico"},  // only the name's start matches
  };
  for (const Case& c : cases) EXPECT_EQ(IconPathForIni(exe, c.chosen), c.stored) << c.chosen;

  // Through the picker on the page.
  WriteText(m_game / "icons/game.ico", "ico");
  std::u16string offered;
  torvex_tools::SetFilePickerChooserForTests(
      [&](const torvex_tools::FilePickerView& view, std::u16string* chosen, std::uint32_t* type) {
        offered = view.startFolder;
        *chosen = torvex::Utf8ToWide((m_game / "icons/game.ico").string());
        *type = 1;
        return true;
      });
  SettingsModel model;
  // Without this flag the page would be locked and take no input.
  model.IniEnabled = true;
  ShownPage shown(243, &model);
  shown.page->OnCommand(2415, 0);
  // The chooser refers to locals of this test, so it is removed as soon as the command is done.
  torvex_tools::SetFilePickerChooserForTests(nullptr);
  EXPECT_EQ(offered, torvex::Utf8ToWide(m_game.string()));
  EXPECT_EQ(shown.Get<QLineEdit>(2414)->text().toStdString(), "icons/game.ico");
  EXPECT_EQ(model.Edit.IconPath, "");  // only a store moves it into the model
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.IconPath, "icons/game.ico");
}

TEST_F(PeripheryPagesTest, BootPagesAreLockedWhenTheWorkTurnsConfigIniOff) {
  WriteText(m_game / "script/system/Config.txt", "System.setIniEnabled(false);\n");
  // The FPS and aspect values are out of range on purpose: a store or save that did get through
  // would bring in corrected values and so be noticed.
  WriteText(m_game / "config.ini", "[Window]\r\nFPS=0\r\nAspectRatioLock=5\r\n[Confirm]\r\nExitType=2\r\n");
  const std::string ini = ReadText(m_game / "config.ini");
  SettingsModel model;
  model.LoadAll();
  ASSERT_FALSE(model.IniEnabled);
  const SettingsRecord before = model.Edit;
  ExpectBootPagesLocked(&model, "※ この作品は config.ini を使いません");
  // The values shown were those read, and nothing was stored or written.
  EXPECT_EQ(model.Edit, before);
  // The file says 5, so the value was already brought into range while loading and not by the
  // page.
  EXPECT_EQ(model.Edit.AspectRatioLock, 2);
  // An edit that does not belong to config.ini gives Save something to write, which shows that a
  // real save passes the file by.
  model.Edit.ClientWidth = 1000;
  EXPECT_TRUE(model.Save());
  EXPECT_EQ(ReadText(m_game / "config.ini"), ini);
}

// A config.ini the game refuses (NUL bytes in a UTF-8 file): both pages say
// so at the head of their description and take no input, since nothing of
// theirs would be written.
TEST_F(PeripheryPagesTest, BootPagesSayAConfigIniTheGameRefusesIsLeftAsItIs) {
  const std::string ini = "[Window]\r\nTitle=Sample" + std::string(6, '\0') + "\r\n[Confirm]\r\nExitType=1\r\n";
  WriteText(m_game / "config.ini", ini);
  SettingsModel model;
  model.LoadAll();
  // The work still allows config.ini, so the lock comes from the refused file and not from the
  // script's switch.
  ASSERT_TRUE(model.IniEnabled);
  const SettingsRecord before = model.Edit;
  ExpectBootPagesLocked(&model,
                        "※ config.ini を読めませんでした（テキストではありません（UTF-8、UTF-16、Shift_JIS "
                        "で書いてください））。\nゲームもこのファイルを使わず");
  EXPECT_EQ(model.Edit, before);
  // The file says 1, but a refused file supplies no values, so the default of 3 remains.
  EXPECT_EQ(model.Edit.ExitType, 3);
}

// A model whose game has saved its settings, with the author's rows.
void SetUpGame2D(SettingsModel* model, const std::string& author, std::vector<torvex::SavedVar> vars) {
  // Rows come from the author's text, while the saved variables decide what a row shows. vars is
  // taken by value because one entry is put in front before it is moved into the model.
  model->AuthorConfigText = author;
  model->GameConfigLoaded = true;
  // Stands for a game that has saved once; without any variables the page stays locked.
  vars.insert(vars.begin(), {"config.initialized", 1});
  model->Edit.GameConfigVars = std::move(vars);
}

// An empty result means the variable is not in the model, which a test can tell apart from a
// stored 0.
std::optional<std::int32_t> Var(const SettingsModel& model, const std::string& name) {
  for (const torvex::SavedVar& var : model.Edit.GameConfigVars) {
    if (var.name == name) return var.value;
  }
  return std::nullopt;
}

// Spaces, commas and semicolons separate the names, upper case is accepted, the author's order is
// kept, and repeated or unknown names are dropped: the second up and foo leave four rows.
TEST(Game2DPage, RowsComeFromTheAuthorsList) {
  EXPECT_EQ(ParseKeyRows("config.g2d.keyRows=Up, down;JUMP dash up foo\n"),
            (std::vector<std::string>{"up", "down", "jump", "dash"}));
  EXPECT_EQ(ParseKeyRows("config.g2d.keyRows=up down left right shot bomb slow jump attack dash\n").size(), 9u);
  EXPECT_TRUE(ParseKeyRows("config.g2d.keyRows=\n").empty());
  // The three bytes before jump are one character outside ASCII; they must not spoil the name that
  // follows.
  EXPECT_EQ(ParseKeyRows("config.g2d.keyRows=\xE4\xB8\x8Ajump\n"), (std::vector<std::string>{"jump"}));
  EXPECT_EQ(KeyNameTable().size(), 80u);
  EXPECT_EQ(FindAuthorDefault("[GameConfig]\nconfig.g2d.key.jump=68896\n", "config.g2d.key.jump"), 68896);
  // Variable names are compared with case, so Jump does not find jump.
  EXPECT_EQ(FindAuthorDefault("[GameConfig]\nconfig.g2d.key.jump=1\n", "config.g2d.key.Jump"), std::nullopt);
}

TEST(Game2DPage, RowsShowDefaultsAndWriteWholeRowsOnlyWhenChanged) {
  // jump's author default is 0x00010D20: Space, Enter, pad A.
  SettingsModel model;
  // The author's list numbers the rows: up 0, jump 1, dash 2. Row r has its label at 2500 + r, key
  // 1 at 2510 + r, key 2 at 2520 + r and the pad at 2530 + r, so 2521 is the second key of jump.
  SetUpGame2D(&model,
      "config.g2d.keyRows=up jump dash\n[GameConfig]\nconfig.g2d.key.jump=68896\n",
      {{"config.g2d.key.dash", 200}, {"config.g2d.shake", 47}});
  ShownPage shown(247, &model);
  auto* up1 = shown.Get<QComboBox>(2510);
  // up has neither a saved value nor an author default, so its lists show the entry for the work's
  // default. The jump row has a default to show and does not offer that entry.
  EXPECT_EQ(up1->currentText().toStdString(), "（作品の既定）");
  EXPECT_EQ(shown.Get<QComboBox>(2530)->currentText().toStdString(), "（作品の既定）");
  EXPECT_EQ(shown.Get<QComboBox>(2511)->currentText().toStdString(), "Space");
  EXPECT_EQ(shown.Get<QComboBox>(2521)->currentText().toStdString(), "Enter");
  EXPECT_EQ(shown.Get<QComboBox>(2531)->currentText().toStdString(), "A");
  EXPECT_EQ(shown.Get<QComboBox>(2511)->findText(QString::fromUtf8("（作品の既定）")), -1);
  // A code without a name in the table is shown by its number, so that it is not lost.
  EXPECT_EQ(shown.Get<QComboBox>(2512)->currentText().toStdString(), "キーの番号 200");
  EXPECT_EQ(shown.Get<QLabel>(2542)->text().toStdString(), "50%");
  // Three rows are in use, so the controls of a fourth stay hidden.
  EXPECT_FALSE(shown.page->Control(2513)->isVisibleTo(&shown.parent));
  EXPECT_EQ(shown.Get<QLabel>(2501)->text().toStdString(), "ジャンプ:");

  // Unchanged: nothing is written, the shake stays 47.
  const std::vector<torvex::SavedVar> before = model.Edit.GameConfigVars;
  // The slider moves in steps of ten and shows 47 as 50%. Storing that position without a change
  // would turn 47 into 50, so values nobody touched must be skipped.
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.GameConfigVars, before);

  // Space as key 1 of the default row; the shake at 3; dash's pad "B".
  up1->setCurrentIndex(up1->findText("Space"));
  shown.Get<QSlider>(2541)->setValue(3);
  EXPECT_EQ(shown.Get<QLabel>(2542)->text().toStdString(), "30%");
  auto* dash_pad = shown.Get<QComboBox>(2532);
  dash_pad->setCurrentIndex(dash_pad->findText("B"));
  shown.page->StoreControls();
  // A changed row is written as one number: key 1 in the low byte, key 2 and the pad above it, and
  // 1 in the top byte. Space is 0x20 and the rest of the row is empty.
  EXPECT_EQ(Var(model, "config.g2d.key.up"), 0x01000020);
  EXPECT_EQ(Var(model, "config.g2d.shake"), 30);
  // Choosing the pad rewrites the whole row, so the unnamed key has to survive: 200 is 0xC8 in the
  // low byte, and pad B is the 2 in the third.
  EXPECT_EQ(Var(model, "config.g2d.key.dash"), 0x010200C8);  // code 200 kept
  // Jump was shown with real keys but not changed, so no variable appears for it and the author's
  // default keeps its effect.
  EXPECT_EQ(Var(model, "config.g2d.key.jump"), std::nullopt);
}

TEST(Game2DPage, AKeyPressedOnAKeyListChoosesIt) {
  SettingsModel model;
  SetUpGame2D(&model, "config.g2d.keyRows=up\n", {});
  ShownPage shown(247, &model);
  auto* key1 = shown.Get<QComboBox>(2510);
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    const char* chosen;
  };
  // The keypad modifier is what tells the 5 of the keypad from the one in the top row.
  const Case cases[] = {
      {Qt::Key_Space, Qt::NoModifier, "Space"}, {Qt::Key_X, Qt::NoModifier, "X"},
      {Qt::Key_5, Qt::KeypadModifier, "テンキー 5"}, {Qt::Key_F12, Qt::NoModifier, "F12"},
      {Qt::Key_Left, Qt::NoModifier, "←"},
  };
  for (const Case& c : cases) {
    QKeyEvent press(QEvent::KeyPress, c.qt_key, c.modifiers);
    // A combo box would normally use some of these keys itself, Space to open its list for
    // example, so the page has to take the key before that happens.
    QApplication::sendEvent(key1, &press);
    EXPECT_EQ(key1->currentText().toStdString(), c.chosen);
  }
  shown.page->StoreControls();
  // The keys replace one another in key 1, so just the last one, the left arrow with code 0x25, is
  // stored.
  EXPECT_EQ(Var(model, "config.g2d.key.up"), 0x01000025);
}

TEST(Game2DPage, BeforeTheGameSavedNothingChanges) {
  SettingsModel model;
  SetUpGame2D(&model, "config.g2d.keyRows=up\n", {});
  // Removes the config.initialized entry that the helper adds, while GameConfigLoaded stays true:
  // the page must lock because of the empty list itself.
  model.Edit.GameConfigVars.clear();
  ShownPage shown(247, &model);
  EXPECT_FALSE(shown.page->Control(2510)->isEnabled());
  EXPECT_FALSE(shown.page->Control(2541)->isEnabled());
  EXPECT_EQ(shown.Description().rfind("※ いまは変えられません。", 0), 0u);
  // Disabled widgets still accept changes made by code, so this reaches the controls and
  // StoreControls has to hold back on its own.
  shown.Get<QComboBox>(2510)->setCurrentIndex(3);
  shown.Get<QSlider>(2541)->setValue(2);
  shown.page->StoreControls();
  EXPECT_TRUE(model.Edit.GameConfigVars.empty());
}

}  // namespace
