// PackFile: every format version and flag, the protections of version 3,
// signed plain packs, malformed indexes and entry decoding.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <future>

#include "platform/crypto.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_file.h"
#include "runtime/storage/pack_format.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using testing::BuildTestPack;
using testing::MakeEntry;
using testing::PatternBytes;
using testing::TempDir;
using testing::TestPackEntry;
using testing::TestPackOptions;

bool OpensWith(const std::string& path, std::u16string_view pass) {
  PackFile file;
  return file.Open(path, pass);
}

TEST(PackFileTest, FullyProtectedVersion3ReadsBackByteExact) {
  TempDir dir;
  const std::string path = dir.Write("data0.taf", testing::ProtectedPackBytes());
  PackFile file;
  ASSERT_TRUE(file.Open(path, testing::kTestPassPhrase));
  EXPECT_EQ(file.version(), 3);
  EXPECT_TRUE(file.key_accepted());
  EXPECT_EQ(file.entry_count(), testing::ProtectedEntries().size());
  for (const TestPackEntry& entry : testing::ProtectedEntries()) {
    std::vector<std::uint8_t> out;
    if (entry.hidden) {
      EXPECT_FALSE(file.Exists(entry.name));
      EXPECT_FALSE(file.ReadEntry(entry.name, &out));
      continue;
    }
    ASSERT_TRUE(file.ReadEntry(entry.name, &out)) << testing::AsText(std::vector<std::uint8_t>(entry.name.begin(), entry.name.end()));
    EXPECT_EQ(out, entry.content);
  }
  // Names match in any case and with either slash.
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(file.ReadEntry(u"image/bg/TITLE.PNG", &out));
  EXPECT_EQ(out, testing::ProtectedEntries()[1].content);
  // Encrypted packs are neither extracted nor located.
  std::uint64_t offset = 0, size = 0;
  EXPECT_FALSE(file.LocateStoredEntry(u"script/main.txt", &offset, &size, false));
  EXPECT_FALSE(file.ExtractStoredEntry(u"script/main.txt", dir.File("x.bin")));
}

