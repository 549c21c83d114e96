// The field payload and the SDAT container in every mode.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/save/system/lznt1.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/system_save_payload.h"
#include "runtime/save/system/xpress_huffman.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

// Gives the tests one record with awkward values: a 64-bit flag with all bits set, a variable with
// an empty name and a negative value, and a run of 3000 equal bytes that compresses well. The
// redirect bit is left out of the mask, as no redirect is filled in.
SystemSaveData SampleRecord() {
  SystemSaveData r;
  r.Reset();
  r.presenceMask = kAllSystemSaveBits & ~HasSaveRedirect;
  r.BrandName = u"Brand";
  r.SaveDataID = u"full";
  r.CubicStrength = 1.5f;
  r.ReadFlags = {1, 0xFFFFFFFFFFFFFFFFull};
  r.GameConfigVars = {{"config.voice", 3}, {"", -1}};
  r.PersistFlags = {{"flag", 1}};
  r.BacklogBlob.assign(3000, 0x42);
  r.GalleryBlob = {1, 2, 3};
  r.VarSnapBlob = {4};
  r.GpuPreference = 2;
  r.GpuAdapter = u"gpu";
  return r;
}

// Reads little-endian without a bounds check, so at + 4 must not pass the end. The top byte is
// cast before the shift because a plain int would overflow into its sign bit from 0x80 upwards.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Overwrites four existing bytes, lowest first: 7 becomes 07 00 00 00. The vector must already
// reach at + 4.
void PutU32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A version-3 container around a payload, stored as given.
std::vector<std::uint8_t> Container(std::uint8_t version, std::uint8_t mode, const std::vector<std::uint8_t>& payload,
                                    const std::vector<std::uint8_t>& stored, bool key_blob_field = true) {
  // Header layout: magic at 0, version at 4, mode at 5, payload size at 8, stored size at 12, CRC
  // at 16. Version 3 adds the key-blob size at 20, so its data starts at 24 instead of 20.
  std::vector<std::uint8_t> b = {'S', 'D', 'A', 'T', version, mode, 0, 0};
  AppendU32LE(&b, static_cast<std::uint32_t>(payload.size()));
  AppendU32LE(&b, static_cast<std::uint32_t>(stored.size()));
  // The CRC covers the plain payload, not the stored bytes, so it can be checked only after
  // decoding.
  AppendU32LE(&b, Crc32(payload.data(), payload.size()));
  if (version == 3 && key_blob_field) AppendU32LE(&b, 0);
  b.insert(b.end(), stored.begin(), stored.end());
  return b;
}

TEST(SystemSavePayload, RoundTripAndDefaultMask) {
  const SystemSaveData r = SampleRecord();
  std::vector<std::uint8_t> payload;
  ASSERT_TRUE(SerializeSystemSavePayload(r, r.presenceMask, &payload));
  SystemSaveData back;
  back.Reset();
  ASSERT_TRUE(ParseSystemSavePayload(payload.data(), payload.size(), &back));
  EXPECT_EQ(back, r);

  // This mask keeps the low 24 bits. The game config bit lies above them, so its variables are not
  // written and stay empty after parsing. The redirect bit is asked for here but does not come
  // back, since the record lacks it.
  ASSERT_TRUE(SerializeSystemSavePayload(r, 0xFFFFFF, &payload));
  SystemSaveData limited;
  limited.Reset();
  ASSERT_TRUE(ParseSystemSavePayload(payload.data(), payload.size(), &limited));
  EXPECT_EQ(limited.presenceMask, 0xFFFFFFu & ~HasSaveRedirect);
  EXPECT_TRUE(limited.GameConfigVars.empty());
}

