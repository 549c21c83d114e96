// Cryptography. Keys are byte spans; every function answers false on any
// failure and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torvex {

using ByteSpan = std::span<const std::uint8_t>;

/// AES-256-GCM, 12-byte nonce, 16-byte tag. `out` holds ciphertext-size bytes.
bool AesGcmDecrypt(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                   ByteSpan ciphertext, const std::uint8_t tag[16], std::uint8_t* out);
bool AesGcmEncrypt(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                   ByteSpan plaintext, std::uint8_t* out, std::uint8_t tag[16]);
/// The longest GCM nonce the cipher library accepts.
inline constexpr std::size_t kAesGcmMaxNonceBytes = 128;
/// AES-256-GCM with a nonce of 1 to kAesGcmMaxNonceBytes bytes and a tag of
/// 12 to 16 bytes (a shorter tag is the leading part of the full one). A
/// longer nonce is refused before anything is written to `out` or `tag`.
bool AesGcmDecryptSized(const std::uint8_t key[32], ByteSpan nonce, ByteSpan aad, ByteSpan ciphertext,
                        ByteSpan tag, std::uint8_t* out);
bool AesGcmEncryptSized(const std::uint8_t key[32], ByteSpan nonce, ByteSpan aad, ByteSpan plaintext,
                        std::uint8_t* out, std::span<std::uint8_t> tag);
/// AES-256-CBC with PKCS#7 padding.
bool AesCbcDecrypt(const std::uint8_t key[32], const std::uint8_t iv[16], ByteSpan ciphertext,
                   std::vector<std::uint8_t>* out);
bool AesCbcEncrypt(const std::uint8_t key[32], const std::uint8_t iv[16], ByteSpan plaintext,
                   std::vector<std::uint8_t>* out);

bool Sha256(ByteSpan data, std::uint8_t out[32]);
/// Incremental SHA-256.
class Sha256Stream final {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  bool Update(ByteSpan data);
  bool Finish(std::uint8_t out[32]);

 private:
  void* m_ctx;
};

bool HmacSha256(ByteSpan key, ByteSpan data, std::uint8_t out[32]);
/// Incremental HMAC-SHA256.
class HmacSha256Stream final {
 public:
  explicit HmacSha256Stream(ByteSpan key);
  ~HmacSha256Stream();
  HmacSha256Stream(const HmacSha256Stream&) = delete;
  HmacSha256Stream& operator=(const HmacSha256Stream&) = delete;
  bool Update(ByteSpan data);
  bool Finish(std::uint8_t out[32]);

 private:
  void* m_ctx;
  void* m_mac;
};

bool Pbkdf2Sha256(ByteSpan password, ByteSpan salt, std::uint32_t iterations, std::uint8_t* out,
                  std::size_t out_len);
/// RFC 5869. Empty salt means 32 zero bytes; out_len must be 1..8160.
bool HkdfSha256(ByteSpan ikm, ByteSpan salt, ByteSpan info, std::uint8_t* out, std::size_t out_len);
/// ECDSA P-256 over SHA-256 of `message`. `public_key` is the 64-byte X||Y
/// (or 65 bytes with a leading 0x04); `signature` is 64-byte r||s.
bool EcdsaP256VerifySha256(ByteSpan public_key, ByteSpan message, ByteSpan signature);
/// Same check over a precomputed 32-byte digest.
bool EcdsaP256VerifyDigest(ByteSpan public_key, const std::uint8_t digest[32], ByteSpan signature);

bool RandomBytes(std::uint8_t* out, std::size_t size);
/// Constant-time equality of two equal-length buffers.
bool ConstantTimeEqual(const void* a, const void* b, std::size_t size);
/// Overwrites with zeros in a way the compiler cannot drop.
void SecureZero(void* data, std::size_t size);

}  // namespace torvex
