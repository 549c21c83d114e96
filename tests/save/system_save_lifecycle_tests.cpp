// The service: start-up, smoke test, recovery, save-data ID separation,
// write-mode switches and the section operations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/save_startup.h"
#include "runtime/save/system/data_id_separation.h"
#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/system/system_save_text.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

// Fixture whose helpers go through the service's own file functions and drop its cached copy on
// the way. A test can therefore tell what is on disk from what an earlier save left in memory.
class SystemSaveService : public SaveTest {
 protected:
  // Drops the cache before reading, so the record comes from the file's bytes. A failed read only
  // records a test failure: the caller still gets the record as Reset left it.
  SystemSaveData LoadFile(const std::string& path) {
    InvalidateSystemSaveCache(true);
    SystemSaveData r;
    r.Reset();
    EXPECT_TRUE(LoadSystemDataFile(path, &r)) << path;
    return r;
  }
  // Writes `r` in the given form without touching the configured write mode, so a test can have a
  // file in one form and a setting for another. The folder must exist first, and the cache is
  // dropped last so that the next service call meets the new file.
  void WriteRecord(const SystemSaveData& r, int mode) {
    ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
    ASSERT_TRUE(WriteSystemDataFile(SavePath(), r, mode));
    InvalidateSystemSaveCache(true);
  }
  static SystemSaveData WithFps(int fps, std::u16string_view id = u"") {
    SystemSaveData r;
    r.Reset();
    r.FPS = fps;
    r.SaveDataID = std::u16string(id);
    // The mask says which fields the record holds; a value without its bit counts as absent. The
    // ID bit is set for an empty ID too, so WithFps(45) holds an FPS and an empty ID.
    r.presenceMask = HasFps | HasSaveDataId;
    return r;
  }
};

// A fault hook answers false to make a file step fail; this one refuses each step on each path. It
// stays in force until SetFileFaultHook(nullptr), so that call has to come before the next write
// that should succeed.
bool FailAllWrites(FileStep, std::string_view) { return false; }

// The system save's own debug log, written only with diagnostics on, is set
// aside as systemsave_debug.old.log when a line would take it past the size
// of the engine's logs, and goes on in a fresh file.
TEST_F(SystemSaveService, ItsDebugLogIsSetAsideWhenFull) {
  const std::string log = m_program + "/systemsave_debug.log";
  SystemSaveDebugLog("[SystemSave] off\n");
  EXPECT_FALSE(std::filesystem::exists(log)) << "nothing without diagnostics";
  DiagLog::SetEnabled(true);
  {
    std::FILE* file = std::fopen(log.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Eight blocks of 1 MiB make 8388608 bytes, exactly 8 << 20. The file is full but not over, so
    // the very next line is the one that would take it past the limit.
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
  }
  SystemSaveDebugLog("[SystemSave] after the full file\n");
  // The old log keeps exactly its 8 MiB: the line that triggered the move went to the fresh file
  // and was not appended first.
  EXPECT_EQ(std::filesystem::file_size(m_program + "/systemsave_debug.old.log"), 8u << 20);
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(log, &text));
  EXPECT_NE(text.find("] [SystemSave] after the full file\n"), std::string::npos);
  // The fresh file holds that single line with its prefix; a copy of the old content would make it
  // far longer.
  EXPECT_LT(text.size(), 100u);
}

TEST_F(SystemSaveService, SmokeTestOnAFreshHomeLeavesAReadableFile) {
  EXPECT_EQ(RunSystemSaveSmokeTest(""), 0);
  EXPECT_EQ(SavePath(), m_program + "/save/systemdata.dat");
  const SystemSaveData r = LoadFile(SavePath());
  // Empty read flags and backlog leave no section in the text form.
  EXPECT_EQ(r.presenceMask, (0xF4FFFFu | 0x800FF0u) & ~(HasReadFlags | HasBacklog));
  EXPECT_EQ(r.StartupDialog, 1);
  EXPECT_TRUE(Logged("[SmokeTest] OK systemdata=\"" + SavePath() + "\""));
  // 0xFF is the first byte of the UTF-16 little-endian byte-order mark. The packed forms begin
  // with the letters SDAT instead, so byte 0 is enough to tell them apart.
  EXPECT_EQ(ReadBytes(SavePath())[0], 0xFF);  // plain text form
}

TEST_F(SystemSaveService, SmokeTestCompressedModeWritesContainerAndBackup) {
  EXPECT_EQ(RunSystemSaveSmokeTest("Z"), 0);
  const auto bytes = ReadBytes(SavePath());
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SDAT");
  // Byte 5 of the container tells its form: 4 here after "Z", and 1 in the tests below that choose
  // "C" or kWriteModeCrypto.
  EXPECT_EQ(bytes[5], 4);
  EXPECT_TRUE(IsExistingFileW(SavePath() + ".bak"));
}

