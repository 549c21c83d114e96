// Slot operations (state, texts, summary, copy, move, swap, delete, newest
// slot) with injected file faults, save series, thumbnails and the read-flag
// export.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/thumbnails.h"
#include "platform/file_read_observer.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/save/slots/slot_series.h"
#include "save_test_support.h"

namespace torvex {
namespace {

// Matched as a substring of the path, so part of a file name is enough; an empty string is found
// in every path and would fail every rename.
std::string g_fail_path;  // the rename into this file fails

// Returning false makes the step fail. Every step other than a rename passes, so a save gets as
// far as its temporary data and fails only when that data should become the slot file.
bool FailRenameInto(FileStep step, std::string_view path) {
  return !(step == FileStep::kRename && path.find(g_fail_path) != std::string_view::npos);
}

// A slot file's flush held until the caller's work has run, for at most 5 s:
// whether it was let go by that work.
std::mutex g_hold_mutex;
// Signalled by the caller's work once g_work_ran is set. The flag and the signal are both needed:
// if the work finishes before the flush begins to wait, the flag alone lets the wait return at
// once.
std::condition_variable g_hold_changed;
bool g_work_ran = false;
// Holds the result of the wait: true when g_work_ran was seen, false when the five seconds ran out
// first.
bool g_flush_saw_work = false;
// wait_for gives up g_hold_mutex while it sleeps, which lets the work take the same mutex and set
// its flag. The hook returns true even after a timeout, so the write still completes and the test
// fails on g_flush_saw_work and does not hang.
bool HoldSlotFlushForTheWork(FileStep step, std::string_view path) {
  if (step == FileStep::kFlush && path.find("quicksave01.dat") != std::string_view::npos) {
    std::unique_lock<std::mutex> lock(g_hold_mutex);
    g_flush_saw_work = g_hold_changed.wait_for(lock, std::chrono::seconds(5), [] { return g_work_ran; });
  }
  return true;
}

// The names files were renamed to (the flushing worker renames too).
std::mutex g_renames_mutex;
std::vector<std::string> g_renames;
// Keeps what follows the last slash. For a path with no slash, find_last_of gives npos, and npos +
// 1 wraps to 0, so the whole path is kept.
bool RecordRename(FileStep step, std::string_view path) {
  if (step == FileStep::kRename) {
    const std::lock_guard<std::mutex> lock(g_renames_mutex);
    g_renames.emplace_back(path.substr(path.find_last_of('/') + 1));
  }
  return true;
}

// Fixture that puts a small synthetic frame behind the thumbnail code and resets the process-wide
// save state after each test, so that no hook, pending picture, series or override reaches the
// next one.
class SlotOps : public test::SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    SaveServiceHooks hooks;
    // A 4 x 2 frame, blue first, with a tight pitch of 16 bytes. The first byte of pixel i is i,
    // so row 0 holds 0 to 3 and row 1 holds 4 to 7, and a scaled pixel shows which source pixel it
    // came from. The pixels live only until the callback returns.
    hooks.readFrame = [](std::uint32_t, const std::function<void(const ShownFramePixels&)>& use) {
      std::vector<std::uint8_t> px;
      for (int i = 0; i < 8; ++i) px.insert(px.end(), {std::uint8_t(i), 0, 0, 255});
      use(ShownFramePixels{px.data(), 4, 2, 16, false});
      return true;
    };
    SetSaveServiceHooks(std::move(hooks));
  }
  void TearDown() override {
    // Hooks set by a test may capture its local variables by reference, so they must be gone
    // before anything else can call them.
    SetSaveServiceHooks({});
    ClearPendingThumbnail();
    ClearSaveSeriesForTests();
    GetThumbnailOverride() = ThumbnailOverride();
    SaveTest::TearDown();
  }
  // A failed ASSERT in this helper records the failure and returns from the helper only; the
  // calling test runs on.
  void Save(int slot, const std::string& script) { ASSERT_TRUE(SaveSlot::SaveState(slot, script, "*l", {}, 1)); }
  std::string ScriptOf(int slot) {
    SaveBlob blob;
    return LoadSaveSlotBlob(slot, &blob) ? blob.scenarioPath : "<none>";
  }
};

TEST_F(SlotOps, StateSaveKeepsTextsAndThumbnail) {
  ASSERT_TRUE(SetSaveSlotValue(1, "title", "one"));
  EXPECT_TRUE(SaveSlotExists(1)) << "a slot with only a text exists";
  ASSERT_TRUE(SetSaveSlotValue(1, "title", "two"));
  // With 0 x 0 the default size is used: the checks below expect 320 wide and 320 x 180 x 4 =
  // 230400 bytes.
  ASSERT_TRUE(SaveSlotThumbnail(1, 0, 0));
  // Set before the state save so that the slot is stamped with this id; the later switch to
  // another id then makes the same file count as absent.
  SetSaveDataIdValue(u"full");
  Save(1, "scenario/a.txt");
  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(1, &blob));
  EXPECT_EQ(GetSaveSlotValue(1, "title"), "two");
  EXPECT_EQ(GetSaveSlotValue(1, "__dataId__"), "full");
  // A time in the form "2026/01/01 10:00:00" has 19 characters.
  EXPECT_EQ(GetSlotTimestamp(1).size(), 19u);
  EXPECT_EQ(blob.thumbWidth, 320u);
  EXPECT_EQ(blob.thumbPixels.size(), 230400u);
  SetSaveDataIdValue(u"trial");
  EXPECT_FALSE(SaveSlotExists(1));
  EXPECT_EQ(GetNewestSaveSlot(), -1);

  {
    SaveServiceHooks hooks;
    // This replaces the whole hook set, the fixture's frame reader included; from here on the test
    // saves nothing that needs a picture.
    hooks.sceneReplayActive = [] { return true; };
    SetSaveServiceHooks(std::move(hooks));
  }
  EXPECT_FALSE(SaveSlot::SaveState(2, "scenario/a.txt", "*l", {}, 1));
  EXPECT_TRUE(Logged("[SaveSlot] SaveState: 回想中なので書かない: slot 2"));
  EXPECT_FALSE(SaveSlot::SaveState(GetSaveSlotCount(), "scenario/a.txt", "*l", {}, 1));
}

