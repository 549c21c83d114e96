/*
 * Checks how save settings become folder paths, how names are made fit for folders, and how a
 * folder tree is summed up. The fixture adds a docs folder under the test root, which the
 * Documents forms must resolve to. The scan test builds a real tree of known sizes, with a link
 * leading out of it, and compares the totals.
 */
#include "tools/savemanager/save_location_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/manager_test_fixture.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {


class SaveLocationScanTest : public ManagerTest {
 protected:
  fs::path m_docs = std::filesystem::path();
  void SetUp() override {
    ManagerTest::SetUp();
    m_docs = m_root / "docs";
    std::filesystem::create_directories(m_docs);
  }
};

TEST_F(SaveLocationScanTest, SaveFolderFollowsTheRuntimeForms) {
  // A marker value, so that the last check of this test can tell a restored name from one left
  // over by a call.
  torvex::SetSaveFolderName(u"keepme");
  const std::string docs = m_docs.string() + "/";
  EXPECT_EQ(ResolveSaveFolder("MyDocuments", "Brand", "Game", "save"), docs + "Brand/Game/save/");
  // The built-in pair stands in only when both names are empty; a single empty name just drops its
  // path segment, as the next line shows.
  EXPECT_EQ(ResolveSaveFolder("MyDocuments", "", "", "save"), docs + "TORVEX/GameEngine/save/");
  EXPECT_EQ(ResolveSaveFolder("MyDocuments", "Brand", "", "data"), docs + "Brand/data/");
  EXPECT_EQ(ResolveSaveFolder("MyGamesDocuments", "B", "G", ""), docs + "My Games/B/G/save/");
  // An unknown or empty root falls back to the game folder, and brand and game are then left out
  // of the path.
  EXPECT_EQ(ResolveSaveFolder("nonsense", "B", "G", "save"), m_game.string() + "/save/");
  EXPECT_EQ(ResolveSaveFolder("", "B", "G", "sv"), m_game.string() + "/sv/");
  EXPECT_EQ(ResolveSaveSubPath("B", "G", "save"), "B/G/save/");
  EXPECT_EQ(ResolveSaveSubPath("", "G", "save"), "G/save/");
  EXPECT_EQ(ResolveSaveSubPath("", "", "s"), "TORVEX/GameEngine/s/");
  // The process-wide name is put back after every call.
  EXPECT_EQ(torvex::GetSaveFolderName(), u"keepme");
}

TEST_F(SaveLocationScanTest, SafeFolderNames) {
  // Spaces and dots are trimmed at both ends before the device-name check, so " .Com1.txt" becomes
  // "Com1.txt", whose stem matches whatever its case, and gets "_" at the very end. "console"
  // stays, as only a whole stem counts.
  const std::pair<std::string, std::string> rows[] = {
      {" .Com1.txt", "Com1.txt_"}, {"a:b", "a_b"},   {"...", "_"},          {"nul", "nul_"},
      {"", "_"},                   {"LPT9", "LPT9_"}, {"a\x01<b>|", "a__b__"}, {" セーブ. ", "セーブ"},
      {"console", "console"},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(MakeSafeFolderName(name), expected) << name;
}

TEST_F(SaveLocationScanTest, ScanCountsSamplesAndSkipsLinks) {
  const fs::path save = m_root / "save";
  for (int i = 0; i < 98; ++i) WriteText(save / "sub" / ("f" + std::to_string(i) + ".dat"), "12345");
  WriteText(save / "notes", "n");
  WriteText(save / "deep/er/SystemData.dat", "");
  WriteText(save / "deep/old.xyz", "xy");
  WriteText(save / "systemdata.dat.bad-20240101-120000", "");
  fs::create_directories(m_root / "outside");
  WriteText(m_root / "outside/x.dat", "123");
  fs::create_directory_symlink(m_root / "outside", save / "link");
  FolderScanSummary summary;
  ASSERT_TRUE(ScanFolderTree(save.string(), &summary));
  // 98 files in sub plus 4 others give 102; the folders are sub, deep and deep/er. Following the
  // link would add x.dat and make it 103.
  EXPECT_EQ(summary.fileCount, 102u);
  EXPECT_EQ(summary.folderCount, 3u);
  EXPECT_EQ(summary.totalBytes, 98u * 5 + 1 + 2);
  EXPECT_EQ(summary.sampleFiles.size(), 64u);
  EXPECT_TRUE(summary.hasSystemData);
  EXPECT_TRUE(summary.skippedLinks);
  std::vector<std::string> unknown = summary.unknownFiles;
  std::sort(unknown.begin(), unknown.end());
  EXPECT_EQ(unknown, (std::vector<std::string>{"deep/old.xyz", "notes"}));
  for (const std::string& path : summary.sampleFiles) EXPECT_EQ(path.find("link"), std::string::npos) << path;

  FolderScanSummary missing;
  // A leftover count shows that a failed scan also resets the summary.
  missing.fileCount = 7;
  EXPECT_FALSE(ScanFolderTree((m_root / "nothing").string(), &missing));
  EXPECT_EQ(missing.fileCount, 0u);
  EXPECT_TRUE(missing.sampleFiles.empty());
  EXPECT_FALSE(ScanFolderTree("", &missing));
}

}  // namespace
