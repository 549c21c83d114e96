// The round trips that the save fuzz targets check: the seeds of their
// corpora pass them, a writer spoiled on purpose makes each check abort (as
// the target then reports a finding), among them each chunk record's, and a
// slot file whose payload was changed passes its checksum once the target
// has mended it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/save/system/sdat_container.h"
#include "save/fuzz/save_round_trips.h"

namespace torvex::testing {
namespace {

std::vector<std::uint8_t> Seed(const std::string& corpus, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(corpus + "/" + name, &bytes)) << name;
  return bytes;
}

// Stores the first whole-number field one higher than the record holds.
bool IntOffByOneWriter(const SystemSaveData& record, std::uint32_t mask, std::vector<std::uint8_t>* out) {
  if (!SerializeSystemSavePayload(record, mask, out)) return false;
  // u32 count, then entries of u16 id | u16 type | u32 length | value.
  for (std::size_t at = 4; at + 8 <= out->size();) {
    const unsigned type = (*out)[at + 2] | ((*out)[at + 3] << 8);
    const std::size_t length = (*out)[at + 4] | ((*out)[at + 5] << 8) | ((*out)[at + 6] << 16) |
                               (static_cast<std::size_t>((*out)[at + 7]) << 24);
    if (type == 1 && length == 4 && at + 12 <= out->size()) {
      ++(*out)[at + 8];
      return true;
    }
    at += 8 + length;
  }
  return true;
}

// Writes a count one higher than the entries that follow.
bool CountOffByOneWriter(const SystemSaveData& record, std::uint32_t mask, std::vector<std::uint8_t>* out) {
  if (!SerializeSystemSavePayload(record, mask, out) || out->size() < 4) return false;
  ++(*out)[0];
  return true;
}

// The live blob with a last byte that changes at every call.
std::vector<std::uint8_t> DriftingVisualWriter() {
  static std::uint8_t calls = 0;
  std::vector<std::uint8_t> blob = VisualState::Serialize();
  blob.push_back(++calls);
  return blob;
}

// Stores the line one further on than the record holds.
std::vector<std::uint8_t> NextLineSlotWriter(const SaveBlob& blob) {
  SaveBlob changed = blob;
  ++changed.lineIndex;
  return EncodeSaveSlotFile(changed);
}

// The codec's writer with one more byte at the end of each write, a new
// one each time.
template <typename Record, const RecordCodec<Record>& Codec>
std::vector<std::uint8_t> DriftingRecordWriter(const Record& record) {
  static std::uint8_t calls = 0;
  std::vector<std::uint8_t> out = Codec.write(record);
  out.push_back(++calls);
  return out;
}

class SaveRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // The seed reads as the record and writes something; its round trip
  // passes, and aborts with a spoiled writer.
  template <typename Record, const RecordCodec<Record>& Codec>
  void ExpectSeedRoundTrip(const char* seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint8_t> bytes = Seed(TORVEX_SAVE_VISUAL_CORPUS_DIR, seed);
    Record record{};
    ASSERT_TRUE(Codec.read(bytes.data(), bytes.size(), &record));
    ASSERT_FALSE(Codec.write(record).empty());
    CheckRecordRoundTrip(Codec, bytes.data(), bytes.size());
    EXPECT_DEATH(CheckRecordRoundTrip(Codec, bytes.data(), bytes.size(), &DriftingRecordWriter<Record, Codec>),
                 std::string("round trip of ") + Codec.what);
  }
};

TEST_F(SaveRoundTripTest, TheSystemSaveRoundTripFailsOnASpoiledWriter) {
  std::vector<std::uint8_t> payload;
  const std::vector<std::uint8_t> file = Seed(TORVEX_SAVE_SDAT_CORPUS_DIR, "v3_zstd.bin");
  ASSERT_TRUE(DecodeSdatBytes(file.data(), file.size(), &payload));
  SystemSaveData record;
  record.Reset();
  ASSERT_TRUE(ParseSystemSavePayload(payload.data(), payload.size(), &record));
  CheckSystemSaveRoundTrip(record);
  std::vector<std::uint8_t> plain, spoiled;
  ASSERT_TRUE(SerializeSystemSavePayload(record, record.presenceMask, &plain));
  ASSERT_TRUE(IntOffByOneWriter(record, record.presenceMask, &spoiled));
  ASSERT_NE(plain, spoiled);  // the record holds a whole-number field to spoil
  EXPECT_DEATH(CheckSystemSaveRoundTrip(record, &IntOffByOneWriter), "round trip of the system save");
  EXPECT_DEATH(CheckSystemSaveRoundTrip(record, &CountOffByOneWriter), "round trip of the system save");
}

