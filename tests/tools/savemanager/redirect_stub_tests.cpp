/*
 * Checks the redirect stub, a short INI text that takes the place of systemdata.dat in the default
 * save folder and names the folder where the saves really are. What the writer stores is read back
 * both by the tool's reader and by the runtime's own loader, since the two have to agree on the
 * folder. Further tests fix which texts the reader accepts, keep it from loading a huge file, and
 * cover the older save_redirect.dat in the program folder.
 */
#include "tools/savemanager/redirect_stub.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/location/save_redirect.h"
#include "tools/savemanager/manager_state.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/savemanager/saveid_check.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {



using RedirectStubTest = ManagerTest;

TEST_F(RedirectStubTest, TargetInsideTheGameFolderIsStoredRelativeAndFollowedByTheRuntime) {
  // `TryLoadRedirectPath` takes no path, so the root kind and product set here decide where it
  // looks. They have to match the arguments that give `default_folder`, or the runtime would look
  // for another stub.
  torvex::SetSaveRootKind(1);
  torvex::SetSaveProduct(u"Brand", u"Game");
  const std::string default_folder = torvex::GetSaveFolderForKind(1, u"Brand", u"Game");
  const fs::path target = m_game / "Saves/Brand/Game/save";
  const std::string stub = default_folder + "systemdata.dat";
  ASSERT_TRUE(WriteRedirectStub(stub, target.string()));
  EXPECT_EQ(ReadText(stub), "[SaveRedirect]\r\nPath=Saves/Brand/Game/save/\r\n");

  // The old value shows that a refused read empties the output. With `true` the reader also wants
  // the target to be in place: it refuses here, before the target exists, and accepts once
  // systemdata.dat has been written there.
  std::string folder = "stale";
  EXPECT_FALSE(ReadRedirectStub(stub, true, &folder));
  EXPECT_EQ(folder, "");
  EXPECT_TRUE(ReadRedirectStub(stub, false, &folder));
  EXPECT_EQ(folder, target.string() + "/");

  WriteText(target / "systemdata.dat", "SDAT");
  EXPECT_TRUE(ReadRedirectStub(stub, true, &folder));
  EXPECT_EQ(folder, target.string() + "/");
  std::string followed;
  EXPECT_TRUE(torvex::TryLoadRedirectPath(&followed));
  EXPECT_EQ(followed, target.string() + "/");

  // Outside the game folder the full path is stored; a read-only stub is replaced.
  chmod(stub.c_str(), 0444);
  ASSERT_TRUE(WriteRedirectStub(stub, (m_root / "keep/save").string()));
  EXPECT_EQ(ReadText(stub), "[SaveRedirect]\r\nPath=" + (m_root / "keep/save/").string() + "\r\n");
  EXPECT_FALSE(WriteRedirectStub("", "x"));
  EXPECT_FALSE(WriteRedirectStub(stub, ""));
}