TEST_F(SlotOps, UnreadableSlotIsNeverOverwritten) {
  // The path exists but cannot be read as a file, which must not be taken for an empty slot. A
  // text write is refused too, since it has to keep what the slot already holds.
  ASSERT_TRUE(CreateFolderTree(GetSaveSlotPath(3)));  // a folder where the file should be
  EXPECT_FALSE(SaveSlot::SaveState(3, "scenario/a.txt", "*l", {}, 1));
  EXPECT_TRUE(Logged("[SaveSlot] SaveState: 既存のセーブが読めないので書きません: slot 3"));
  EXPECT_FALSE(SetSaveSlotValue(3, "k", "v"));
}

TEST_F(SlotOps, CopyMoveSwapDeleteKeepAConsistentSetUnderFaults) {
  Save(0, "scenario/a.txt");
  Save(1, "scenario/b.txt");
  // Slot 2 is empty here, so copying a slot onto itself succeeds without needing a source file.
  EXPECT_TRUE(CopySlot(2, 2));
  EXPECT_FALSE(CopySlot(5, 6)) << "no source file";

  // Only renames into slot 2's file fail. The copy and the move both end there, so the target must
  // stay empty and the move must not delete its source.
  g_fail_path = GetFileName(GetSaveSlotPath(2));
  SetFileFaultHook(&FailRenameInto);
  EXPECT_FALSE(CopySlot(0, 2));
  EXPECT_FALSE(MoveSlot(0, 2));
  EXPECT_EQ(ScriptOf(0), "scenario/a.txt") << "a failed move keeps the source";
  EXPECT_EQ(ScriptOf(2), "<none>");
  EXPECT_TRUE(Logged("[SaveSlot] CopySlot: 書き込みに失敗（コピー先は元のまま）"));

  // The second half of a swap fails: the first half is put back.
  g_fail_path = GetFileName(GetSaveSlotPath(1));
  EXPECT_FALSE(SwapSlots(0, 1));
  EXPECT_EQ(ScriptOf(0), "scenario/a.txt");
  EXPECT_EQ(ScriptOf(1), "scenario/b.txt");
  // The same swap with the other slot as the failing target. Whichever of the two files is written
  // first, both slots must end with their own contents.
  g_fail_path = GetFileName(GetSaveSlotPath(0));
  EXPECT_FALSE(SwapSlots(0, 1));
  EXPECT_EQ(ScriptOf(0), "scenario/a.txt");
  EXPECT_EQ(ScriptOf(1), "scenario/b.txt");
  SetFileFaultHook(nullptr);

  ASSERT_TRUE(SwapSlots(0, 1));
  EXPECT_EQ(ScriptOf(0), "scenario/b.txt");
  EXPECT_EQ(ScriptOf(1), "scenario/a.txt");
  // Slot 4 is empty, so there is nothing to bring back and slot 1 must end without a file, not
  // with an empty save.
  ASSERT_TRUE(SwapSlots(1, 4)) << "with an empty slot the file moves";
  EXPECT_EQ(ScriptOf(1), "<none>");
  EXPECT_EQ(ScriptOf(4), "scenario/a.txt");
  ASSERT_TRUE(MoveSlot(4, 5));
  EXPECT_EQ(ScriptOf(4), "<none>");
  EXPECT_EQ(ScriptOf(5), "scenario/a.txt");
  EXPECT_FALSE(SwapSlots(6, 7)) << "two empty slots";

  ASSERT_TRUE(ClearSaveSlotState(5));
  EXPECT_EQ(ScriptOf(5), "") << "state gone, slot still there";
  EXPECT_TRUE(DeleteSaveSlot(5));
  // The first call removed the file, and deleting a slot without one reports false.
  EXPECT_FALSE(DeleteSaveSlot(5));
}

TEST_F(SlotOps, NewestSlotUsesTheSavedTimeAndItsRange) {
  // Writing the time as an ordinary text fixes it by hand, so the order does not depend on how
  // fast the test runs.
  for (int slot : {0, 3, 6}) ASSERT_TRUE(SetSaveSlotValue(slot, "__savedAt__", "2026/01/01 10:00:00"));
  ASSERT_TRUE(SetSaveSlotValue(6, "__savedAt__", "2026/01/02 10:00:00"));
  EXPECT_EQ(GetNewestSaveSlot(), 6);
  EXPECT_EQ(GetNewestSaveSlotInRange(0, 5), 0) << "equal times keep the lower slot";
  // A start below zero is accepted; the negative numbers are no slots and add nothing to the
  // search.
  EXPECT_EQ(GetNewestSaveSlotInRange(-3, 2), 0);
  // Slots 1 and 2 were never written, and -1 means that no slot was found.
  EXPECT_EQ(GetNewestSaveSlotInRange(1, 2), -1);
  std::vector<std::uint8_t> bytes = ReadBytes(GetSaveSlotPath(6));
  bytes.back() ^= 1;
  WriteBytes(GetSaveSlotPath(6), bytes);
  EXPECT_EQ(GetNewestSaveSlotInRange(5, 0), -1) << "a damaged slot is never the newest";
}

