// Builds GSCRYPT1 envelopes from the shared format constants.
#include "tools/envelope_writer.h"

#include <cstring>

#include "platform/crypto.h"
#include "runtime/storage/pack_format.h"

namespace torvex::testing {
namespace {

void PutU16(std::vector<std::uint8_t>* v, std::size_t at, std::uint16_t x) {
  (*v)[at] = static_cast<std::uint8_t>(x);
  (*v)[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void PutU32(std::vector<std::uint8_t>* v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> BuildTestEnvelope(const TestEnvelopeOptions& options,
                                            const std::vector<std::uint8_t>& content) {
  std::vector<std::uint8_t> file(kEnvelopeHeaderSize + 32 + 4, 0);
  std::memcpy(file.data(), kEnvelopeMagic, 8);
  PutU16(&file, kEnvelopeVersion, static_cast<std::uint16_t>(options.version));
  if (options.version == 2) std::memcpy(file.data() + kEnvelopeKeyId, options.key_id.data(), 4);
  if (options.salt) {
    std::memcpy(file.data() + kEnvelopeSalt, options.salt->data(), 32);
  } else {
    RandomBytes(file.data() + kEnvelopeSalt, 32);
  }
  RandomBytes(file.data() + kEnvelopeNonce, 12);
  if (options.version == 2) PutU32(&file, kEnvelopeScheme, options.scheme);

  std::uint8_t keys[64] = {};
  if (options.version == 2) {
    std::uint8_t info[16];
    std::memcpy(info, kEnvelopeV2InfoLabel, 12);
    std::memcpy(info + 12, options.key_id.data(), 4);
    HkdfSha256(ByteSpan(options.work_key.data(), 32), ByteSpan(file.data() + kEnvelopeSalt, 32),
               ByteSpan(info, 16), keys, 64);
  } else {
    std::vector<std::uint8_t> password;
    for (char16_t c : options.pass_phrase) {
      password.push_back(static_cast<std::uint8_t>(c));
      password.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    Pbkdf2Sha256(ByteSpan(password.data(), password.size()), ByteSpan(file.data() + kEnvelopeSalt, 32),
                 kEnvelopeV1Iterations, keys, 64);
  }

  PutU32(&file, kEnvelopeDummyCount,
         options.dummy_count_field.value_or(static_cast<std::uint32_t>(options.dummy_lengths.size())));
  for (std::uint16_t len : options.dummy_lengths) {
    file.push_back(static_cast<std::uint8_t>(len));
    file.push_back(static_cast<std::uint8_t>(len >> 8));
    for (std::uint16_t i = 0; i < len; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  }
  file.insert(file.end(), 8, 0xEE);

  std::vector<std::uint8_t> plain;
  if (!options.raw_plaintext) {
    const std::size_t n = options.name.size();
    plain.push_back(static_cast<std::uint8_t>(n));
    plain.push_back(static_cast<std::uint8_t>(n >> 8));
    for (char16_t c : options.name) {
      plain.push_back(static_cast<std::uint8_t>(c));
      plain.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  plain.insert(plain.end(), content.begin(), content.end());
  std::vector<std::uint8_t> cipher(plain.size());
  std::uint8_t tag[16];
  AesGcmEncrypt(keys, file.data() + kEnvelopeNonce, ByteSpan(file.data(), kEnvelopeHeaderSize),
                ByteSpan(plain.data(), plain.size()), cipher.data(), tag);
  file.insert(file.end(), cipher.begin(), cipher.end());
  file.insert(file.end(), tag, tag + 16);

  std::uint8_t mac[32];
  HmacSha256(ByteSpan(keys + 32, 32), ByteSpan(file.data(), file.size()), mac);
  std::memcpy(file.data() + kEnvelopeHmac, mac, 32);
  return file;
}

}  // namespace torvex::testing