// Brings down the create, load and save steps in turn. The exit code is one more than the number
// of the step that failed: load is step 2 and gives 3, save is step 3 and gives 4.
TEST_F(SystemSaveService, SmokeTestExitCodesNameTheFailedStep) {
  SetFileFaultHook(&FailAllWrites);
  EXPECT_EQ(RunSystemSaveSmokeTest(""), 2);
  EXPECT_TRUE(Logged("[SmokeTest] EnsureSystemSaveExists failed"));
  SetFileFaultHook(nullptr);

  SystemSaveSmokeHooks lose_file;
  // Runs between the steps: the file made by the first step is gone when the load looks for it, so
  // creation succeeds and only the load can fail.
  lose_file.before_step = [&](int step) {
    if (step == 2) RemoveFile(SavePath());
  };
  EXPECT_EQ(RunSystemSaveSmokeTest("", &lose_file), 3);
  EXPECT_TRUE(Logged("[SmokeTest] LoadSystemSave failed"));

  // An unchanged save is skipped, so the save step fails only on a file it
  // cannot read and a disk that refuses the new one.
  SystemSaveSmokeHooks fail_save;
  fail_save.before_step = [&](int step) {
    if (step != 3) return;
    WriteText(SavePath(), "SDAT\x03\x01 unreadable");
    SetFileFaultHook(&FailAllWrites);
  };
  // The garbage alone would be moved aside and rewritten, and refused writes alone would go
  // unnoticed on an unchanged save; together they leave the save step no way to succeed.
  EXPECT_EQ(RunSystemSaveSmokeTest("c", &fail_save), 4);
  EXPECT_TRUE(Logged("[SmokeTest] SaveSystemSave failed"));
}

TEST_F(SystemSaveService, FirstStartCreatesTheFileAndLoadReturnsIt) {
  WriteText(m_program + "/system_save_root.ini", "[SystemSave]\nSaveRoot=AppData\n");
  DisplayConfig display;
  // This value, the empty screen mode and monitor -3 are out of range on purpose. Creating the
  // file corrects them to 3, FALSE and 0, while the later SaveSystemSave stores the same values as
  // given.
  display.lanczos_lobes = 7;
  display.screen_mode.clear();
  display.core_count = 6;
  display.render_width = 800;
  ASSERT_TRUE(EnsureSystemSaveExists(display, false, -3));
  EXPECT_FALSE(IsExistingFileW(m_program + "/system_save_root.ini"));
  const SystemSaveData r = LoadFile(SavePath());
  EXPECT_EQ(r.presenceMask, 0xF4FFFFu & ~(HasReadFlags | HasBacklog));
  EXPECT_EQ(r.LanczosLobes, 3);
  EXPECT_EQ(r.TargetMonitorIndex, 0);
  EXPECT_EQ(r.ScreenMode, u"FALSE");

  DisplayConfig loaded;
  // Starts at the opposite of the stored value, as `monitor` starts at 5, so a load that left its
  // outputs alone would be caught.
  bool startup = true;
  int monitor = 5;
  ASSERT_TRUE(LoadSystemSave(&loaded, &startup, &monitor));
  EXPECT_EQ(loaded.core_count, 6);
  EXPECT_EQ(loaded.render_width, 800);
  EXPECT_FALSE(startup);
  EXPECT_EQ(monitor, 0);

  // Saves the same configuration over the existing file. The corrections seen at creation belong
  // to EnsureSystemSaveExists only, so 7, the empty mode and -3 must come back unchanged.
  ASSERT_TRUE(SaveSystemSave(display, true, -3));
  const SystemSaveData saved = LoadFile(SavePath());
  EXPECT_EQ(saved.TargetMonitorIndex, -3);
  EXPECT_EQ(saved.ScreenMode, u"");
  EXPECT_EQ(saved.LanczosLobes, 7);
}

TEST_F(SystemSaveService, WriteKeepsSectionsTheRecordLacks) {
  // Puts two sections in the file that the records written in the loop lack. The writer has to
  // fetch them from the old file, since the record alone would erase them.
  ASSERT_TRUE(SaveGameConfigVars({{"config.a", 1}}));
  ASSERT_TRUE(SaveReadFlags({7, 8}));
  for (int mode : {kWriteModeText, kWriteModeCompressed}) {
    SystemSaveData only_fps;
    only_fps.Reset();
    // Each pass writes another FPS, so the value read at the end shows which write came last. The
    // compressed pass is last and its mode value is 2, hence 24 + 2 = 26.
    only_fps.FPS = 24 + mode;
    only_fps.presenceMask = HasFps;
    DiagLog::SetEnabled(true);
    ASSERT_TRUE(WriteSystemDataFile(SavePath(), only_fps, mode));
    DiagLog::SetEnabled(false);
  }
  EXPECT_TRUE(Logged("補完 欠けていた区画=0x01200007"));
  const SystemSaveData r = LoadFile(SavePath());
  EXPECT_EQ(r.FPS, 26);
  ASSERT_EQ(r.GameConfigVars.size(), 1u);
  EXPECT_EQ(r.ReadFlags, (std::vector<std::uint64_t>{7, 8}));
}