TEST_F(SlotOps, SeriesPushesShiftOlderSaves) {
  // These hooks are prepared now but installed only after the first pushes, so the test can
  // compare saves made without a scene title with one made with it.
  SaveServiceHooks hooks = GetSaveServiceHooks();
  hooks.sceneTitle = [] { return std::string("第一章"); };
  hooks.lastBacklogText = [] { return std::string("<color=#ff0000>赤</color>い <3 <b>"); };
  // Three slots starting at 10. Four pushes leave script 4 in slot 10, 3 in slot 11 and 2 in slot
  // 12, and script 1 drops off the end.
  SetSaveSeries("quicksave", 10, 3);
  for (const char* script : {"scenario/1.txt", "scenario/2.txt", "scenario/3.txt", "scenario/4.txt"}) {
    ASSERT_TRUE(SaveSeries("quicksave", script, "*l", {}, 0));
  }
  EXPECT_EQ(ScriptOf(10), "scenario/4.txt");
  EXPECT_EQ(ScriptOf(11), "scenario/3.txt");
  EXPECT_EQ(ScriptOf(12), "scenario/2.txt");
  EXPECT_TRUE(FileExists(GetSaveFolderPath() + "quicksave01.dat"));
  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(10, &blob));
  // Series saves take the 304 x 172 picture, not the 320 x 180 default of SaveSlotThumbnail.
  EXPECT_EQ(blob.thumbWidth, 304u);
  EXPECT_EQ(blob.thumbHeight, 172u);
  EXPECT_EQ(GetSaveSlotValue(10, "sceneTitle"), "");
  EXPECT_FALSE(SaveSeries("nosuch", "scenario/1.txt", "*l", {}, 0));
  SetSaveServiceHooks(hooks);
  // The new save is written under a staging name; the log names the slot
  // file it becomes.
  DiagLog::SetEnabled(true);
  // The capture starts after the first four pushes, so the text searched below comes from the
  // fifth one.
  DebugCapture log;
  ASSERT_TRUE(SaveSeries("quicksave", "scenario/5.txt", "*l", {}, 0));
  DiagLog::SetEnabled(false);
  EXPECT_NE(log.Text().find("[計測] 書込 quicksave01.dat "), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find(".writing"), std::string::npos) << log.Text();
  EXPECT_EQ(GetSaveSlotValue(10, "sceneTitle"), "第一章");
  // The colour tags and the lone "<b>" are removed, while "<3" is no tag and stays, together with
  // the space after it.
  EXPECT_EQ(GetSaveSlotValue(10, "bodyText"), "赤い <3 ");
}

// A quick save into a series of one replaces its slot in one atomic write:
// a single rename, onto the slot's own name, with no staging name between.
TEST_F(SlotOps, ASeriesOfOneReplacesItsSlotInOneWrite) {
  SetSaveSeries("quicksave", 10, 1);
  // The first push fills the slot, so the recorded second push has an older save to replace, which
  // is the case where a staging name could appear.
  ASSERT_TRUE(SaveSeries("quicksave", "scenario/1.txt", "*l", {}, 0));
  g_renames.clear();
  SetFileFaultHook(&RecordRename);
  // The result is kept and checked only after the hook is removed: a failing ASSERT here would
  // leave the test with the hook still installed.
  const bool pushed = SaveSeries("quicksave", "scenario/2.txt", "*l", {}, 0);
  SetFileFaultHook(nullptr);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(g_renames, std::vector<std::string>{"quicksave01.dat"});
  EXPECT_EQ(ScriptOf(10), "scenario/2.txt");
}

// The caller's work given to a series push runs once, while the new save's
// flush is still held on the worker; with no series to push into it still
// runs once.
TEST_F(SlotOps, ASeriesPushRunsTheCallersWorkWhileItsFileIsFlushed) {
  SetSaveSeries("quicksave", 10, 1);
  // Cleared before the hook is installed, as a flag left true would let the flush pass without
  // waiting for this test's work.
  g_work_ran = g_flush_saw_work = false;
  int runs = 0;
  SetFileFaultHook(&HoldSlotFlushForTheWork);
  // If the push ran this work only after its write had finished, the held flush would time out and
  // g_flush_saw_work would stay false.
  const bool pushed = SaveSeries("quicksave", "scenario/1.txt", "*l", {}, 0, nullptr, [&runs] {
    ++runs;
    const std::lock_guard<std::mutex> lock(g_hold_mutex);
    g_work_ran = true;
    // Signalled while the mutex is still held; the waiting hook goes on once the lock_guard
    // releases it.
    g_hold_changed.notify_all();
  });
  SetFileFaultHook(nullptr);
  ASSERT_TRUE(pushed);
  EXPECT_TRUE(g_flush_saw_work) << "the work ran only after the write";
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ScriptOf(10), "scenario/1.txt");
  // The push fails, but the work still runs, so a caller may hand over work that must be done
  // whether or not a save is made.
  EXPECT_FALSE(SaveSeries("nosuch", "scenario/1.txt", "*l", {}, 0, nullptr, [&runs] { ++runs; }));
  EXPECT_EQ(runs, 2);
}

// An ordinary slot save (SaveSlot.save from the save screen) records the
// line on screen, which the slot question shows as the message; a save over
// it records the new line, and the script's own texts stay.
TEST_F(SlotOps, ASlotSaveRecordsTheLineOnScreen) {
  const SaveServiceHooks before = GetSaveServiceHooks();
  // Starting from the current hooks keeps the fixture's frame reader; only the line source is
  // replaced.
  SaveServiceHooks hooks = before;
  std::string line = "<b>町に着きました</b>…";
  // Captured by reference, so assigning to line later changes what the next save records, with no
  // need to install the hooks again.
  hooks.lastBacklogText = [&line] { return line; };
  SetSaveServiceHooks(hooks);
  ASSERT_TRUE(SaveSlot::SaveState(1, "scenario/opening.txt", "*start", {}, 0));
  ASSERT_TRUE(SetSaveSlotValue(1, "sceneTitle", "町"));
  SaveSlotSummary summary;
  ASSERT_TRUE(ReadSaveSlotSummary(1, &summary));
  EXPECT_EQ(summary.bodyText, "町に着きました…");
  line = "宿を探そう。";
  ASSERT_TRUE(SaveSlot::SaveState(1, "scenario/opening.txt", "*start", {}, 1));
  ASSERT_TRUE(ReadSaveSlotSummary(1, &summary));
  EXPECT_EQ(summary.bodyText, "宿を探そう。");
  // The second save replaces the recorded line but carries over the title that was set between the
  // two saves.
  EXPECT_EQ(summary.sceneTitle, "町");
  SetSaveServiceHooks(before);
}

TEST(MarkupTags, StripKeepsWhatIsNotATag) {
  // A known tag goes whether it opens, closes or has a value. A '<' before a space or a digit, a
  // tag with no '>' and the unknown "<br/>" are left as text.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<b>bold</b>", "bold"},
      {"<color=#ff8800>name</color>", "name"},
      {"a < b and <3", "a < b and <3"},
      {"<br/>x", "<br/>x"},
      {"<", "<"},
      {"<b", "<b"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripMarkupTags(c.in), c.out) << c.in;
  // A valued tag whose '>' is farther than 256 bytes stays.
  const std::string far = "<c=" + std::string(300, 'x') + ">";
  EXPECT_EQ(StripMarkupTags(far), far);
  const std::string near = "<c=" + std::string(250, 'x') + ">t";
  EXPECT_EQ(StripMarkupTags(near), "t");
}

