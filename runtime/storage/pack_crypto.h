// Cryptography of the pack reader: key derivation from a pass phrase, the
// key checks, the keystream layer, the HMAC constructions of version-3 packs,
// CRC-32 and the pack pass phrase derived from the work key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto.h"

namespace torvex {

class HmacSha256Stream;

/// HMAC-SHA256 of one buffer.
bool PackHmacSha256(ByteSpan key, ByteSpan message, std::uint8_t out[32]);

/// Incremental HMAC-SHA256 that keeps its own wiped copy of the key.
class HmacStream final {
 public:
  HmacStream();
  ~HmacStream();
  HmacStream(const HmacStream&) = delete;
  HmacStream& operator=(const HmacStream&) = delete;
  /// Key of 1..32 bytes; an active stream is aborted first.
  bool Begin(ByteSpan key);
  bool Update(ByteSpan data);
  /// Writes the MAC and ends the stream.
  bool Finish(std::uint8_t out[32]);
  void Abort();
  bool active() const { return m_active; }

 private:
  std::unique_ptr<HmacSha256Stream> m_stream;
  std::uint8_t m_key[32] = {};
  std::size_t m_key_size = 0;
  bool m_active = false;
};

/// AES-256-GCM decryption with additional data into `out` (resized to the
/// input size); on a failure the output is wiped and emptied.
bool AesGcmDecryptWithAad(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                          ByteSpan ciphertext, const std::uint8_t tag[16],
                          std::vector<std::uint8_t>* out);
/// XORs the SHA-256 keystream (key, nonce, block number) into the data.
bool ApplyPackKeystream(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint8_t* data,
                        std::size_t size);
/// Ends the calling thread's cached crypto state (mount workers call it last).
void ReleaseThreadCryptoProviders();

/// The 48-byte pepper of the pack key derivation.
void BuildPackKeyPepper(std::uint8_t out[48]);
/// PBKDF2-HMAC-SHA256 (500000 iterations) over pass phrase + pepper.
bool DerivePackKeys(std::u16string_view pass_phrase, const std::uint8_t salt[16],
                    std::uint8_t aes_key[32], std::uint8_t hmac_key[32]);
/// Test seam: the iteration count of DerivePackKeys (0: the real 500000).
/// The fuzz target's packs are written with a count of 1, so that an input
/// opens in microseconds instead of a fifth of a second.
void SetPackKeyIterationsForTesting(std::uint32_t iterations);
/// Version-1 key: SHA-256 of the pass phrase's UTF-16LE bytes.
bool DerivePackKeyV1(std::u16string_view pass_phrase, std::uint8_t aes_key[32]);
bool CheckCbcKeyBlock(const std::uint8_t aes_key[32], const std::uint8_t iv[16],
                      const std::uint8_t expected[16]);
bool CheckGcmKeyTag(const std::uint8_t aes_key[32], const std::uint8_t nonce[12],
                    const std::uint8_t expected[16]);
/// Replaces bytes 8..15 of a stored version-3 header by their plaintext.
bool DecryptHeaderCounts(const std::uint8_t aes_key[32], std::uint8_t header[160]);
/// Starts a signed-entry HMAC: label, UTF-16LE name, content size, CRC, flags.
bool SignedEntryHmacBegin(HmacStream* stream, const std::uint8_t hmac_key[32], std::u16string_view name,
                          std::uint64_t content_size, std::uint32_t crc, std::uint16_t entry_flags);

/// The pack pass phrase derived from the work key in the store; false and an
/// empty text when no key is present.
bool GetPackPassPhrase(std::u16string* out);
/// 64 lower-case hex digits from HKDF-SHA256 of the work key.
bool DerivePackPassPhrase(const std::uint8_t work_key[32], std::u16string* out);

/// CRC-32 (IEEE, reflected), continuing from `crc` (0 to start).
std::uint32_t PackCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

/// Appends the text as UTF-16LE bytes.
void AppendUtf16Le(std::u16string_view text, std::vector<std::uint8_t>* out);

}  // namespace torvex
