/*
 * Checks the manifest parser and the path and version helpers around it, mostly as tables of input
 * and expected result. Failing manifests are matched by their exact message, so a changed wording
 * or a changed order of checks shows up here. One long manifest covers the accepted forms, and the
 * limits are tried on both sides where the input can reach them. Only the ResolveManifestPath
 * tests need files, which they make in the fixture's game folder.
 */
#include "tools/updater/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

// A hash field of valid form, 64 hex digits, so that rows which use it fail for another reason.
const std::string kHash(64, 'a');

// The default head is complete, so a failing row can be blamed on its body; rows about the head
// pass their own.
std::string Manifest(const std::string& body, const std::string& head = "AppId=game\nVersion=1.2.3\n") {
  return "TORVEX-UPDATE 1\n" + head + body;
}

struct FailureCase {
  std::string text;
  std::string message;
};

TEST(UpdateManifest, EveryFailureHasItsMessage) {
  // Several rows fix the order or reach of a check. The oversized text is all spaces, so size is
  // judged before emptiness. A comment ahead of the first line isn't skipped. Paths are compared
  // without regard to case or slash direction. A single file may have 4294967296 bytes but not one
  // more, and four such files still fit the total, which the fifth file's single byte exceeds. The
  // path messages quote the field as written, with its trailing space.
  const std::vector<FailureCase> cases = {
      {std::string(kManifestMaxBytes + 1, ' '), "定義が大きすぎます"},
      {"\xEF\xBB\xBF", "定義が空です"},
      {"\n \n\t\n", "定義が空です"},
      {"# note\nTORVEX-UPDATE 1\n", "定義の形が違います（頭の行）"},
      {"torvex-update 1\n", "定義の形が違います（頭の行）"},
      {Manifest("[Other]\n"), "知らない節があります"},
      {Manifest("[Description]\n  [x\n"), "知らない節があります"},
      {Manifest("AppId\n"), "頭の行の形が違います"},
      {Manifest("[Files]\na|1|b|c\n"), "ファイルの行の形が違います"},
      {Manifest("[Files]\na|\n"), "ファイルの行の形が違います"},
      {Manifest("[Files]\na|1\n"), "ファイルの行の形が違います"},
      {Manifest("[Files]\n..\\x |1|" + kHash + "\n"), "使えないパスがあります: ..\\x "},
      {Manifest("[Delete]\nSaveData\\x\n"), "使えないパスがあります: SaveData\\x"},
      {Manifest("[Files]\na|1234567890123|" + kHash + "\n"), "大きさの形が違います"},
      {Manifest("[Files]\na|-1|" + kHash + "\n"), "大きさの形が違います"},
      {Manifest("[Files]\na|4294967297|" + kHash + "\n"), "大きすぎるファイルがあります"},
      {Manifest("[Files]\na|1|\n"), "SHA-256 の形が違います"},
      {Manifest("[Files]\na|1|" + std::string(63, 'a') + "g\n"), "SHA-256 の形が違います"},
      {Manifest("[Files]\nsub/A.txt|1|" + kHash + "\nSUB\\a.TXT|1|" + kHash + "\n"), "同じパスが 2 回あります"},
      {Manifest("[Files]\na|4294967296|" + kHash + "\nb|4294967296|" + kHash + "\nc|4294967296|" + kHash +
                "\nd|4294967296|" + kHash + "\ne|1|" + kHash + "\n"),
       "合計が大きすぎます"},
      {Manifest("", "Version=1\n"), "AppId がありません"},
      {Manifest("", "AppId=" + std::string(129, 'x') + "\nVersion=1\n"), "AppId がありません"},
      {Manifest("", "AppId=g\nVersion=1..2\n"), "Version の形が違います"},
      {Manifest("[Files]\nData\\A.bin|1|" + kHash + "\n[Delete]\ndata/a.BIN\n"), "同じパスを入れて消そうとしています"},
  };
  for (const FailureCase& c : cases) {
    UpdateManifest manifest;
    std::string error;
    // Only the first 80 bytes are printed, which keeps the oversized row out of the output.
    EXPECT_FALSE(ParseUpdateManifest(c.text, &manifest, &error)) << c.text.substr(0, 80);
    EXPECT_EQ(error, c.message) << c.text.substr(0, 80);
  }
}

