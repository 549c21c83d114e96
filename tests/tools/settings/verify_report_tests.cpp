/*
 * Checks the integrity report line by line against save folders in different states. A test lays
 * out files below the fixture's game folder, lets SettingsModel::LoadAll read them and passes the
 * model to RunIntegrityCheck. The result carries the report text, the counts of warnings and
 * errors, and a verdict that follows from those counts. Files changed after a load need another
 * LoadAll, while edits to the model show up in the next check at once.
 */
#include "tools/settings/kelvane/verify_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/settings_tool_fixture.h"

namespace fs = std::filesystem;
using namespace torvex_tools::settings;
using torvex_tools::savemanager::testing::PutSystemData;
using torvex_tools::savemanager::testing::WriteText;

namespace {

// Adds helpers that take the report apart, so a test can look for single lines without fixing
// their order or the rest of the report.
class VerifyTest : public torvex_tools::settings::page_testing::SettingsToolTest {
 protected:
  static std::vector<std::string> Lines(const VerifyResult& result) {
    std::vector<std::string> lines;
    const std::string text = torvex::WideToUtf8(result.report);
    std::size_t at = 0;
    while (at < text.size()) {
      // "a\r\nb" gives "a", then continues at 3 and finds no further break, so substr takes the
      // rest, "b". A break at the very end adds no empty line, because the loop stops at the end
      // of the text.
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  static bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines) {
      // Searching backwards from position 0 can match only at the start, so this tests the prefix
      // without scanning the line.
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // Entries of the save folder whose names start with a dot or "~".
  static int HiddenEntries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name[0] == '.' || name[0] == '~') ++count;
    }
    return count;
  }
};

// The model is not loaded here, so it has no save folder. The report then stops after its first
// line, since the other checks need that folder.
TEST_F(VerifyTest, AnUnknownSaveFolderIsOneFatalLine) {
  SettingsModel model;
  const VerifyResult result = RunIntegrityCheck(&model);
  EXPECT_EQ(Lines(result), (std::vector<std::string>{
                               "[NG]   セーブフォルダ未確定 (config.ini / systemdata.dat の保存先を確定してください)"}));
  EXPECT_EQ(torvex::WideToUtf8(result.verdict), "整合性チェック: 致命的エラー");
}

TEST_F(VerifyTest, FileStatesGiveTheirLinesAndVerdicts) {
  // The folder exists but is empty, which separates "no file yet" from "no folder".
  const fs::path save = m_game / "save";
  fs::create_directories(save);
  {
    // No systemdata.dat yet: one warning, no lines about its values.
    SettingsModel model;
    model.LoadAll();
    const VerifyResult result = RunIntegrityCheck(&model);
    const std::vector<std::string> lines = Lines(result);
    EXPECT_TRUE(Has(lines, "[OK]   セーブフォルダ: " + save.string()));
    EXPECT_TRUE(Has(lines, "[注意] systemdata.dat: 未作成 (初回保存時に生成されます)"));
    // Prefixes are used so that the lines are ruled out whatever value they would show.
    EXPECT_FALSE(HasPrefix(lines, "[OK]   [FontSettings]"));
    EXPECT_FALSE(HasPrefix(lines, "[OK]   [Display] ScreenMode"));
    EXPECT_FALSE(HasPrefix(lines, "[OK]   [Window] ClientSize"));
    EXPECT_TRUE(Has(lines, "[OK]   セーブフォルダ書き込み権限: OK"));
    EXPECT_TRUE(Has(lines, "[OK]   Kelvane フォルダの config.ini: なし（作品の初期値で起動します）"));
    // The default folder (no script, no config.ini) and the missing file.
    EXPECT_EQ(result.warnings, 2);
    EXPECT_EQ(result.errors, 0);
    EXPECT_EQ(torvex::WideToUtf8(result.verdict), "整合性チェック: 注意が 2 件あります");
  }
  {
    // An empty file gets two lines: it is found and readable, and its size is an error. The
    // missing-file warning is gone, which leaves the one about the default folder, so the verdict
    // counts one error and one warning.
    WriteText(save / "systemdata.dat", "");
    SettingsModel model;
    model.LoadAll();
    const VerifyResult result = RunIntegrityCheck(&model);
    const std::vector<std::string> lines = Lines(result);
    EXPECT_TRUE(Has(lines, "[OK]   systemdata.dat: OK (0 bytes)"));
    EXPECT_TRUE(Has(lines, "[NG]   systemdata.dat のサイズが 0 です"));
    EXPECT_EQ(torvex::WideToUtf8(result.verdict), "整合性チェック: 問題あり (エラー 1 / 注意 1)");
    EXPECT_EQ(HiddenEntries(save), 0);  // the write probe never remains
  }
  {
    WriteText(save / "systemdata.dat", "[Display]\r\nScreenMode=win32\r\n[Window]\r\nClientWidth=800\r\nClientHeight=600\r\n");
    // The old font file is reported because it exists; the section in it is empty.
    WriteText(save / "fontsettings.ini", "[FontSettings]\r\n");
    WriteText(m_game / "config.ini", "[Window]\r\nTitle=x\r\n");
    SettingsModel model;
    model.LoadAll();
    model.Edit.ScreenMode = "win32";
    const std::vector<std::string> lines = Lines(RunIntegrityCheck(&model));
    EXPECT_TRUE(Has(lines, "[OK]   [Display] ScreenMode=win32"));
    EXPECT_TRUE(Has(lines, "[OK]   [Window] ClientSize=800x600"));
    EXPECT_TRUE(Has(lines, "[注意] 旧 fontsettings.ini が残っています（ゲームが書体を保存したときに消えます）"));
    EXPECT_TRUE(Has(lines, "[OK]   Kelvane フォルダの config.ini: 発見"));
    // The file on disk still says win32 and nothing is loaded again, so this line must come from
    // the edited value in the model.
    model.Edit.ScreenMode = "TRUE";
    EXPECT_TRUE(Has(Lines(RunIntegrityCheck(&model)),
                    "[注意] [Display] ScreenMode=TRUE（ゲームはウィンドウ表示として扱います）"));
    // A config.ini the game refuses is found but named as refused.
    WriteText(m_game / "config.ini", "[Window]\r\nTitle=x" + std::string(6, '\0') + "\r\n");
    // config.ini has changed since the first load, so the model has to read it again. The six zero
    // bytes are what make it count as something other than text.
    model.LoadAll();
    EXPECT_TRUE(Has(Lines(RunIntegrityCheck(&model)),
                    "[注意] config.ini を読めませんでした（テキストではありません"
                    "（UTF-8、UTF-16、Shift_JIS で書いてください））。"));
  }
  // A folder that cannot be written gives the NG line.
  fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  // The superuser can write despite the permission bits, and the failure cannot be provoked then;
  // access tells whether the bits take effect for this user.
  if (::access(save.c_str(), W_OK) != 0) {
    SettingsModel model;
    model.LoadAll();
    EXPECT_TRUE(Has(Lines(RunIntegrityCheck(&model)),
                    "[NG]   セーブフォルダへの書き込みに失敗しました (権限/ロックを確認)"));
  }
  // Write permission must come back, or the entries in the folder could not be removed at cleanup.
  fs::permissions(save, fs::perms::owner_all, fs::perm_options::replace);
}

