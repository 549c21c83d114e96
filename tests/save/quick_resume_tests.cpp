// Quick resume, quick save and suspend files: versions 1 to 3, the data-ID
// refusal, checks, the existence tests and the deletions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/core/eyecatch_count.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "save_test_support.h"

namespace torvex {
namespace {

// Writes quick-resume, quick-save and suspend files through the save calls or byte by byte, then
// checks what the loads return, what is left on disk and what the log says. The three kinds share
// the QRSV container, a 16-byte header before a scrambled payload, but each has its own path and
// log tag. They also differ in rules: a damaged quick resume is moved aside, while a damaged quick
// save stays. Hooks, the data ID, the eyecatch count and the 2D game outlive a single call, so
// each step depends on what earlier ones left set.
class QuickResumeFiles : public test::SaveTest {
 protected:
  void TearDown() override {
    // A hook may capture a local of the test by reference, as showNotice does below, so none may
    // stay installed once the test body has returned.
    SetSaveServiceHooks({});
    SaveTest::TearDown();
  }
  // A file of that header version with a hand-built payload.
  std::vector<std::uint8_t> MakeFile(std::uint16_t version, std::vector<std::uint8_t> payload) {
    return WrapSaveFilePayload("QRSV", version, std::move(payload));
  }
};

TEST_F(QuickResumeFiles, WrittenStateReadsBackPerKind) {
  {
    SaveServiceHooks hooks;
    // Four bytes that are easy to recognise: the quick save must bring them back, while the quick
    // resume must leave them out although the same hook is installed.
    hooks.backlogBlob = [] { return std::vector<std::uint8_t>{'B', 'L', 'O', 'G'}; };
    SetSaveServiceHooks(std::move(hooks));
  }
  const ResumeVariables vars = {{"a", 1}, {"b", -7}};
  ASSERT_TRUE(SaveQuickResumeState("scenario/s.txt", "*start", vars, 12));
  ASSERT_TRUE(SaveQuickSave("scenario/q.txt", "*q", vars, 3));
  ASSERT_TRUE(SaveSuspend("scenario/z.txt", "*z", vars, 4));
  EXPECT_TRUE(Logged("[QuickResume] SaveState: scriptPath=scenario/s.txt label=*start index=12 vars=2 visual="));

  ResumeState state;
  // One state object takes all three loads in turn, so each load has to replace what the one
  // before it left there.
  ASSERT_TRUE(LoadQuickResume(&state));
  EXPECT_EQ(state.scriptPath, "scenario/s.txt");
  EXPECT_EQ(state.lineIndex, 12u);
  EXPECT_EQ(state.variables, vars);
  EXPECT_FALSE(state.visualBlob.empty());
  EXPECT_TRUE(state.backlogBlob.empty()) << "quick resume carries no backlog";
  ASSERT_TRUE(LoadQuickSave(&state));
  EXPECT_EQ(state.backlogBlob.size(), 4u);
  ASSERT_TRUE(LoadSuspend(&state));
  EXPECT_EQ(state.label, "*z");
  EXPECT_TRUE(QuickResume::Exists());
  EXPECT_TRUE(QuickSaveExists());

  // Delete reports whether it removed a file: true the first time, false once the file is gone.
  EXPECT_TRUE(Suspend::Delete());
  EXPECT_FALSE(SuspendExists());
  EXPECT_FALSE(Suspend::Delete());
  EXPECT_TRUE(QuickResume::Delete());
  EXPECT_TRUE(Logged("[QuickResume] Delete: ok"));
}

TEST_F(QuickResumeFiles, OlderVersionsReadAndNewerAreRefused) {
  // Version 1 holds the path, the label, the variable count and then name and value pairs. It has
  // no line index, so the load has to give 0.
  std::vector<std::uint8_t> v1;
  AppendText32(v1, "scenario/old.txt");
  AppendText32(v1, "*l");
  AppendU32LE(v1, 1);
  AppendText32(v1, "x");
  AppendU32LE(v1, 5);
  // Version 2 puts the line index between the label and the variable count: here index 9, then a
  // count of 0. Read with the version 1 layout, the 9 would be taken for nine variables.
  std::vector<std::uint8_t> v2;
  AppendText32(v2, "scenario/two.txt");
  AppendText32(v2, "*l");
  AppendU32LE(v2, 9);
  AppendU32LE(v2, 0);
  const std::string path = GetQuickSavePath();
  // No save call has run yet in this test, and the files are written directly, so the folder has
  // to be made first.
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));

