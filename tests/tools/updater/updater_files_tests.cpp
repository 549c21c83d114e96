/*
 * Calls the updater's file helpers directly in the test process, without starting the updater
 * program. The fixture gives a test its own temporary folder: Put, Read and Has take paths
 * relative to it, while the helpers get m_root, the same folder with a trailing slash. The log
 * path and XDG_RUNTIME_DIR belong to the whole process, so the tests that change them put them
 * back before they end.
 */
#include "tools/updater/updater_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/debug_output.h"
#include "tools/updater/update_log.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

class UpdaterFilesTest : public testing::GameFolderTest {};

TEST_F(UpdaterFilesTest, InstalledVersionAndTheVersionACheckStartsFrom) {
  EXPECT_EQ(ReadInstalledVersion(m_root, "g"), "");
  Put("_update/installed.txt", "  AppId=g \r\n\tVersion=1.1\r\n");
  EXPECT_EQ(ReadInstalledVersion(m_root, "g"), "1.1");
  // The file holds a version, but for another id, so it counts as not installed.
  EXPECT_EQ(ReadInstalledVersion(m_root, "other"), "");
  // The later of the two versions wins: installed 1.1 beats the given 1.0, and a given 1.2 beats
  // installed 1.1.
  EXPECT_EQ(EffectiveCurrentVersion(m_root, "g", "1.0"), "1.1");
  EXPECT_EQ(EffectiveCurrentVersion(m_root, "g", "1.2"), "1.2");
  EXPECT_EQ(EffectiveCurrentVersion(m_root, "other", "1.0"), "1.0");
  // A given version that cannot be compared comes back unchanged, even though 1.1 is installed.
  EXPECT_EQ(EffectiveCurrentVersion(m_root, "g", "bad"), "bad");

  Put("_update/installed.txt", "AppId= g\nVersion=1.1\n");
  EXPECT_EQ(ReadInstalledVersion(m_root, "g"), "");  // the space is part of the id
  // Only the first 1,023 bytes count: a version line past them is not seen.
  Put("_update/installed.txt", "AppId=g\n" + std::string(1010, '#') + "\nVersion=2\n");
  // The id line (8 bytes), the filler (1,010) and its newline end at byte 1,019, so just "Vers"
  // falls inside the limit.
  EXPECT_EQ(ReadInstalledVersion(m_root, "g"), "");
  Put("_update/installed.txt", "AppId=g\nVersion=3\n" + std::string(2000, '#'));
  EXPECT_EQ(ReadInstalledVersion(m_root, "g"), "3");
}

TEST(UpdaterTestSwitch, OnlyAShortValueStartingWithOne) {
  EXPECT_TRUE(TestNoActivateFromValue("1"));
  EXPECT_TRUE(TestNoActivateFromValue("1234567"));
  // Seven characters is the longest accepted value; the eighth turns the switch off.
  EXPECT_FALSE(TestNoActivateFromValue("12345678"));
  EXPECT_FALSE(TestNoActivateFromValue("0"));
  EXPECT_FALSE(TestNoActivateFromValue(""));
  EXPECT_FALSE(TestNoActivateFromValue(nullptr));
}

TEST(UpdaterLockName, FoldsOnlyAsciiCase) {
  const std::string name = UpdaterLockName("/Games/Title/");
  // The 14-character prefix leaves 16 characters that depend on the folder.
  EXPECT_EQ(name.size(), 30u);
  EXPECT_TRUE(name.starts_with("TORVEX.Update."));
  EXPECT_EQ(name, UpdaterLockName("/games/TITLE/"));
  EXPECT_NE(UpdaterLockName("/games/Ä/"), UpdaterLockName("/games/ä/"));
}

TEST_F(UpdaterFilesTest, UpdaterLockIsExclusive) {
  SingleInstanceLock first;
  SingleInstanceLock second;
  ASSERT_TRUE(AcquireUpdaterLock(m_root, &first, m_dir.string()));
  // A second lock object is refused even inside the process that holds the first.
  EXPECT_FALSE(AcquireUpdaterLock(m_root, &second, m_dir.string()));
  EXPECT_TRUE(Has(UpdaterLockName(m_root)));
  EXPECT_TRUE(IsLockFileHeld(UpdaterLockName(m_root), m_dir.string()));
  first.Release();
  EXPECT_FALSE(IsLockFileHeld(UpdaterLockName(m_root), m_dir.string()));
  EXPECT_FALSE(IsLockFileHeld("missing.lock", m_dir.string()));
  EXPECT_TRUE(AcquireUpdaterLock(m_root, &second, m_dir.string()));
}

