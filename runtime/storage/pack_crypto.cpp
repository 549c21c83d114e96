// Pack key derivation, key checks, keystream and signed-entry HMACs on top of
// the platform's cryptography.
#include "runtime/storage/pack_crypto.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/core/wipe_text.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_format.h"

namespace torvex {
namespace {

void CryptoPutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

ByteSpan LabelBytes(const char* label, std::size_t size) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(label), size);
}

}  // namespace

bool PackHmacSha256(ByteSpan key, ByteSpan message, std::uint8_t out[32]) {
  return HmacSha256(key, message, out);
}

HmacStream::HmacStream() = default;

HmacStream::~HmacStream() { Abort(); }

bool HmacStream::Begin(ByteSpan key) {
  Abort();
  if (key.empty() || key.size() > sizeof(m_key)) return false;
  std::memcpy(m_key, key.data(), key.size());
  m_key_size = key.size();
  m_stream = std::make_unique<HmacSha256Stream>(ByteSpan(m_key, m_key_size));
  m_active = true;
  return true;
}

bool HmacStream::Update(ByteSpan data) {
  if (!m_active) return false;
  if (!m_stream->Update(data)) {
    Abort();
    return false;
  }
  return true;
}

bool HmacStream::Finish(std::uint8_t out[32]) {
  if (!m_active) return false;
  const bool ok = m_stream->Finish(out);
  Abort();
  return ok;
}

void HmacStream::Abort() {
  m_stream.reset();
  SecureZero(m_key, sizeof(m_key));
  m_key_size = 0;
  m_active = false;
}

bool AesGcmDecryptWithAad(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                          ByteSpan ciphertext, const std::uint8_t tag[16],
                          std::vector<std::uint8_t>* out) {
  out->resize(ciphertext.size());
  if (!AesGcmDecrypt(key, nonce, aad, ciphertext, tag, out->data())) {
    SecureZero(out->data(), out->size());
    out->clear();
    return false;
  }
  return true;
}

bool ApplyPackKeystream(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint8_t* data,
                        std::size_t size) {
  std::uint8_t block_input[48];
  std::uint8_t block[32];
  std::memcpy(block_input, key, 32);
  std::memcpy(block_input + 32, nonce, 12);
  bool ok = true;
  for (std::size_t pos = 0, b = 0; pos < size; pos += 32, ++b) {
    CryptoPutU32(block_input + 44, static_cast<std::uint32_t>(b));
    if (!Sha256(ByteSpan(block_input, sizeof(block_input)), block)) {
      ok = false;
      break;
    }
    const std::size_t n = std::min<std::size_t>(32, size - pos);
    for (std::size_t i = 0; i < n; ++i) data[pos + i] ^= block[i];
  }
  SecureZero(block_input, sizeof(block_input));
  SecureZero(block, sizeof(block));
  return ok;
}

void ReleaseThreadCryptoProviders() {
  // The platform layer keeps no per-thread provider state; nothing to close.
}

void BuildPackKeyPepper(std::uint8_t out[48]) {
  for (std::size_t i = 0; i < kPackPepperSize; ++i) {
    out[i] = static_cast<std::uint8_t>(kPackPepperTables[0][i] ^ kPackPepperTables[1][i] ^
                                       kPackPepperTables[2][i] ^ kPackPepperTables[3][i]);
  }
}

namespace {
std::atomic<std::uint32_t> g_pack_key_iterations_for_testing{0};
}  // namespace

void SetPackKeyIterationsForTesting(std::uint32_t iterations) { g_pack_key_iterations_for_testing = iterations; }

bool DerivePackKeys(std::u16string_view pass_phrase, const std::uint8_t salt[16],
                    std::uint8_t aes_key[32], std::uint8_t hmac_key[32]) {
  std::vector<std::uint8_t> password;
  password.reserve(pass_phrase.size() * 2 + kPackPepperSize);
  AppendUtf16Le(pass_phrase, &password);
  std::uint8_t pepper[kPackPepperSize];
  BuildPackKeyPepper(pepper);
  password.insert(password.end(), pepper, pepper + kPackPepperSize);
  SecureZero(pepper, sizeof(pepper));
  std::uint8_t derived[64];
  const bool ok = Pbkdf2Sha256(ByteSpan(password.data(), password.size()), ByteSpan(salt, 16),
                               g_pack_key_iterations_for_testing != 0 ? g_pack_key_iterations_for_testing.load()
                                                                      : kPackPbkdf2Iterations,
                               derived, sizeof(derived));
  if (ok) {
    std::memcpy(aes_key, derived, 32);
    std::memcpy(hmac_key, derived + 32, 32);
  }
  SecureZero(password.data(), password.size());
  SecureZero(derived, sizeof(derived));
  return ok;
}

