// Save redirect, save-root discovery on a scratch home and the fallback
// notice.
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_redirect.h"
#include "runtime/save/location/save_root_discovery.h"
#include "platform/text.h"
#include "save_test_support.h"

namespace torvex {
namespace {

// Globals, because RecordBox is a free function and cannot reach the fixture. SetUp resets only
// the count; the text stays that of the last box shown.
int g_boxes = 0;
std::string g_box_text;
void RecordBox(const std::string&, const std::string& text) {
  ++g_boxes;
  g_box_text = text;
}

class SaveLocationFollowUp : public test::SaveTest {
 protected:
  // The notice state outlives a test, so it is reset here as well as the count; otherwise a notice
  // already given would keep a later test from seeing its box.
  void SetUp() override {
    SaveTest::SetUp();
    g_boxes = 0;
    SetSaveNoticeBoxForTests(&RecordBox);
    ResetSaveNoticeForTests();
  }
  // Runs even when a failed ASSERT has left a test early, so an open batch or the recording box
  // does not carry over into the next test.
  void TearDown() override {
    ResetSaveLocationBatchForTests();
    SetSaveNoticeBoxForTests(nullptr);
    ResetSaveNoticeForTests();
    SaveTest::TearDown();
  }
  // A bare section header is enough for these tests to have the file found as a system save. The
  // folder may be given with or without its trailing slash.
  void PutSystemSave(const std::string& folder) {
    std::filesystem::create_directories(folder);
    WriteText(EnsureTrailingSlash(folder) + "systemdata.dat", "[SystemSave]\r\n");
  }
};

TEST_F(SaveLocationFollowUp, RedirectTargets) {
  EXPECT_EQ(ResolveRedirectTarget("/srv/Saves/MyGame"), "/srv/Saves/MyGame/");
  // Backslashes become slashes and a closing slash is added. The two leading ones are kept, so a
  // share is not taken for a path under the program folder.
  EXPECT_EQ(ResolveRedirectTarget("\\\\server\\share\\Saves"), "//server/share/Saves/");
  EXPECT_EQ(ResolveRedirectTarget("Saves\\Game"), m_program + "/Saves/Game/");
  EXPECT_EQ(ResolveRedirectTarget("..\\Saves"), "") << "leaves the program folder";
  // Goes into a, back out, and then one level above the start, so it is refused although it does
  // not begin with a parent segment.
  EXPECT_EQ(ResolveRedirectTarget("a/../../b"), "");
  EXPECT_EQ(ResolveRedirectTarget("D:/Saves"), "") << "no drive letters here";
  EXPECT_EQ(ResolveRedirectTarget(""), "");
  // Only a whole segment of two dots counts as a parent; dots inside a name do not.
  EXPECT_FALSE(HasParentSegment("a..b/c"));
}

TEST_F(SaveLocationFollowUp, RedirectFileNeedsASystemSaveAtItsTarget) {
  const std::string target = m_root + "/elsewhere";
  std::string folder;
  WriteText(GetSaveRedirectFilePath(), "Path=" + target);
  EXPECT_FALSE(TryLoadRedirectPath(&folder));
  EXPECT_TRUE(Logged("[SystemSave] save_redirect.dat: systemdata.dat not found at"));
  EXPECT_FALSE(IsSaveRedirectActive());

  // The redirect file stays as it was. The system save at the target is the only change, and it
  // turns the refusal above into success.
  PutSystemSave(target);
  ASSERT_TRUE(TryLoadRedirectPath(&folder));
  EXPECT_EQ(folder, target + "/");
  EXPECT_EQ(GetSystemDataPath(), target + "/systemdata.dat");
  EXPECT_TRUE(Logged("Redirect active (from legacy save_redirect.dat)"));

  WriteText(GetSaveRedirectFilePath(), "Path=..\\outside\r\n");
  EXPECT_FALSE(TryLoadRedirectPath(&folder)) << "outside the program folder";
  // The length of 9 is needed to keep the zero byte and what follows it; built from the literal
  // alone, the string would end after "x". The key behind the zero byte must not be found.
  WriteText(GetSaveRedirectFilePath(), std::string("x\0Path=/a", 9));
  EXPECT_FALSE(ReadSaveRedirectFile(&folder));
  EXPECT_TRUE(Logged("Path= not found"));
  // The key is found as plain text, not as a whole key at the start of a line. The value stops at
  // the line break, and the later /nowhere is not used.
  WriteText(GetSaveRedirectFilePath(), "OldPath=" + target + "\r\nPath=/nowhere\r\n");
  ASSERT_TRUE(ReadSaveRedirectFile(&folder));
  EXPECT_EQ(folder, target + "/") << "the first \"Path=\" is inside OldPath=";
}

TEST_F(SaveLocationFollowUp, DiscoveryTriesTheKindsInOrder) {
  SetSaveProduct(u"TORVEX", u"GameEngine");
  SetSaveRootKind(2);
  // The configured kind 2 has no system save while kinds 0 and 1 both do, so the result shows the
  // order of the search. It stops at the first hit, which is why kind 1 never appears in the log.
  PutSystemSave(GetSaveFolderForKind(1, u"TORVEX", u"GameEngine"));
  PutSystemSave(GetSaveFolderForKind(0, u"TORVEX", u"GameEngine"));
  ASSERT_TRUE(TryResolve());
  EXPECT_EQ(GetSaveRootKind(), 0) << "kind 0 is tried before kind 1";
  const std::string log = Log();
  EXPECT_LT(log.find("tryKind(2)"), log.find("tryKind(0)"));
  EXPECT_EQ(log.find("tryKind(1)"), std::string::npos);

  std::filesystem::remove(GetSaveFolderForKind(0, u"TORVEX", u"GameEngine") + "systemdata.dat");
  SetSaveRootKind(0);
  // The first search has already logged kinds 0 and 2, so without clearing, the check for
  // tryKind(0) below would pass on old lines.
  ClearLog();
  ASSERT_TRUE(TryResolve());
  EXPECT_EQ(GetSaveRootKind(), 1);
  EXPECT_TRUE(Logged("tryKind(0)"));
  EXPECT_TRUE(Logged("-> not found"));
  EXPECT_TRUE(Logged("tryKind(1)"));

  std::filesystem::remove(GetSaveFolderForKind(1, u"TORVEX", u"GameEngine") + "systemdata.dat");
  // By now none of the kinds tried has a system save. A failed search must leave the kind as it
  // was set, not at the last one tried.
  SetSaveRootKind(3);
  EXPECT_FALSE(TryResolve());
  EXPECT_EQ(GetSaveRootKind(), 3) << "configured kind restored";
}

TEST_F(SaveLocationFollowUp, RootFileSeedsTheLocationOnceAndLegacySaveIsAdopted) {
  // The two data id keys differ only in the case of their last letter. The value of SaveDataID,
  // which also comes last, is the one kept.
  WriteText(GetSaveRootFilePath(),
            "[SystemSave]\r\nSaveRoot=MyGamesDocuments\r\nBrandName=Maker\r\nSaveDataId=low\r\nSaveDataID=high\r\n");
  ASSERT_TRUE(TryResolve());
  EXPECT_EQ(GetSaveRootKind(), 3);
  EXPECT_EQ(GetSaveBrandName(), u"Maker");
  EXPECT_EQ(GetSaveDataId(), u"high");
  EXPECT_FALSE(FileExists(GetSaveRootFilePath())) << "consumed";
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(GetSystemDataPath(), &text));
  // The root file is gone after this one use, so the location has to be written into the system
  // save for later starts to find it.
  EXPECT_NE(text.find("SaveRoot=MyGamesDocuments"), std::string::npos);
  // Without this the search could find the system save just made and never get to the legacy one.
  std::filesystem::remove(GetSystemDataPath());