TEST_F(SystemSaveService, UnreadableFileIsMovedAsideAndNewestReadableBackupRestored) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  const std::string folder = GetSaveFolderPath();
  // Three older bad copies: the newest unreadable, the next readable.
  auto make_bad = [&](const std::string& name, const std::vector<std::uint8_t>& bytes, int age_seconds) {
    // The copies are all made within moments of each other, so their modification times are set by
    // hand; a larger age means an older copy.
    WriteBytes(folder + name, bytes);
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age_seconds);
    std::filesystem::last_write_time(folder + name, when);
  };
  // Two real saves are written only to collect their bytes: FPS 40 becomes the oldest copy and FPS
  // 41 the middle one, so the FPS found after the restore names the copy that was used.
  WriteRecord(WithFps(40), kWriteModeCompressed);
  const auto oldest = ReadBytes(SavePath());
  WriteRecord(WithFps(41), kWriteModeCompressed);
  const auto second = ReadBytes(SavePath());
  make_bad("systemdata.dat.bad-load-20200101-000000", oldest, 300);
  make_bad("systemdata.dat.bad-load-20200101-000001", second, 200);
  make_bad("systemdata.dat.bad-load-20200101-000002", {'S', 'D', 'A', 'T', 9}, 100);
  // The compressed writes above left a .bak. Without it, only the .bad-load- copies can supply the
  // restored save.
  RemoveFile(SavePath() + ".bak");
  // The length is given because the text is binary data: 4 letters, 2 control bytes and the 7
  // letters of "garbage" make 13.
  WriteText(SavePath(), std::string("SDAT\x03\x04garbage", 13));

  ASSERT_TRUE(EnsureSystemSaveExists(DisplayConfig{}, true, 0));
  EXPECT_TRUE(Logged("EnsureSystemSaveExists: load failed, will try restore"));
  EXPECT_TRUE(Logged("restored from backup: \"" + folder + "systemdata.dat.bad-load-20200101-000001\""));
  // The newest copy, five bytes long, cannot be read, so the search goes on to the next one by
  // age, which holds 41, and does not reach the one with 40.
  EXPECT_EQ(LoadFile(SavePath()).FPS, 41);
  // The three prepared copies plus the broken save moved aside just now. The copy used for the
  // restore is still among them, so restoring copies it and does not move it.
  EXPECT_EQ(FilesStartingWith("systemdata.dat.bad-load-").size(), 4u);
}

TEST_F(SystemSaveService, BakIsUsedWhenNoBadCopyReadsAndRefusedForAnotherId) {
  SetSaveDataIdValue(u"A");
  // The compressed write also leaves a .bak with ID A and FPS 50. The first half of the test
  // restores from it, and the second half must refuse it once the ID is B.
  WriteRecord(WithFps(50, u"A"), kWriteModeCompressed);
  WriteText(SavePath(), "SDAT\x03\x04 broken");
  DisplayConfig display;
  bool startup = false;
  int monitor = 0;
  ASSERT_TRUE(LoadSystemSave(&display, &startup, &monitor));
  EXPECT_TRUE(Logged("restored from bak"));
  EXPECT_EQ(LoadFile(SavePath()).FPS, 50);

  // A .bak of another ID is refused with its message.
  SetSaveDataIdValue(u"B");
  WriteText(SavePath(), "SDAT\x03\x04 broken again");
  // With no .bad- copy that reads and a .bak of another ID, nothing is left to restore, so the
  // load itself reports failure.
  EXPECT_FALSE(LoadSystemSave(&display, &startup, &monitor));
  EXPECT_TRUE(Logged(".bak は別のデータ ID の物なので戻しません"));
}

TEST_F(SystemSaveService, SystemSaveOfAnotherIdIsMovedAsideWithCompanions) {
  // The file belongs to ID B while the game will start as ID A. The two files written next have no
  // ID of their own and must follow the system save.
  WriteRecord(WithFps(33, u"B"), kWriteModeText);
  const std::string folder = GetSaveFolderPath();
  WriteText(folder + "readflags.dat", "r");
  WriteText(folder + "gallerydata.dat", "g");
  SetSaveDataIdValue(u"A");
  DiagLog::SetEnabled(true);
  DisplayConfig display;
  bool startup = false;
  int monitor = 0;
  EXPECT_TRUE(StartUpSystemSave(&display, &startup, &monitor));
  DiagLog::SetEnabled(false);
  const auto moved = FilesStartingWith("systemdata.dat.otherid-");
  ASSERT_EQ(moved.size(), 1u);
  // Cuts off the 14 characters of "systemdata.dat" and keeps the rest, from ".otherid-" on. The
  // companions must carry the very same ending, so that the three files can be recognised as one
  // set.
  const std::string suffix = moved[0].substr(std::string("systemdata.dat").size());
  EXPECT_TRUE(IsExistingFileW(folder + "readflags.dat" + suffix));
  EXPECT_TRUE(IsExistingFileW(folder + "gallerydata.dat" + suffix));
  const SystemSaveData fresh = LoadFile(SavePath());
  EXPECT_EQ(fresh.SaveDataID, u"A");
  // FPS 60 instead of 33 shows that the new file starts from defaults and takes nothing from the
  // save of the other ID.
  EXPECT_EQ(fresh.FPS, 60);

  // Same ID, or a file without an ID: adopted unchanged.
  EXPECT_FALSE(SeparateOtherDataIdSystemData());
  SetSaveDataIdValue(u"a");  // letter case matters
  ResetDataIdCheckForTests();
  EXPECT_TRUE(SeparateOtherDataIdSystemData());
}