// The first half checks the values taken from the script and the ID found in the saves. The second
// half turns systemdata.dat into a redirect to a folder that has been deleted.
TEST_F(VerifyTest, ScriptIdsAndAStubWhoseTargetIsGone) {
  WriteText(m_game / "script/system/Config.txt",
            "System.setSaveProduct(\"Brand\", \"Game\");\nSystem.setSaveDataId(\"work-1\");\n");
  const fs::path save = m_root / "game/save";
  PutSystemData(save, u"work-1");
  PutSystemData(save / "other", u"x");
  // A save with a foreign ID lies directly in the save folder, beside the matching systemdata.dat.
  fs::copy_file(save / "other/systemdata.dat", save / "slot_other.sav");
  SettingsModel model;
  model.LoadAll();
  ASSERT_EQ(model.SaveSettingsSource, 1);
  VerifyResult result = RunIntegrityCheck(&model);
  std::vector<std::string> lines = Lines(result);
  EXPECT_TRUE(Has(lines, "[OK]     System.setSaveProduct(brand) = Brand"));
  EXPECT_TRUE(Has(lines, "[OK]     System.setSaveDataId         = \"work-1\"（作品の識別子。フォルダ分けには使わず、セーブの中で確認する）"));
  // One file carries the work's own ID and the copied slot does not raise that count. Only the
  // start of the line is compared, so the text after the count may vary.
  EXPECT_TRUE(HasPrefix(lines, "[OK]   セーブデータ ID の確認: この作品の ID 1 件"));

  // The stub names a folder that is gone.
  const fs::path moved = m_root / "moved";
  // The target is created with valid data and removed again after the stub is written, so the
  // missing folder is the one thing wrong with the redirect.
  PutSystemData(moved, u"work-1");
  WriteText(save / "systemdata.dat", "[SaveRedirect]\r\nPath=" + moved.string() + "/\r\n");
  fs::remove_all(moved);
  // Must come before the second load, so that it works from the stub and not from what the first
  // load left behind.
  torvex::ResetSystemSaveStateForTests();
  SettingsModel redirected;
  redirected.LoadAll();
  // The game passes over the stub; the tool stays in the default folder
  // too and reports the stub.
  EXPECT_FALSE(redirected.RedirectActive);
  EXPECT_EQ(redirected.SaveFolder, save.string() + "/");
  result = RunIntegrityCheck(&redirected);
  lines = Lines(result);
  // The stub's path ends in a slash, but the report shows it without one.
  EXPECT_TRUE(Has(lines, "[NG]   リダイレクト先に systemdata.dat が存在しません (\"" + moved.string() +
                             "\")。Ostrel で再移動するか、スタブを削除してください"));
  // A lower bound, because other checks may add errors of their own in this state.
  EXPECT_GE(result.errors, 1);
}

}  // namespace
