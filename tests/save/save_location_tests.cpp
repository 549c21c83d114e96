// Save root and save folder resolution.
#include <gtest/gtest.h>

#include "save_test_support.h"

namespace torvex::test {
namespace {

class SaveLocation : public SaveTest {};

TEST_F(SaveLocation, DefaultsAndEveryRootKind) {
  EXPECT_EQ(GetSaveFolderPath(), m_program + "/save/");
  EXPECT_EQ(GetSystemDataPath(), m_program + "/save/systemdata.dat");
  const std::string data = m_home + "/.local/share/";
  EXPECT_EQ(GetSaveFolderForKind(1, u"TORVEX", u"GameEngine"), m_home + "/Documents/TORVEX/GameEngine/save/");
  EXPECT_EQ(GetSaveFolderForKind(2, u"TORVEX", u"GameEngine"), data + "TORVEX/GameEngine/save/");
  EXPECT_EQ(GetSaveFolderForKind(3, u"TORVEX", u"GameEngine"),
            m_home + "/Documents/My Games/TORVEX/GameEngine/save/");
  EXPECT_EQ(GetSaveFolderForKind(7, u"", u"X"), data + "X/save/");
  EXPECT_EQ(GetSaveFolderForKind(2, u"", u""), data + "TORVEX/GameEngine/save/");
  EXPECT_EQ(GetSaveFolderForKind(2, u"B", u".. "), data + "B/save/");
  setenv("XDG_DOCUMENTS_DIR", (m_root + "/Docs").c_str(), 1);
  SetSaveRootKind(1);
  SetSaveProduct(u"Brand", u"Game");
  SetSaveFolderName(u"");
  EXPECT_EQ(GetSaveFolderPath(), m_root + "/Docs/Brand/Game/save/");
  EXPECT_EQ(GetSaveProductLabel(), u"Brand/Game");
  SetSaveRedirect(false, m_root + "/redirect");
  EXPECT_EQ(GetSaveFolderPath(), m_root + "/Docs/Brand/Game/save/");
  SetSaveRedirect(true, "");
  EXPECT_EQ(GetSaveFolderPath(), m_root + "/Docs/Brand/Game/save/");
  SetSaveRedirect(true, m_root + "/redirect");
  EXPECT_EQ(GetSystemDataPath(), m_root + "/redirect/systemdata.dat");
}

TEST_F(SaveLocation, UnwritableProgramFolderFallsBackToAppDataOnce) {
  // A program folder below a regular file cannot be written, even as root.
  WriteText(m_root + "/blocker", "x");
  SetProgramFolderForTests(m_root + "/blocker/game");
  EXPECT_EQ(GetSaveFolderPath(), m_home + "/.local/share/TORVEX/GameEngine/save/");
  EXPECT_EQ(GetSaveFolderPath(), m_home + "/.local/share/TORVEX/GameEngine/save/");
  const std::string log = Log();
  const std::string line = "InstallPath is not writable";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
  EXPECT_EQ(RunSystemSaveSmokeTest(""), 0);
  EXPECT_TRUE(IsExistingFileW(m_home + "/.local/share/TORVEX/GameEngine/save/systemdata.dat"));
}

TEST_F(SaveLocation, NamesAreSanitisedAndReportedOnce) {
  EXPECT_EQ(BuildSaveSubPath(2, u"A/B", u"C:D"), "A_B/C_D/save/");
  EXPECT_EQ(BuildSaveSubPath(2, u"A/B", u"C:D"), "A_B/C_D/save/");
  const std::string log = Log();
  EXPECT_EQ(log.find("System.setSaveProduct(brand)"), std::string::npos);
  const std::size_t first = log.find("System.setSaveProduct(game) の名前を使える形に直しました: \"C:D\" -> \"C_D\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("System.setSaveProduct(game)", first + 1), std::string::npos);

  EXPECT_EQ(SanitizeSaveName(u"con", "x"), u"_con");
  EXPECT_EQ(SanitizeSaveName(u"Com1.txt", "x"), u"_Com1.txt");
  EXPECT_EQ(SanitizeSaveName(u"com10", "x"), u"com10");
  EXPECT_EQ(SanitizeSaveName(u"Game. . ", "x"), u"Game");
  EXPECT_EQ(SanitizeSaveName(u"...", "x"), u"");
  EXPECT_EQ(SanitizeSaveName(u"a\u0001b|c", "x"), u"ab_c");
}

TEST_F(SaveLocation, RootKindWords) {
  std::int32_t kind = -1;
  EXPECT_TRUE(ParseSaveRootKind(u"AppData", &kind));
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(ParseSaveRootKind(u"ROAMING", &kind));
  EXPECT_TRUE(ParseSaveRootKind(u"my games", &kind));
  EXPECT_EQ(kind, 3);
  EXPECT_TRUE(ParseSaveRootKind(u"exedir", &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(ParseSaveRootKind(u" appdata", &kind));
  EXPECT_FALSE(ParseSaveRootKind(u"local appdata", &kind));
}

TEST_F(SaveLocation, LocalAppDataSavesMoveToTheRoamingFolderOnce) {
  const std::string old_folder = m_home + "/.local/state/TORVEX/GameEngine/save/";
  std::filesystem::create_directories(old_folder);
  WriteText(old_folder + "systemdata.dat", "[Window]\nFPS=12\n");
  SetSaveRootKind(2);
  ASSERT_TRUE(EnsureSaveFolderExists());
  EXPECT_TRUE(IsExistingFileW(GetSystemDataPath()));
  EXPECT_EQ(GetSystemDataPath(), m_home + "/.local/share/TORVEX/GameEngine/save/systemdata.dat");
}

}  // namespace
}  // namespace torvex::test