// 20,000 delete paths fit in the size cap; 20,000 file lines (each with a
// 64-digit hash) cannot, so only the delete limit is reachable.
TEST(UpdateManifest, DeleteLimit) {
  std::string deletes = "[Delete]\n";
  // The paths d0 to d19999 are all different and take only 128,890 bytes with their line ends.
  for (std::size_t i = 0; i < kManifestMaxEntries; ++i) deletes += "d" + std::to_string(i) + "\n";
  UpdateManifest manifest;
  std::string error;
  EXPECT_TRUE(ParseUpdateManifest(Manifest(deletes), &manifest, &error)) << error;
  EXPECT_EQ(manifest.deletes.size(), kManifestMaxEntries);
  EXPECT_FALSE(ParseUpdateManifest(Manifest(deletes + "one-more\n"), &manifest, &error));
  EXPECT_EQ(error, "消すファイルが多すぎます");
}

TEST(UpdateManifest, ParsesAWholeManifest) {
  // Rules packed into this text: a byte-order mark and blank lines may come before the first line,
  // a repeated key takes its last value, and unknown keys are ignored. Inside a description '#'
  // lines and indents stay. The line of kManifestMaxDescription characters no longer fits and is
  // dropped, yet shorter lines after it are kept, and a second [Description] adds to the first.
  const std::string text =
      "\xEF\xBB\xBF\r\n\nTORVEX-UPDATE 1\r\n"
      "# comment\n"
      " AppId = my.game  \n"
      "Version=1.2\nVersion= 1.2.3 \nDate=2026-12-01\nColour=blue\nPage=HTTPS://example.org/new\n"
      "[Description]\n"
      "# kept\n"
      "\n"
      "  second line\r\n"
      + std::string(kManifestMaxDescription, 'x') + "\n"
      "last\n"
      "[Files]\n"
      "GameData/sub\\data0.taf | 4294967296 | " + std::string(64, 'A') + "\n"
      "sub\\config.ini|0|" + kHash + "\n"
      "COM10|1|" + kHash + "\n"
      "[Delete]\n"
      "old\\readme.txt\nold\\readme.txt\n"
      "[Description]\n"
      "again";
  UpdateManifest manifest;
  std::string error;
  ASSERT_TRUE(ParseUpdateManifest(text, &manifest, &error)) << error;
  EXPECT_EQ(manifest.appId, "my.game");
  EXPECT_EQ(manifest.version, "1.2.3");
  EXPECT_EQ(manifest.date, "2026-12-01");
  EXPECT_EQ(manifest.page, "HTTPS://example.org/new");
  EXPECT_EQ(manifest.description, "# kept\n\n  second line\nlast\nagain\n");
  ASSERT_EQ(manifest.files.size(), 3u);
  EXPECT_EQ(manifest.files[0].path, u"GameData\\sub\\data0.taf");
  EXPECT_EQ(manifest.files[0].size, 4294967296ULL);
  // The hash was given in upper case and is stored in lower case.
  EXPECT_EQ(manifest.files[0].sha256, std::string(64, 'a'));
  EXPECT_EQ(manifest.files[1].path, u"sub\\config.ini");
  // 4294967296 + 0 + 1, the sizes of the three files.
  EXPECT_EQ(manifest.totalBytes, 4294967297ULL);
  // A path listed twice for deletion is kept twice, while a repeated file path is an error.
  ASSERT_EQ(manifest.deletes.size(), 2u);
  EXPECT_EQ(manifest.deletes[0], u"old\\readme.txt");
}

TEST(UpdateManifest, PageIsKeptOnlyForShortHttpsLinks) {
  for (const auto& [page, kept] : std::vector<std::pair<std::string, bool>>{
           {"http://example.org/", false},
           {"https://example.org/" + std::string(2048 - 20, 'a'), false},
           {"https://example.org/" + std::string(2047 - 20, 'a'), true},
           {"https://e/", true}}) {
    UpdateManifest manifest;
    std::string error;
    ASSERT_TRUE(ParseUpdateManifest(Manifest("", "AppId=g\nVersion=1\nPage=" + page + "\n"), &manifest, &error));
    EXPECT_EQ(manifest.page, kept ? page : "") << page.size();
  }
}

