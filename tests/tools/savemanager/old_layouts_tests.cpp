/*
 * Checks how saves left in older folder layouts are found, listed and copied into the folder in
 * use. An ID is first turned into candidate folder names, the search then looks for those folders
 * under the save roots and the default folder, and the copy brings chosen files over without
 * replacing what is there. The tests with folders build them inside the fixture's temporary root,
 * while the name, list and warning tests work on plain values. Paths are compared without regard
 * to a trailing separator throughout.
 */
#include "tools/savemanager/old_layouts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/save/location/save_location.h"
#include "tools/savemanager/other_id_files.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/manager_test_fixture.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {



using OldLayoutsTest = ManagerTest;

TEST(OldLayoutNames, CandidatesPlainNamesAndLists) {
  EXPECT_EQ(CandidateIdFolderNames(""), std::vector<std::string>{});
  EXPECT_EQ(CandidateIdFolderNames("abc"), std::vector<std::string>{"abc"});
  // A character that cannot stand in a file name becomes an underscore. A trailing dot yields two
  // candidates, the name as written and then without the dot, and "..." has nothing left after
  // that, so "_" alone remains.
  EXPECT_EQ(CandidateIdFolderNames("a:b"), std::vector<std::string>{"a_b"});
  EXPECT_EQ(CandidateIdFolderNames("abc."), (std::vector<std::string>{"abc.", "abc"}));
  EXPECT_EQ(CandidateIdFolderNames("..."), std::vector<std::string>{"_"});

  EXPECT_TRUE(IsPlainFileName("save001.dat"));
  // 200 characters is the longest name accepted; the first row below is one longer. The other rows
  // cover a double dot anywhere in the name, a lone dot, an empty name, a separator, a control
  // character and a reserved sign.
  EXPECT_TRUE(IsPlainFileName(std::string(200, 'a')));
  for (const std::string& name : {std::string(201, 'a'), std::string("a..b"), std::string("."), std::string(""),
                                  std::string("a/b"), std::string("a\x01"), std::string("a|b")}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
  // Letter case, the kind of slash and a trailing separator are ignored, but a shared beginning is
  // not enough.
  EXPECT_TRUE(IsSamePath("/a/b/", "/A/b"));
  EXPECT_TRUE(IsSamePath("\\a\\b\\", "/a/b"));
  EXPECT_FALSE(IsSamePath("/a/b", "/a/bc"));

  // With 12 names and a limit of 10, ten lines are written and the last one counts the other 2. A
  // list within the limit gets no such line.
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("n" + std::to_string(i));
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "  - n" + std::to_string(i) + "\n";
  EXPECT_EQ(FormatNameList(names, 10), expected + "  (他 2 件)\n");
  EXPECT_EQ(FormatNameList({"a"}, 5), "  - a\n");
  EXPECT_EQ(FormatNameList({}, 5), "");
}

TEST_F(OldLayoutsTest, FindsIdFoldersAndMovedToRecordsOnce) {
  GameSaveSettings settings;
  settings.BrandName = "B";
  settings.GameName = "G";
  settings.SaveDataID = "ID";
  const std::string install = SaveFolderForRootKind(settings, "InstallPath");
  const std::string documents = SaveFolderForRootKind(settings, "MyDocuments");
  const std::string appdata = SaveFolderForRootKind(settings, "AppData");
  WriteText(fs::path(install) / "ID/systemdata.dat", "x");        // listed
  fs::create_directories(fs::path(documents) / "ID/only_sub/x");  // only a sub-folder: not listed
  WriteText(fs::path(appdata) / "ID/save001.dat", "x");           // the current folder: not listed
  const fs::path moved = m_root / "moved";
  WriteText(moved / "systemdata.dat", "SDAT");
  // This stub replaces the text written to the same file above. The folder is still listed because
  // it holds a file, but `moved`, the place its stub names, is not among the two results.
  ASSERT_TRUE(WriteRedirectStub(install + "ID/systemdata.dat", moved.string()));
  const fs::path moved_again = m_root / "moved2";
  WriteText(moved_again / "systemdata.dat", "SDAT");
  const std::string default_folder = m_root.string() + "/default/";
  // The stub under the default folder is the one whose target gets listed, which gives the second
  // result.
  ASSERT_TRUE(WriteRedirectStub(default_folder + "ID/systemdata.dat", moved_again.string()));

  const std::string current = appdata + "ID";  // without the trailing separator
  const std::vector<OldSaveLocation> found = FindOldSaveLocations(settings, current, default_folder);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].folder, install + "ID/");
  EXPECT_EQ(found[0].note, "前の版のツールの形（exe の隣の保存先の下の ID のフォルダ）");
  EXPECT_EQ(found[1].folder, moved_again.string() + "/");
  EXPECT_EQ(found[1].note,
            "前の版のツールが「移動」で作った移動先の記録の行き先（エンジンはこの移動先の記録を読みません）");

  // The same folder reached twice is listed once, with the first note.
  std::vector<OldSaveLocation> list = found;
  // The path lacks the trailing slash that the listed entry has, so the duplicate has to be
  // recognised as a path and not as equal text.
  AddOldSaveLocation(&list, current, install + "ID", "other");
  EXPECT_EQ(list.size(), 2u);
  // An empty ID gives no candidate folder name, so nothing is found although the folders are still
  // there.
  settings.SaveDataID = "";
  EXPECT_TRUE(FindOldSaveLocations(settings, current, default_folder).empty());
}

