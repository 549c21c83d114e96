// The backlog store and its BLOG blob: round trips, older versions, refused
// blobs, voice names, the legacy file, thumbnails and jump targets.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/script/engine_queries.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window_services.h"
#include "save/save_test_support.h"
#include "text/solid_picture.h"

namespace torvex {
namespace {

// A hand-made blob: magic, version, count, entries of (speaker, text, path,
// label, vars, [line], [voice, chara]).
class BlobWriter {
 public:
  // The count is written as given and is not tied to the Entry calls that follow, so a test can
  // announce 10001 entries and write none. The header takes 10 bytes: four of magic, two of
  // version, four of count.
  BlobWriter(std::uint16_t version, std::uint32_t count) : m_version(version) {
    m_bytes = {'B', 'L', 'O', 'G', static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)};
    U32(count);
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Str(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
  }
  // Version 1 ends an entry after its variables, version 2 adds the line and version 3 the two
  // voice strings. An argument without a field in the chosen version is left out.
  void Entry(const std::string& text, std::uint32_t line, const std::string& voice = "",
             const std::string& chara = "") {
    Str("spk");
    Str(text);
    Str("scenario/a.txt");
    Str("*start");
    // The count covers both pairs, the empty name included; a reader has to consume that pair's
    // value as well, or the fields after it would be read from the wrong place.
    U32(2);
    Str("f.x");
    U32(7);
    Str("");  // an empty name is read and dropped
    U32(1);
    if (m_version >= 2) U32(line);
    if (m_version >= 3) {
      Str(voice);
      Str(chara);
    }
  }
  std::vector<std::uint8_t> m_bytes;