TEST(SystemSavePayload, LenientEntriesAndStrictBounds) {
  std::vector<std::uint8_t> p;
  // The count must match the entries that follow: ids 71, 70, 5, 2, 60 and 62 make six. The
  // unknown id 5 counts too, although its value is skipped.
  AppendU32LE(&p, 6);
  AppendIntEntry(&p, 71, 7);  // GPU preference out of range
  AppendIntEntry(&p, 70, 5);  // VSync non-zero
  AppendIntEntry(&p, 5, 1);   // unknown id
  // The explicit length 5 keeps the embedded NUL in the stored string; parsing then cuts the text
  // there and yields "ab".
  AppendStringEntry(&p, 2, std::u16string(u"ab\0cd", 5));
  std::vector<std::uint8_t> flags;
  AppendU32LE(&flags, 3);
  for (int i = 0; i < 16; ++i) flags.push_back(1);
  AppendBlobEntry(&p, 60, flags);  // count 3, two values: ignored
  std::vector<std::uint8_t> vars;
  AppendU32LE(&vars, 2);
  // Each pair is a two-byte name length, the name and a four-byte value. The first gives "x" = 9;
  // the second announces five characters but has one. The whole pair is kept and the entry still
  // counts as present.
  vars.insert(vars.end(), {1, 0, 'x', 9, 0, 0, 0, 5, 0, 'y'});  // second pair cut short
  AppendBlobEntry(&p, 62, vars);
  SystemSaveData r;
  r.Reset();
  // A value set beforehand shows that the ignored flags entry leaves the old content alone instead
  // of emptying it.
  r.ReadFlags = {42};
  ASSERT_TRUE(ParseSystemSavePayload(p.data(), p.size(), &r));
  EXPECT_EQ(r.GpuPreference, 0);
  EXPECT_EQ(r.VSync, 1);
  EXPECT_EQ(r.BrandName, u"ab");
  EXPECT_EQ(r.ReadFlags, std::vector<std::uint64_t>{42});
  EXPECT_FALSE(r.presenceMask & HasReadFlags);
  ASSERT_EQ(r.GameConfigVars.size(), 1u);
  EXPECT_EQ(r.GameConfigVars[0], (SavedVar{"x", 9}));
  EXPECT_TRUE(r.presenceMask & HasGameConfig);

  PutU32(&p, 0, 7);  // one entry more than present
  SystemSaveData failed;
  failed.Reset();
  EXPECT_FALSE(ParseSystemSavePayload(p.data(), p.size(), &failed));
}

class SdatContainerTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // folder.
    ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  }
};

TEST_F(SdatContainerTest, EveryWriteModeRoundTripsWithBackup) {
  const SystemSaveData r = SampleRecord();
  for (int mode : {kWriteModeCrypto, kWriteModeCompressed}) {
    // Both passes write the same record. Without dropping the cache, the second write would be
    // skipped as unchanged and byte 5 would still hold the mode of the first.
    InvalidateSystemSaveCache(true);
    ASSERT_TRUE(WriteSdatContainer(SavePath(), r, mode)) << mode;
    const std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[5], mode == kWriteModeCrypto ? 1 : 4);
    EXPECT_EQ(ReadBytes(SavePath() + ".bak"), bytes);
    InvalidateSystemSaveCache(true);
    SystemSaveData back;
    ASSERT_TRUE(ReadSdatContainer(SavePath(), &back));
    EXPECT_EQ(back, r);
  }
  // Two encrypted writes of one payload differ (fresh key and nonce).
  InvalidateSystemSaveCache(true);
  ASSERT_TRUE(WriteSdatContainer(SavePath(), r, kWriteModeCrypto));
  const auto first = ReadBytes(SavePath());
  // Needed again here: a skipped second write would leave the first file in place and the
  // comparison would fail.
  InvalidateSystemSaveCache(true);
  ASSERT_TRUE(WriteSdatContainer(SavePath(), r, kWriteModeCrypto));
  EXPECT_NE(ReadBytes(SavePath()), first);
}

TEST_F(SdatContainerTest, EachStoredFormDecodes) {
  const SystemSaveData r = SampleRecord();
  std::vector<std::uint8_t> payload;
  SerializeSystemSavePayload(r, r.presenceMask, &payload);
  std::vector<std::uint8_t> lznt1;
  std::vector<std::uint8_t> xpress;
  Lznt1Compress(payload.data(), payload.size(), &lznt1);
  XpressHuffmanCompress(payload.data(), payload.size(), &xpress);
  struct Case {
    std::uint8_t version;
    std::uint8_t mode;
    std::vector<std::uint8_t> stored;
    bool key_field;
  };
  // The mode byte is read together with the version: mode 2 means XPRESS Huffman in versions 2 and
  // 3, but LZNT1 data in version 1.
  const Case cases[] = {
      {3, 3, lznt1, true}, {3, 2, xpress, true}, {2, 3, lznt1, false}, {2, 2, xpress, false},
      {1, 2, lznt1, false}, {3, 4, lznt1, true},  // zstd header, LZNT1 data: fallback
      {3, 3, lznt1, false},                       // older version-3 header without the key-blob field
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    const auto bytes = Container(c.version, c.mode, payload, c.stored, c.key_field);
    ASSERT_TRUE(DecodeSdatBytes(bytes.data(), bytes.size(), &out)) << int(c.version) << "/" << int(c.mode);
    EXPECT_EQ(out, payload);
  }
  EXPECT_TRUE(Logged("SDAT v3 legacy header detected"));
  EXPECT_TRUE(Logged("zstd decompress failed; trying legacy fallbacks"));
  // Trailing bytes are ignored.
  auto trailing = Container(3, 3, payload, lznt1);
  // The stored size in the header marks where the data ends, so these nine extra bytes are not
  // taken as part of it.
  trailing.insert(trailing.end(), 9, 0xEE);
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(DecodeSdatBytes(trailing.data(), trailing.size(), &out));
}

