// Start-up tidying of the save folder, series pushes whose steps fail, and
// the folder copy that a stop cut short.
#include <iterator>
#include <sstream>
#include <string>

#include "runtime/save/save_folder_leftovers.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/slot_series.h"
#include "save_test_support.h"

namespace torvex {
namespace {

class SaveLeftovers : public test::SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    EnsureSaveFolderExists();
    m_folder = GetSaveFolderPath();
  }
  void TearDown() override {
    SetFileFaultHook(nullptr);
    ClearSaveSeriesForTests();
    SaveTest::TearDown();
  }
  void Put(const std::string& name, const std::string& text = "x") {
    ASSERT_TRUE(CreateDirectoryTree(GetParentPath(m_folder + name)));
    WriteText(m_folder + name, text);
  }
  void PutSave(const std::string& name, const std::string& script) {
    SaveBlob blob;
    blob.scenarioPath = script;
    WriteBytes(m_folder + name, EncodeSaveSlotFile(blob));
  }
  std::string ScriptIn(const std::string& name) {
    if (!FileExists(m_folder + name)) return "-";
    SaveBlob blob;
    const std::vector<std::uint8_t> bytes = ReadBytes(m_folder + name);
    return DecodeSaveSlotFile(bytes, &blob) ? blob.scenarioPath : "broken";
  }
  std::string m_folder;
};

TEST_F(SaveLeftovers, RemovesOnlyTemporaryFilesOfOurOwnWrites) {
  const char* ours[] = {".save001.dat.tmp-abcd1234",     ".quickresume.dat.tmp-00000000",
                        ".suspend.dat.tmp-zzzzzzzz",     ".quicksave01.dat.tmp-a1b2c3d4",
                        ".systemdata.dat.bak.tmp-aaaaaaaa", "backup_work/.backup_tmp.tsb.tmp-abcdefgh",
                        "backup_work/backup_tmp.tsb",    ".save002.dat.writing.tmp-12345678",
                        // the settings tool's copies of systemdata.dat that a kill cut short
                        "backup/.systemdata.20260101-101010.bak.tmp-k3m9x0q2",
                        "backup/.SystemData.20260101-101011.before-restore.bak.tmp-00aa11bb"};
  const char* theirs[] = {".notes.txt.tmp-abcd1234", "save001.dat.tmp-abcd1234", ".save001.dat.tmp-abcd12_4",
                          ".save001.dat.tmp-abc123",  "export/.list.txt.tmp-abcd1234", "save003.dat",
                          "backup/systemdata.20260101-101010.bak", "backup/.systemdata.bak.tmp-abcd1234",
                          "backup/.notes.bak.tmp-abcd1234", "backup/.systemdata.20260101-101010.txt.tmp-abcd1234",
                          "backup/.systemdata.20260101-101010.bak.tmp-ABCD1234"};
  for (const char* name : ours) Put(name);
  for (const char* name : theirs) Put(name);
  EXPECT_EQ(TidySaveFolderLeftovers(m_folder), static_cast<int>(std::size(ours)));
  for (const char* name : ours) EXPECT_FALSE(FileExists(m_folder + name)) << name;
  for (const char* name : theirs) EXPECT_TRUE(FileExists(m_folder + name)) << name;
}

// A staged series save is put in place only when its push had begun moving
// the older saves; the moves it had left are made first.
TEST_F(SaveLeftovers, StagedSeriesSaveFinishesABegunPushOrGoes) {
  const struct {
    const char* before;  // q1 q2 q3 staged ("-" none, "!" not a save)
    const char* after;
  } cases[] = {
      {"- s3 s2 s4", "s4 s3 s2 -"},   // every move made, the rename into slot 1 left
      {"s3 - s2 s4", "s4 s3 s2 -"},   // stopped after the oldest was replaced
      {"s3 s2 s1 s4", "s3 s2 s1 -"},  // no move made yet: the push never happened
      {"- - - s1", "s1 - - -"},       // the first push into an empty series
      {"- s3 s2 !", "- s3 s2 -"},     // a staged file that is no save goes
  };
  for (const auto& c : cases) {
    std::istringstream in(c.before);
    const std::string names[] = {"quicksave01.dat", "quicksave02.dat", "quicksave03.dat", "quicksave01.dat.writing"};
    for (const std::string& name : names) {
      std::string word;
      in >> word;
      RemoveFile(m_folder + name);
      if (word == "!") Put(name, "not a save");
      if (word != "-" && word != "!") PutSave(name, word);
    }
    TidySaveFolderLeftovers(m_folder);
    std::string after;
    for (const std::string& name : names) after += (after.empty() ? "" : " ") + ScriptIn(name);
    EXPECT_EQ(after, c.after) << c.before;
  }
}