TEST_F(SystemSaveService, WriteModeWordsAndConversions) {
  WriteRecord(WithFps(45), kWriteModeText);
  // An unknown word and a word with a leading space are both refused, and a refusal leaves the
  // mode in force as it was. Upper and lower case are both accepted, as "C" here and "c" in the
  // batch test show.
  EXPECT_FALSE(SetSaveDataModeFromString("zstd"));
  EXPECT_FALSE(SetSaveDataModeFromString(" z"));
  EXPECT_EQ(GetSystemSaveWriteMode(), kWriteModeText);
  // Choosing a mode converts an existing file at once, with no save in between: byte 5 changes
  // right after this call, and the FPS must survive the way there and back.
  ASSERT_TRUE(SetSaveDataModeFromString("C"));
  EXPECT_EQ(ReadBytes(SavePath())[5], 1);
  EXPECT_EQ(LoadFile(SavePath()).FPS, 45);
  ASSERT_TRUE(SetSaveDataModeFromString(""));
  EXPECT_EQ(ReadBytes(SavePath())[0], 0xFF);
  EXPECT_EQ(LoadFile(SavePath()).FPS, 45);

  // A conversion that cannot be written leaves the old form in place.
  const auto before = ReadBytes(SavePath());
  SetFileFaultHook(&FailAllWrites);
  SetSaveDataMode(kWriteModeCompressed);
  // The hook goes before the checks, but the mode stays compressed although the file does not; the
  // comparison below is about the file's bytes alone.
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(Logged("SetSaveDataMode: convert failed"));
  EXPECT_EQ(ReadBytes(SavePath()), before);

  // A redirect stub is never converted.
  SystemSaveData stub;
  stub.Reset();
  stub.SaveRedirectPath = u"/elsewhere";
  stub.presenceMask = HasSaveRedirect;
  // The mode goes back to text before the stub is written. The switch to crypto after it is then a
  // real change of mode that meets the stub in place and must leave it as text.
  SetSaveDataMode(kWriteModeText);
  WriteRecord(stub, kWriteModeText);
  SetSaveDataMode(kWriteModeCrypto);
  EXPECT_EQ(ReadBytes(SavePath())[0], 0xFF);
}

// A mode set while a run of the Config script is open takes effect for later
// writes but leaves the file in its form: the location may still move.
TEST_F(SystemSaveService, ModeSetInsideALocationBatchDoesNotConvertTheFile) {
  WriteRecord(WithFps(45), kWriteModeText);
  const auto before = ReadBytes(SavePath());
  BeginSaveLocationBatch();
  EXPECT_TRUE(SetSaveDataModeFromString("c"));
  EXPECT_EQ(ReadBytes(SavePath()), before);
  // Closing the batch does not make up for the skipped conversion either: the mode is crypto and
  // the file still text until the next save writes it.
  EndSaveLocationBatch();
  EXPECT_EQ(GetSystemSaveWriteMode(), kWriteModeCrypto);
  EXPECT_EQ(ReadBytes(SavePath()), before);
  WindowConfig window;
  window.fps = 30;
  ASSERT_TRUE(SaveWindowSettings(window));
  EXPECT_EQ(ReadBytes(SavePath())[5], 1) << "the next write uses the mode";
}

TEST_F(SystemSaveService, ComparingSavesClampAndSkipUnchangedContent) {
  // Both values are outside their range, one above and one below, and are brought to the nearest
  // end: 7 becomes 3 and -1 becomes 0.
  ASSERT_TRUE(SaveScaleSettings(7, -1));
  std::int32_t scale = -1;
  std::int32_t aspect = -1;
  ASSERT_TRUE(LoadScaleSettings(&scale, &aspect));
  EXPECT_EQ(scale, 3);
  EXPECT_EQ(aspect, 0);

  WindowConfig window;
  // FPS is held between 1 and 1000, so 0 is stored as 1 and 5000 as 1000.
  window.fps = 0;
  ASSERT_TRUE(SaveWindowSettings(window));
  EXPECT_EQ(LoadFile(SavePath()).FPS, 1);
  window.fps = 5000;
  ASSERT_TRUE(SaveWindowSettings(window));
  EXPECT_EQ(LoadFile(SavePath()).FPS, 1000);

  // A word that is not known is replaced by Dynamic, while a known one keeps the case it was typed
  // in. A change of case alone therefore counts as a change and is written; an empty word is
  // refused.
  ASSERT_TRUE(SaveMenuBarMode("Full"));
  EXPECT_EQ(LoadFile(SavePath()).MenuBarMode, u"Dynamic");
  ASSERT_TRUE(SaveMenuBarMode("alwaysshow"));
  EXPECT_EQ(LoadFile(SavePath()).MenuBarMode, u"alwaysshow");
  ASSERT_TRUE(SaveMenuBarMode("AlwaysShow"));
  EXPECT_EQ(LoadFile(SavePath()).MenuBarMode, u"AlwaysShow");
  EXPECT_FALSE(SaveMenuBarMode(""));

  GraphicsSettings graphics;
  graphics.gpu_preference = 9;
  graphics.adapter_name = u"lavapipe";
  ASSERT_TRUE(SaveGraphicsSettings(graphics));
  std::int64_t time_before = 0;
  std::int64_t size = 0;
  // The file's time is taken before the same settings are saved again. An equal time afterwards
  // shows that the file was not rewritten, and the log line confirms that the save was skipped on
  // purpose.
  ASSERT_TRUE(GetFileStamp(SavePath(), &time_before, &size));
  DiagLog::SetEnabled(true);
  ASSERT_TRUE(SaveGraphicsSettings(graphics));
  DiagLog::SetEnabled(false);
  EXPECT_TRUE(Logged("書込省略 tag=SaveGraphicsSettings（中身が同じ）"));
  std::int64_t time_after = 0;
  ASSERT_TRUE(GetFileStamp(SavePath(), &time_after, &size));
  EXPECT_EQ(time_after, time_before);
  GraphicsSettings loaded;
  ASSERT_TRUE(LoadGraphicsSettings(&loaded));
  EXPECT_EQ(loaded.gpu_preference, 0);

  ClearLog();
  DiagLog::SetEnabled(true);
  // A client size needs both sides above zero. The refusal comes before the line that logs the
  // size, so that text must be missing from the log just cleared.
  EXPECT_FALSE(SaveWindowClientSize(1280, 0));
  DiagLog::SetEnabled(false);
  EXPECT_FALSE(Logged("窓の実寸"));
}