  // An older fixed-AppData system save naming kind 1 moves to Documents.
  ResetSaveLocationForTests();
  SetProgramFolderForTests(m_program);
  SetSaveProduct(u"Maker", u"Game");
  const std::string legacy = GetLegacyAppDataSystemDataPath();
  std::filesystem::create_directories(std::filesystem::path(legacy).parent_path());
  WriteText(legacy, "[SystemSave]\r\nSaveRoot=MyDocuments\r\n");
  ASSERT_TRUE(TryResolve());
  EXPECT_EQ(GetSaveRootKind(), 1);
  EXPECT_TRUE(FileExists(GetSystemDataPath()));
  EXPECT_FALSE(FileExists(legacy));
}

// An older settings file beside a root file gives a new system save its
// display settings and is removed; an existing system save keeps its own.
TEST_F(SaveLocationFollowUp, RootFileCarriesOverOlderDisplaySettings) {
  for (const bool existing : {false, true}) {
    // The pass before has already resolved a location, so each pass starts from a reset one and
    // names the program folder again.
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_program);
    WriteText(GetSaveRootFilePath(), "[SystemSave]\r\nSaveRoot=InstallFolder\r\n");
    const std::string folder = GetSaveFolderForKind(0, GetSaveBrandName(), GetSaveGameName());
    std::filesystem::create_directories(folder);
    WriteText(folder + "system_save.ini", "[Display]\r\nScreenMode=TRUE\r\nScalingMode=Nearest\r\n");
    if (existing) WriteText(GetSystemDataPath(), "[Display]\r\nScreenMode=FALSE\r\n");
    ASSERT_TRUE(ResolveSaveRootFallback());
    EXPECT_FALSE(FileExists(folder + "system_save.ini")) << existing;
    std::string text;
    ASSERT_TRUE(ReadWholeFileText(GetSystemDataPath(), &text));
    // With no earlier system save the old TRUE is carried over. With one, its own FALSE stays and
    // the search for TRUE finds nothing.
    EXPECT_EQ(text.find("ScreenMode=TRUE") != std::string::npos, !existing) << text;
    // The root file says InstallFolder, but the system save names the same kind InstallPath, so
    // the name read is not simply copied through.
    EXPECT_NE(text.find("SaveRoot=InstallPath"), std::string::npos) << text;
    std::filesystem::remove(GetSystemDataPath());
  }
}