// Slot, quick-save and copy writes set the last write result; a failure shows
// one notice within five seconds; quick-resume writes leave both alone.
// The genre plug-in hears of slot and resume-file writes (begin, then the
// write's outcome), never of quick-resume writes.
TEST_F(SlotOps, SaveNoticesSkipQuickResumeAndCarryTheOutcome) {
  std::vector<std::string> heard;
  SaveServiceHooks hooks = GetSaveServiceHooks();
  hooks.saveBegin = [&heard] { heard.push_back("begin"); };
  hooks.saveEnd = [&heard](bool ok) { heard.push_back(ok ? "end 1" : "end 0"); };
  SetSaveServiceHooks(hooks);
  Save(0, "scenario/a.txt");
  // One begin and one end: a save must not announce itself again for the separate steps of its
  // write.
  EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end 1"}));
  heard.clear();
  ASSERT_TRUE(SaveQuickResumeState("scenario/a.txt", "*l", {}, 1));
  EXPECT_TRUE(heard.empty());
  g_fail_path = "save00";  // the file of slot 1
  SetFileFaultHook(&FailRenameInto);
  EXPECT_FALSE(SaveSlot::SaveState(1, "scenario/a.txt", "*l", {}, 1));
  SetFileFaultHook(nullptr);
  // The end is heard after a failure too, so a listener that started something at begin can finish
  // it.
  EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end 0"}));
}

TEST_F(SlotOps, LastWriteResultAndFailureNotice) {
  // The record is process-wide and may hold another test's result; a fresh one reads -1, which
  // means no write yet.
  GetLastSlotWriteResult() = LastWriteResult{};
  std::vector<std::string> notices;
  SaveServiceHooks hooks = GetSaveServiceHooks();
  hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
  SetSaveServiceHooks(hooks);
  ManualClock clock;
  // Time moves only by the calls below. The first failure falls at 100 s, a second at the same
  // moment, a third 4999 ms later, and the last at exactly 5000 ms.
  clock.SetUs(100'000'000);
  EXPECT_EQ(GetLastSlotWriteResult().lastResult, -1);
  Save(0, "scenario/a.txt");
  EXPECT_EQ(GetLastSlotWriteResult().lastResult, 1);
  // A part of a name, so it matches more than one slot file: the writes to slots 1, 2, 3 and 4
  // below are all expected to fail.
  g_fail_path = "save00";
  SetFileFaultHook(&FailRenameInto);
  EXPECT_FALSE(SaveSlot::SaveState(1, "scenario/a.txt", "*l", {}, 1));
  EXPECT_EQ(GetLastSlotWriteResult().lastResult, 0);
  EXPECT_FALSE(SetSaveSlotValue(2, "k", "v"));
  clock.AdvanceMs(4999);
  EXPECT_FALSE(CopySlot(0, 3));
  // Three writes have failed by now, but only the first one showed a notice.
  EXPECT_EQ(notices, (std::vector<std::string>{"セーブできませんでした"}));
  // The new text is used from the next notice on. An unknown kind such as "disk" is refused.
  ASSERT_TRUE(SetSaveFailText("write", "書けません"));
  EXPECT_FALSE(SetSaveFailText("disk", "x"));
  // This completes the five seconds since the shown notice; the quiet failures in between did not
  // start the interval again.
  clock.AdvanceMs(1);
  EXPECT_FALSE(CopySlot(0, 4));
  EXPECT_EQ(notices.back(), "書けません");
  SetFileFaultHook(nullptr);
  // Set to 0 by hand because the next write succeeds: had it been counted, the value would turn to
  // 1.
  GetLastSlotWriteResult().lastResult = 0;
  ASSERT_TRUE(SaveQuickResumeState("scenario/a.txt", "*l", {}, 1));
  EXPECT_EQ(GetLastSlotWriteResult().lastResult, 0) << "quick-resume writes are not counted";
  EXPECT_EQ(GetDefaultSaveFailText(1, "en"), "The browser could not keep your save data");
  // A regional tag such as "ja-JP" gets the Japanese text, and a language without a text of its
  // own falls back to English.
  EXPECT_EQ(GetDefaultSaveFailText(0, "ja-JP"), "セーブできませんでした");
  EXPECT_EQ(GetDefaultSaveFailText(0, "fr"), "Could not save");
  GetLastSlotWriteResult() = LastWriteResult{};
}

TEST_F(SlotOps, ThumbnailsTakeThePendingPictureOrTheFrameScaled) {
  ASSERT_TRUE(CapturePendingThumbnail(kSaveMenuThumbWidth, kSaveMenuThumbHeight));
  // The pending picture wins over the size asked for here: the slot gets 304 x 172, not 640 x 360.
  ASSERT_TRUE(SaveSlotThumbnail(0, 640, 360));
  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(0, &blob));
  EXPECT_EQ(blob.thumbWidth, 304u);
  EXPECT_EQ(blob.thumbHeight, 172u);
  EXPECT_EQ(blob.thumbPixels.size(), 304u * 172u * 4u);
  // A thumbnail written to an empty slot creates the slot without a state.
  EXPECT_TRUE(blob.scenarioPath.empty());
  EXPECT_TRUE(SaveSlotExists(0));

  // This variant passes over the pending picture and reads the frame. From 4 to 8 columns each
  // source column appears twice, so x = 5 shows 5 / 2 = 2.
  ASSERT_TRUE(SaveSlotThumbnailNow(1, 8, 2));
  ASSERT_TRUE(LoadSaveSlotBlob(1, &blob));
  ASSERT_EQ(blob.thumbPixels.size(), 64u);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(blob.thumbPixels[x * 4], x / 2) << "nearest source column";
  EXPECT_EQ(blob.thumbPixels[8 * 4], 4) << "second row from the second source row";

  // Both sources are removed, the pending picture and the frame reader; with either one left the
  // call could still find a picture.
  ClearPendingThumbnail();
  SetSaveServiceHooks({});
  EXPECT_FALSE(SaveSlotThumbnail(2, 0, 0)) << "no frame to capture";
  EXPECT_FALSE(FileExists(GetSaveSlotPath(2)));
}