std::string g_failing;  // renames into paths ending in this fail
bool FailRenameEndingIn(FileStep step, std::string_view path) {
  return !(step == FileStep::kRename && path.size() >= g_failing.size() &&
           path.substr(path.size() - g_failing.size()) == g_failing);
}

TEST_F(SaveLeftovers, SeriesPushWithAFailedStepLosesNoSave) {
  SetSaveSeries("quicksave", 10, 3);
  for (const char* script : {"s1", "s2", "s3"}) ASSERT_TRUE(SaveSeries("quicksave", script, "", {}, 0));
  // The new save cannot be written: nothing moves.
  g_failing = "quicksave01.dat.writing";
  SetFileFaultHook(&FailRenameEndingIn);
  EXPECT_FALSE(SaveSeries("quicksave", "s4", "", {}, 0));
  EXPECT_EQ(ScriptIn("quicksave01.dat") + ScriptIn("quicksave02.dat") + ScriptIn("quicksave03.dat"), "s3s2s1");
  EXPECT_FALSE(FileExists(m_folder + "quicksave01.dat.writing"));
  // The rename into the first slot fails: the older saves have moved on and
  // the new one waits under the staging name; the next start puts it there.
  g_failing = "quicksave01.dat";
  EXPECT_FALSE(SaveSeries("quicksave", "s4", "", {}, 0));
  SetFileFaultHook(nullptr);
  EXPECT_EQ(ScriptIn("quicksave01.dat") + ScriptIn("quicksave02.dat") + ScriptIn("quicksave03.dat"), "-s3s2");
  TidySaveFolderLeftovers(m_folder);
  EXPECT_EQ(ScriptIn("quicksave01.dat") + ScriptIn("quicksave02.dat") + ScriptIn("quicksave03.dat"), "s4s3s2");
  ASSERT_TRUE(SaveSeries("quicksave", "s5", "", {}, 0));
  EXPECT_EQ(ScriptIn("quicksave01.dat") + ScriptIn("quicksave02.dat") + ScriptIn("quicksave03.dat"), "s5s4s3");
}

TEST_F(SaveLeftovers, FolderCopyMarkedUntilCompleteAndResumedAtStart) {
  const std::string from = m_root + "/old";
  const std::string to = m_root + "/new";
  ASSERT_TRUE(CreateDirectoryTree(from + "/sub"));
  WriteText(from + "/save001.dat", "one");
  WriteText(from + "/sub/save002.dat", "two");
  WriteText(from + "/.save003.dat.tmp-abcdefgh", "half");
  // A copy that stopped after one file: the mark names the source.
  ASSERT_TRUE(MarkFolderCopyPending(from, to));
  WriteText(to + "/save001.dat", "one");
  ASSERT_TRUE(CreateDirectoryTree(to + "/sub"));
  WriteText(to + "/sub/.save002.dat.tmp-abcdefgh", "tw");
  EXPECT_TRUE(ResumeFolderCopy(to));
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(to + "/sub/save002.dat", &text));
  EXPECT_EQ(text, "two");
  EXPECT_FALSE(FileExists(to + "/.torvex-folder-copy"));
  EXPECT_FALSE(FileExists(to + "/.save003.dat.tmp-abcdefgh")) << "a temporary file of the source is not copied";
  EXPECT_FALSE(FileExists(to + "/sub/.save002.dat.tmp-abcdefgh"));
  EXPECT_FALSE(ResumeFolderCopy(to)) << "nothing left to finish";
  // Existing files are never overwritten.
  WriteText(to + "/save001.dat", "newer");
  ASSERT_TRUE(CopyFolderTree(from, to));
  ASSERT_TRUE(ReadWholeFileText(to + "/save001.dat", &text));
  EXPECT_EQ(text, "newer");
}

TEST(QuickResumeDefaults, ClearOnEndIsOnAtStart) { EXPECT_TRUE(QuickResume::GetClearOnEnd()); }

}  // namespace
}  // namespace torvex