// The default lock folder is the one of the environment the process started
// with: a toolkit that sets XDG_RUNTIME_DIR later must not move it (the game
// then failed to see the updater's lock and started during an update).
TEST_F(UpdaterFilesTest, TheDefaultLockFolderStaysTheOneTheProcessStartedWith) {
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before != nullptr ? before : "";
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.AcquireFile(UpdaterLockName(m_root), ""));
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", m_dir.string().c_str(), 1), 0);
  EXPECT_TRUE(IsLockFileHeld(UpdaterLockName(m_root)));
  SingleInstanceLock second;
  EXPECT_FALSE(second.AcquireFile(UpdaterLockName(m_root), ""));
  // An unset variable must become unset again, not empty. The checks after setenv are EXPECT, so a
  // failure there still reaches this restore.
  if (before != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(UpdaterFilesTest, ResultFile) {
  EXPECT_EQ(FormatUpdateResult({2, "1.2.3", ""}), "TORVEX-UPDATE-RESULT 1\nResult=cancelled\nVersion=1.2.3\n");
  // An empty version leaves out its line, and a tab in the reason becomes a space so that the
  // reason stays plain text.
  EXPECT_EQ(FormatUpdateResult({1, "", "a\tb"}), "TORVEX-UPDATE-RESULT 1\nResult=failed\nReason=a b\n");
  // A code without a name gives an empty Result, and the line ends after the reason are dropped.
  EXPECT_EQ(FormatUpdateResult({7, "x", "i\r\n\r\n"}), "TORVEX-UPDATE-RESULT 1\nResult=\nReason=i\n");
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "line" + std::to_string(i) + "\n";
  const std::string text = FormatUpdateResult({3, "2", ten});
  // Three lines for the header, Result and Version, then eight reason lines, line0 to line7.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 8);
  EXPECT_NE(text.find("Reason=line7\n"), std::string::npos);
  EXPECT_EQ(text.find("line8"), std::string::npos);

  std::string japanese;
  while (japanese.size() < 2000) japanese += "更新";
  // Each character takes three bytes, so the 1,024-byte limit falls inside one; 1,023 is the last
  // whole boundary below it.
  const std::string cut = SanitizeReason(japanese);
  EXPECT_LE(cut.size(), 1024u);
  EXPECT_EQ(cut.size() % 3, 0u);  // whole three-byte characters only
  EXPECT_TRUE(japanese.starts_with(cut));

  ASSERT_TRUE(WriteUpdateResult(m_root, {2, "1.2.3", ""}));
  EXPECT_EQ(Read("_update/lastresult.txt"), "TORVEX-UPDATE-RESULT 1\nResult=cancelled\nVersion=1.2.3\n");
}

TEST_F(UpdaterFilesTest, LogRotatesAndFolderHelpersRefuseLinks) {
  DebugCapture capture;
  WriteUpdateLog("before");
  EXPECT_TRUE(capture.Contains("[Brannock] before\n"));
  SetUpdateLogPath(m_root + "log.txt");
  WriteUpdateLog("first");
  const std::string line = Read("log.txt");
  // 20 bytes stand before the message, the separating space included, then 5 for "first" and 2 for
  // the line end.
  ASSERT_EQ(line.size(), 20u + 5 + 2);
  EXPECT_TRUE(line.ends_with(" first\r\n"));
  // One byte over the limit makes the next write rotate, and the existing .old file must give way.
  Put("log.txt", std::string(kUpdateLogRotateBytes + 1, 'x'));
  Put("log.txt.old", "older");
  WriteUpdateLog("second");
  EXPECT_EQ(Read("log.txt.old").size(), kUpdateLogRotateBytes + 1);
  EXPECT_TRUE(Read("log.txt").ends_with(" second\r\n"));
  SetUpdateLogPath("");

  EXPECT_TRUE(CreateFolderTree(m_root + "a/b/c/"));
  EXPECT_TRUE(CreateFolderTree(m_root + "a/b/c"));
  std::filesystem::create_directory_symlink(m_dir / "a", m_dir / "link");
  InvalidatePathCache();
  EXPECT_FALSE(CreateFolderTree(m_root + "link/x/y"));
  // The refusal has to come before anything is created behind the link.
  EXPECT_FALSE(Has("a/x"));
  EXPECT_FALSE(CreateFolderTree(m_root + "link"));
  EXPECT_TRUE(EnsureParentFolder(m_root + "p/q/file.txt"));
  EXPECT_TRUE(Has("p/q"));

  Put("f.bin", std::string(1024, 'z'));
  std::string bytes;
  // The limit is inclusive: 1,024 bytes fail at 1,023 and pass at 1,024.
  EXPECT_FALSE(ReadWholeFile(m_root + "f.bin", &bytes, 1023));
  EXPECT_TRUE(ReadWholeFile(m_root + "f.bin", &bytes, 1024));
  EXPECT_EQ(bytes.size(), 1024u);
}

TEST_F(UpdaterFilesTest, DeleteTreeNeverEntersLinks) {
  Put("outside/keep.txt", "keep");
  Put("_update/stage/sub/a.bin", "a");
  Put("_update/stage/ro.bin", "r");
  std::filesystem::permissions(m_dir / "_update/stage/ro.bin", std::filesystem::perms::owner_read);
  std::filesystem::create_directory_symlink(m_dir / "outside", m_dir / "_update/stage/sub/link");

  // Neither the update folder itself nor a folder beside it is an accepted target, so both calls
  // must leave everything in place.
  DeleteTreeInUpdateFolder(m_root, m_root + "_update/");
  DeleteTreeInUpdateFolder(m_root, m_root + "outside/");
  EXPECT_TRUE(Has("_update/stage/sub/a.bin"));
  EXPECT_TRUE(Has("outside/keep.txt"));

  // The read-only file goes too, and the link is removed as an entry without touching what it
  // points to.
  DeleteTreeInUpdateFolder(m_root, m_root + "_update/stage/");
  EXPECT_FALSE(Has("_update/stage"));
  EXPECT_TRUE(Has("_update"));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");
}

}  // namespace
}  // namespace torvex::update
