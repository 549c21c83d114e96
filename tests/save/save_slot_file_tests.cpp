// Save slot files: paths, the TSAV layout, the checks of the reader, the
// 16 MiB limit, and a writer killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "runtime/save/slots/save_file_writer.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/slots/slot_series.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

class SaveSlotFile : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    ClearSaveSeriesForTests();
    ASSERT_TRUE(EnsureSaveFolderExists());
  }
  void TearDown() override {
    ClearSaveSeriesForTests();
    SaveTest::TearDown();
  }

  // A file around any payload: the scramble table is what an all-zero
  // payload turns into.
  static std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& payload) {
    const std::vector<std::uint8_t> empty = EncodeSaveSlotFile(SaveBlob{});
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t b : payload) hash = (hash ^ b) * 16777619u;
    std::vector<std::uint8_t> file = {'T', 'S', 'A', 'V', 1, 0, 0, 0};
    AppendU32LE(file, static_cast<std::uint32_t>(payload.size()));
    AppendU32LE(file, hash);
    for (std::size_t i = 0; i < payload.size(); ++i) file.push_back(payload[i] ^ empty[16 + i % 32]);
    return file;
  }
  static std::vector<std::uint8_t> PayloadUpToVariables() {
    std::vector<std::uint8_t> p;
    AppendText32(p, "main.txt");
    AppendText32(p, "start");
    AppendU32LE(p, 12);
    AppendU32LE(p, 2);
    for (const char* name : {"a", ""}) {
      AppendText32(p, name);
      AppendU32LE(p, 5);
    }
    return p;
  }
};

TEST_F(SaveSlotFile, SlotNumbersMapToFileNames) {
  const std::string folder = GetSaveFolderPath();
  EXPECT_EQ(GetSaveSlotPath(0), folder + "save001.dat");
  EXPECT_EQ(GetSaveSlotPath(1999), folder + "save2000.dat");
  SetSaveSeries("auto", 10, 5);
  SetSaveSeries(std::string(60, 'q'), 20, 5);  // name too long for a file name: numbered
  EXPECT_EQ(GetSaveSlotPath(12), folder + "auto03.dat");
  EXPECT_EQ(GetSaveSlotPath(10), folder + "auto01.dat");
  EXPECT_EQ(GetSaveSlotPath(15), folder + "save016.dat");
  EXPECT_EQ(GetSaveSlotPath(21), folder + "save022.dat");
  std::string japanese;
  for (int i = 0; i < 20; ++i) japanese += "オ";  // 60 bytes, 20 UTF-16 units
  SetSaveSeries(japanese, 30, 2);
  EXPECT_EQ(GetSaveSlotPath(31), folder + japanese + "02.dat");
}

TEST_F(SaveSlotFile, RecordsRoundTripAndAnEmptyOneIs56Bytes) {
  ASSERT_TRUE(WriteSaveSlotBlob(0, SaveBlob{}));
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(0)).size(), 56u);
  SaveBlob empty;
  ASSERT_TRUE(LoadSaveSlotBlob(0, &empty));
  EXPECT_TRUE(empty.scenarioPath.empty() && empty.variables.empty() && empty.meta.empty());

  SaveBlob full;
  full.scenarioPath = "scenario/第一章.txt";
  full.label = "*start";
  full.lineIndex = 42;
  full.variables = {{"hp", -7}, {"__vsnap#v", 1}};
  full.visualBlob = {'V', 'S', 'N', 'P'};
  full.backlogBlob = {'B', 'L', 'O', 'G'};
  full.meta = {{"__savedAt__", "2026/12/17 12:00:00"}, {"k", "1"}, {"k", "2"}};
  full.thumbWidth = 2;
  full.thumbHeight = 1;
  full.thumbPixels = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(WriteSaveSlotBlob(3, full));
  SaveBlob back;
  ASSERT_TRUE(LoadSaveSlotBlob(3, &back));
  EXPECT_EQ(back.scenarioPath, full.scenarioPath);
  EXPECT_EQ(back.lineIndex, 42u);
  EXPECT_EQ(back.variables, full.variables);
  EXPECT_EQ(back.visualBlob, full.visualBlob);
  EXPECT_EQ(back.backlogBlob, full.backlogBlob);
  EXPECT_EQ(back.meta, full.meta);
  EXPECT_EQ(back.thumbPixels, full.thumbPixels);
}

