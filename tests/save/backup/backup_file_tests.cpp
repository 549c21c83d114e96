// The .tsb format: layout, digest, limits and the entry-name rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/save/backup/backup_file.h"
#include "runtime/save/backup/save_backup.h"

namespace torvex::test {
namespace {

// Builds .tsb images in memory with SaveBackup::BuildFile and feeds them, intact or edited, to
// SaveBackup::ParseFile, which answers 1 for an accepted file and -2 for a refused one. The last
// eight bytes are a digest of everything before them, so a test that edits one field has to call
// Reseal before Parse; otherwise the digest refuses the file and the field's own check goes
// untested. The name table runs IsBackupFileName and the parser side by side, because the two must
// agree on every row.
BackupEntry Entry(std::uint8_t area, std::string name, std::vector<std::uint8_t> data = {1, 2, 3}) {
  return BackupEntry{area, std::move(name), std::move(data)};
}

// Leaves platform unset, yet the round trip expects 1 to come back, so that test also holds the
// default.
BackupHeader Header() {
  BackupHeader header;
  header.productLabel = "Brand/Game";
  header.dataId = "id-1";
  header.createdAt = "2026/03/09 07:05:03";
  header.writerVersion = kBackupWriterVersion;
  return header;
}

int Parse(const std::vector<std::uint8_t>& bytes, std::vector<BackupEntry>* entries = nullptr) {
  BackupHeader header;
  std::vector<BackupEntry> scratch;
  return SaveBackup::ParseFile(bytes, &header, entries != nullptr ? entries : &scratch);
}

// Rewrites the trailer after an edit, so only the edited field is wrong.
void Reseal(std::vector<std::uint8_t>* bytes) {
  // The buffer must hold at least eight bytes: the size is unsigned, and a smaller one would wrap
  // round to a huge resize.
  bytes->resize(bytes->size() - 8);
  const std::uint64_t digest = BackupDigest(*bytes);
  // Stored least significant byte first, so a digest of 0x0102 would end up as 02 01 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) bytes->push_back(static_cast<std::uint8_t>(digest >> (8 * i)));
}

TEST(BackupFile, RoundTripKeepsHeaderEntriesAndOrder) {
  // Covers a multi-byte name, an entry without data and one name used in both areas. The order
  // follows neither name nor area, so sorting on either side would fail the test.
  const std::vector<BackupEntry> entries = {Entry(0, "save001.dat", {9, 8}), Entry(0, "セーブ01.dat"),
                                            Entry(1, "save001.dat", {}), Entry(0, "systemdata.dat", {7})};
  const std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(Header(), entries);
  BackupHeader header;
  std::vector<BackupEntry> parsed;
  ASSERT_EQ(SaveBackup::ParseFile(bytes, &header, &parsed), 1);
  EXPECT_EQ(header.platform, 1u);
  EXPECT_EQ(header.productLabel, "Brand/Game");
  EXPECT_EQ(header.dataId, "id-1");
  EXPECT_EQ(header.createdAt, "2026/03/09 07:05:03");
  // Pinned as text, so raising kBackupWriterVersion means changing this line as well.
  EXPECT_EQ(header.writerVersion, "1.0.2");
  ASSERT_EQ(parsed.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(parsed[i].area, entries[i].area);
    EXPECT_EQ(parsed[i].name, entries[i].name);
    EXPECT_EQ(parsed[i].data, entries[i].data);
  }
}

TEST(BackupFile, SmallestFileIs44BytesAndShorterIsRefused) {
  const std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(BackupHeader{1, "", "", "", ""}, {});
  // 36 bytes of fixed fields plus the 8-byte digest: the version starts at 8, the first string
  // length at 16 and the entry count at 32.
  ASSERT_EQ(bytes.size(), 44u);
  // A successful parse must replace what the vector held, so a leftover entry goes in first.
  std::vector<BackupEntry> entries = {Entry(0, "stale")};
  EXPECT_EQ(Parse(bytes, &entries), 1);
  EXPECT_TRUE(entries.empty());
  for (std::size_t size = 0; size < 44; ++size) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    // Resealing keeps the length, as the last eight bytes of the cut become its digest. A 43-byte
    // cut thus has 35 bytes of body under a matching digest and must be refused for being short.
    if (size >= 8) Reseal(&cut);
    EXPECT_EQ(Parse(cut), -2) << size;
  }
}

TEST(BackupFile, AnyChangedByteIsRefused) {
  const std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(Header(), {Entry(0, "a.dat")});
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::vector<std::uint8_t> changed = bytes;
    // No reseal here: a flipped bit in the body no longer fits the digest, and one in the trailer
    // no longer fits the body.
    changed[i] ^= 0x01;
    EXPECT_EQ(Parse(changed), -2) << i;
  }
}

