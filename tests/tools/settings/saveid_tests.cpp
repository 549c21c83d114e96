/*
 * Builds save files in a temporary folder and checks how the ID probe sorts them by kind, read
 * status and verdict against a work's data ID. The bytes come from the runtime's own writers or
 * are laid out by hand where an old, damaged or foreign form is needed. Single files go through
 * Classify; whole folders go through ScanSaveIdFolder, whose result FormatSaveIdListing turns into
 * text. The fixture's folder and reader are shared by the steps of one test, so a later step sees
 * the files left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "tests/save/save_test_support.h"
#include "tools/settings/saveid_probe.h"
#include "tools/settings/saveid_report.h"

namespace torvex_tools::saveid {
namespace {

using torvex::AsciiToWide;
using torvex::Utf8ToWide;

// Lowest byte first, whatever the host's byte order: 7 becomes 07 00 00 00.
void AppendU32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// The prefix counts bytes, not characters, and no terminator follows: "main.txt" becomes 08 00 00
// 00 and then its eight bytes.
void AppendText(std::vector<std::uint8_t>* out, std::string_view text) {
  AppendU32(out, static_cast<std::uint32_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

// The ID has no field of its own here: it travels as a "__dataId__" pair in meta, so a caller
// chooses between no ID, an empty one and a real one. The path, label and variable are filler that
// no test here checks.
std::vector<std::uint8_t> SlotFile(std::vector<std::pair<std::string, std::string>> meta) {
  torvex::SaveBlob blob;
  blob.scenarioPath = "main.txt";
  blob.label = "start";
  blob.variables["f.a"] = 3;
  blob.meta = std::move(meta);
  return torvex::EncodeSaveSlotFile(blob);
}

// An older resume file: script, label, [position, version 2], no variables.
std::vector<std::uint8_t> OldResumeFile(std::uint16_t version) {
  std::vector<std::uint8_t> payload;
  AppendText(&payload, "main.txt");
  AppendText(&payload, "start");
  // Versions 0 and 1 go without the position. Written for version 1 too, the 7 would stand where
  // that layout has its variable count.
  if (version >= 2) AppendU32(&payload, 7);
  AppendU32(&payload, 0);
  // The version is handed over apart from the payload, so 0 and 4 give files whose payload matches
  // the version 1 and 2 layouts; the table expects both to be refused for their version.
  return torvex::WrapSaveFilePayload("QRSV", version, payload);
}

class SaveIdTest : public torvex::test::SaveTest {
 protected:
  void SetUp() override {
    // Must come first: the next line reads m_root, which belongs to the base fixture.
    SaveTest::SetUp();
    m_folder = m_root + "/savedata";
    // PutMany needs the folder to exist, because an ofstream creates files but no folders.
    std::filesystem::create_directories(m_folder);
  }
  std::u16string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(m_folder + "/" + name, bytes);
    return Utf8ToWide(m_folder + "/" + name);
  }
  // Many files at once: plain writes, no atomic replace.
  void PutMany(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(m_folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion leaves just this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(out.good());
  }
  // The file must already be written. Its size is measured on every call, so a file rewritten
  // under the same name is judged by its new length. An empty work_id stands for a work without an
  // ID.
  SaveIdEntry Classify(const std::string& name, std::string_view work_id) {
    const std::string path = m_folder + "/" + name;
    const auto size = static_cast<std::uint64_t>(torvex::GetFileSizeOf(path));
    return ClassifySaveIdFile(&m_reader, Utf8ToWide(path), Utf8ToWide(name), size, work_id);
  }

  std::string m_folder;
  // One reader serves a whole test, so anything it kept from one file would show up in the verdict
  // on the next. GoogleTest builds a new fixture for each test.
  SystemDataIdProbe m_reader;
};

// One table row: what names it in failure output, name, bytes and work_id are the input, and the
// rest is expected. Rows are filled by position, so the field order must match them.
struct ProbeCase {
  const char* what;
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string work_id;
  SaveIdFileKind kind;
  SaveIdReadStatus status;
  SaveIdVerdict verdict;
  std::string file_id;
};

// Status tells what the file holds, verdict what that means for the work: a slot without an ID is
// NotChecked for a work without one but NoIdOlder for "game". An empty ID has its own status yet
// the same verdict as none, and "Game" does not match "game". A slot's name is not enough:
// save006.dat with three bytes is NotSave, while an unreadable quicksave.dat keeps its kind.
TEST_F(SaveIdTest, ClassifiesFilesWrittenByTheRuntime) {
  const std::vector<ProbeCase> cases = {
      {"slot without ID, work without", "save001.dat", SlotFile({{"title", "x"}}), "", SaveIdFileKind::Slot,
       SaveIdReadStatus::NoId, SaveIdVerdict::NotChecked, ""},
      {"slot without ID, work with", "save002.dat", SlotFile({{"title", "x"}}), "game", SaveIdFileKind::Slot,
       SaveIdReadStatus::NoId, SaveIdVerdict::NoIdOlder, ""},
      {"slot with empty ID", "save003.dat", SlotFile({{"__dataId__", ""}}), "game", SaveIdFileKind::Slot,
       SaveIdReadStatus::IdEmpty, SaveIdVerdict::NoIdOlder, ""},
      {"slot of this work", "save004.dat", SlotFile({{"t", "1"}, {"__dataId__", "game"}}), "game",
       SaveIdFileKind::Slot, SaveIdReadStatus::IdFound, SaveIdVerdict::ThisWork, "game"},
      {"IDs differing in case", "save005.dat", SlotFile({{"__dataId__", "Game"}}), "game", SaveIdFileKind::Slot,
       SaveIdReadStatus::IdFound, SaveIdVerdict::OtherId, "Game"},
      {"resume v1", "quickresume.dat", OldResumeFile(1), "game", SaveIdFileKind::Resume, SaveIdReadStatus::NoId,
       SaveIdVerdict::NoIdOlder, ""},
      {"resume v2", "suspend.dat", OldResumeFile(2), "game", SaveIdFileKind::Suspend, SaveIdReadStatus::NoId,
       SaveIdVerdict::NoIdOlder, ""},
      {"resume v0", "quicksave.dat", OldResumeFile(0), "game", SaveIdFileKind::QuickSave,
       SaveIdReadStatus::Unreadable, SaveIdVerdict::Unreadable, ""},
      {"resume v4", "quicksave.dat", OldResumeFile(4), "game", SaveIdFileKind::QuickSave,
       SaveIdReadStatus::Unreadable, SaveIdVerdict::Unreadable, ""},
      {"three bytes", "save006.dat", {'T', 'S', 'A'}, "game", SaveIdFileKind::NotSave, SaveIdReadStatus::NoId,
       SaveIdVerdict::NotSave, ""},
      {"plain file", "notes.txt", {'h', 'e', 'l', 'l', 'o'}, "game", SaveIdFileKind::NotSave,
       SaveIdReadStatus::NoId, SaveIdVerdict::NotSave, ""},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Two rows use quicksave.dat, so writing and classifying must stay in the same pass; the later
    // row replaces the earlier file.
    Put(c.name, c.bytes);
    const SaveIdEntry entry = Classify(c.name, c.work_id);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.status, c.status);
    EXPECT_EQ(entry.verdict, c.verdict);
    EXPECT_EQ(entry.fileId, c.file_id);
  }
}

TEST_F(SaveIdTest, ADamagedChecksumIsUnreadable) {
  std::vector<std::uint8_t> bytes = SlotFile({{"__dataId__", "game"}});
  // One bit changes and the length stays the same, so the damage has to be noticed from the
  // content, not the size.
  bytes.back() ^= 0x01;
  Put("save001.dat", bytes);
  EXPECT_EQ(Classify("save001.dat", "game").verdict, SaveIdVerdict::Unreadable);
}

TEST_F(SaveIdTest, ResumeFilesByNameAndTheirStampedId) {
  // Must precede SaveState, which is given no ID: the "game" found in the file below comes from
  // this process-wide value.
  torvex::SetSaveDataIdValue(u"game");
  ASSERT_TRUE(torvex::SaveState(m_folder + "/QUICKSAVE.DAT", "QuickSave", "main.txt", "start", {}, 1, true));
  SaveIdEntry entry = Classify("QUICKSAVE.DAT", "game");
  EXPECT_EQ(entry.kind, SaveIdFileKind::QuickSave);
  EXPECT_EQ(entry.status, SaveIdReadStatus::IdFound);
  EXPECT_EQ(entry.fileId, "game");
  EXPECT_EQ(entry.verdict, SaveIdVerdict::ThisWork);

  // The same bytes under another name: the content still marks a resume file and yields its ID,
  // but the kind and note change because of the name.
  std::filesystem::copy_file(m_folder + "/QUICKSAVE.DAT", m_folder + "/quickresume.bak");
  entry = Classify("quickresume.bak", "other");
  EXPECT_EQ(entry.kind, SaveIdFileKind::ResumeOtherName);
  EXPECT_EQ(entry.verdict, SaveIdVerdict::OtherId);
  EXPECT_EQ(entry.note, u"エンジンが読む名前ではありません");
}

TEST_F(SaveIdTest, SixteenMebibytesAreReadOneByteMoreIsNot) {
  std::vector<std::uint8_t> bytes = SlotFile({{"__dataId__", "game"}});
  // Pads a small slot with zeros to exactly the limit. It still reads as ThisWork, so the limit is
  // inclusive and bytes after the slot's own data do no harm.
  bytes.resize(kSaveIdReadLimit, 0);
  Put("save001.dat", bytes);
  SaveIdEntry entry = Classify("save001.dat", "game");
  EXPECT_EQ(entry.verdict, SaveIdVerdict::ThisWork);
  EXPECT_TRUE(entry.note.empty());

  bytes.push_back(0);
  Put("save001.dat", bytes);
  entry = Classify("save001.dat", "game");
  EXPECT_EQ(entry.status, SaveIdReadStatus::Unreadable);
  EXPECT_EQ(entry.verdict, SaveIdVerdict::Unreadable);
  EXPECT_EQ(entry.note, u"16MB を超えている（エンジンも読みません）");
}

TEST_F(SaveIdTest, SystemDataFilesThroughTheRuntimeReaders) {
  torvex::SystemSaveData redirect;
  redirect.Reset();
  // The mask decides which fields count as present. With the redirect alone the file merely points
  // elsewhere and is NotSave; adding the frame rate bit below makes it real system data without an
  // ID.
  redirect.presenceMask = torvex::HasSaveRedirect;
  redirect.SaveRedirectPath = u"D:\\Saves\\";
  ASSERT_TRUE(torvex::WriteSystemDataFile(m_folder + "/systemdata.dat", redirect, 0));
  SaveIdEntry entry = Classify("systemdata.dat", "game");
  EXPECT_EQ(entry.kind, SaveIdFileKind::RedirectRecord);
  EXPECT_EQ(entry.verdict, SaveIdVerdict::NotSave);

  redirect.presenceMask |= torvex::HasFps;
  ASSERT_TRUE(torvex::WriteSystemDataFile(m_folder + "/systemdata.dat", redirect, 0));
  entry = Classify("systemdata.dat", "game");
  EXPECT_EQ(entry.kind, SaveIdFileKind::SystemData);
  EXPECT_EQ(entry.verdict, SaveIdVerdict::NoIdOlder);

  torvex::SystemSaveData stamped;
  stamped.Reset();
  stamped.presenceMask = torvex::HasSaveDataId | torvex::HasFps;
  // A non-ASCII ID checks the conversion as well: the record holds wide text, while Classify
  // compares narrow text. The loop expects the same answer from three write modes.
  stamped.SaveDataID = u"ゲーム";
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(torvex::WriteSystemDataFile(m_folder + "/systemdata.bak", stamped, mode));
    entry = Classify("systemdata.bak", "ゲーム");
    EXPECT_EQ(entry.kind, SaveIdFileKind::SystemDataBackup);
    EXPECT_EQ(entry.status, SaveIdReadStatus::IdFound);
    EXPECT_EQ(entry.verdict, SaveIdVerdict::ThisWork);
  }
  // Five bytes cannot be read as system data, yet the kind is still MovedSystemData, so it follows
  // from the name.
  Put("systemdata.dat.otherid-20250101", {'S', 'D', 'A', 'T', 0});
  entry = Classify("systemdata.dat.otherid-20250101", "game");
  EXPECT_EQ(entry.kind, SaveIdFileKind::MovedSystemData);
  EXPECT_EQ(entry.verdict, SaveIdVerdict::Unreadable);
}

TEST_F(SaveIdTest, BackupHeaderIdAndFolderName) {
  // Lays out a bare header: eight tag bytes, two 32-bit ones, then folder and ID with their
  // lengths. "Brand/Game" and "game" give 8 + 8 + 14 + 8 = 38 bytes, and no saved files follow.
  auto backup = [](std::string_view folder, std::string_view id) {
    std::vector<std::uint8_t> bytes = {'T', 'O', 'R', 'S', 'V', 'B', 'K', '1'};
    AppendU32(&bytes, 1);
    AppendU32(&bytes, 1);
    AppendText(&bytes, folder);
    AppendText(&bytes, id);
    return bytes;
  };
  Put("a.tsb", backup("Brand/Game", "game"));
  SaveIdEntry entry = Classify("a.tsb", "");
  EXPECT_EQ(entry.verdict, SaveIdVerdict::OtherId);
  EXPECT_EQ(entry.note, u"作品のフォルダ名 \"Brand/Game\"");
  // Unlike a slot, a backup without an ID is OtherId for a work that has one, not NoIdOlder. When
  // both lack an ID it is NotChecked.
  Put("b.tsb", backup("Brand/Game", ""));
  entry = Classify("b.tsb", "game");
  EXPECT_EQ(entry.verdict, SaveIdVerdict::OtherId);
  EXPECT_EQ(entry.note, u"作品のフォルダ名 \"Brand/Game\"（ID の無いバックアップ。この作品のエンジンは戻しません）");
  EXPECT_EQ(Classify("b.tsb", "").verdict, SaveIdVerdict::NotChecked);
}

TEST(QuoteForDisplayTest, ControlsReplacedAndLongTextCut) {
  // The three bytes E2 80 AE are one character, the right-to-left override U+202E, so they become
  // one question mark. The literal is split because "c" would otherwise be read as another hex
  // digit of \xAE.
  EXPECT_EQ(QuoteForDisplay("a\tb\xE2\x80\xAE" "c", 60), u"\"a?b?c\"");
  // The limit counts the text alone; the ellipsis and quotes come on top of it.
  EXPECT_EQ(QuoteForDisplay("abcdef", 3), u"\"abc\u2026\"");
  EXPECT_EQ(QuoteForDisplay("a\xFF", 10), u"\"a\uFFFD\"");
}

TEST_F(SaveIdTest, ScanStopsAtFourThousandFiles) {
  // One file past the cap, so the scan must drop exactly one and say so.
  for (int i = 0; i < 4001; ++i) PutMany("f" + std::to_string(i) + ".txt", {'x'});
  const SaveIdFolderScan scan = ScanSaveIdFolder(Utf8ToWide(m_folder), u"game", &m_reader);
  EXPECT_TRUE(scan.exists);
  EXPECT_TRUE(scan.truncated);
  EXPECT_EQ(scan.entries.size(), 4000u);
  EXPECT_EQ(scan.counts[static_cast<int>(SaveIdVerdict::NotSave)], 4000u);
  // The limit of 1000 concerns listed lines; the tally below still reports 4000.
  const std::u16string text = FormatSaveIdListing(scan, u"game", 1000, true);
  EXPECT_NE(text.find(u"\r\n（ファイルが多いので途中までしか見ていません）\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"セーブではない 4000 件\r\n"), std::u16string::npos);
}

TEST_F(SaveIdTest, OnScreenListingShowsFortyLinesAndCountsTheRest) {
  for (int i = 0; i < 45; ++i) {
    char name[32];
    // Zero padding makes name order equal number order, so save000.dat is sure to be among the
    // forty lines shown.
    std::snprintf(name, sizeof(name), "save%03d.dat", i);
    PutMany(name, SlotFile({{"__dataId__", "game"}}));
  }
  Put("readme.txt", {'x'});
  const SaveIdFolderScan scan = ScanSaveIdFolder(Utf8ToWide(m_folder), u"game", &m_reader);
  const std::u16string text = FormatSaveIdListing(scan, u"game", 40, false);
  std::size_t lines = 0;
  // The brackets keep the summary line, which also contains the words for this work's ID, out of
  // the count.
  for (std::size_t at = text.find(u"  [この作品の ID] "); at != std::u16string::npos;
       at = text.find(u"  [この作品の ID] ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 40u);
  // 45 saves less 40 shown leaves 5: readme.txt is neither listed nor counted as left over, though
  // the summary still reports it as one non-save.
  EXPECT_NE(text.find(u"  （ほか 5 件）\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"readme.txt"), std::u16string::npos);
  EXPECT_NE(text.find(u"  [この作品の ID] save000.dat  (スロット)  ID \"game\"\r\n"), std::u16string::npos);
  EXPECT_EQ(text.substr(0, text.find(u"\r\n")),
            u"この作品の ID 45 件 / 別の ID 0 件 / ID なし（前の版） 0 件 / 読めない 0 件 / セーブではない 1 件");
}

TEST_F(SaveIdTest, CompanionsFollowTheirSystemData) {
  torvex::SystemSaveData record;
  record.Reset();
  record.presenceMask = torvex::HasSaveDataId;
  record.SaveDataID = u"game";
  ASSERT_TRUE(torvex::WriteSystemDataFile(m_folder + "/systemdata.dat", record, 0));
  record.SaveDataID = u"other";
  ASSERT_TRUE(torvex::WriteSystemDataFile(m_folder + "/systemdata.dat.otherid-1", record, 0));
  // A single byte holds no ID, so these files take theirs from the system data with the same
  // suffix: readflags.dat from systemdata.dat, and the first gallery file from the one ending in
  // otherid-1. The second has no partner but is OtherId all the same.
  Put("readflags.dat", {'x'});
  Put("gallerydata.dat.otherid-1", {'x'});
  Put("gallerydata.dat.otherid-2", {'x'});
  SaveIdFolderScan scan = ScanSaveIdFolder(Utf8ToWide(m_folder), u"game", &m_reader);
  ASSERT_EQ(scan.entries.size(), 5u);
  EXPECT_EQ(scan.entries[0].name, u"gallerydata.dat.otherid-1");
  EXPECT_EQ(scan.entries[0].verdict, SaveIdVerdict::OtherId);
  EXPECT_EQ(scan.entries[0].fileId, "other");
  EXPECT_EQ(scan.entries[1].verdict, SaveIdVerdict::OtherId);
  EXPECT_EQ(scan.entries[2].name, u"readflags.dat");
  EXPECT_EQ(scan.entries[2].verdict, SaveIdVerdict::ThisWork);
  EXPECT_EQ(scan.entries[2].fileId, "game");

  // Entries are in name order and systemdata.dat sorts after readflags.dat, so index 2 still means
  // readflags.dat after the removal.
  std::filesystem::remove(m_folder + "/systemdata.dat");
  scan = ScanSaveIdFolder(Utf8ToWide(m_folder), u"game", &m_reader);
  EXPECT_EQ(scan.entries[2].verdict, SaveIdVerdict::NoIdOlder);
  EXPECT_EQ(scan.entries[2].note, u"対の systemdata.dat が無い・読めないので見分けられない");

  // Without a work ID there is nothing to compare with: the four remaining files are NotChecked,
  // even the one stamped "other".
  scan = ScanSaveIdFolder(Utf8ToWide(m_folder), u"", &m_reader);
  EXPECT_EQ(scan.entries[2].verdict, SaveIdVerdict::NotChecked);
  EXPECT_EQ(FormatSaveIdListing(scan, u"", 40, false).substr(0, 16), u"確認しない 4 件 / 読めない");
}

TEST(DescribeWorkDataIdTest, FormsAndLongIdWarning) {
  EXPECT_NE(DescribeWorkDataId(u"{0123abcd-0123-4567-89ab-0123456789AB}").find(u"（GUID の形）"),
            std::u16string::npos);
  EXPECT_NE(DescribeWorkDataId(u"0123abcd0123456789ab0123456789AB").find(u"（名前の形）"), std::u16string::npos);
  // The letter takes one byte, so 1024 is the longest ID without a warning and 1025 the first with
  // one.
  EXPECT_EQ(DescribeWorkDataId(std::u16string(1024, u'a')).find(u"注意"), std::u16string::npos);
  EXPECT_NE(DescribeWorkDataId(std::u16string(1025, u'a')).find(u"\r\n  注意: ID が 1024 バイトを超えています。"),
            std::u16string::npos);
  // Left at its defaults apart from the folder, the scan counts as a missing folder, and one line
  // replaces the whole listing.
  SaveIdFolderScan missing;
  missing.folder = u"/nowhere";
  EXPECT_EQ(FormatSaveIdListing(missing, u"", 40, false), u"（フォルダがありません: /nowhere）\r\n");
}

}  // namespace
}  // namespace torvex_tools::saveid