// The bytes of a record are fixed by the format: header, FNV-1a of the plain
// payload, the payload scrambled (76 bytes: two whole 32-byte rounds and a
// tail). Written into a reused buffer or a new one, and decoded in place or
// from a copy, they are the same.
TEST_F(SaveSlotFile, ARecordEncodesToTheFormatsBytesIntoAnyBuffer) {
  SaveBlob blob;
  blob.scenarioPath = "s.txt";
  blob.label = "*l";
  blob.lineIndex = 3;
  blob.variables = {{"a", 5}};
  blob.visualBlob = {1, 2};
  blob.meta = {{"k", "v"}};
  blob.thumbWidth = 2;
  blob.thumbHeight = 1;
  blob.thumbPixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> expected = {
      0x54, 0x53, 0x41, 0x56, 0x01, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x7A, 0x83, 0xEE, 0xF9, 0x5E, 0xC2, 0x17,
      0x8E, 0x4E, 0x8A, 0x1D, 0x88, 0x56, 0x99, 0x4E, 0xD7, 0x71, 0x22, 0xD9, 0x2F, 0xE3, 0x5A, 0x96, 0x0E, 0xC8, 0x41,
      0x7C, 0xB2, 0x1A, 0x85, 0xEE, 0x56, 0x65, 0xD9, 0x04, 0xAB, 0x59, 0xC2, 0x17, 0x8E, 0x3C, 0xA6, 0x69, 0xF0, 0x22,
      0x9B, 0x4F, 0xD7, 0x71, 0x08, 0xB4, 0x2C, 0xE3, 0x5A, 0xFD, 0x0E, 0xC8, 0x41, 0x7C, 0xC5, 0x18, 0x85, 0xEE, 0x37,
      0x61, 0xD9, 0x04, 0xAB, 0x53, 0xC2, 0x17, 0x8E, 0x3C, 0xA6, 0x6A, 0xF4, 0x27, 0x9D, 0x49, 0xDF};
  EXPECT_EQ(EncodeSaveSlotFile(blob), expected);
  std::vector<std::uint8_t> reused(4096, 0xEE);
  EncodeSaveSlotFile(blob, &reused);
  EXPECT_EQ(reused, expected);

  SaveBlob back;
  back.meta = {{"old", "text"}};
  ClearSaveBlob(&back);
  ASSERT_TRUE(DecodeSaveSlotFileInPlace(&reused, &back));
  EXPECT_EQ(back.scenarioPath, blob.scenarioPath);
  EXPECT_EQ(back.variables, blob.variables);
  EXPECT_EQ(back.visualBlob, blob.visualBlob);
  EXPECT_EQ(back.meta, blob.meta);
  EXPECT_EQ(back.thumbPixels, blob.thumbPixels);
}

TEST_F(SaveSlotFile, ReaderChecks) {
  const std::vector<std::uint8_t> good = EncodeSaveSlotFile(SaveBlob{});
  SaveBlob out;
  EXPECT_TRUE(DecodeSaveSlotFile(good, &out));
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> f = good;
    f[at] = value;
    SaveBlob b;
    return DecodeSaveSlotFile(f, &b);
  };
  EXPECT_FALSE(changed(4, 2));   // version 2
  EXPECT_FALSE(changed(0, 'X'));  // magic
  EXPECT_FALSE(changed(30, good[30] ^ 1));  // any payload byte
  EXPECT_TRUE(changed(6, 9));    // reserved
  std::vector<std::uint8_t> longer = good;
  longer.insert(longer.end(), {1, 2, 3});
  EXPECT_TRUE(DecodeSaveSlotFile(longer, &out));
  EXPECT_FALSE(DecodeSaveSlotFile(std::vector<std::uint8_t>(good.begin(), good.end() - 1), &out));

  // Ending right after the variables: success with empty rest; a cut variable: failure.
  std::vector<std::uint8_t> p = PayloadUpToVariables();
  SaveBlob early;
  ASSERT_TRUE(DecodeSaveSlotFile(FileOf(p), &early));
  EXPECT_EQ(early.label, "start");
  EXPECT_EQ(early.variables, (std::unordered_map<std::string, std::int32_t>{{"a", 5}}));
  EXPECT_TRUE(early.visualBlob.empty() && early.meta.empty() && early.thumbWidth == 0);
  SaveBlob cut;
  EXPECT_FALSE(DecodeSaveSlotFile(FileOf(std::vector<std::uint8_t>(p.begin(), p.end() - 1)), &cut));

  // 10,001 meta pairs: none read. A thumbnail size without pixels.
  AppendU32LE(p, 0);
  AppendU32LE(p, 0);
  std::vector<std::uint8_t> meta = p;
  AppendU32LE(meta, 10001);
  SaveBlob many;
  ASSERT_TRUE(DecodeSaveSlotFile(FileOf(meta), &many));
  EXPECT_TRUE(many.meta.empty());
  AppendU32LE(p, 0);
  for (std::uint32_t v : {320u, 180u, 0u}) AppendU32LE(p, v);
  SaveBlob thumb;
  ASSERT_TRUE(DecodeSaveSlotFile(FileOf(p), &thumb));
  EXPECT_EQ(thumb.thumbWidth, 320u);
  EXPECT_TRUE(thumb.thumbPixels.empty());
}