// An unchanged save leaves the file alone (same inode, same time); a changed
// one replaces it through the atomic write, whose steps are timed in the log.
TEST_F(SystemSaveService, UnchangedSaveKeepsTheFileAndAChangedOneReplacesIt) {
  // Identifies one particular file on disk. A write that goes through a temporary file and a
  // rename gives the name a new inode, even if the time were too coarse to differ.
  struct FileId {
    ino_t inode = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileId&) const = default;
  };
  auto id_of = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The seconds are widened to 64 bits before they are multiplied, so the sum in nanoseconds
    // fits.
    return FileId{st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  };
  for (const int mode : {kWriteModeText, kWriteModeCrypto, kWriteModeCompressed}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
    SetSaveDataMode(mode);
    ASSERT_TRUE(SavePersistFlags({SavedVar{"seen", 1}}));
    ASSERT_TRUE(SaveReadFlags({11, 12, 13}));
    const FileId before = id_of(SavePath());
    ClearLog();
    DiagLog::SetEnabled(true);
    // The same two sections are saved again in the other order. Neither may cause a write, so both
    // the file's identity and the log of timed writes must stay as they were.
    ASSERT_TRUE(SaveReadFlags({11, 12, 13}));
    ASSERT_TRUE(SavePersistFlags({SavedVar{"seen", 1}}));
    DiagLog::SetEnabled(false);
    EXPECT_EQ(id_of(SavePath()), before);
    EXPECT_FALSE(Logged("[計測] 書込")) << Log();

    ClearLog();
    DiagLog::SetEnabled(true);
    ASSERT_TRUE(SaveReadFlags({11, 12, 14}));
    DiagLog::SetEnabled(false);
    // The new file exists beside the old one until the rename, so the two cannot share an inode
    // number.
    EXPECT_NE(id_of(SavePath()).inode, before.inode);
    EXPECT_TRUE(Logged("[計測] 書込 systemdata.dat ")) << Log();
    for (const char* step : {" 書き ", "ms fsync ", "ms 改名 ", "ms フォルダ fsync "}) EXPECT_TRUE(Logged(step)) << step;
    const SystemSaveData r = LoadFile(SavePath());
    EXPECT_EQ(r.ReadFlags, (std::vector<std::uint64_t>{11, 12, 14}));
    ASSERT_EQ(r.PersistFlags.size(), 1u);
    // Removes the save and its .bak and forgets the cache, so that the next mode starts from
    // nothing and cannot read or restore what this one wrote.
    RemoveFile(SavePath());
    RemoveFile(SavePath() + ".bak");
    InvalidateSystemSaveCache(true);
  }
}

// Holds the worker's write of the system save before its rename until the
// test lets it go; fails its flush when asked to.
std::atomic<bool> g_hold_rename{false};
// Atomic, as is the flag above: the test thread sets them while the thread doing the write reads
// them inside the hook.
std::atomic<bool> g_fail_flush{false};
// Acts only on the system save's own path and lets other files, its .bak among them, pass. While
// the rename is held the writing thread spins here, so the test must clear g_hold_rename before it
// waits for that write, or neither would go on.
bool HoldOrFailSystemSave(FileStep step, std::string_view path) {
  if (!path.ends_with("/systemdata.dat")) return true;
  if (step == FileStep::kFlush && g_fail_flush.load()) return false;
  while (step == FileStep::kRename && g_hold_rename.load()) std::this_thread::yield();
  return true;
}