TEST_F(RedirectStubTest, ReaderAcceptsAndRefuses) {
  const std::string abs = (m_root / "t").string();
  struct Row {
    std::string bytes;
    std::string expected;  // empty: refused
  };
  // Section and key ignore case and surrounding blanks, a UTF-8 mark is skipped, and a relative
  // path starts from the program folder. The section has to open the file, so text before it
  // refuses the stub even when the header has its own line. The first Path decides: an empty one
  // is not made good by a later one. Comment lines, a Path outside the section, ".." and UTF-16
  // text are refused too. The last row gives its length because a plain literal would end at the
  // first zero byte.
  const std::vector<Row> rows = {
      {"[SaveRedirect]\r\nPath=" + abs + "\r\n", abs + "/"},
      {"[saveredirect]\n  PATH  =  " + abs + "  \n", abs + "/"},
      {"\xEF\xBB\xBF[SaveRedirect]\r\nPath=sub\\dir\r\n", (m_game / "sub/dir/").string()},
      {"SDAT[SaveRedirect]\r\nPath=" + abs + "\r\n", ""},
      {"SDAT\n[SaveRedirect]\r\nPath=" + abs + "\r\n", ""},
      {"[SaveRedirect]\r\n;Path=" + abs + "\r\n//Path=" + abs + "\r\n#Path=x\r\n", ""},
      {"[SaveRedirect]\r\nPath=\r\nPath=" + abs + "\r\n", ""},
      {"Path=" + abs + "\r\n[SaveRedirect]\r\n", ""},
      {"[Other]\r\nPath=" + abs + "\r\n", ""},
      {"[SaveRedirect]\r\nPath=a/../b\r\n", ""},
      {"", ""},
      {std::string("\xFF\xFE[\0S\0a\0v\0e\0R\0e\0d\0i\0r\0e\0c\0t\0]\0\r\0\n\0P\0a\0t\0h\0=\0/\0t\0\r\0\n\0", 46), ""},
  };
  const fs::path stub = m_root / "stub.dat";
  for (const Row& row : rows) {
    WriteText(stub, row.bytes);
    std::string folder;
    EXPECT_EQ(ReadRedirectStub(stub.string(), false, &folder), !row.expected.empty()) << row.bytes;
    EXPECT_EQ(folder, row.expected) << row.bytes;
  }
  WriteText(stub, std::string(1024 * 1024 + 1, ' '));
  std::string value;
  EXPECT_FALSE(ReadIniValue(stub.string(), "saveredirect", "path", &value));
  std::string folder = "stale";
  // A missing file and a directory are both plain refusals, and the old value is cleared.
  EXPECT_FALSE(ReadRedirectStub((m_root / "missing").string(), false, &folder));
  EXPECT_FALSE(ReadRedirectStub(m_root.string(), false, &folder));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(TrimIniText(" \tx y \t\r"), "x y");
}

// A huge systemdata.dat (sparse) in the default folder: the stub probe reads
// its 4-byte mark, the INI reader refuses it by size, and the report mode
// as a whole never holds it in memory.
TEST_F(RedirectStubTest, AHugeFileIsNeverReadWhole) {
  ManagerState state;
  PrepareManagerState(&state);
  const std::string huge = state.defaultFolder + "systemdata.dat";
  // 768 << 20 is 768 MiB, far above the 64 MiB of growth allowed below, so reading the file whole
  // even once would show.
  PutSparseFile(huge, std::uintmax_t{768} << 20);
  const std::string report = (m_root / "report.txt").string();
  // A failed expectation inside the child would not reach this process, so the three checks are
  // joined into the one answer that is sent back.
  const ChildRun run = RunInChildMeasuringMemory([&] {
    std::string folder;
    std::string value;
    return !ReadRedirectStub(huge, false, &folder) && !ReadIniValue(huge, "saveredirect", "path", &value) &&
           WriteSaveIdReportFile(report) == 0;
  });
  // Has to come first: a child that died leaves the growth at 0, which would pass the limit below.
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.answer);
  EXPECT_LT(run.peak_growth_kib, 64 * 1024);
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(RedirectStubTest, LegacyFileIsReadWithItsHeaderAndDeleted) {
  const fs::path target = m_root / "moved";
  WriteText(target / "systemdata.dat", "SDAT");
  const fs::path legacy = m_game / "save_redirect.dat";
  WriteText(legacy, "Path=" + target.string() + "\r\n");
  std::string folder;
  // The same Path line is refused without its section header and accepted with it.
  EXPECT_FALSE(ReadLegacyRedirectFile(m_game.string(), &folder));
  WriteText(legacy, "[SaveRedirect]\r\nPath=" + target.string() + "\r\n");
  EXPECT_TRUE(ReadLegacyRedirectFile(m_game.string(), &folder));
  EXPECT_EQ(folder, target.string() + "/");
  EXPECT_FALSE(ReadLegacyRedirectFile("", &folder));
  EXPECT_TRUE(DeleteLegacyRedirectFile(m_game.string()));
  EXPECT_FALSE(fs::exists(legacy));
  // Deleting means that no such file is left, so a second call and an empty folder name succeed as
  // well.
  EXPECT_TRUE(DeleteLegacyRedirectFile(m_game.string()));
  EXPECT_TRUE(DeleteLegacyRedirectFile(""));
}

}  // namespace