  ResumeState state;
  WriteBytes(path, MakeFile(1, v1));
  ASSERT_TRUE(LoadQuickSave(&state));
  EXPECT_EQ(state.lineIndex, 0u);
  EXPECT_EQ(state.variables.at("x"), 5);
  EXPECT_TRUE(state.visualBlob.empty());

  WriteBytes(path, MakeFile(2, v2));
  ASSERT_TRUE(LoadQuickSave(&state));
  EXPECT_EQ(state.lineIndex, 9u);

  WriteBytes(path, MakeFile(4, v2));
  EXPECT_FALSE(LoadQuickSave(&state));
  EXPECT_TRUE(Logged("[QuickSave] LoadState: unsupported version 4"));

  std::vector<std::uint8_t> empty_path;
  AppendText32(empty_path, "");
  AppendText32(empty_path, "");
  AppendU32LE(empty_path, 0);
  AppendU32LE(empty_path, 0);
  WriteBytes(path, MakeFile(3, empty_path));
  EXPECT_FALSE(LoadQuickSave(&state)) << "names no scenario";
  EXPECT_TRUE(Logged("[QuickSave] LoadState: scriptPath= label="));
}

// A quick load asks whether the file exists, then loads it: the load line
// is written once, by the load.
TEST_F(QuickResumeFiles, ExistenceTestsWriteNoLoadLine) {
  ASSERT_TRUE(SaveQuickSave("scenario/q.txt", "*q", {}, 3));
  ASSERT_TRUE(SaveQuickResumeState("scenario/s.txt", "*s", {}, 1));
  // Drops the lines of the two saves, so that the search below sees just what the existence tests
  // write.
  ClearLog();
  EXPECT_TRUE(QuickSaveExists());
  EXPECT_TRUE(QuickResume::Exists());
  EXPECT_EQ(Log().find("LoadState"), std::string::npos) << Log();
  ResumeState state;
  ASSERT_TRUE(LoadQuickSave(&state));
  const std::string log = Log();
  const std::size_t first = log.find("[QuickSave] LoadState: scriptPath=scenario/q.txt");
  ASSERT_NE(first, std::string::npos) << log;
  // "LoadState" starts 12 characters into the match and ends at character 20, so a search from
  // first + 20 cannot find the same word again, but does find a second load line.
  EXPECT_EQ(log.find("LoadState", first + 20), std::string::npos) << log;
}

