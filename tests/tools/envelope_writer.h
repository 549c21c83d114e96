// Test writer of GSCRYPT1 script envelopes (versions 1 and 2), with fields
// that tests can set to values a real writer never produces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvex::testing {

struct TestEnvelopeOptions {
  int version = 1;
  std::u16string pass_phrase = u"QuodrixAlpen";       ///< version 1
  std::array<std::uint8_t, 32> work_key = {};         ///< version 2
  std::array<std::uint8_t, 4> key_id = {0x12, 0x34, 0xab, 0xcd};
  std::uint32_t scheme = 1;
  std::u16string name = u"system/main.txt";
  /// Writes the content alone as the plaintext (no name prefix).
  bool raw_plaintext = false;
  std::vector<std::uint16_t> dummy_lengths = {5, 0, 17};
  std::optional<std::uint32_t> dummy_count_field;
  /// Fixed salt (random when unset); the same salt reuses cached keys.
  std::optional<std::array<std::uint8_t, 32>> salt;
};

std::vector<std::uint8_t> BuildTestEnvelope(const TestEnvelopeOptions& options,
                                            const std::vector<std::uint8_t>& content);

}  // namespace torvex::testing