TEST_F(SdatContainerTest, ChangedCiphertextOrTagFailsWithDecryptMessage) {
  const SystemSaveData r = SampleRecord();
  ASSERT_TRUE(WriteSdatContainer(SavePath(), r, kWriteModeCrypto));
  const std::vector<std::uint8_t> good = ReadBytes(SavePath());
  const std::size_t key_blob = U32(good, 20);
  const std::size_t blob_at = 24 + key_blob;
  // After the key blob come one byte, 12 bytes and one more byte, then the 16-byte tag. The
  // positions tried below are therefore the first and last tag byte, the first ciphertext byte (14
  // + 16 = 30) and the last one.
  const std::size_t tag_at = blob_at + 1 + 12 + 1;
  for (std::size_t at : {tag_at, tag_at + 15, blob_at + 30, good.size() - 1}) {
    std::vector<std::uint8_t> bad = good;
    bad[at] ^= 0x01;
    // Clearing inside the loop makes each changed position produce its own message; an earlier one
    // cannot satisfy the check.
    ClearLog();
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(DecodeSdatBytes(bad.data(), bad.size(), &out)) << at;
    EXPECT_TRUE(Logged("[SystemSave] Decrypt failed\n")) << at;
  }
  // Another user (another per-user key) cannot open the key blob.
  setenv("XDG_CONFIG_HOME", (m_home + "/other-user").c_str(), 1);
  ClearLog();
  std::vector<std::uint8_t> out;
  // The bytes are the unchanged good file, so the failure comes from the key blob, with a
  // different message from that of a damaged tag or ciphertext.
  EXPECT_FALSE(DecodeSdatBytes(good.data(), good.size(), &out));
  EXPECT_TRUE(Logged("[SystemSave] DPAPI key unprotect failed"));
}