// The slot save's three writes and a series push made with kept buffers
// write the same files as with buffers of their own (the variables in the
// same order too, after a save with many more), into the memory of the save
// before; between saves the record is empty and no buffer holds more than
// kKeptBytes, whatever size a save took.
TEST_F(SlotOps, SavesWithKeptBuffersWriteTheSameFilesInTheMemoryTheyKeep) {
  StartFrameClock(16);  // one "__savedAt__" for every save
  // The clock is reset in a destructor because a failing ASSERT leaves the test early and would
  // skip a reset at its end.
  struct ClockBack {
    ~ClockBack() { StartFrameClock(0); }
  } clock_back;
  const auto variables = [](int count) {
    ResumeVariables vars;
    for (int i = 0; i < count; ++i) vars["v" + std::to_string(i)] = i;
    return vars;
  };
  // The three steps of a slot save in order; && stops at the first failure. Passing null for
  // buffers makes the writes use memory of their own.
  const auto three_writes = [](int slot, int thumb_side, const ResumeVariables& vars, SlotSaveBuffers* buffers) {
    return SaveSlot::SaveState(slot, "scenario/a.txt", "*l", vars, 2, buffers) &&
           SaveSlotThumbnail(slot, thumb_side, thumb_side, buffers) && SetSaveSlotValue(slot, "memo", "メモ", buffers);
  };
  SlotSaveBuffers kept;
  // A much larger save first, so that anything left in the kept buffers, or a changed variable
  // order, would show in the 40-variable files compared below.
  ASSERT_TRUE(three_writes(4, 8, variables(500), &kept));
  ASSERT_TRUE(three_writes(1, 8, variables(40), nullptr));
  ASSERT_TRUE(three_writes(2, 8, variables(40), &kept));
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(2)), ReadBytes(GetSaveSlotPath(1)));
  ASSERT_NE(kept.SharedFile(), nullptr);
  // Only the address is compared later: the same address after the next save shows that the file
  // was built in the memory already held.
  const std::uint8_t* file = kept.SharedFile()->data();
  ASSERT_TRUE(three_writes(2, 8, variables(40), &kept));
  EXPECT_EQ(kept.SharedFile()->data(), file) << "the second slot save wrote into new memory";
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(2)), ReadBytes(GetSaveSlotPath(1)));

  SetSaveSeries("quicksave", 10, 1);
  ASSERT_TRUE(SaveSeries("quicksave", "scenario/a.txt", "*l", {}, 0));
  const std::vector<std::uint8_t> own = ReadBytes(GetSaveSlotPath(10));
  ASSERT_GT(own.size(), 304u * 172u * 4u) << "a 304 x 172 picture and the texts";
  ASSERT_TRUE(SaveSeries("quicksave", "scenario/a.txt", "*l", {}, 0, &kept));
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(10)), own);
  // Taken again, since the quick save with its larger picture may have had to move the buffer.
  file = kept.SharedFile()->data();
  const std::uint8_t* picture = kept.record.thumbPixels.data();
  ASSERT_TRUE(SaveSeries("quicksave", "scenario/a.txt", "*l", {}, 0, &kept));
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(10)), own);
  EXPECT_EQ(kept.SharedFile()->data(), file) << "the second quick save wrote into new memory";
  EXPECT_EQ(kept.record.thumbPixels.data(), picture) << "the second quick save's picture took new memory";
  // Emptied but not freed: the vector has size 0 and still keeps its memory, which is why its
  // address could be compared above.
  EXPECT_TRUE(kept.record.scenarioPath.empty() && kept.record.meta.empty() && kept.record.thumbPixels.empty());

  // 1024 x 1024 x 4 is 4,194,304 bytes. A buffer that grew past the limit must be given up or cut
  // down afterwards, so a null shared file is accepted as well.
  ASSERT_TRUE(three_writes(3, 1024, {}, &kept)) << "a 4 MiB picture";
  EXPECT_TRUE(kept.SharedFile() == nullptr || kept.SharedFile()->capacity() <= SlotSaveBuffers::kKeptBytes);
  EXPECT_LE(kept.thumbnail.capacity(), SlotSaveBuffers::kKeptBytes);
  EXPECT_LE(kept.record.thumbPixels.capacity(), SlotSaveBuffers::kKeptBytes);
}

// The thumbnail is scaled from the pixels as the renderer reads them back:
// red first or blue first, rows padded to the device's pitch; the fourth
// byte of the frame is never the thumbnail's alpha.
TEST_F(SlotOps, ThumbnailScalesTheReadBackPixelsWhateverTheirOrderAndPitch) {
  // A 4 x 2 frame: pixel (x, y) holds x + 10 y in its first colour byte,
  // 100 + x in its second, 200 + y in its third and 7 in its fourth.
  const auto frame_bytes = [](bool rgba, std::uint32_t pitch) {
    // The padding is filled with 0xEE, a value no pixel holds, so a scaler that takes rows as
    // width x 4 bytes apart would show it.
    std::vector<std::uint8_t> bytes(pitch * 2, 0xEE);
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) {
        std::uint8_t* p = bytes.data() + y * pitch + x * 4;
        const std::uint8_t blue = static_cast<std::uint8_t>(x + 10 * y), red = static_cast<std::uint8_t>(200 + y);
        p[0] = rgba ? red : blue;
        p[1] = static_cast<std::uint8_t>(100 + x);
        p[2] = rgba ? blue : red;
        p[3] = 7;
      }
    }
    return bytes;
  };
  for (const bool rgba : {false, true}) {
    // 16 is the tight pitch of four pixels; 256 leaves 240 bytes of padding in each row.
    for (const std::uint32_t pitch : {16u, 256u}) {
      const std::vector<std::uint8_t> bytes = frame_bytes(rgba, pitch);
      const ShownFramePixels frame{bytes.data(), 4, 2, pitch, rgba};
      std::vector<std::uint8_t> out(3 * 2 * 4);
      ScaleNearestToBgra(frame, 3, 2, out.data());
      // Columns 0, 1 and 2 of 3 take source columns 0, 1 and 2 of 4.
      const std::vector<std::uint8_t> expected = {0,  100, 200, 255, 1,  101, 200, 255, 2,  102, 200, 255,
                                                  10, 100, 201, 255, 11, 101, 201, 255, 12, 102, 201, 255};
      EXPECT_EQ(out, expected) << (rgba ? "red first" : "blue first") << ", pitch " << pitch;
    }
  }
}