bool DerivePackKeyV1(std::u16string_view pass_phrase, std::uint8_t aes_key[32]) {
  std::vector<std::uint8_t> password;
  AppendUtf16Le(pass_phrase, &password);
  const bool ok = Sha256(ByteSpan(password.data(), password.size()), aes_key);
  SecureZero(password.data(), password.size());
  return ok;
}

bool CheckCbcKeyBlock(const std::uint8_t aes_key[32], const std::uint8_t iv[16],
                      const std::uint8_t expected[16]) {
  const std::uint8_t zeros[16] = {};
  std::vector<std::uint8_t> out;
  if (!AesCbcEncrypt(aes_key, iv, ByteSpan(zeros, 16), &out) || out.size() < 16) return false;
  const bool equal = ConstantTimeEqual(out.data(), expected, 16);
  SecureZero(out.data(), out.size());
  return equal;
}

bool CheckGcmKeyTag(const std::uint8_t aes_key[32], const std::uint8_t nonce[12],
                    const std::uint8_t expected[16]) {
  const std::uint8_t zeros[16] = {};
  std::uint8_t cipher[16];
  std::uint8_t tag[16];
  if (!AesGcmEncrypt(aes_key, nonce, ByteSpan(), ByteSpan(zeros, 16), cipher, tag)) return false;
  const bool equal = ConstantTimeEqual(tag, expected, 16);
  SecureZero(cipher, sizeof(cipher));
  SecureZero(tag, sizeof(tag));
  return equal;
}

bool DecryptHeaderCounts(const std::uint8_t aes_key[32], std::uint8_t header[160]) {
  std::uint8_t plain[8];
  if (!AesGcmDecrypt(aes_key, header + kV3CountsNonce, ByteSpan(), ByteSpan(header + 8, 8),
                     header + kV3CountsTag, plain)) {
    SecureZero(plain, sizeof(plain));
    return false;
  }
  std::memcpy(header + 8, plain, 8);
  SecureZero(plain, sizeof(plain));
  return true;
}

bool SignedEntryHmacBegin(HmacStream* stream, const std::uint8_t hmac_key[32], std::u16string_view name,
                          std::uint64_t content_size, std::uint32_t crc, std::uint16_t entry_flags) {
  if (!stream->Begin(ByteSpan(hmac_key, 32))) return false;
  constexpr std::size_t kLabelSize = sizeof(kPackSignedEntryLabel) - 1;
  std::vector<std::uint8_t> head(kLabelSize + name.size() * 2 + 14);
  std::uint8_t* p = head.data();
  std::memcpy(p, kPackSignedEntryLabel, kLabelSize);
  p += kLabelSize;
  for (char16_t c : name) {
    *p++ = static_cast<std::uint8_t>(c & 0xFF);
    *p++ = static_cast<std::uint8_t>(c >> 8);
  }
  PutU64(p, content_size);
  CryptoPutU32(p + 8, crc);
  p[12] = static_cast<std::uint8_t>(entry_flags);
  p[13] = static_cast<std::uint8_t>(entry_flags >> 8);
  if (!stream->Update(ByteSpan(head.data(), head.size()))) {
    stream->Abort();
    return false;
  }
  return true;
}

bool DerivePackPassPhrase(const std::uint8_t work_key[32], std::u16string* out) {
  WipeWideString(out);
  std::uint8_t derived[32];
  const bool ok =
      HkdfSha256(ByteSpan(work_key, 32), LabelBytes(kPackPassSalt, sizeof(kPackPassSalt) - 1),
                 LabelBytes(kPackPassInfo, sizeof(kPackPassInfo) - 1), derived, sizeof(derived));
  if (ok) {
    static constexpr char kHex[] = "0123456789abcdef";
    out->reserve(64);
    for (std::uint8_t b : derived) {
      out->push_back(static_cast<char16_t>(kHex[b >> 4]));
      out->push_back(static_cast<char16_t>(kHex[b & 15]));
    }
  }
  SecureZero(derived, sizeof(derived));
  return ok;
}

bool GetPackPassPhrase(std::u16string* out) {
  const WorkKeyStore& store = GetWorkKeyStore();
  if (!store.present) {
    WipeWideString(out);
    return false;
  }
  return DerivePackPassPhrase(store.key, out);
}

void AppendUtf16Le(std::u16string_view text, std::vector<std::uint8_t>* out) {
  const std::size_t start = out->size();
  out->resize(start + text.size() * 2);
  std::uint8_t* p = out->data() + start;
  for (char16_t c : text) {
    *p++ = static_cast<std::uint8_t>(c & 0xFF);
    *p++ = static_cast<std::uint8_t>(c >> 8);
  }
}

}  // namespace torvex