// A resume file with a changed byte or cut short still counts as there,
// but its load fails: the file is kept aside under a name of its own, byte
// for byte, so the next start finds no resume point; the log says it is
// damaged and the player is told once. A damaged quick save is left in
// place, and a file of a newer version is no damage.
TEST_F(QuickResumeFiles, ADamagedResumeFileIsKeptAsideAndTold) {
  std::vector<std::string> notices;
  {
    SaveServiceHooks hooks;
    hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
    SetSaveServiceHooks(std::move(hooks));
  }
  ASSERT_TRUE(SaveQuickResumeState("scenario/s.txt", "*a", {{"v", 1}}, 1));
  const std::vector<std::uint8_t> good = ReadBytes(GetQuickResumePath());
  std::vector<std::uint8_t> flipped = good;
  // Byte 20 lies behind the 16-byte header, so the payload changes while its length still fits:
  // the checksum is what has to catch it.
  flipped[20] ^= 0xFF;
  // Keeps the header and eight payload bytes, fewer than were written, so this case ends in the
  // length check and not in the checksum.
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 24);
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    const char* line;
  } cases[] = {{"flipped", flipped, "checksum mismatch"}, {"cut", cut, "truncated payload"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    ClearLog();
    WriteBytes(GetQuickResumePath(), c.bytes);
    // Has to be asked before the load, because the failing load moves the file away.
    EXPECT_TRUE(QuickResume::Exists());
    ResumeState state;
    EXPECT_FALSE(LoadQuickResume(&state));
    EXPECT_TRUE(Logged(std::string("[QuickResume] LoadState: ") + c.line));
    EXPECT_TRUE(Logged("[QuickResume] load: 前回の続きのファイルが壊れているので読めません（別名で残しました: "));
    // Comparing the whole list checks the count as well as the text: a second notice would fail
    // here.
    EXPECT_EQ(notices, (std::vector<std::string>{"前回の続きのデータが壊れていて読み込めませんでした"}));
    EXPECT_FALSE(FileExists(GetQuickResumePath()));
    EXPECT_FALSE(QuickResume::Exists());
    const std::vector<std::string> kept = FilesStartingWith("quickresume.dat.bad-load-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(GetSaveFolderPath() + kept.front()), c.bytes);
    // Without this the next case could count this copy too, and the check for exactly one kept
    // file would fail.
    std::filesystem::remove(GetSaveFolderPath() + kept.front());
  }

  notices.clear();
  ASSERT_TRUE(SaveQuickSave("scenario/q.txt", "*q", {}, 3));
  std::vector<std::uint8_t> quick = ReadBytes(GetQuickSavePath());
  quick[20] ^= 0xFF;
  WriteBytes(GetQuickSavePath(), quick);
  std::vector<std::uint8_t> newer = good;
  // The version follows the four magic bytes, so byte 4 is its low byte. 4 is one above the newest
  // version that loads.
  newer[4] = 4;
  WriteBytes(GetQuickResumePath(), newer);
  ResumeState state;
  EXPECT_FALSE(LoadQuickSave(&state));
  EXPECT_TRUE(Logged("[QuickSave] load: クイックセーブのファイルが壊れているので読めません（ファイルはそのまま）"));
  EXPECT_FALSE(LoadQuickResume(&state));
  // Both loads failed, yet both files must still hold the very bytes written above, with no notice
  // and no copy set aside.
  EXPECT_EQ(ReadBytes(GetQuickSavePath()), quick);
  EXPECT_EQ(ReadBytes(GetQuickResumePath()), newer);
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(FilesStartingWith("quickresume.dat.bad-").empty());

  std::vector<std::uint8_t> bytes = good;
  // X is 0x58 and replaces the Q, so the log shows 58 52 53 56. Unlike damage in the payload, a
  // wrong magic makes the file count as absent.
  bytes[0] = 'X';
  WriteBytes(GetQuickResumePath(), bytes);
  EXPECT_FALSE(QuickResume::Exists());
  EXPECT_TRUE(Logged("[QuickResume] Exists: bad magic: 58 52 53 56 (expected QRSV)"));
}

TEST_F(QuickResumeFiles, OtherDataIdIsRefusedAndLongIdsAreCut) {
  SetSaveDataIdValue(u"trial");
  ASSERT_TRUE(SaveQuickResumeState("scenario/s.txt", "*a", {{"v", 1}}, 1));
  SetSaveDataIdValue(u"full");
  ResumeState state;
  EXPECT_FALSE(LoadQuickResume(&state));
  // A refused load must not hand over parts of the other ID's file, so the state stays as empty as
  // it was made.
  EXPECT_TRUE(state.scriptPath.empty() && state.variables.empty());
  EXPECT_FALSE(QuickResume::Exists()) << "the refusal hides the file";
  SetSaveDataIdValue(u"");
  EXPECT_TRUE(LoadQuickResume(&state));

  // 1500 characters are more than the file stores: the ID is cut to 1024, which the bytes at the
  // end of the payload show.
  SetSaveDataIdValue(std::u16string(1500, u'x'));
  ASSERT_TRUE(SaveQuickSave("scenario/s.txt", "*a", {}, 1));
  const std::vector<std::uint8_t> file = ReadBytes(GetQuickSavePath());
  std::vector<std::uint8_t> payload(file.begin() + 16, file.end());
  // Running the scrambler over the stored bytes gives the plain payload back, so the same call
  // serves both directions.
  ScrambleSaveBytes(payload.data(), payload.size());
  ASSERT_GE(payload.size(), 1032u);
  // The ID block closes the payload: four tag bytes, a four-byte little-endian length of 0x0400 =
  // 1024, then 1024 bytes of ID, together 1032. memcmp is needed because the expected bytes
  // contain zeros, where a string compare would stop.
  EXPECT_EQ(std::memcmp(payload.data() + payload.size() - 1032, "QRID\x00\x04\x00\x00", 8), 0);
  // Exactly the length that was stored, so this ID matches the cut one and the load goes through.
  SetSaveDataIdValue(std::u16string(1024, u'x'));
  EXPECT_TRUE(LoadQuickSave(&state));
}

TEST_F(QuickResumeFiles, NothingIsWrittenDuringAReplayOrAFailedWrite) {
  {
    SaveServiceHooks hooks;
    hooks.sceneReplayActive = [] { return true; };
    SetSaveServiceHooks(std::move(hooks));
  }
  EXPECT_FALSE(SaveQuickSave("scenario/s.txt", "*a", {}, 1));
  EXPECT_TRUE(Logged("[QuickSave] SaveState: 回想中なので書かない"));
  EXPECT_FALSE(FileExists(GetQuickSavePath()));

  // The replay hook has to go first, or it would refuse the suspend save below as well.
  SetSaveServiceHooks({});
  ASSERT_TRUE(SaveSuspend("scenario/old.txt", "*a", {}, 1));
  const std::vector<std::uint8_t> before = ReadBytes(GetSuspendPath());
  // Lets every step pass except the rename, so the write fails at its last moment. The old suspend
  // file must then still be whole, which holds only if the new bytes go to another file first.
  SetFileFaultHook([](FileStep step, std::string_view) { return step != FileStep::kRename; });
  EXPECT_FALSE(SaveSuspend("scenario/new.txt", "*a", {}, 2));
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(Logged("[Suspend] SaveState: WriteAll FAILED"));
  EXPECT_EQ(ReadBytes(GetSuspendPath()), before);
}

// The save gate stops the resume-file and slot writers alike, and each
// names its own kind in the line.
TEST_F(QuickResumeFiles, TheSaveGateStopsEveryWriterBeforeAnythingIsWritten) {
  RaiseEyecatchCount();
  EXPECT_FALSE(SaveQuickSave("scenario/s.txt", "*a", {}, 1));
  EXPECT_FALSE(SaveSuspend("scenario/s.txt", "*a", {}, 1));
  EXPECT_FALSE(SaveSlot::SaveState(1, "scenario/s.txt", "*a", {}, 1));
  // Lowered before the later parts, whose refusal must come from the game's policy and whose last
  // save must succeed.
  LowerEyecatchCount();
  EXPECT_TRUE(Logged("QuickSave: アイキャッチを出している間はセーブしません"));
  EXPECT_TRUE(Logged("Suspend: アイキャッチを出している間はセーブしません"));
  EXPECT_TRUE(Logged("SaveSlot: アイキャッチを出している間はセーブしません"));
  EXPECT_FALSE(FileExists(GetQuickSavePath()));
  EXPECT_FALSE(FileExists(GetSuspendPath()));
  EXPECT_FALSE(FileExists(GetSaveSlotPath(1)));

  // A 2D game whose policy is "none": refused until the game ends.
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DPlatform));
  ASSERT_TRUE(host.SetSavePolicyWord("none"));
  // The refusal's line is logged once a process for each writer: counted
  // in a process of its own, where this is the first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program anew and runs this test up to here in the child.
  // The parent skips the block, so it does not use up the once-only line.
  EXPECT_EXIT(
      {
        const bool written = SaveQuickResumeState("scenario/s.txt", "*a", {}, 1);
        const bool told = Logged("QuickResume: ゲームの途中ではセーブできません（方針 none。セーブしない）");
        std::fprintf(stderr, "written %d, told %d\n", written, told);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "written 0, told 1");
  EXPECT_FALSE(SaveQuickResumeState("scenario/s.txt", "*a", {}, 1));
  EXPECT_FALSE(QuickResume::Exists());
  // The host is a single shared instance: the game and its policy both have to be undone before a
  // save is accepted again.
  host.End();
  host.SetSavePolicyCode(0);
  EXPECT_TRUE(SaveQuickSave("scenario/s.txt", "*a", {}, 1));
}

TEST_F(QuickResumeFiles, QuickResumeNameTest) {
  // The name is compared without regard to case, and both slash and backslash end the folder part.
  // The last component has to match whole, so a .bak suffix is refused.
  EXPECT_TRUE(IsQuickResumeFileName("/a/b/QuickResume.DAT"));
  EXPECT_TRUE(IsQuickResumeFileName("C:\\x\\quickresume.dat"));
  EXPECT_FALSE(IsQuickResumeFileName("/a/quickresume.dat.bak"));
}

}  // namespace
}  // namespace torvex