TEST_F(SaveSlotFile, SixteenMebibytesIsTheLimitBothWays) {
  const std::string path = GetSaveFolderPath() + "big.dat";
  std::vector<std::uint8_t> bytes(kMaxSaveFileBytes, 0x11);
  WriteBytes(path, bytes);
  std::vector<std::uint8_t> read;
  EXPECT_TRUE(ReadFileLimited(path, &read));
  EXPECT_EQ(read.size(), kMaxSaveFileBytes);
  EXPECT_FALSE(IsSlotFileUnreadable(path));
  bytes.push_back(0);
  WriteBytes(path, bytes);
  ClearLog();
  EXPECT_FALSE(ReadFileLimited(path, &read));
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(Logged("[Save] 大きすぎるので読みません（上限 16MB）: " + path));
  EXPECT_TRUE(IsSlotFileUnreadable(path));
  EXPECT_FALSE(IsSlotFileUnreadable(path + ".missing"));

  // A record whose file would pass 16 MiB is not written; the old slot stays.
  ASSERT_TRUE(WriteSaveSlotBlob(1, SaveBlob{}));
  SaveBlob huge;
  huge.visualBlob.assign(kMaxSaveFileBytes, 0);
  ClearLog();
  EXPECT_FALSE(WriteSaveSlotBlob(1, huge));
  EXPECT_TRUE(Logged("[Save] 大きすぎるので書きません（上限 16MB）: " + GetSaveSlotPath(1)));
  EXPECT_EQ(ReadBytes(GetSaveSlotPath(1)).size(), 56u);

  // The writer itself: exactly 16 MiB is written, one byte more is refused.
  std::vector<std::uint8_t> limit(kMaxSaveFileBytes, 0x22);
  EXPECT_TRUE(WriteSaveFileBytes(path, limit, false));
  EXPECT_EQ(ReadBytes(path).size(), kMaxSaveFileBytes);
  limit.push_back(0);
  EXPECT_FALSE(WriteSaveFileBytes(path, limit, false));
  EXPECT_EQ(ReadBytes(path).size(), kMaxSaveFileBytes) << "the old file stays";
  EXPECT_FALSE(FileExists(path + ".writing"));
}

// The flush flag decides whether the file and its folder are synced: the
// resume files go unflushed, the slots flushed. A failed step leaves the
// old file either way.
TEST_F(SaveSlotFile, TheWriterSyncsOnlyWhenAskedTo) {
  static std::vector<FileStep> steps;
  SetFileFaultHook([](FileStep step, std::string_view) {
    steps.push_back(step);
    return true;
  });
  const std::string path = GetSaveFolderPath() + "quicksave.dat";
  for (const bool flush : {false, true}) {
    steps.clear();
    EXPECT_TRUE(WriteSaveFileBytes(path, std::vector<std::uint8_t>(100, flush ? 2 : 1), flush));
    const bool synced = std::count(steps.begin(), steps.end(), FileStep::kFlush) == 1 &&
                        std::count(steps.begin(), steps.end(), FileStep::kSyncFolder) == 1;
    EXPECT_EQ(synced, flush) << "flush " << flush << ": " << steps.size() << " steps asked";
    EXPECT_EQ(std::count(steps.begin(), steps.end(), FileStep::kRename), 1) << flush;
  }
  EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(100, 2));
  SetFileFaultHook([](FileStep step, std::string_view) { return step != FileStep::kRename; });
  EXPECT_FALSE(WriteSaveFileBytes(path, std::vector<std::uint8_t>(50, 3), false));
  SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(100, 2));
  EXPECT_EQ(ListFiles(GetSaveFolderPath()), std::vector<std::string>{path}) << "no temporary file stays";
}

// Child: writes slot 0 with line index 1, 2, 3 ... and reports each
// completed write on the pipe. Never returns.
[[noreturn]] void SaveSlotForever(int report_fd, std::uint32_t start) {
  SaveBlob blob;
  for (std::uint32_t counter = start;; ++counter) {
    blob.lineIndex = counter;
    blob.visualBlob.assign(1000 + (counter % 7) * 20000, static_cast<std::uint8_t>(counter));
    if (!WriteSaveSlotBlob(0, blob)) _exit(3);
    if (write(report_fd, &counter, sizeof(counter)) != sizeof(counter)) _exit(5);
  }
}

TEST_F(SaveSlotFile, KilledWhileSavingLeavesTheOldSlotOrTheNewOne) {
  std::mt19937 rng(20261217);
  std::uint32_t last_seen = 0;
  for (int round = 0; round < 30; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      SaveSlotForever(fds[1], last_seen + 1);
    }
    close(fds[1]);
    // Wait for the first completed save, so a slow machine still kills mid-run.
    std::uint32_t completed = 0;
    ASSERT_EQ(read(fds[0], &completed, sizeof(completed)), static_cast<ssize_t>(sizeof(completed)));
    usleep(rng() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
    std::uint32_t value = 0;
    while (read(fds[0], &value, sizeof(value)) == sizeof(value)) completed = value;
    close(fds[0]);

    SaveBlob stored;
    ASSERT_TRUE(LoadSaveSlotBlob(0, &stored)) << "round " << round;
    EXPECT_GE(stored.lineIndex, completed) << "round " << round;
    EXPECT_LE(stored.lineIndex, completed + 1) << "round " << round;
    EXPECT_EQ(stored.visualBlob.size(), 1000 + (stored.lineIndex % 7) * 20000);
    last_seen = stored.lineIndex;
  }
}

}  // namespace
}  // namespace torvex::test
