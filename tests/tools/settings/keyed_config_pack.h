// A game data pack as a keyed title ships it: the pack and its index
// encrypted with the pass phrase of a fixed work key, and system\Config.tsf
// inside it sealed as a version-2 envelope under the same key.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_format.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace torvex_tools::testing {

struct KeyedConfigPack {
  std::array<std::uint8_t, 32> key{};
  torvex::testing::TestPackOptions options;
  torvex::testing::TestPackEntry entry;
};

inline KeyedConfigPack MakeKeyedConfigPack(const std::string& config) {
  KeyedConfigPack pack;
  for (int i = 0; i < 32; ++i) pack.key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  torvex::WorkKeyStore ids;
  EXPECT_TRUE(torvex::ComputeKeyId(pack.key.data(), nullptr, &ids));
  std::u16string pass;
  EXPECT_TRUE(torvex::DerivePackPassPhrase(pack.key.data(), &pass));
  torvex::testing::TestEnvelopeOptions envelope;
  envelope.version = 2;
  envelope.work_key = pack.key;
  std::memcpy(envelope.key_id.data(), ids.key_id, 4);
  envelope.raw_plaintext = true;
  pack.options.flags = torvex::kPackFlagEncrypted | torvex::kPackFlagIndexEncrypted;
  pack.options.pass_phrase = pass;
  pack.entry.name = u"system\\Config.tsf";
  pack.entry.content =
      torvex::testing::BuildTestEnvelope(envelope, std::vector<std::uint8_t>(config.begin(), config.end()));
  return pack;
}

}  // namespace torvex_tools::testing