TEST_F(OldLayoutsTest, CopyNeverOverwrites) {
  const fs::path source = m_root / "old";
  WriteText(source / "a.dat", "new a");
  WriteText(source / "b.dat", "new b");
  fs::create_directories(source / "folder.dat");
  const fs::path target = m_root / "current";
  WriteText(target / "b.dat", "old b");
  // Each name ends up in one of three lists, in the order given. b.dat already exists in the
  // target and is skipped; a directory, a name that `IsPlainFileName` refuses and a missing file
  // all count as failed, and none of them stops the rest.
  const CopyReport report = CopyFilesNoOverwrite(
      source.string(), target.string(), {"a.dat", "b.dat", "folder.dat", "x..dat", std::string(201, 'a'), "none"});
  EXPECT_EQ(report.copied, std::vector<std::string>{"a.dat"});
  EXPECT_EQ(report.skipped, std::vector<std::string>{"b.dat"});
  EXPECT_EQ(report.failed, (std::vector<std::string>{"folder.dat", "x..dat", std::string(201, 'a'), "none"}));
  EXPECT_EQ(ReadText(target / "a.dat"), "new a");
  EXPECT_EQ(ReadText(target / "b.dat"), "old b");
  // The source keeps its file: this is a copy, not a move.
  EXPECT_EQ(ReadText(source / "a.dat"), "new a");
  EXPECT_EQ(CopyFilesNoOverwrite("", target.string(), {"a.dat"}).failed, std::vector<std::string>{"a.dat"});
}

TEST(OtherIdPieces, OtherIdFilesAndConfigWarnings) {
  torvex_tools::saveid::SaveIdFolderScan scan;
  for (const auto& [name, verdict] :
       {std::pair{u"save001.dat", torvex_tools::saveid::SaveIdVerdict::ThisWork},
        std::pair{u"systemdata.dat", torvex_tools::saveid::SaveIdVerdict::OtherId},
        std::pair{u"save002.dat", torvex_tools::saveid::SaveIdVerdict::ThisWork}}) {
    torvex_tools::saveid::SaveIdEntry entry;
    entry.name = name;
    entry.verdict = verdict;
    scan.entries.push_back(entry);
  }
  EXPECT_EQ(ListOtherIdFiles(scan), std::vector<std::string>{"systemdata.dat"});

  const std::string first =
      "注意: Config の System.setSaveDataId の ID が長すぎます（1500 バイト。上限 1024 バイト）。"
      "エンジンはその ID を断り、前の ID のまま動きます（このツールも同じ扱いで確認します）\r\n";
  const std::string second =
      "注意: Config の System.setSaveDataId の引数が式です。ツールでは値が分からないので、その行は読みません"
      "（文字列で書いてください）\r\n";
  // The two arguments work independently. The first is the byte length of an ID that was too long,
  // with 0 for none, and the second says that the argument was an expression. When both apply, the
  // length warning comes first.
  EXPECT_EQ(SaveDataIdConfigWarnings(1500, false), first);
  EXPECT_EQ(SaveDataIdConfigWarnings(1500, true), first + second);
  EXPECT_EQ(SaveDataIdConfigWarnings(0, true), second);
  EXPECT_EQ(SaveDataIdConfigWarnings(0, false), "");
}

}  // namespace