// The persistent flags are written behind the frame: the save answers while
// its worker still waits for the disk, the file is the old one whole until
// the rename, and whoever reads the system save next waits for the write and
// sees it. A write that fails there is logged and leaves the old file.
TEST_F(SystemSaveService, PersistentFlagsAreWrittenBehindAndTheNextReaderWaitsForThem) {
  for (const int mode : {kWriteModeText, kWriteModeCompressed}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
    SetSaveDataMode(mode);
    const std::string path = SavePath();  // asking for it waits for the write
    ASSERT_TRUE(SavePersistFlags({SavedVar{"sys.old", 1}}));
    // Waits for the worker, so that `before` is the finished file and not the state ahead of a
    // write still under way.
    FinishSystemSaveWrites();
    const std::vector<std::uint8_t> before = ReadBytes(path);
    ASSERT_FALSE(before.empty());

    // The compressed form reads its bytes back: it writes them itself.
    g_hold_rename = mode == kWriteModeText;
    SetFileFaultHook(&HoldOrFailSystemSave);
    ASSERT_TRUE(SavePersistFlags({SavedVar{"sys.new", 2}}));
    if (mode == kWriteModeText) {
      EXPECT_EQ(ReadBytes(path), before) << "not yet renamed";
      // The load has to run on a thread of its own: it blocks until the held rename is done, and
      // only this thread can release it. Called directly, it would wait forever.
      std::future<std::vector<SavedVar>> reader = std::async(std::launch::async, [] {
        std::vector<SavedVar> flags;
        LoadPersistFlags(&flags);
        return flags;
      });
      EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
          << "a reader must wait for the write";
      // Released before get(), which otherwise would wait for a reader that waits for the rename.
      g_hold_rename = false;
      const std::vector<SavedVar> flags = reader.get();
      ASSERT_EQ(flags.size(), 1u);
      EXPECT_EQ(flags[0].name, "sys.new");
    }
    g_hold_rename = false;
    FinishSystemSaveWrites();
    EXPECT_EQ(LoadFile(path).PersistFlags.size(), 1u);
    EXPECT_EQ(LoadFile(path).PersistFlags[0].name, "sys.new");

    const std::vector<std::uint8_t> written = ReadBytes(path);
    ASSERT_NE(written, before);
    ClearLog();
    g_fail_flush = true;
    // Behind the frame the answer is true; the failure is logged when waited for.
    EXPECT_EQ(SavePersistFlags({SavedVar{"sys.lost", 3}}), mode == kWriteModeText);
    // Must come before the flag is cleared: the worker may not have reached its flush yet, and
    // with the flag down that write would succeed. The wait also ensures that the failure is in
    // the log when it is looked for.
    FinishSystemSaveWrites();
    g_fail_flush = false;
    SetFileFaultHook(nullptr);
    if (mode == kWriteModeText) EXPECT_TRUE(Logged("[SystemSave] SavePersistFlags: write failed")) << Log();
    EXPECT_EQ(ReadBytes(path), written);
    RemoveFile(SavePath());
    RemoveFile(SavePath() + ".bak");
    InvalidateSystemSaveCache(true);
  }
}