TEST_F(SdatContainerTest, PerUserKeyFileIsPrivate) {
  ASSERT_TRUE(WriteSdatContainer(SavePath(), SampleRecord(), kWriteModeCrypto));
  struct stat info {};
  ASSERT_EQ(stat((m_home + "/.config/torvex/user_protect.key").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves read and write to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(SdatContainerTest, SizeLimitsHoldExactly) {
  // Headers only: the size checks come before the stored data is looked at.
  auto header = [](std::uint32_t plain, std::uint32_t stored, std::uint32_t key_blob, std::size_t total) {
    std::vector<std::uint8_t> b(total, 0);
    std::memcpy(b.data(), "SDAT", 4);
    b[4] = 3;
    b[5] = 3;
    PutU32(&b, 8, plain);
    PutU32(&b, 12, stored);
    if (total >= 24) PutU32(&b, 20, key_blob);  // a 20-byte header has no key-blob field
    return b;
  };
  std::vector<std::uint8_t> out;
  // One byte above the payload limit of 0x800000 (8 MiB). The stored size has its own limit of
  // 0x1000000 (16 MiB), passed by one further down.
  auto b = header(0x800001, 16, 0, 64);
  EXPECT_FALSE(DecodeSdatBytes(b.data(), b.size(), &out));
  EXPECT_TRUE(Logged("SDAT header size too large"));
  ClearLog();
  b = header(0x800000, 0x1000000, 0, 64);
  EXPECT_FALSE(DecodeSdatBytes(b.data(), b.size(), &out));
  EXPECT_FALSE(Logged("too large"));  // accepted sizes, the file is just short
  b = header(16, 0x1000001, 0, 64);
  EXPECT_FALSE(DecodeSdatBytes(b.data(), b.size(), &out));
  EXPECT_TRUE(Logged("SDAT header size too large"));
  ClearLog();
  b = header(16, 0, 0, 20);
  EXPECT_FALSE(DecodeSdatBytes(b.data(), b.size(), &out));
  EXPECT_TRUE(Logged("SDAT header invalid size (zero)"));

  // keyBlobSize 0x100000 is accepted; 0x100001 is refused before anything else.
  const std::vector<std::uint8_t> payload = {0, 0, 0, 0};
  std::vector<std::uint8_t> lznt1;
  Lznt1Compress(payload.data(), payload.size(), &lznt1);
  auto with_blob = [&](std::uint32_t key_blob) {
    auto c = Container(3, 3, payload, lznt1);
    PutU32(&c, 20, key_blob);
    // The blob bytes go between header and stored data, so the size field and the real layout
    // agree. Mode 3 needs no key, so zeros will do and decoding just steps over them.
    c.insert(c.begin() + 24, key_blob, 0);
    return c;
  };
  auto ok = with_blob(0x100000);
  EXPECT_TRUE(DecodeSdatBytes(ok.data(), ok.size(), &out));
  auto too_big = with_blob(0x100001);
  EXPECT_FALSE(DecodeSdatBytes(too_big.data(), too_big.size(), &out));

  // A version-3 crypto file is never read with the older 20-byte header.
  auto crypto = Container(3, 1, payload, std::vector<std::uint8_t>(40, 1), false);
  // Taken as a 24-byte header, the first four stored bytes give a key-blob size of 0x01010101, far
  // above 0x100000. Mode 3 gets a second try with the short header; mode 1 must not.
  EXPECT_FALSE(DecodeSdatBytes(crypto.data(), crypto.size(), &out));
}

TEST_F(SdatContainerTest, UnchangedWriteIsSkippedAndFailedCandidatesFallBack) {
  const SystemSaveData r = SampleRecord();
  DiagLog::SetEnabled(true);
  ASSERT_TRUE(WriteSdatContainer(SavePath(), r, kWriteModeCompressed));
  // Reports success although nothing is written: the content decides, and asking for another mode
  // does not count as a change.
  ASSERT_TRUE(WriteSdatContainer(SavePath(), r, kWriteModeCrypto));
  EXPECT_TRUE(Logged("書込省略（前回と同じ中身）"));
  DiagLog::SetEnabled(false);
  EXPECT_EQ(ReadBytes(SavePath())[5], 4);  // the form stays until the content changes

  // zstd and LZNT1 candidates spoiled: XPRESS Huffman is written.
  SetSdatTamperHookForTests([](int mode, std::vector<std::uint8_t>* bytes) {
    // Mode 2 passes untouched, so the other candidates fail validation on their CRC and the write
    // has to reach XPRESS Huffman.
    if (mode != 2) (*bytes)[16] ^= 0x01;  // CRC of the payload
  });
  SystemSaveData changed = r;
  // The content must differ from the last write, or the write would be skipped and no candidate
  // would be built.
  changed.FPS = 30;
  ClearLog();
  ASSERT_TRUE(WriteSdatContainer(SavePath(), changed, kWriteModeCompressed));
  EXPECT_EQ(ReadBytes(SavePath())[5], 2);
  EXPECT_TRUE(Logged("Validate written systemdata failed: zstd"));
  EXPECT_TRUE(Logged("Rewriting systemdata with fallback compression"));

  // Every candidate spoiled: nothing replaces the good file, XPRESS is off.
  const auto before = ReadBytes(SavePath());
  SetSdatTamperHookForTests([](int, std::vector<std::uint8_t>* bytes) { (*bytes)[16] ^= 0x01; });
  changed.FPS = 31;
  EXPECT_FALSE(WriteSdatContainer(SavePath(), changed, kWriteModeCompressed));
  EXPECT_TRUE(Logged("Compress+validate failed"));
  EXPECT_TRUE(IsXpressDisabled());
  EXPECT_EQ(ReadBytes(SavePath()), before);
  // The hook stays installed until it is removed, and would spoil the writes of later tests.
  SetSdatTamperHookForTests(nullptr);
}

TEST_F(SdatContainerTest, LegacyFormsNeedTheirConfiguredValues) {
  const std::vector<std::uint8_t> payload = {0, 0, 0, 0};
  // Version 1 mode 1: the payload scrambled with the xorshift stream.
  const std::uint32_t seed = 0x12345678;
  std::vector<std::uint8_t> scrambled = payload;
  std::uint32_t state = seed;
  // One xorshift step per byte, using the low eight bits of the state. XOR undoes itself, so the
  // same stream from the same seed restores the payload. The seed must not be zero, as the state
  // would then stay zero.
  for (auto& byte : scrambled) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte ^= static_cast<std::uint8_t>(state);
  }
  const auto v1 = Container(1, 1, payload, scrambled);
  std::vector<std::uint8_t> out;
  // The same bytes are decoded twice; setting the seed in between is the sole difference, so it
  // alone turns failure into success.
  EXPECT_FALSE(DecodeSdatBytes(v1.data(), v1.size(), &out));
  SetSystemSaveLegacyScramblerSeed(seed);
  EXPECT_TRUE(DecodeSdatBytes(v1.data(), v1.size(), &out));
  EXPECT_EQ(out, payload);
  // Takes the seed away again so that it does not carry over into tests that run later.
  ClearSystemSaveLegacySettings();
}

}  // namespace
}  // namespace torvex::test