// Only a thumbnail of 1..4096 x 1..4096 with all its pixel bytes counts.
TEST_F(SlotOps, ThumbnailIsReadOnlyWhenWholeAndInBounds) {
  const struct {
    std::uint32_t w, h;
    std::size_t bytes;
    // The two cases with a side of 4097 carry all their bytes, so only the size can refuse them.
    // 68 bytes are four too many and still count; 60 are four too few.
    bool valid;
  } cases[] = {{8, 2, 64, true},  {8, 2, 68, true},  {4097, 10, 4097 * 40, false}, {8, 4097, 8 * 4097 * 4, false},
               {8, 2, 60, false}, {0, 2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SaveBlob blob;
    blob.thumbWidth = c.w;
    blob.thumbHeight = c.h;
    blob.thumbPixels.assign(c.bytes, 7);
    // The write takes any of these pictures; the bounds are applied when the thumbnail is read.
    ASSERT_TRUE(WriteSaveSlotBlob(3, blob));
    EXPECT_EQ(SaveSlotHasThumbnail(3), c.valid);
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    EXPECT_EQ(ReadSaveSlotThumbnail(3, &w, &h, &pixels), c.valid);
    if (c.valid) {
      // The spare bytes are cut off: 8 x 2 x 4 = 64 come back even when 68 were stored.
      EXPECT_EQ(std::vector<int>({w, h, static_cast<int>(pixels.size())}), std::vector<int>({8, 2, 64}));
    }
    SaveSlotSummary summary;
    // A bad thumbnail does not fail the summary, which only comes back without a picture.
    ASSERT_TRUE(ReadSaveSlotSummary(3, &summary));
    EXPECT_EQ(summary.thumbnail.size(), c.valid ? 64u : 0u);
  }
  SaveBlob blob;
  blob.thumbWidth = 8;
  blob.thumbHeight = 2;
  blob.thumbPixels.assign(64, 7);
  blob.meta = {{"__dataId__", "trial"}};
  ASSERT_TRUE(WriteSaveSlotBlob(3, blob));
  SetSaveDataIdValue(u"full");
  EXPECT_FALSE(SaveSlotHasThumbnail(3)) << "another game's slot";
  SetSaveDataIdValue(u"");
}

// Counts files opened for reading while CountReadOpen is installed; a test sets it to 0 first.
int g_read_opens = 0;
void CountReadOpen(std::string_view) { ++g_read_opens; }

// A slot written by the save writer that names a scenario, with texts and a
// thumbnail of 2x1 pixels followed by spare bytes.
SaveBlob SummaryBlob() {
  SaveBlob blob;
  blob.scenarioPath = "scenario/a.txt";
  blob.label = "*here";
  blob.lineIndex = 7;
  blob.variables = {{"f.x", 3}};
  blob.visualBlob = {1, 2, 3};
  blob.backlogBlob = {4, 5};
  // sceneTitle appears twice on purpose, to show which value a reader takes.
  blob.meta = {{"sceneTitle", "old"}, {"bodyText", "<b>hi</b> there"}, {"memo", "m"},
               {"sceneTitle", "森"},  {"__savedAt__", "2026/01/02 03:04:05"}};
  blob.thumbWidth = 2;
  blob.thumbHeight = 1;
  // 2 x 1 x 4 = 8 picture bytes and then two spare ones.
  blob.thumbPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
  return blob;
}

TEST_F(SlotOps, SummaryAndStateComeFromTheBlobWithoutLoadingIt) {
  ASSERT_TRUE(WriteSaveSlotBlob(4, SummaryBlob()));
  SaveSlotSummary summary;
  ASSERT_TRUE(ReadSaveSlotSummary(4, &summary));
  EXPECT_EQ(summary.sceneTitle, "森") << "the last of a repeated key wins";
  EXPECT_EQ(summary.bodyText, "hi there");
  EXPECT_EQ(summary.memo, "m");
  EXPECT_EQ(summary.savedAt, "2026/01/02 03:04:05");
  EXPECT_EQ(summary.thumbnail, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8})) << "exactly w x h x 4 bytes";
  EXPECT_EQ(summary.thumbnailWidth, 2);
  SaveSlotState state;
  ASSERT_TRUE(ReadSaveSlotState(4, &state));
  EXPECT_EQ(state.scriptPath, "scenario/a.txt");
  EXPECT_EQ(state.label, "*here");
  EXPECT_EQ(state.lineIndex, 7);
  EXPECT_EQ(state.variables.at("f.x"), 3);
  EXPECT_EQ(state.visualState, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(state.backlog, (std::vector<std::uint8_t>{4, 5}));

  // Only meta data: no state, but the summary stays.
  SaveBlob texts = SummaryBlob();
  // Only the path is cleared; the variables and the visual data stay in the file, so the empty
  // scenario path alone decides that there is no state.
  texts.scenarioPath.clear();
  ASSERT_TRUE(WriteSaveSlotBlob(4, texts));
  EXPECT_FALSE(SaveSlotHasScenario(4));
  EXPECT_FALSE(ReadSaveSlotState(4, &state));
  EXPECT_EQ(state.scriptPath, "scenario/a.txt") << "a failed read leaves the outputs";
  ASSERT_TRUE(ReadSaveSlotSummary(4, &summary));
  EXPECT_EQ(summary.memo, "m");
  EXPECT_TRUE(SaveSlotHasThumbnail(4));

  // Another game's slot is absent for every query.
  SaveBlob other = SummaryBlob();
  other.meta.emplace_back("__dataId__", "trial");
  ASSERT_TRUE(WriteSaveSlotBlob(4, other));
  SetSaveDataIdValue(u"full");
  EXPECT_FALSE(SaveSlotHasScenario(4));
  EXPECT_FALSE(SaveSlotHasThumbnail(4));
  EXPECT_FALSE(ReadSaveSlotSummary(4, &summary));
  // Unlike ReadSaveSlotState, which leaves its output as it was, a failed summary clears what an
  // earlier call had filled in.
  EXPECT_TRUE(summary.sceneTitle.empty() && summary.thumbnail.empty()) << "a failed summary is empty";
  SetSaveDataIdValue(u"");
}