TEST(BackupFile, HeaderFieldsAndCountsAtTheirLimits) {
  struct Case {
    const char* what;
    BackupHeader header;
    int expected;
  };
  const Case cases[] = {
      {"data ID 1024", BackupHeader{1, "p", std::string(1024, 'i'), "", ""}, 1},
      {"data ID 1025", BackupHeader{1, "p", std::string(1025, 'i'), "", ""}, -2},
      {"label 1025", BackupHeader{1, std::string(1025, 'p'), "", "", ""}, -2},
      {"time 64", BackupHeader{1, "", "", std::string(64, 't'), ""}, 1},
      {"time 65", BackupHeader{1, "", "", std::string(65, 't'), ""}, -2},
      {"version 65", BackupHeader{1, "", "", "", std::string(65, 'v')}, -2},
      {"platform 2 parses", BackupHeader{2, "", "", "", ""}, 1},
  };
  // Platform 2 gets through, so a result of 1 does not tell a caller which platform the backup
  // came from; header.platform has to be compared separately.
  for (const Case& c : cases) EXPECT_EQ(Parse(SaveBackup::BuildFile(c.header, {})), c.expected) << c.what;
}

TEST(BackupFile, VersionTwoAndStrayBytesAndShortStringsAreRefused) {
  std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(Header(), {Entry(0, "a.dat")});
  std::vector<std::uint8_t> version = bytes;
  version[8] = 2;
  Reseal(&version);
  EXPECT_EQ(Parse(version), -2);

  std::vector<std::uint8_t> stray = bytes;
  // Goes in just before the digest, so the entry still parses in full and one spare byte is left
  // over.
  stray.insert(stray.end() - 8, 0x00);
  Reseal(&stray);
  EXPECT_EQ(Parse(stray), -2);

  // The product label's length promises more bytes than the file holds.
  std::vector<std::uint8_t> promise = SaveBackup::BuildFile(BackupHeader{1, "", "", "", ""}, {});
  // 0xF0 asks for 240 bytes, more than the whole 44-byte file but far below the 1025 refused as
  // too long, so the bounds check has to catch it.
  promise[16] = 0xF0;
  Reseal(&promise);
  EXPECT_EQ(Parse(promise), -2);

  std::vector<std::uint8_t> area = bytes;
  // Counted back from the end: 8 digest, 3 data, 8 data length, 5 for "a.dat", 4 name length, 1
  // for the area byte itself. The assertion below stops the test if a layout change moves that
  // byte.
  const std::size_t area_offset = bytes.size() - 8 - 3 - 8 - 5 - 4 - 1;
  ASSERT_EQ(area[area_offset], 0);
  area[area_offset] = 2;
  Reseal(&area);
  EXPECT_EQ(Parse(area), -2);
}

TEST(BackupFile, EntryCountLimit) {
  std::vector<BackupEntry> many;
  many.reserve(100000);
  for (int i = 0; i < 100000; ++i) many.push_back(Entry(0, "f" + std::to_string(i), {}));
  std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(BackupHeader{1, "", "", "", ""}, many);
  EXPECT_EQ(Parse(bytes), 1);

  std::vector<std::uint8_t> over = SaveBackup::BuildFile(BackupHeader{1, "", "", "", ""}, {});
  over[32] = 0xA1;  // count 100001 (0x186A1), with no entries behind it
  over[33] = 0x86;
  over[34] = 0x01;
  Reseal(&over);
  EXPECT_EQ(Parse(over), -2);
}