 private:
  std::uint16_t m_version;
};

class BacklogTest : public test::SaveTest {
 protected:
  // The backlog is static state shared between tests, and one test raises the entry cap to 10000
  // without putting it back, so the cap is set here as well as the entries cleared.
  void SetUp() override {
    test::SaveTest::SetUp();
    Backlog::Clear();
    Backlog::SetMaxEntries(100);
  }
  void TearDown() override {
    GetReplayState() = ReplayState{};
    Backlog::Clear();
    test::SaveTest::TearDown();
  }
  static void PushLine(const std::string& text, std::uint64_t line, const std::string& path = "s.txt") {
    Backlog::Push("A", text, path, "*l", {{"v", 1}}, line);
  }
};

// A screen that shows one background picture.
class OnePictureShown : public VisualStateHost {
 public:
  void CaptureScreen(ScreenSnapshot* out) override {
    *out = ScreenSnapshot{};
    out->layers[0].in_use = true;
    out->layers[0].image = "room";
  }
};

// A line whose screen copy was never taken shows, in the backlog, the
// picture it was shown over, fitted into the thumbnail on black.
TEST_F(BacklogTest, ALineWithoutAScreenCopyShowsThePictureItWasShownOver) {
  testing::WritePicture(m_program, "room", 8, 8, 0xFFFF0000);
  StorageResolver::Instance().SetBaseDir(m_program);
  OnePictureShown screen;
  // The host is set only for the push and is gone before the thumbnail is asked for, so the
  // picture has to be recorded with the line itself.
  SetVisualStateHost(&screen);
  PushLine("one", 1);
  SetVisualStateHost(nullptr);
  std::vector<std::uint8_t> pixels;
  std::int32_t w = 0, h = 0;
  const bool drawn = Backlog::GetThumbnail(0, &pixels, &w, &h);
  // Reset before the first ASSERT, which returns from the test on failure and would leave the base
  // directory set for later tests.
  StorageResolver::Instance().Reset();
  ASSERT_TRUE(drawn);
  ASSERT_EQ(w, 256);
  ASSERT_EQ(h, 144);
  // Row 72, column 128 is the middle of 256 x 144. The square picture fits as 144 x 144 in columns
  // 56 to 199, so the middle is red and the first pixel is black. Bytes run blue, green, red,
  // alpha.
  const std::uint8_t* centre = pixels.data() + (static_cast<std::size_t>(72) * 256 + 128) * 4;
  EXPECT_EQ(centre[2], 255);  // red
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(pixels[2], 0);  // the black around it
}

TEST_F(BacklogTest, PushKeepsNewestAndSkipsTheRepeatedLine) {
  PushLine("one", 1);
  PushLine("one", 1);
  PushLine("one", 1, "other.txt");
  PushLine("one", 2);
  EXPECT_EQ(GetBacklogCount(), 3);
  Backlog::Clear();
  Backlog::SetMaxEntries(3);
  for (int i = 1; i <= 4; ++i) PushLine("line" + std::to_string(i), i);
  ASSERT_EQ(GetBacklogCount(), 3);
  EXPECT_EQ(GetBacklogText(0), "line2");
  // Lowering the cap does not trim what is already stored: line2, line3 and line4 are still there,
  // so index 1 is line3. It would be line4 if the oldest had been dropped at once.
  Backlog::SetMaxEntries(2);
  EXPECT_EQ(GetBacklogText(1), "line3");
  Backlog::SetMaxEntries(0);
  EXPECT_EQ(Backlog::GetMaxEntries(), 1);
  Backlog::SetMaxEntries(20000);
  EXPECT_EQ(Backlog::GetMaxEntries(), 10000);
  EXPECT_EQ(GetBacklogText(-1), "");
  EXPECT_EQ(GetBacklogText(5), "");
}

TEST_F(BacklogTest, VersionThreeRoundTripsWithVoice) {
  // A pending voice goes to the next pushed line alone, which is why the second entry is expected
  // to have none.
  Backlog::SetPendingVoice("voice/a001|@stand/b", "aki");
  PushLine("hello <b>there</b>", 42);
  PushLine("second", 43);
  const auto blob = Backlog::SerializeToBlob();
  EXPECT_EQ(blob[4], 3);
  Backlog::Clear();
  ASSERT_TRUE(Backlog::DeserializeFromBlob(blob));
  ASSERT_EQ(GetBacklogCount(), 2);
  const BacklogEntry& e = Backlog::Entries()[0];
  EXPECT_EQ(e.text, "hello <b>there</b>");
  EXPECT_EQ(e.lineIndex, 42u);
  EXPECT_EQ(e.voiceFile, "voice/a001|@stand/b");
  EXPECT_EQ(e.voiceCharacter, "aki");
  EXPECT_EQ(e.variables.at("v"), 1);
  EXPECT_TRUE(Backlog::Entries()[1].voiceFile.empty());
  EXPECT_EQ(Backlog::SerializeToBlob(), blob);
}

TEST_F(BacklogTest, OlderVersionsRestoreWithDefaults) {
  for (std::uint16_t version : {1, 2}) {
    BlobWriter w(version, 1);
    w.Entry("old", 9);
    ASSERT_TRUE(Backlog::DeserializeFromBlob(w.m_bytes)) << version;
    const BacklogEntry& e = Backlog::Entries()[0];
    EXPECT_EQ(e.lineIndex, version == 1 ? 0u : 9u);
    EXPECT_TRUE(e.voiceFile.empty());
    EXPECT_EQ(e.variables.size(), 1u);
    EXPECT_EQ(e.variables.at("f.x"), 7);
  }
}

TEST_F(BacklogTest, BadBlobsLeaveTheBacklogUnchanged) {
  PushLine("kept", 1);
  // One entry above the limit. The blob stops after its header and would fail as cut short too, so
  // the log line checked below is what shows that the count itself was refused.
  BlobWriter too_many(3, 10001);
  BlobWriter good(3, 2);
  good.Entry("a", 1);
  good.Entry("b", 2);
  std::vector<std::vector<std::uint8_t>> bad = {too_many.m_bytes, {'B', 'L', 'O', 'G', 3}};
  // The complete blob has 160 bytes, 10 of header and 75 for each entry, so the cuts fall at 10,
  // 17 and so on up to 157. Each still announces two entries but lacks at least the end of the
  // second.
  for (std::size_t cut = 10; cut < good.m_bytes.size(); cut += 7) {
    bad.emplace_back(good.m_bytes.begin(), good.m_bytes.begin() + cut);
  }
  auto version = good.m_bytes;
  version[4] = 4;
  bad.push_back(version);
  auto magic = good.m_bytes;
  magic[0] = 'X';
  bad.push_back(magic);
  BlobWriter huge_vars(3, 1);
  huge_vars.Str("s");
  huge_vars.Str("t");
  huge_vars.Str("p");
  huge_vars.Str("l");
  huge_vars.U32(100001);
  bad.push_back(huge_vars.m_bytes);
  // Entries read before the fault was found must not reach the store, so the old line has to
  // survive each refusal.
  for (const auto& blob : bad) {
    EXPECT_FALSE(Backlog::DeserializeFromBlob(blob)) << blob.size();
    ASSERT_EQ(GetBacklogCount(), 1);
    EXPECT_EQ(GetBacklogText(0), "kept");
  }
  EXPECT_TRUE(Logged("[Backlog] DeserializeFromBlob: entryCount exceeds limit"));
  // A count of zero is valid and replaces the backlog with an empty one, unlike a refused blob.
  BlobWriter empty(3, 0);
  EXPECT_TRUE(Backlog::DeserializeFromBlob(empty.m_bytes));
  EXPECT_EQ(GetBacklogCount(), 0);
}

TEST_F(BacklogTest, UnsafeVoiceNamesAreDroppedWithTheirCharacter) {
  struct Case {
    std::string voice;
    bool kept;
  } cases[] = {{"voice/../../etc/x", false}, {"C:\\v\\a", false}, {"/abs/v", false},
               {"@stand/a|voice/b", true},   {"voice/a+voice/b", true}};
  // A refused name costs the line only its voice and character; the blob still loads and the text
  // stays. Parent steps, a drive letter and a leading slash are refused, while @, | and + are
  // accepted.
  for (const Case& c : cases) {
    BlobWriter w(3, 1);
    w.Entry("t", 1, c.voice, "aki");
    ASSERT_TRUE(Backlog::DeserializeFromBlob(w.m_bytes));
    const BacklogEntry& e = Backlog::Entries()[0];
    EXPECT_EQ(e.voiceFile, c.kept ? c.voice : "") << c.voice;
    EXPECT_EQ(e.voiceCharacter, c.kept ? "aki" : "") << c.voice;
    EXPECT_EQ(e.text, "t");
  }
}

TEST_F(BacklogTest, JumpTargetsFromSavesMustBeRelativeGamePaths) {
  Backlog::Push("", "a", "scenario/ok.txt", "*l", {}, 1);
  Backlog::Push("", "b", "../outside.txt", "*l", {}, 2);
  Backlog::Push("", "c", "/abs.txt", "*l", {}, 3);
  Backlog::Push("", "d", "scenario/ok.txt", "", {}, 4);
  EXPECT_TRUE(IsBacklogEntryJumpable(0));
  EXPECT_FALSE(IsBacklogEntryJumpable(1));
  EXPECT_FALSE(IsBacklogEntryJumpable(2));
  EXPECT_FALSE(IsBacklogEntryJumpable(3));
  EXPECT_FALSE(IsBacklogEntryJumpable(4));
}

TEST_F(BacklogTest, SaveAndLoadThroughTheSystemSave) {
  PushLine("saved", 5);
  ASSERT_TRUE(Backlog::SaveToFile());
  Backlog::Clear();
  ASSERT_TRUE(Backlog::LoadFromFile());
  ASSERT_EQ(GetBacklogCount(), 1);
  EXPECT_EQ(GetBacklogText(0), "saved");
}

// A line keeps its variables, and they count in its bytes and in the
// backlog's: a line whose variables pass the line's cap is refused, and
// lines of many variables keep the blob within the backlog's bytes, so the
// saved backlog reads back as it was.
TEST_F(BacklogTest, VariablesCountInTheLineAndTheBlobStaysWithinItsCap) {
  // With the entry cap at its maximum, the byte cap is what limits the forty lines below.
  Backlog::SetMaxEntries(10000);
  std::unordered_map<std::string, std::int32_t> many;
  // Each variable has a name of at least 9 bytes and a 4-byte value, so counting 12 for each is an
  // underestimate and the map is certain to pass the line's cap when the loop ends.
  for (int i = 0; many.size() * 12 < kBacklogLineCap.bytes; ++i) many["var" + std::to_string(100000 + i)] = i;
  PushLine("kept", 1);
  EXPECT_FALSE(Backlog::Push("A", "over", "s.txt", "*l", many, 2));
  EXPECT_EQ(GetBacklogCount(), 1);

  std::unordered_map<std::string, std::int32_t> vars;
  while (vars.size() * 12 < kBacklogLineCap.bytes / 2) vars["var" + std::to_string(100000 + vars.size())] = 1;
  // Each push is accepted although together they pass the backlog's cap; room is made by dropping
  // the oldest lines, so fewer than forty remain and line39 is the last.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Backlog::Push("A", "line" + std::to_string(i), "s.txt", "*l", vars, 10 + i));
  const std::vector<std::uint8_t> blob = Backlog::SerializeToBlob();
  EXPECT_LE(blob.size(), kBacklogCap.bytes);
  const int count = GetBacklogCount();
  EXPECT_LT(count, 40);
  EXPECT_EQ(GetBacklogText(count - 1), "line39");
  ASSERT_TRUE(Backlog::SaveToFile());
  Backlog::Clear();
  ASSERT_TRUE(Backlog::LoadFromFile());
  ASSERT_EQ(GetBacklogCount(), count);
  EXPECT_EQ(Backlog::GetVariables(count - 1)->size(), vars.size());
}

TEST_F(BacklogTest, LegacyFileIsMigratedAndDeletedOnlyAfterTheNewCopyIsWritten) {
  ASSERT_TRUE(EnsureSaveFolderExists());
  BlobWriter w(3, 1);
  w.Entry("legacy line", 3);
  const std::string legacy = JoinPath(GetSaveFolderPath(), "backlog.dat");
  ASSERT_TRUE(WriteWholeFile(legacy, w.m_bytes.data(), w.m_bytes.size()));

  // A failed write of the system save keeps the only copy.
  SetFileFaultHook([](FileStep, std::string_view) { return false; });
  // Loading still succeeds, because the entries were read from the legacy file; only the move to
  // the system save failed.
  EXPECT_TRUE(Backlog::LoadFromFile());
  SetFileFaultHook(nullptr);
  EXPECT_EQ(GetBacklogCount(), 1);
  EXPECT_TRUE(FileExists(legacy));

  Backlog::Clear();
  EXPECT_TRUE(Backlog::LoadFromFile());
  EXPECT_TRUE(Logged("[Backlog] LoadFromFile: migrated 1 entries"));
  EXPECT_FALSE(FileExists(legacy));
  Backlog::Clear();
  ASSERT_TRUE(Backlog::LoadFromFile());
  ASSERT_EQ(GetBacklogCount(), 1);
  EXPECT_EQ(GetBacklogText(0), "legacy line");
}

TEST_F(BacklogTest, SavingDuringAReplayWritesNothing) {
  ASSERT_TRUE(EnsureSaveFolderExists());
  const std::string legacy = JoinPath(GetSaveFolderPath(), "backlog.dat");
  ASSERT_TRUE(WriteWholeFile(legacy, std::string_view("x")));
  GetReplayState().active = true;  // as System.beginReplay leaves it
  EXPECT_FALSE(Backlog::SaveToFile());
  EXPECT_TRUE(FileExists(legacy));
  EXPECT_FALSE(FileExists(SavePath()));
}

TEST(BacklogThumbnail, SmallAndWideSourcesAreFittedWithoutEmptyBoxes) {
  // 2x1 source: red opaque and green half transparent.
  const std::uint8_t tiny[] = {0, 0, 255, 255, 0, 255, 0, 128};
  // The scale is the smaller of 256 / 2 and 144 / 1, so 128, and each source pixel becomes a 128 x
  // 128 block.
  const auto thumb = MakeFittedThumbnail(tiny, 2, 1, 8);
  ASSERT_EQ(thumb.width, 256);
  ASSERT_EQ(thumb.height, 144);
  // Fitted to 256 x 128, centred: rows 8..135 hold the picture, opaque.
  auto at = [&](int x, int y) { return thumb.pixels.data() + (static_cast<std::size_t>(y) * 256 + x) * 4; };
  EXPECT_EQ(at(10, 2)[2], 0);
  EXPECT_EQ(at(10, 2)[3], 255);
  EXPECT_EQ(at(10, 70)[2], 255);
  EXPECT_EQ(at(200, 70)[1], 128);  // weighted by its alpha, as over black
  EXPECT_EQ(at(200, 70)[3], 255);
  // Enlarged to 144 x 144, so an output pixel covers far less than one source pixel and must still
  // take its colour instead of staying black.
  const std::uint8_t one[] = {10, 20, 30, 255};
  const auto dot = MakeFittedThumbnail(one, 1, 1, 4);
  EXPECT_EQ(dot.pixels[(72 * 256 + 128) * 4 + 2], 30);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

class BacklogJumpTest : public ::testing::Test {
 protected:
  void SetUp() override { Backlog::Clear(); }
  void TearDown() override {
    // An untaken request is shared state and would be seen as pending by the next test.
    TakeBacklogJumpRequest();
    Backlog::Clear();
  }
};

TEST_F(BacklogJumpTest, JumpToAnEntryOfAnotherFileKeepsItAndDropsLaterOnes) {
  Backlog::Push("A", "one", "scenario/opening.txt", "*start", {{"v", 1}}, 3);
  Backlog::Push("B", "two", "scenario/chapter1.txt", "*hall", {{"v", 2}}, 7);
  Backlog::Push("C", "three", "scenario/chapter1.txt", "*hall", {{"v", 3}}, 9);
  EXPECT_FALSE(RequestBacklogJump(5));
  EXPECT_FALSE(IsBacklogJumpRequested());
  ASSERT_TRUE(RequestBacklogJump(0));
  ASSERT_TRUE(IsBacklogJumpRequested());
  const BacklogJumpRequest request = TakeBacklogJumpRequest();
  EXPECT_FALSE(IsBacklogJumpRequested());
  EXPECT_EQ(request.script, "scenario/opening.txt");
  EXPECT_EQ(request.label, "*start");
  // This is the line number given to Push, not the entry's position in the backlog, which was 0.
  EXPECT_EQ(request.index, 3u);
  EXPECT_EQ(request.variables.at("v"), 1);
  ASSERT_EQ(GetBacklogCount(), 1);
  EXPECT_EQ(GetBacklogText(0), "one");
}

}  // namespace
}  // namespace torvex