// Saves inside a batch are one write at its close; loads in between see them,
// the file does not, and a batch that changed nothing writes nothing.
TEST_F(SystemSaveService, BatchedSavesAreOneWriteAtTheClose) {
  // Counts the timed writes of the system save by searching the log for their common beginning,
  // resuming one character past each hit.
  auto writes_logged = [this] {
    const std::string log = Log();
    const std::string line = "[計測] 書込 systemdata.dat ";
    std::size_t count = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  };
  for (const int mode : {kWriteModeText, kWriteModeCompressed}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
    SetSaveDataMode(mode);
    ASSERT_TRUE(SaveReadFlags({1}));
    const std::vector<std::uint8_t> before = ReadBytes(SavePath());
    ClearLog();
    DiagLog::SetEnabled(true);
    {
      SystemSaveBatch batch;
      EXPECT_TRUE(IsSystemSaveBatchOpen());
      ASSERT_TRUE(SaveBacklogBlob({7, 8, 9}));
      {
        // A batch inside another one writes nothing when it closes; its change joins the others
        // and waits for the outer one. That is why no write is counted until the outer block ends.
        SystemSaveBatch inner;
        ASSERT_TRUE(SaveReadFlags({1, 2}));
      }
      ASSERT_TRUE(SavePersistFlags({SavedVar{"seen", 1}}));
      std::vector<std::uint64_t> flags;
      // Loads inside the batch answer from the pending record, so {1, 2} is visible here while the
      // file still holds {1}.
      ASSERT_TRUE(LoadReadFlags(&flags));
      EXPECT_EQ(flags, (std::vector<std::uint64_t>{1, 2}));
      EXPECT_EQ(ReadBytes(SavePath()), before);
      EXPECT_EQ(writes_logged(), 0u);
    }
    EXPECT_FALSE(IsSystemSaveBatchOpen());
    EXPECT_EQ(writes_logged(), 1u) << Log();
    // All three sections must be there, whether saved before, inside or after the inner batch: the
    // single write carries the sum of the changes and not only the last one.
    SystemSaveData r = LoadFile(SavePath());
    EXPECT_EQ(r.ReadFlags, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(r.BacklogBlob, (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_EQ(r.PersistFlags.size(), 1u);

    ClearLog();
    {
      // The batch compares as single saves do: both sections equal what is stored, so its close
      // has nothing to write.
      SystemSaveBatch unchanged;
      ASSERT_TRUE(SaveReadFlags({1, 2}));
      ASSERT_TRUE(SaveBacklogBlob({7, 8, 9}));
    }
    DiagLog::SetEnabled(false);
    EXPECT_EQ(writes_logged(), 0u) << Log();
    RemoveFile(SavePath());
    RemoveFile(SavePath() + ".bak");
    InvalidateSystemSaveCache(true);
  }
}

TEST_F(SystemSaveService, StoredValuesAreCheckedOnLoad) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  // Written by hand past the service, so the values have met none of the checks a save makes; the
  // loads have to catch them.
  WriteText(SavePath(), "[Window]\nFPS=0\nClientWidth=0\nClientHeight=720\n[Graphics]\nGpuPreference=5\n");
  WindowConfig window;
  ASSERT_TRUE(LoadWindowSettings(&window));
  EXPECT_EQ(window.fps, 1);
  // The outputs start at 5 so that the check below can show a refused load leaves them alone.
  std::int32_t w = 5;
  std::int32_t h = 5;
  DiagLog::SetEnabled(true);
  EXPECT_FALSE(LoadWindowClientSize(&w, &h));
  DiagLog::SetEnabled(false);
  // The text is width x height, 0 by 720, and no hexadecimal number. One bad side is enough to
  // refuse the pair, although 720 alone would do.
  EXPECT_TRUE(Logged("値が不正 0x720"));
  EXPECT_EQ(w, 5);
  GraphicsSettings graphics;
  ASSERT_TRUE(LoadGraphicsSettings(&graphics));
  EXPECT_EQ(graphics.gpu_preference, 0);
}

TEST_F(SystemSaveService, MergingSavesKeepTheFileFormAndMoveUnreadableFilesAside) {
  std::vector<std::uint8_t> blob;
  // With no file at all the two loads answer differently: the backlog succeeds and is empty, while
  // the config variables report failure and leave the caller's list as it was.
  EXPECT_TRUE(LoadBacklogBlob(&blob));
  EXPECT_TRUE(blob.empty());
  std::vector<SavedVar> vars = {{"keep", 1}};
  EXPECT_FALSE(LoadGameConfigVars(&vars));
  EXPECT_EQ(vars.size(), 1u);

  SetSaveDataMode(kWriteModeCrypto);
  ASSERT_TRUE(SaveBacklogBlob({1, 2, 3}));
  EXPECT_EQ(ReadBytes(SavePath())[5], 1);  // missing file: configured mode
  RemoveFile(SavePath());
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  // A plain text file is put in place while the configured mode is crypto, to tell savers that
  // keep the form they find from the one that applies the configured mode.
  WriteText(SavePath(), "[Window]\nFPS=30\n");
  ASSERT_TRUE(SaveBacklogBlob({4, 5}));
  EXPECT_NE(ReadBytes(SavePath())[0], 'S');  // plain text stays plain text
  // This save packs the file and so also leaves a .bak with FPS, backlog and config.b; the
  // recovery further down depends on it.
  ASSERT_TRUE(SaveGameConfigVars({{"config.b", 2}}));
  EXPECT_EQ(ReadBytes(SavePath())[5], 1);  // configured mode for config variables
  const SystemSaveData r = LoadFile(SavePath());
  EXPECT_EQ(r.BacklogBlob, (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(r.FPS, 30);

  // An unreadable file is moved aside; the rewrite starts from the .bak of
  // the last packed write, so the backup's sections are not lost.
  WriteText(SavePath(), "SDAT\x03\x01 unreadable");
  ASSERT_TRUE(SaveReadFlags({9}));
  EXPECT_EQ(FilesStartingWith("systemdata.dat.bad-save-").size(), 1u);
  const SystemSaveData rebuilt = LoadFile(SavePath());
  EXPECT_EQ(rebuilt.ReadFlags, std::vector<std::uint64_t>{9});
  // config.b was in neither the unreadable file nor the call that saved the read flags, so it can
  // only have come from the .bak.
  EXPECT_EQ(rebuilt.GameConfigVars, (std::vector<SavedVar>{{"config.b", 2}}));
  EXPECT_TRUE(Logged("restored from bak"));

  // Without a .bak the fresh record holds the identity and the section.
  RemoveFile(SavePath() + ".bak");
  WriteText(SavePath(), "SDAT\x03\x01 unreadable");
  ASSERT_TRUE(SaveReadFlags({8}));
  const SystemSaveData fresh = LoadFile(SavePath());
  EXPECT_EQ(fresh.ReadFlags, std::vector<std::uint64_t>{8});
  EXPECT_TRUE(fresh.GameConfigVars.empty());
  EXPECT_EQ(fresh.presenceMask & kIdentityBits, 0x7u);  // no save-data ID set
}

TEST_F(SystemSaveService, FontSettingsMoveFromTheOlderFile) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  const std::string legacy = GetSaveFolderPath() + "fontsettings.ini";
  EXPECT_EQ(GetLegacyFontSettingsPath(), legacy);
  // Sets only family, bold and colour. DropShadow is missing on purpose: it must keep its default
  // of true when the older file is read.
  WriteText(legacy, "[FontSettings]\nFontFamily=Old Font\nBold=1\nStyleColor=\"#112233\"\n");
  FontSettings font;
  ASSERT_TRUE(LoadFontSettings(&font));
  EXPECT_EQ(font.FontFamily, "Old Font");
  EXPECT_TRUE(font.Bold);
  EXPECT_TRUE(font.DropShadow);

  SetFileFaultHook(&FailAllWrites);
  // The older file is removed only after the new save has been written. If a failed save removed
  // it, the player's font settings would be in neither place.
  EXPECT_FALSE(SaveFontSettings(font));
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(IsExistingFileW(legacy));
  font.FontFamily = "New Font";
  ASSERT_TRUE(SaveFontSettings(font));
  EXPECT_FALSE(IsExistingFileW(legacy));
  FontSettings back;
  ASSERT_TRUE(LoadFontSettings(&back));
  EXPECT_EQ(back.FontFamily, "New Font");
  EXPECT_TRUE(Logged("loaded from systemdata.dat"));
}

TEST_F(SystemSaveService, WindowRectOnAnUnreadableFileStartsFromTheIdentity) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  WriteText(SavePath(), "SDAT\x03\x02 junk");
  // There is no .bak and no earlier copy here, so the rewritten file can hold only the identity
  // and this one section, which the exact mask below checks.
  ASSERT_TRUE(SaveWindowRect(WindowRect{1, 2, 3, 4}));
  EXPECT_EQ(FilesStartingWith("systemdata.dat.bad-save-").size(), 1u);
  WindowRect rect;
  ASSERT_TRUE(LoadWindowRect(&rect));
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(LoadFile(SavePath()).presenceMask, kIdentityBits | HasWindowRect);
}

TEST_F(SystemSaveService, BadCopyNamesCountUpAndStopAfterTen) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  int moved = 0;
  for (int i = 0; i < 11; ++i) {
    WriteText(SavePath(), "x");
    // Each round puts a new file in place and moves it aside. The names carry a time in seconds,
    // so moves within one second collide and have to count up; after ten names the move gives up.
    if (BackupBadSystemData(SavePath(), "load")) ++moved;
  }
  // All eleven within one second is the usual case; a second boundary only
  // lets more through.
  EXPECT_GE(moved, 10);
  if (moved == 10) {
    EXPECT_TRUE(Logged("too many name collisions"));
  }
  EXPECT_FALSE(BackupBadSystemData(m_root + "/none", "load"));
  // Deleting a file that is not there counts as success, since the result is the same; a folder is
  // refused and stays.
  EXPECT_TRUE(DeleteFileIfExists(m_root + "/none"));
  EXPECT_FALSE(DeleteFileIfExists(m_root));
}

TEST_F(SystemSaveService, CacheNoticesAChangeByAnotherProgram) {
  WriteRecord(WithFps(20), kWriteModeText);
  SystemSaveData r;
  r.Reset();
  // Loads directly and not through LoadFile, which would drop the cache first. The cache has to be
  // filled here and then notice by itself that the file has changed.
  ASSERT_TRUE(LoadSystemDataFile(SavePath(), &r));
  EXPECT_TRUE(IsSystemSaveCacheValid(SavePath()));
  WriteText(SavePath(), "[Window]\nFPS=21\n");
  EXPECT_FALSE(IsSystemSaveCacheValid(SavePath()));
  ASSERT_TRUE(LoadSystemDataFile(SavePath(), &r));
  EXPECT_EQ(r.FPS, 21);
}

TEST_F(SystemSaveService, StartupStepCreatesThenLoadsIntoTheConfiguration) {
  // The first start answers false because there was nothing to load, yet it leaves a new file
  // behind; the second call below finds that file and answers true.
  EXPECT_FALSE(LoadSystemSaveForStartup());
  ASSERT_TRUE(IsExistingFileW(SavePath()));
  WindowConfig window;
  window.fps = 90;
  ASSERT_TRUE(SaveWindowSettings(window));
  ASSERT_TRUE(SaveWindowClientSize(1024, 576));
  // Starts from the current configuration, so the core count is the one display value that differs
  // when the whole record is saved.
  DisplayConfig display = GetConfigState().GetDisplayConfig();
  display.core_count = 12;
  ASSERT_TRUE(SaveSystemSave(display, false, 1));
  // Carries the stored sections into the shared configuration: the values checked below were saved
  // by three separate calls, and this single load must bring them all over.
  EXPECT_TRUE(LoadSystemSaveForStartup());
  EXPECT_EQ(GetConfigState().GetDisplayConfig().core_count, 12);
  EXPECT_FALSE(GetConfigState().GetStartupConfig().startup_dialog);
  EXPECT_EQ(GetConfigState().GetWindowConfig().fps, 90);
  EXPECT_EQ(GetConfigState().GetWindowConfig().saved_client_width, 1024);
}

TEST_F(SystemSaveService, CopyFolderTreeNeverOverwrites) {
  const std::string from = m_root + "/from/";
  const std::string to = m_root + "/to/";
  std::filesystem::create_directories(from + "sub");
  WriteText(from + "a.dat", "new");
  WriteText(from + "sub/b.dat", "b");
  std::filesystem::create_directories(to);
  WriteText(to + "a.dat", "old");
  // Reports success although a.dat was skipped: a file already at the target is kept and is no
  // error. Missing subfolders are created on the way, as sub/b.dat shows.
  EXPECT_TRUE(CopyFolderTree(from, to));
  std::string text;
  ReadWholeFileText(to + "a.dat", &text);
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(IsExistingFileW(to + "sub/b.dat"));
}

}  // namespace
}  // namespace torvex::test