TEST_F(SaveLocationFollowUp, FallbackNoticeIsShownOnce) {
  CheckInstallFolderFallback();
  EXPECT_EQ(g_boxes, 0) << "writable program folder";

  const std::string usual = m_program + "/save/";
  const std::string fallback = m_root + "/fallback/";
  PutSystemSave(usual);
  // The language of the box follows LANG, so it has to be set before the first notice for the
  // Japanese text to be expected.
  setenv("LANG", "ja_JP.UTF-8", 1);
  NotifySaveLocationFallback(usual, fallback);
  NotifySaveLocationFallback(usual, fallback);
  EXPECT_EQ(g_boxes, 1);
  EXPECT_NE(g_box_text.find("ゲームのフォルダに書き込めないため"), std::string::npos);
  const std::vector<std::uint8_t> notice = ReadBytes(fallback + "README_SaveLocation.txt");
  // The notice starts with the three-byte UTF-8 mark, whose first byte is 0xEF. The size is
  // asserted first so that indexing cannot run past an empty file.
  ASSERT_GE(notice.size(), 3u);
  EXPECT_EQ(notice[0], 0xEF);
  EXPECT_TRUE(FileExists(fallback + "systemdata.dat")) << "the usual folder was copied";

  // Forgets what this process remembers of the notice, which leaves only the file in the fallback
  // folder to hold back a second box.
  ResetSaveNoticeForTests();  // a later run
  setenv("LANG", "C", 1);
  NotifySaveLocationFallback(usual, fallback);
  EXPECT_EQ(g_boxes, 1) << "the notice file records the first notice";
  unsetenv("LANG");
}

TEST_F(SaveLocationFollowUp, FolderNamesAndDataIdLimit) {
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  // Separators and colons are dropped, not replaced. Names that come to nothing usable, such as
  // blanks or dots, fall back to "save", and con gets an underscore because Windows reserves it as
  // a device name.
  const Case cases[] = {{u"a/b", u"ab"}, {u"C:\\Saves", u"CSaves"}, {u"  ", u"save"},
                        {u"..", u"save"}, {u"_..", u"save"},         {u"con", u"_con"}};
  for (const Case& c : cases) {
    SetSaveFolder(c.in);
    EXPECT_EQ(GetSaveFolderName(), c.out) << WideToUtf8(c.in);
  }
  // The limit counts bytes and includes 1024; an x is one byte in UTF-8, so 1025 of them are one
  // too many. A longer id is refused whole and left empty, not cut.
  EXPECT_TRUE(IsSaveDataIdWithinLimit(std::u16string(1024, u'x')));
  SetSaveDataId(std::u16string(1025, u'x'));
  EXPECT_TRUE(GetSaveDataId().empty());
  EXPECT_TRUE(Logged("ID が長すぎるので使いません（1025 バイト。上限 1024 バイト）"));
  // The leading space is enough to make the name invalid, as the text is not trimmed before it is
  // compared.
  EXPECT_FALSE(SetSaveRootKindFromString(" AppData"));
  EXPECT_TRUE(Logged("[SystemSave] SetSaveRootKindFromString: invalid value: \" AppData\""));
}

TEST_F(SaveLocationFollowUp, KindChangeMovesTheSystemSaveAndBatchesMoveOnce) {
  PutSystemSave(GetSaveFolderPath());
  WriteText(GetSaveFolderPath() + "save001.dat", "slot");
  // Taken before the change, because GetSaveFolderPath answers for the current kind and would name
  // the new folder afterwards.
  const std::string old_folder = GetSaveFolderPath();
  SaveIdentity::SetSaveRootKind(2);
  EXPECT_NE(GetSaveFolderPath(), old_folder);
  EXPECT_TRUE(FileExists(GetSystemDataPath()));
  EXPECT_FALSE(FileExists(old_folder + "systemdata.dat"));
  EXPECT_TRUE(FileExists(old_folder + "save001.dat")) << "only systemdata.dat moves outside a batch";
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(GetSystemDataPath(), &text));
  // The file began as a bare section header, so this line shows that the change also writes the
  // new kind into the system save it moves.
  EXPECT_NE(text.find("SaveRoot=AppData"), std::string::npos);

  const std::string appdata_folder = GetSaveFolderPath();
  WriteText(appdata_folder + "save002.dat", "slot2");
  // Inside the batch both the kind and the names change, and each alone would alter the folder.
  // The files wait in the AppData folder and go straight to the final one, with no stop at a
  // folder between.
  BeginSaveLocationBatch();
  SaveIdentity::SetSaveRootKind(1);
  SetProductNames(u"Brand", u"Game");
  EXPECT_TRUE(FileExists(appdata_folder + "systemdata.dat")) << "held back until the batch ends";
  EndSaveLocationBatch();
  EXPECT_TRUE(FileExists(GetSystemDataPath()));
  EXPECT_TRUE(FileExists(GetSaveFolderPath() + "save002.dat")) << "the folder tree follows";
  ASSERT_TRUE(ReadWholeFileText(GetSystemDataPath(), &text));
  EXPECT_NE(text.find("BrandName=Brand"), std::string::npos);
}

}  // namespace
}  // namespace torvex
