// Writes the seed corpus of the storage fuzz target into the folder given
// as the only argument: each file is the selector byte the target reads
// first, then a pack, patch information, envelope or path made by the test
// writers. Packs and envelopes take fresh random IVs on every run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/storage/pack_format.h"
#include "storage/storage_test_util.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace {

using torvex::testing::ToBytes;

bool Seed(const std::string& folder, const std::string& name, std::uint8_t selector,
          const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> bytes(body.size() + 1, selector);
  std::copy(body.begin(), body.end(), bytes.begin() + 1);
  return torvex::testing::WriteBytes(folder + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvex::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;

  // Selector 0: patch information.
  ok &= Seed(folder, "patch_info", 0,
             ToBytes(MakePatchInfo(3, {{"data0.taf", 1234, std::string(32, 'a')}, {"data1.taf", 0, ""}},
                                   {"data0/bg/a.png", "script\\old.txt"}, std::string(32, 'b'))));
  ok &= Seed(folder, "patch_info_plain", 0, ToBytes(MakePatchInfo(1, {{"data0.taf", 10, ""}})));

  // Selector 1: envelopes under the target's work key and pass phrase.
  const std::array<std::uint8_t, 32> salt = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  TestEnvelopeOptions v1;
  v1.salt = salt;
  ok &= Seed(folder, "envelope_v1", 1, BuildTestEnvelope(v1, ToBytes("var a = 1;\n")));
  TestEnvelopeOptions v2;
  v2.version = 2;
  v2.work_key[0] = 7;
  v2.salt = salt;
  ok &= Seed(folder, "envelope_v2", 1, BuildTestEnvelope(v2, ToBytes("scenario text\n")));
  TestEnvelopeOptions raw = v2;
  raw.raw_plaintext = true;
  raw.dummy_lengths = {};
  ok &= Seed(folder, "envelope_v2_raw", 1, BuildTestEnvelope(raw, ToBytes("raw")));

  // Selector 2: paths checked by the resolver.
  ok &= Seed(folder, "path_pack", 2, ToBytes("pack:///bg/../a.png"));
  ok &= Seed(folder, "path_windows", 2, ToBytes("C:\\Game\\data0\\bg\\a.png"));

  // Selector 3: packs of every version, with stored and zstd entries.
  const std::vector<TestPackEntry> entries = {MakeEntry(u"a/one.txt", "first entry"),
                                              MakeEntry(u"B\\two.txt", std::string(300, 'q'), true),
                                              MakeEntry(u"empty.txt", "")};
  for (int version = 1; version <= 3; ++version) {
    TestPackOptions options;
    options.version = version;
    ok &= Seed(folder, "pack_v" + std::to_string(version), 3, BuildTestPack(options, entries));
  }
  TestPackOptions hidden;
  std::vector<TestPackEntry> with_hidden = entries;
  with_hidden[0].hidden = true;
  ok &= Seed(folder, "pack_v3_hidden", 3, BuildTestPack(hidden, with_hidden));
  TestPackOptions signed_plain;
  signed_plain.flags = torvex::kPackFlagSignedPlain;
  signed_plain.pass_phrase = u"";
  ok &= Seed(folder, "pack_v3_signed", 3, BuildTestPack(signed_plain, entries));
  // Packs protected under the target's pass phrase (and its cheap key
  // derivation): their key checks pass,
  // so the encrypted indexes, the whole-file HMAC, the signatures and the
  // encrypted entries are what the fuzzer mutates.
  const struct {
    const char* name;
    int version;
    std::uint16_t flags;
  } protected_packs[] = {
      {"pack_v1_encrypted", 1, torvex::kPackFlagEncrypted},
      {"pack_v2_encrypted", 2, torvex::kPackFlagEncrypted | torvex::kPackFlagIndexEncrypted},
      {"pack_v3_encrypted", 3,
       torvex::kPackFlagEncrypted | torvex::kPackFlagIndexEncrypted | torvex::kPackFlagCountsEncrypted |
           torvex::kPackFlagKeystream},
      {"pack_v3_all_protection", 3, kAllV3Protection},
      {"pack_v3_signed_with_key", 3, torvex::kPackFlagSignedPlain},
  };
  for (const auto& pack : protected_packs) {
    TestPackOptions options;
    options.version = pack.version;
    options.flags = pack.flags;
    options.pass_phrase = kTestPassPhrase;
    options.kdf_iterations = kFuzzPackKeyIterations;
    ok &= Seed(folder, pack.name, 3, BuildTestPack(options, entries));
  }

  if (!ok) std::fprintf(stderr, "could not write the corpus into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