TEST(PackFileTest, WrongOrEmptyPassPhraseAndFlippedBytesRefuseTheOpen) {
  TempDir dir;
  const std::vector<std::uint8_t>& good = testing::ProtectedPackBytes();
  struct Case {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::u16string pass;
  };
  std::vector<Case> cases;
  cases.push_back({"wrong pass phrase", good, u"wrong horse"});
  cases.push_back({"empty pass phrase", good, u""});
  // Header fields, the stored HMAC itself, the index and every entry's data.
  // Flags, counts, salt, key check, index size and nonce, key nonce, the
  // HMAC field, counts tag, reserved bytes, the index and entry data.
  const std::size_t positions[] = {6, 9, 17, 40, 50, 85, 92, 123, 140, 155, 170, good.size() / 2, good.size() - 1};
  for (std::size_t pos : positions) {
    std::vector<std::uint8_t> bad = good;
    bad[pos] ^= 0x01;
    cases.push_back({"flip at " + std::to_string(pos), bad, testing::kTestPassPhrase});
  }
  std::vector<std::future<bool>> results;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = dir.Write("case" + std::to_string(i) + ".taf", cases[i].bytes);
    results.push_back(std::async(std::launch::async, [path, pass = cases[i].pass] { return OpensWith(path, pass); }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(results[i].get()) << cases[i].label;
}

struct SignedPack {
  TempDir dir;
  std::vector<TestPackEntry> entries;
  std::vector<std::uint8_t> bytes;
  std::string path;
  SignedPack() {
    entries.push_back(MakeEntry(u"data0/movie/op.mp4", std::string(5000, 'm')));
    entries.push_back(MakeEntry(u"data0/movie/empty.mp4", ""));
    entries.push_back(MakeEntry(u"data0/movie/packed.txt", std::string(4000, 'z'), true));
    TestPackOptions options;
    options.flags = kPackFlagSignedPlain;
    options.pass_phrase = testing::kTestPassPhrase;
    bytes = BuildTestPack(options, entries);
    path = dir.Write("data0_movie.taf", bytes);
  }
  std::uint64_t DataOffsetOf(std::size_t position) const {
    PackFile file;
    file.Open(path, u"");
    return file.entries()[position].data_offset;
  }
};

TEST(PackFileTest, SignedPlainPackOpensUnverifiedWithoutPassPhrase) {
  SignedPack pack;
  for (std::u16string pass : {std::u16string(), std::u16string(u"another key")}) {
    PackFile file;
    ASSERT_TRUE(file.Open(pack.path, pass));
    EXPECT_FALSE(file.signed_verified());
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(file.ReadEntry(u"data0\\movie\\op.mp4", &out));
    EXPECT_EQ(out, pack.entries[0].content);
  }
  PackFile file;
  ASSERT_TRUE(file.Open(pack.path, testing::kTestPassPhrase));
  EXPECT_TRUE(file.signed_verified());
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(file.ReadEntry(u"data0/movie/packed.txt", &out));
  EXPECT_EQ(out, pack.entries[2].content);
  ASSERT_TRUE(file.ReadEntry(u"data0/movie/empty.mp4", &out));
  EXPECT_TRUE(out.empty());
  std::uint64_t offset = 0, size = 0;
  ASSERT_TRUE(file.LocateStoredEntry(u"data0/movie/op.mp4", &offset, &size, false));
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(std::vector<std::uint8_t>(pack.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                      pack.bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)),
            pack.entries[0].content);
  // Empty and compressed entries are not located.
  EXPECT_FALSE(file.LocateStoredEntry(u"data0/movie/empty.mp4", &offset, &size, false));
  EXPECT_FALSE(file.LocateStoredEntry(u"data0/movie/packed.txt", &offset, &size, false));
  const std::string copy = pack.dir.File("op.mp4");
  ASSERT_TRUE(file.ExtractStoredEntry(u"DATA0/MOVIE/OP.MP4", copy));
  EXPECT_EQ(testing::ReadBytes(copy), pack.entries[0].content);
}

TEST(PackFileTest, SignedPlainPackRefusesChangedIndexOrHmacWithTheRightKey) {
  SignedPack pack;
  for (std::size_t pos : {std::size_t{100}, std::size_t{161}, std::size_t{200}}) {
    std::vector<std::uint8_t> bad = pack.bytes;
    bad[pos] ^= 0x40;
    const std::string path = pack.dir.Write("bad.taf", bad);
    EXPECT_FALSE(OpensWith(path, testing::kTestPassPhrase)) << pos;
    if (pos != 100) {
      EXPECT_TRUE(OpensWith(path, u"")) << pos;
    }
  }
}

TEST(PackFileTest, SignedEntriesAreCheckedAgainOnEveryReadAndLocate) {
  SignedPack pack;
  PackFile file;
  ASSERT_TRUE(file.Open(pack.path, testing::kTestPassPhrase));
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(file.ReadEntry(u"data0/movie/op.mp4", &out));
  std::uint64_t offset = 0, size = 0;
  ASSERT_TRUE(file.LocateStoredEntry(u"data0/movie/op.mp4", &offset, &size, false));
  // Another process rewrites entry bytes of the open pack in place.
  std::vector<std::uint8_t> changed = pack.bytes;
  changed[offset + 10] ^= 0x01;
  {
    std::FILE* f = std::fopen(pack.path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(changed.data(), 1, changed.size(), f);
    std::fclose(f);
  }
  EXPECT_FALSE(file.ReadEntry(u"data0/movie/op.mp4", &out));
  EXPECT_FALSE(file.LocateStoredEntry(u"data0/movie/op.mp4", &offset, &size, false));
  EXPECT_FALSE(file.ExtractStoredEntry(u"data0/movie/op.mp4", pack.dir.File("copy.mp4")));
  EXPECT_TRUE(testing::ReadBytes(pack.dir.File("copy.mp4")).empty());
}

TEST(PackFileTest, VersionOneAndTwoPacksRead) {
  TempDir dir;
  std::vector<TestPackEntry> entries = {MakeEntry(u"a/one.txt", "first entry"),
                                        MakeEntry(u"B\\Two.txt", std::string(70000, 'q'), true)};
  struct Case {
    int version;
    std::uint16_t flags;
    std::u16string pass;
  };
  const Case cases[] = {{1, 0, u""},
                        {1, kPackFlagEncrypted, u"v1 pass"},
                        {2, 0, u""},
                        {2, kPackFlagEncrypted | kPackFlagIndexEncrypted, testing::kTestPassPhrase},
                        {3, 0, u""}};
  for (const Case& c : cases) {
    TestPackOptions options;
    options.version = c.version;
    options.flags = c.flags;
    options.pass_phrase = c.pass;
    const std::string path = dir.Write("p.taf", BuildTestPack(options, entries));
    PackFile file;
    ASSERT_TRUE(file.Open(path, c.pass)) << c.version << " " << c.flags;
    EXPECT_EQ(file.version(), c.version);
    for (const TestPackEntry& e : entries) {
      std::vector<std::uint8_t> out;
      ASSERT_TRUE(file.ReadEntry(e.name, &out));
      EXPECT_EQ(out, e.content);
    }
    if (c.flags & kPackFlagEncrypted) {
      // A wrong pass phrase fails the key check (after the full key derivation).
      EXPECT_FALSE(OpensWith(path, u"wrong"));
      EXPECT_FALSE(OpensWith(path, u""));
    }
  }
}

TEST(PackFileTest, MalformedIndexesAndMagicsFailToOpen) {
  TempDir dir;
  auto build = [](TestPackOptions options, std::vector<TestPackEntry> entries) {
    return BuildTestPack(options, entries);
  };
  TestPackOptions plain;
  TestPackEntry zero_name = MakeEntry(u"x", "x");
  zero_name.name_length_field = 0;
  TestPackEntry long_name = MakeEntry(u"x", "x");
  long_name.name_length_field = 4097;
  TestPackOptions too_many = plain;
  too_many.count_field = 3;
  TestPackOptions empty_with_count = plain;
  empty_with_count.count_field = 1;

  EXPECT_TRUE(OpensWith(dir.Write("empty.taf", build(plain, {})), u""));
  EXPECT_FALSE(OpensWith(dir.Write("count.taf", build(empty_with_count, {})), u""));
  EXPECT_FALSE(OpensWith(dir.Write("zero.taf", build(plain, {zero_name})), u""));
  EXPECT_FALSE(OpensWith(dir.Write("long.taf", build(plain, {long_name})), u""));
  EXPECT_FALSE(OpensWith(dir.Write("past.taf", build(too_many, {MakeEntry(u"a", "1"), MakeEntry(u"b", "2")})), u""));

  std::vector<std::uint8_t> v3 = build(plain, {MakeEntry(u"a", "1")});
  std::vector<std::uint8_t> plain_magic_v3 = v3;
  for (int i = 0; i < 4; ++i) plain_magic_v3[i] = kPackMagic[i];
  EXPECT_FALSE(OpensWith(dir.Write("m1.taf", plain_magic_v3), u""));
  TestPackOptions v1 = plain;
  v1.version = 1;
  std::vector<std::uint8_t> masked_v1 = build(v1, {MakeEntry(u"a", "1")});
  for (int i = 0; i < 4; ++i) masked_v1[i] ^= kPackMaskV3[i];
  EXPECT_FALSE(OpensWith(dir.Write("m2.taf", masked_v1), u""));
  EXPECT_FALSE(OpensWith(dir.File("missing.taf"), u""));
  EXPECT_FALSE(OpensWith(dir.Write("short.taf", std::string("TPC")), u""));
}

TEST(PackFileTest, EntryDecodingEdgeCases) {
  TempDir dir;
  TestPackEntry empty_ok = MakeEntry(u"empty_ok", "");
  TestPackEntry empty_bad = MakeEntry(u"empty_bad", "");
  empty_bad.crc_field = 1;
  TestPackEntry no_size = MakeEntry(u"no_size", std::string(1000, 'a'), true);
  no_size.omit_frame_size = true;
  TestPackEntry wrong_size = MakeEntry(u"wrong_size", std::string(1000, 'a'), true);
  wrong_size.content_size_field = 999;
  TestPackEntry bad_crc = MakeEntry(u"bad_crc", "content");
  bad_crc.crc_field = 12345;
  TestPackEntry hidden = MakeEntry(u"Dup.txt", "hidden");
  hidden.hidden = true;
  const std::vector<TestPackEntry> entries = {empty_ok, empty_bad, no_size, wrong_size, bad_crc,
                                              MakeEntry(u"dup.txt", "first"), MakeEntry(u"DUP.TXT", "second"),
                                              hidden};
  const std::string path = dir.Write("edge.taf", BuildTestPack(TestPackOptions{}, entries));
  PackFile file;
  ASSERT_TRUE(file.Open(path, u""));
  EXPECT_EQ(file.entry_count(), entries.size());
  std::vector<std::uint8_t> out = {1, 2, 3};
  EXPECT_TRUE(file.ReadEntry(u"empty_ok", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(file.ReadEntry(u"empty_bad", &out));
  EXPECT_FALSE(file.ReadEntry(u"no_size", &out));
  EXPECT_FALSE(file.ReadEntry(u"wrong_size", &out));
  EXPECT_FALSE(file.ReadEntry(u"bad_crc", &out));
  EXPECT_TRUE(out.empty());
  // The later record wins; the hidden one reaches nothing.
  ASSERT_TRUE(file.ReadEntry(u"dup.txt", &out));
  EXPECT_EQ(testing::AsText(out), "second");
  // A stored entry of an unprotected pack is extracted and located.
  std::uint64_t offset = 0, size = 0;
  EXPECT_TRUE(file.LocateStoredEntry(u"bad_crc", &offset, &size, true));
  EXPECT_FALSE(file.ExtractStoredEntry(u"bad_crc", dir.File("out.bin")));
  EXPECT_FALSE(file.ExtractStoredEntry(u"no_size", dir.File("out.bin")));
  EXPECT_TRUE(file.ExtractStoredEntry(u"dup.txt", dir.File("out.bin")));
  EXPECT_EQ(testing::AsText(testing::ReadBytes(dir.File("out.bin"))), "second");
  file.Close();
  EXPECT_EQ(file.version(), 0);
  EXPECT_FALSE(file.Exists(u"dup.txt"));
}

// A tiny frame whose header declares 1 GiB: refused before the output is
// sized to the declared length (which took seconds and a gigabyte per read).
TEST(PackFileTest, ShortFrameDeclaringHugeContentIsRefusedBeforeAllocating) {
  TempDir dir;
  // Magic, descriptor (4-byte content size, single segment), size 1 GiB,
  // then one last RLE block of one byte.
  const std::vector<std::uint8_t> frame = {0x28, 0xB5, 0x2F, 0xFD, 0xA0, 0x00, 0x00, 0x00,
                                           0x40, 0x0B, 0x00, 0x00, 0x61};
  TestPackEntry huge = MakeEntry(u"huge.bin", "a", true);
  huge.stored_bytes = frame;
  huge.content_size_field = 1ull << 30;
  TestPackEntry fits = MakeEntry(u"fits.bin", std::string(300000, 'z'), true);
  const std::string path = dir.Write("huge.taf", BuildTestPack(TestPackOptions{}, {huge, fits}));
  PackFile file;
  ASSERT_TRUE(file.Open(path, u""));
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(file.ReadEntry(u"huge.bin", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_LT(out.capacity(), std::size_t{1} << 20) << "the declared size was allocated";
  // A frame that really gives far more than its own size still reads.
  ASSERT_TRUE(file.ReadEntry(u"fits.bin", &out));
  EXPECT_EQ(out.size(), 300000u);
}

TEST(PackCryptoTest, Crc32MatchesZlibForEveryLengthAndAlignment) {
  const std::vector<std::uint8_t> data = PatternBytes(5000, 11);
  for (std::size_t offset : {0, 1, 7}) {
    for (std::size_t len = 0; len < 1100; ++len) {
      ASSERT_EQ(PackCrc32(data.data() + offset, len),
                crc32(0, data.data() + offset, static_cast<uInt>(len)))
          << offset << " " << len;
    }
  }
  EXPECT_EQ(PackCrc32(data.data(), data.size()), crc32(0, data.data(), static_cast<uInt>(data.size())));
  const std::uint32_t part = PackCrc32(data.data(), 1000);
  EXPECT_EQ(PackCrc32(data.data() + 1000, 4000, part), crc32(0, data.data(), 5000));
}

TEST(PackCryptoTest, KeystreamHmacStreamAndPassPhrase) {
  std::uint8_t key[32] = {1};
  std::uint8_t nonce[12] = {2};
  std::vector<std::uint8_t> data(33, 0);
  ASSERT_TRUE(ApplyPackKeystream(key, nonce, data.data(), data.size()));
  // Block 1 covers the 33rd byte alone.
  std::uint8_t input[48] = {};
  std::memcpy(input, key, 32);
  std::memcpy(input + 32, nonce, 12);
  input[44] = 1;
  std::uint8_t block[32];
  ASSERT_TRUE(Sha256(ByteSpan(input, 48), block));
  EXPECT_EQ(data[32], block[0]);

  HmacStream stream;
  std::uint8_t long_key[33] = {};
  EXPECT_FALSE(stream.Begin(ByteSpan()));
  EXPECT_FALSE(stream.Begin(ByteSpan(long_key, 33)));
  EXPECT_TRUE(stream.Begin(ByteSpan(long_key, 32)));

  std::u16string pass = u"old";
  ASSERT_TRUE(DerivePackPassPhrase(key, &pass));
  ASSERT_EQ(pass.size(), 64u);
  EXPECT_EQ(pass.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);

  const WorkKeyStore saved = GetWorkKeyStore();
  SetWorkKeyStore(WorkKeyStore{});
  std::u16string none = u"leftover";
  EXPECT_FALSE(GetPackPassPhrase(&none));
  EXPECT_TRUE(none.empty());
  WorkKeyStore with_key;
  std::memcpy(with_key.key, key, 32);
  with_key.present = true;
  SetWorkKeyStore(with_key);
  std::u16string derived;
  EXPECT_TRUE(GetPackPassPhrase(&derived));
  EXPECT_EQ(derived, pass);
  SetWorkKeyStore(saved);
}

}  // namespace
}  // namespace torvex
