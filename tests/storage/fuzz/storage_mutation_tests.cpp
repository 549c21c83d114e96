// Damaged inputs for every storage parser: packs of each version, patch
// information and envelopes with random bytes flipped, cut or appended
// must fail cleanly (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <random>

#include "runtime/storage/pack_format.h"
#include "storage/storage_test_util.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace torvex::testing {

std::size_t FuzzStorageInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> bytes, std::mt19937* rng) {
  const int kind = static_cast<int>((*rng)() % 4);
  if (bytes.empty() || kind == 3) {
    bytes.push_back(static_cast<std::uint8_t>((*rng)()));
    return bytes;
  }
  if (kind == 2) {
    bytes.resize((*rng)() % bytes.size());
    return bytes;
  }
  const int flips = 1 + static_cast<int>((*rng)() % 4);
  for (int i = 0; i < flips; ++i) bytes[(*rng)() % bytes.size()] ^= static_cast<std::uint8_t>(1 + (*rng)() % 255);
  return bytes;
}

void RunMutations(std::uint8_t selector, const std::vector<std::uint8_t>& seed, int rounds, std::uint32_t rng_seed) {
  std::mt19937 rng(rng_seed);
  for (int i = 0; i < rounds; ++i) {
    std::vector<std::uint8_t> input = {selector};
    const std::vector<std::uint8_t> mutated = Mutate(seed, &rng);
    input.insert(input.end(), mutated.begin(), mutated.end());
    FuzzStorageInput(input.data(), input.size());
  }
}

TEST(StorageMutationTest, DamagedPacksFailCleanly) {
  const std::vector<TestPackEntry> entries = {MakeEntry(u"a/one.txt", "first entry"),
                                              MakeEntry(u"B\\two.txt", std::string(3000, 'q'), true)};
  for (int version = 1; version <= 3; ++version) {
    TestPackOptions options;
    options.version = version;
    RunMutations(3, BuildTestPack(options, entries), 150, 100 + version);
  }
  TestPackOptions signed_plain;
  signed_plain.flags = kPackFlagSignedPlain;
  signed_plain.pass_phrase = kTestPassPhrase;
  signed_plain.kdf_iterations = kFuzzPackKeyIterations;
  RunMutations(3, BuildTestPack(signed_plain, entries), 100, 7);
}

// The fuzz target opens packs with the known pass phrase that the seed
// corpus's encrypted packs are written under: it reads every entry of each
// (the seeds as stored, so the corpus stays right), and damaged ones fail
// cleanly past the key check.
TEST(StorageMutationTest, TheTargetReadsTheEntriesOfEncryptedPacks) {
  for (const char* name : {"pack_v1_encrypted", "pack_v2_encrypted", "pack_v3_encrypted", "pack_v3_all_protection",
                           "pack_v3_signed_with_key"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> seed = ReadBytes(std::string(TORVEX_STORAGE_CORPUS_DIR) + "/" + name);
    ASSERT_FALSE(seed.empty());
    EXPECT_EQ(FuzzStorageInput(seed.data(), seed.size()), 3u);
    // Without the key only the signed plain pack opens (unverified).
    std::vector<std::uint8_t> without_key = seed;
    without_key[0] = 128 + 3;
    EXPECT_EQ(FuzzStorageInput(without_key.data(), without_key.size()),
              std::string_view(name) == "pack_v3_signed_with_key" ? 3u : 0u);
  }
  const std::vector<TestPackEntry> entries = {MakeEntry(u"a/one.txt", "first entry"),
                                              MakeEntry(u"B\\two.txt", std::string(3000, 'q'), true)};
  TestPackOptions v1;
  v1.version = 1;
  v1.flags = kPackFlagEncrypted;
  v1.pass_phrase = kTestPassPhrase;
  RunMutations(3, BuildTestPack(v1, entries), 150, 21);
  TestPackOptions v3;
  v3.flags = kAllV3Protection;
  v3.pass_phrase = kTestPassPhrase;
  v3.kdf_iterations = kFuzzPackKeyIterations;
  RunMutations(3, BuildTestPack(v3, entries), 150, 22);
}

TEST(StorageMutationTest, DamagedPatchInformationAndEnvelopesFailCleanly) {
  const std::string info = MakePatchInfo(3, {{"data0.taf", 1234, std::string(32, 'a')}}, {"data0/bg/a.png"},
                                         std::string(32, 'b'));
  RunMutations(0, std::vector<std::uint8_t>(info.begin(), info.end()), 400, 11);
  TestEnvelopeOptions v2;
  v2.version = 2;
  v2.work_key[0] = 7;
  RunMutations(1, BuildTestEnvelope(v2, ToBytes("content")), 400, 12);
  RunMutations(2, ToBytes("pack:///bg/../a.png"), 400, 13);
  RunMutations(2, ToBytes("C:\\Game\\data0\\bg\\a.png"), 400, 14);
}

}  // namespace
}  // namespace torvex::testing