TEST(BackupFile, DataTotalOf64MiBIsTheLimit) {
  const std::size_t half = kBackupDataLimit / 2;
  std::vector<BackupEntry> entries = {Entry(0, "a.dat", std::vector<std::uint8_t>(half)),
                                      Entry(1, "b.dat", std::vector<std::uint8_t>(half))};
  EXPECT_EQ(Parse(SaveBackup::BuildFile(Header(), entries)), 1);
  // Each entry alone is only about half the limit, so this shows that the limit applies to the sum
  // over both areas.
  entries[1].data.push_back(0);
  EXPECT_EQ(Parse(SaveBackup::BuildFile(Header(), entries)), -2);
}

TEST(BackupFile, CaseTwinsAreRefusedWithinOneAreaOnly) {
  EXPECT_EQ(Parse(SaveBackup::BuildFile(Header(), {Entry(0, "Save001.dat"), Entry(0, "save001.dat")})), -2);
  // The format allows this pair, but RunRestore still refuses it when no system folder is set and
  // both files would land in one folder.
  EXPECT_EQ(Parse(SaveBackup::BuildFile(Header(), {Entry(0, "Save001.dat"), Entry(1, "save001.dat")})), 1);
}

TEST(BackupFile, EntryNameTable) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // Near misses mark where a rule ends: COM1.dat is reserved but com10 is not, con.txt is refused
  // but console.dat passes. Matching ignores case, as save.TMP and BACKUP_WORK show.
  const Case cases[] = {
      {"save001.dat", true},
      {"セーブ01.dat", true},
      {"systemdata.dat", true},
      {"a..b", false},
      {"..", false},
      {".", false},
      {"../save001.dat", false},
      {"/etc/passwd", false},
      {"dir/file", false},
      {"C:\\save.dat", false},
      {"con.txt", false},
      {"nul", false},
      {"COM1.dat", false},
      {"lpt9", false},
      {"name.", false},
      {"name ", false},
      {".hidden", false},
      {"x.bak", false},
      {"save.TMP", false},
      {"s.sav.tmp-123-4", false},
      {"data.writing", false},
      {"data.swap", false},
      {"old.tsb", false},
      {"a.part", false},
      {"a.restoretmp", false},
      {"restore_before", false},
      {"BACKUP_WORK", false},
      {std::string("a\x01", 2), false},
      {std::string("a\x7f", 2), false},
      {"a*b", false},
      {"a?b", false},
      {"a|b", false},
      {"a\"b", false},
      {"a<b>", false},
      {std::string(128, 'n'), true},
      {std::string(129, 'n'), false},
      {"", false},
      {"console.dat", true},
      {"com10", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBackupFileName(c.name), c.accepted) << c.name;
    EXPECT_EQ(Parse(SaveBackup::BuildFile(Header(), {Entry(0, c.name)})), c.accepted ? 1 : -2) << c.name;
  }
}

TEST(BackupFile, OfferedFileName) {
  // Only the part after the slash is used. ':' and '?' each become '_', and the second underscore
  // before "backup" belongs to the fixed "_backup_".
  EXPECT_EQ(BackupFileNameForLabel("Brand/My:Game?", "20260309-070503"), "My_Game__backup_20260309-070503.tsb");
  EXPECT_EQ(BackupFileNameForLabel("Brand/", "20260309-070503"), "save_backup_20260309-070503.tsb");
  EXPECT_EQ(BackupFileNameForLabel("", "x"), "save_backup_x.tsb");
  // A backslash is replaced like the other characters; it does not cut the label as a slash does.
  EXPECT_EQ(BackupFileNameForLabel("a\\b|c", "x"), "a_b_c_backup_x.tsb");
}

}  // namespace
}  // namespace torvex::test