TEST_F(SlotOps, SlotQueriesOutOfRangeReadNoFile) {
  ASSERT_TRUE(WriteSaveSlotBlob(0, SummaryBlob()));
  g_read_opens = 0;
  SetFileReadObserver(&CountReadOpen);
  SaveSlotSummary summary;
  SaveSlotState state;
  // One below the first slot and one past the last.
  for (int slot : {-1, GetSaveSlotCount()}) {
    EXPECT_FALSE(SaveSlotHasScenario(slot));
    EXPECT_FALSE(SaveSlotHasThumbnail(slot));
    EXPECT_FALSE(ReadSaveSlotSummary(slot, &summary));
    EXPECT_FALSE(ReadSaveSlotState(slot, &state));
  }
  EXPECT_EQ(g_read_opens, 0);
  // Shows that the observer really sees reads; without this the zero above could come from an
  // observer that is never called.
  EXPECT_TRUE(SaveSlotHasScenario(0));
  EXPECT_GT(g_read_opens, 0) << "the seam sees a real query";
  SetFileReadObserver(nullptr);
}

TEST_F(SlotOps, CutAndAlteredSlotFilesAnswerNothingAndStayAsTheyWere) {
  ASSERT_TRUE(WriteSaveSlotBlob(5, SummaryBlob()));
  const std::vector<std::uint8_t> good = ReadBytes(GetSaveSlotPath(5));
  std::vector<std::vector<std::uint8_t>> copies;
  // Nothing at all, 10 bytes, 16 bytes, and the file short of only its last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{16}, good.size() - 1}) {
    copies.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  for (std::size_t at : {std::size_t{0}, std::size_t{20}, good.size() - 3}) {
    copies.push_back(good);
    // XOR with a value other than 0 changes the byte whatever it was, so the copy differs from the
    // good file at exactly this place.
    copies.back()[at] ^= 0x5A;
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE("copy " + std::to_string(i));
    WriteBytes(GetSaveSlotPath(5), copies[i]);
    SaveSlotSummary summary;
    SaveSlotState state;
    EXPECT_FALSE(SaveSlotHasScenario(5));
    EXPECT_FALSE(SaveSlotHasThumbnail(5));
    EXPECT_FALSE(ReadSaveSlotSummary(5, &summary));
    EXPECT_FALSE(ReadSaveSlotState(5, &state));
    // The queries must not delete, repair or rewrite a file they cannot read.
    EXPECT_EQ(ReadBytes(GetSaveSlotPath(5)), copies[i]);
  }
}

TEST_F(SlotOps, OverridePatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Case and the kind of slash do not matter, '*' also matches nothing, and '?' takes one whole
  // character: the three UTF-8 bytes of "猫" count as one, while "cc" is two.
  const Case cases[] = {{"bg/*", "BG\\forest", true}, {"bg/*", "bg/", true},     {"?at", "猫at", true},
                        {"?at", "ccat", false},        {"*a*b", "xaxxb", true},   {"a*", "b", false},
                        {"**", "", true},              {"a?", "a", false}};
  for (const Case& c : cases) EXPECT_EQ(ThumbnailPatternMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;

  ThumbnailOverride record;
  record.rules = {{"ev/*", "thumb_ev"}, {"bg/*", "thumb_bg"}};
  // Both names match a rule. The first rule in the list wins, although the name it matches comes
  // second.
  EXPECT_EQ(PickThumbnailOverrideImage(record, {"bg/x", "ev/y"}), "thumb_ev") << "rule order first";
  EXPECT_EQ(PickThumbnailOverrideImage(record, {"ch/x"}), "");
  // A fixed image goes before the rules: "bg/x" would otherwise give "thumb_bg".
  record.image = "fixed";
  EXPECT_EQ(PickThumbnailOverrideImage(record, {"bg/x"}), "fixed");
}

// The names a rule is matched against: the event CG first, then the
// background layers, each with its pieces, bare names and file names; what
// fades out is left out, but for the base background.
TEST_F(SlotOps, ShownImageNamesAndTheirVariants) {
  std::vector<std::string> names;
  // The whole text comes first, then each piece split at '+', followed by the piece without its
  // extension and without its folder. A form equal to the one before is left out, so "face"
  // appears once.
  AddImageNameVariants(&names, "ev/cg01.png+face.png");
  EXPECT_EQ(names, (std::vector<std::string>{"ev/cg01.png+face.png", "ev/cg01.png", "ev/cg01", "cg01", "face.png",
                                             "face"}));
  names.clear();
  // The snapshot placeholder and the empty name add nothing, so the list below comes from the
  // third call alone.
  AddImageNameVariants(&names, "<snapshot>");
  AddImageNameVariants(&names, "");
  AddImageNameVariants(&names, "data1\\bg\\sky + ,");
  EXPECT_EQ(names, (std::vector<std::string>{"data1\\bg\\sky + ,", "data1\\bg\\sky", "sky", ","}));

  ScreenSnapshot screen;
  // The 2 marks a layer that is fading out. Layer 0, the base background, is still listed with it,
  // while layer 4 is dropped.
  screen.layers[0] = {true, 2, "bg/room"};
  screen.layers[3] = {true, 0, "bg/window.png"};
  screen.layers[4] = {true, 2, "bg/leaving"};
  screen.characters[0].shown = true;
  // Set so that the list below shows that character images give no names.
  screen.characters[0].spec = "alice,smile";
  screen.event_cg.shown = true;
  screen.event_cg.base = "ev/cg01";
  screen.event_cg.layers[0] = {true, "ev/cg01_a", 1.0f, 0, 1.0f};
  screen.event_cg.layers[1] = {true, "ev/cg01_b", 1.0f, 2, 1.0f};
  EXPECT_EQ(CollectShownImageNames(screen),
            (std::vector<std::string>{"ev/cg01", "ev/cg01", "cg01", "ev/cg01_a", "ev/cg01_a", "cg01_a", "bg/window.png",
                                      "bg/window.png", "bg/window", "window", "bg/room", "bg/room", "room"}))
      << "a name of one piece is that piece too: duplicates are kept";
  screen.event_cg.fade_state = 2;
  EXPECT_EQ(CollectShownImageNames(screen).front(), "bg/window.png") << "a CG fading out is gone";

  // A save's rule for the CG's bare name takes the CG on screen.
  screen.event_cg.fade_state = 0;
  ThumbnailOverride record;
  // The pattern has to match a whole name, so "cg01" does not match "ev/cg01"; it matches the bare
  // variant that follows.
  record.rules = {{"forest", "thumb_forest"}, {"cg01", "thumb_cg"}};
  EXPECT_EQ(PickThumbnailOverrideImage(record, CollectShownImageNames(screen)), "thumb_cg");
}

// Columns of the fitted picture that hold something other than black.
int LitColumns(const std::vector<std::uint8_t>& out, int width, int row) {
  int lit = 0;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = out.data() + (static_cast<std::size_t>(row) * width + x) * 4;
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++lit;
  }
  return lit;
}