// With the target's own legacy values its version-1 and version-2 seeds
// decode to the payload they hold (without them both are refused).
TEST_F(SaveRoundTripTest, TheLegacySystemSaveSeedsDecodeWithTheTargetsValues) {
  const std::vector<std::uint8_t> plain = Seed(TORVEX_SAVE_SDAT_CORPUS_DIR, "payload_only.bin");
  for (const char* name : {"v1_scrambled_fuzz_seed.bin", "v2_encrypted_fuzz_key.bin"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> file = Seed(TORVEX_SAVE_SDAT_CORPUS_DIR, name);
    std::vector<std::uint8_t> payload;
    ClearSystemSaveLegacySettings();
    EXPECT_FALSE(DecodeSdatBytes(file.data(), file.size(), &payload));
    InstallFuzzLegacySystemSaveValues();
    ASSERT_TRUE(DecodeSdatBytes(file.data(), file.size(), &payload));
    EXPECT_EQ(payload, plain);
  }
  ClearSystemSaveLegacySettings();
}

TEST_F(SaveRoundTripTest, TheVisualStateRoundTripFailsOnASpoiledWriter) {
  ASSERT_TRUE(VisualState::Deserialize(Seed(TORVEX_SAVE_VISUAL_CORPUS_DIR, "full_scene.vsnp")));
  CheckVisualStateRoundTrip();
  EXPECT_DEATH(CheckVisualStateRoundTrip(&DriftingVisualWriter), "round trip of the visual state");
}

// The records of the blob's chunks and the 2D game's blocks that the target
// reads on their own each have their round trip.
TEST_F(SaveRoundTripTest, EveryChunkRecordsRoundTripFailsOnASpoiledWriter) {
  ExpectSeedRoundTrip<FxRecordPart, kFxRecordCodec>("fxs1_payload.bin");
  ExpectSeedRoundTrip<AnimeMotionPart, kAnimeMotionCodec>("ams1_payload.bin");
  ExpectSeedRoundTrip<SceneTransitionState, kSceneTransitionCodec>("str1_payload.bin");
  ExpectSeedRoundTrip<SoundSettings, kSoundSettingsCodec>("svol_payload.bin");
  // Two voice ids that differ only past the 255 bytes a save keeps of each.
  ExpectSeedRoundTrip<SoundSettings, kSoundSettingsCodec>("svol_long_ids.bin");
  ExpectSeedRoundTrip<SpeakerFocusState, kSpeakerFocusCodec>("spf1_payload.bin");
  ExpectSeedRoundTrip<StandMotionArray, kCharacterTransformsCodec>("cmv1_payload.bin");
  ExpectSeedRoundTrip<FilterCutInRecord, kFilterCutInCodec>("sfc1_payload.bin");
  ExpectSeedRoundTrip<game2d::Game2DBoardStore, kBoardBlockCodec>("grd1_payload.bin");
  ExpectSeedRoundTrip<Game2DResumeState, kGame2DResumeCodec>("g2r1_payload.bin");
}

TEST_F(SaveRoundTripTest, AMendedSlotFileDecodesAndItsRoundTripFailsOnASpoiledWriter) {
  const std::vector<std::uint8_t> file = Seed(TORVEX_SAVE_VISUAL_CORPUS_DIR, "slot_file.tsav");
  SaveBlob blob;
  ASSERT_TRUE(DecodeSaveSlotFile(file, &blob));
  CheckSaveSlotRoundTrip(blob);
  EXPECT_DEATH(CheckSaveSlotRoundTrip(blob, &NextLineSlotWriter), "round trip of the slot file");

  // The line number's low byte changed, as a mutation does (the payload is
  // XOR-scrambled, so the stored byte flips the same bits): refused by the
  // checksum until the header is mended, then read with the new number.
  std::vector<std::uint8_t> changed = file;
  changed[16 + 4 + blob.scenarioPath.size() + 4 + blob.label.size()] ^= 0x5A;
  SaveBlob read;
  EXPECT_FALSE(DecodeSaveSlotFile(changed, &read));
  MendSaveSlotChecksum(&changed);
  ASSERT_TRUE(DecodeSaveSlotFile(changed, &read));
  EXPECT_EQ(read.lineIndex, blob.lineIndex ^ 0x5A);
  CheckSaveSlotRoundTrip(read);
  // Too short for its length: left as it is.
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + 20);
  MendSaveSlotChecksum(&cut);
  EXPECT_EQ(cut, std::vector<std::uint8_t>(file.begin(), file.begin() + 20));
}

}  // namespace
}  // namespace torvex::testing