TEST(UpdateManifest, PathRules) {
  const std::u16string seventeen = u"a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q";
  // An empty result means refusal. Most entries have a near twin in the accepted table that marks
  // the border: 17 parts against 16, 241 characters against 240, com0 against com and COM10, and
  // config.ini at the top against the same name in a subfolder.
  const std::vector<std::u16string> refused = {
      u"..\\x", u"C:\\x", u"a.txt:ads", u"\\\\srv\\s\\x", u"/x", u"a\\\\b", u"a\\", u"con", u"Com1.txt",
      u"LPT\u00B2", u"NUL .txt", u"com0", u"CONOUT$.log", u"_UPDATE\\x", u"SaveData\\x", u"config.ini",
      u"SYSTEMDATA.DAT", u"x\\.author\\y", u"dot.\\x", u"x\\ lead", u"trail ", u"a\tb", u"a?b", seventeen,
      std::u16string(241, u'a'), u""};
  for (const std::u16string& path : refused) {
    EXPECT_TRUE(NormalizeManifestPath(path).empty()) << WideToUtf8(path);
  }
  const std::vector<std::pair<std::u16string, std::u16string>> accepted = {
      {u"sub\\config.ini", u"sub\\config.ini"},
      {u"sub/systemdata.dat", u"sub\\systemdata.dat"},
      {u"COM10", u"COM10"},
      {u"com", u"com"},
      {u"a/b\\c.txt", u"a\\b\\c.txt"},
      {seventeen.substr(2), seventeen.substr(2)},
      {std::u16string(240, u'a'), std::u16string(240, u'a')}};
  for (const auto& [path, normalized] : accepted) {
    EXPECT_EQ(NormalizeManifestPath(path), normalized) << WideToUtf8(path);
  }
}

TEST(UpdateManifest, Versions) {
  // Forty characters with the value 1. One more zero is refused, so the length is limited apart
  // from the value; each part may go up to 4294967295.
  const std::string forty = std::string(39, '0') + "1";
  for (const std::string& good : std::vector<std::string>{"1", "1.2", "1.2.3.4", " 01.002 ", "4294967295.0", forty}) {
    EXPECT_TRUE(ParseVersion(good).has_value()) << good;
  }
  const std::string forty_one = "0" + forty;
  for (const std::string& bad : std::vector<std::string>{"", "1..2", ".1", "1.", "1.2.3.4.5", "4294967296", "v1", "1-2",
                                     forty_one}) {
    EXPECT_FALSE(ParseVersion(bad).has_value()) << bad;
  }
  // Missing parts count as 0 and parts compare as numbers, so 10 is above 9. The result 2 says
  // that a version could not be read.
  EXPECT_EQ(CompareVersions("1.2", "1.2.0.0"), 0);
  EXPECT_EQ(CompareVersions("1.10", "1.9"), 1);
  EXPECT_EQ(CompareVersions("1.9", "1.10"), -1);
  EXPECT_EQ(CompareVersions("1.x", "1"), 2);
}

class ResolveManifestPathTest : public testing::GameFolderTest {};

TEST_F(ResolveManifestPathTest, MatchesExistingCaseAndRefusesLinksAndFolders) {
  Put("GameData/data0.taf", "old");
  // Parts that exist take their spelling from the disk; parts that don't, such as new/x.bin, keep
  // the manifest's.
  EXPECT_EQ(ResolveManifestPath(m_root, u"gamedata\\DATA0.TAF"), m_root + "GameData/data0.taf");
  EXPECT_EQ(ResolveManifestPath(m_root, u"GameData\\new\\x.bin"), m_root + "GameData/new/x.bin");
  EXPECT_EQ(ResolveManifestPath(m_root, u"GameData"), "");  // an existing folder
  EXPECT_EQ(ResolveManifestPath(m_root, u"..\\x"), "");
  EXPECT_EQ(ResolveManifestPath("", u"a"), "");

  const std::filesystem::path outside = m_dir / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, m_dir / "linked");
  std::filesystem::create_symlink(m_dir / "GameData/data0.taf", m_dir / "file-link");
  // The links were made directly on the disk after the lookups above, so cached paths are dropped
  // before the next checks.
  InvalidatePathCache();
  // The target folder lies inside the game folder and x.txt doesn't exist: the link on the way is
  // enough for a refusal.
  EXPECT_EQ(ResolveManifestPath(m_root, u"linked\\x.txt"), "");
  EXPECT_EQ(ResolveManifestPath(m_root, u"LINKED\\sub\\x.txt"), "");
  EXPECT_EQ(ResolveManifestPath(m_root, u"file-link"), "");
}

TEST(GetFullPathChecked, NormalisesWithoutTheDisk) {
  EXPECT_EQ(GetFullPathChecked("/a/./b//c/../d"), "/a/b/d");
  EXPECT_EQ(GetFullPathChecked("/a/b/"), "/a/b/");
  EXPECT_EQ(GetFullPathChecked("/.."), "/");
  EXPECT_EQ(GetFullPathChecked("rel").front(), '/');
  // With its slash this path has exactly kMaxFullPathBytes and passes; one more byte gives an
  // empty result.
  EXPECT_EQ(GetFullPathChecked("/" + std::string(kMaxFullPathBytes - 1, 'a')).size(), kMaxFullPathBytes);
  EXPECT_EQ(GetFullPathChecked("/" + std::string(kMaxFullPathBytes, 'a')), "");
}

}  // namespace
}  // namespace torvex::update