TEST_F(SlotOps, OverrideImageIsFittedCentredAndComposedOverBlack) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> wide(1600u * 900u * 4u, 200);
  ASSERT_TRUE(FitThumbnailImage(wide.data(), 1600, 900, 1600 * 4, 320, 180, &out));
  EXPECT_EQ(out.size(), 320u * 180u * 4u);
  EXPECT_EQ(LitColumns(out, 320, 0), 320) << "a 16:9 picture fills the thumbnail";
  const std::vector<std::uint8_t> square(800u * 800u * 4u, 255);
  // The square is scaled to 180 x 180 to fit the height. (320 - 180) / 2 = 70 columns stay black
  // on each side, so columns 70 to 249 are lit.
  ASSERT_TRUE(FitThumbnailImage(square.data(), 800, 800, 800 * 4, 320, 180, &out));
  EXPECT_EQ(LitColumns(out, 320, 90), 180);
  EXPECT_EQ(out[(90 * 320 + 69) * 4], 0) << "70 black columns on the left";
  EXPECT_EQ(out[(90 * 320 + 70) * 4], 255);
  EXPECT_EQ(out[(90 * 320 + 250) * 4], 0) << "and on the right";
  EXPECT_EQ(out[(90 * 320 + 69) * 4 + 3], 255) << "opaque";
  // Composed over black, 255 x 128 / 255 = 128 for each colour, and the result itself is opaque.
  const std::vector<std::uint8_t> half_white = {255, 255, 255, 128};
  ASSERT_TRUE(FitThumbnailImage(half_white.data(), 1, 1, 4, 1, 1, &out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{128, 128, 128, 255})) << "half-transparent white over black";
  EXPECT_FALSE(FitThumbnailImage(half_white.data(), 1, 1, 3, 1, 1, &out)) << "stride below width x 4";
  EXPECT_FALSE(FitThumbnailImage(half_white.data(), 1, 1, 4, 0, 1, &out));

  // A save takes the rule's image in place of the screen.
  SaveServiceHooks hooks = GetSaveServiceHooks();
  std::string asked;
  // Records the name it was asked for and returns an opaque white 2 x 2 picture of 16 bytes,
  // easily told from the fixture's frame.
  hooks.loadImage = [&asked](const std::string& name, const char*, std::vector<std::uint8_t>* px, int* w, int* h,
                             int* stride) {
    asked = name;
    *w = 2;
    *h = 2;
    *stride = 8;
    px->assign(16, 255);
    return true;
  };
  SetSaveServiceHooks(hooks);
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(CaptureThumbnail(4, 4, &pixels));
  EXPECT_TRUE(asked.empty()) << "no override set: the screen";
  GetThumbnailOverride().image = "thumb_fixed";
  ASSERT_TRUE(CaptureThumbnail(4, 4, &pixels));
  EXPECT_EQ(asked, "thumb_fixed");
  // 4 x 4 x 4 = 64 bytes, all white and opaque, so nothing of the screen got in.
  EXPECT_EQ(pixels, std::vector<std::uint8_t>(64, 255));
  EXPECT_TRUE(Logged("[SaveThumbnail] image=thumb_fixed"));
  // A thumbnail larger than any frame is refused before anything is made.
  asked.clear();
  for (const auto& [w, h] : {std::pair{100000, 100000}, std::pair{kMaxThumbSide + 1, 4}, std::pair{4, kMaxThumbSide + 1}}) {
    EXPECT_FALSE(CaptureThumbnail(w, h, &pixels)) << w << "x" << h;
    EXPECT_FALSE(SaveSlotThumbnailNow(0, w, h)) << w << "x" << h;
  }
  EXPECT_TRUE(asked.empty());
  // The limit itself is still allowed; only one more is refused.
  EXPECT_TRUE(CaptureThumbnail(kMaxThumbSide, 4, &pixels));
}

TEST_F(SlotOps, ReadMarksAndExport) {
  // Joined without a separator, both pairs would give "ab" and share one mark.
  EXPECT_NE(ReadMarkKey("a", "b"), ReadMarkKey("ab", ""));
  MarkRead("s", "line");
  EXPECT_TRUE(IsMarkedRead("s", "line"));
  ASSERT_TRUE(VarSnapGlobal());
  // Empties the set in memory, so the mark found afterwards can only come from the saved file.
  ReadFlags::Set().clear();
  ASSERT_TRUE(LoadReadFlagSet());
  EXPECT_TRUE(IsMarkedRead("s", "line"));
  EXPECT_TRUE(Logged("[ReadFlags] Loaded 1 entries from systemdata.dat"));

  std::string message;
  // ':' and '?' become '_' in the file name. The text gets a UTF-8 byte order mark, and a lone
  // "\n" becomes "\r\n" while an existing "\r\n" is not doubled.
  ASSERT_TRUE(ExportText("log:1?.txt", "a\nb\r\n", &message));
  EXPECT_EQ(ReadBytes(GetSaveFolderPath() + "export/log_1_.txt"),
            (std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF, 'a', '\r', '\n', 'b', '\r', '\n'}));
  EXPECT_EQ(message, "セーブフォルダの export\nlog_1_.txt");
  ASSERT_TRUE(ExportText("name.txt", "x", &message));
  // The second export under the same name keeps the first file and puts "_2" before the extension;
  // a name without an extension gets it at the end.
  ASSERT_TRUE(ExportText("name.txt", "x", &message));
  EXPECT_EQ(message, "セーブフォルダの export\nname_2.txt");
  ASSERT_TRUE(ExportText("plain", "x", &message));
  ASSERT_TRUE(ExportText("plain", "x", &message));
  EXPECT_TRUE(FileExists(GetSaveFolderPath() + "export/plain_2"));
}

}  // namespace
}  // namespace torvex
