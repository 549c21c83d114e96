#include "runtime/save/system/sdat_container.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/save/system/lznt1.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_payload.h"
#include "runtime/save/system/user_key_protect.h"
#include "runtime/save/system/xpress_huffman.h"

namespace torvex {
namespace {

constexpr std::size_t kHeaderV12 = 20;
constexpr std::size_t kHeaderV3 = 24;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kGcmNonce = 12;
constexpr std::size_t kGcmTag = 16;
constexpr std::size_t kMinGcmBlob = 30;
constexpr std::size_t kMaxZstdBound = 0x2000000;

bool g_xpress_disabled = false;
SdatTamperHook g_tamper_hook = nullptr;
std::optional<std::array<std::uint8_t, 32>> g_legacy_key;
std::optional<std::uint32_t> g_legacy_seed;

std::uint32_t SdatU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct SdatHeader {
  std::uint8_t version = 0;
  std::uint8_t mode = 0;
  std::uint32_t plain_size = 0;
  std::uint32_t stored_size = 0;
  std::uint32_t crc = 0;
};

bool VerifyPlainPayload(const std::vector<std::uint8_t>& payload, const SdatHeader& header) {
  return payload.size() == header.plain_size && Crc32(payload.data(), payload.size()) == header.crc;
}

void LogZstdError(std::size_t code) {
  const char* name = ZSTD_getErrorName(code);
  if (name && *name) {
    DebugPrintf("[SystemSave] zstd error: %s\n", name);
  } else {
    DebugOut("[SystemSave] zstd error\n");
  }
}

// The AES-GCM blob: nonceLength, nonce, tagLength, tag, ciphertext.
bool AesGcmDecryptBlob(const std::uint8_t* blob, std::size_t size, const std::uint8_t* key, std::size_t key_size,
                       std::vector<std::uint8_t>* out) {
  out->clear();
  if (size < kMinGcmBlob || key_size != kKeySize) return false;
  const std::size_t nonce_length = blob[0];
  if (nonce_length < 8 || nonce_length > 32) return false;
  if (1 + nonce_length + 1 > size) return false;
  const std::size_t tag_length = blob[1 + nonce_length];
  if (tag_length < 12 || tag_length > 32) return false;
  const std::size_t cipher_at = 1 + nonce_length + 1 + tag_length;
  if (cipher_at >= size) return false;
  // GCM tags are at most 16 bytes, so a longer tag field can never authenticate.
  if (tag_length > kGcmTag) return false;
  const ByteSpan nonce(blob + 1, nonce_length);
  const ByteSpan tag(blob + 1 + nonce_length + 1, tag_length);
  std::vector<std::uint8_t> plain(size - cipher_at);
  if (!AesGcmDecryptSized(key, nonce, {}, ByteSpan(blob + cipher_at, size - cipher_at), tag, plain.data())) {
    return false;
  }
  *out = std::move(plain);
  return true;
}

bool DecryptWithKeyBlob(const std::vector<std::uint8_t>& key_blob, const std::uint8_t* stored, std::size_t size,
                        const SdatHeader& header, std::vector<std::uint8_t>* out) {
  if (key_blob.empty()) return false;
  std::vector<std::uint8_t> key;
  const std::vector<std::uint8_t> entropy = SystemSaveKeyEntropy();
  if (!UnprotectForCurrentUser(key_blob, entropy, &key) || key.empty()) {
    DebugOut("[SystemSave] DPAPI key unprotect failed\n");
    return false;
  }
  const bool ok = AesGcmDecryptBlob(stored, size, key.data(), key.size(), out);
  SecureZero(key.data(), key.size());
  if (!ok) {
    DebugOut("[SystemSave] Decrypt failed\n");
    return false;
  }
  return VerifyPlainPayload(*out, header);
}

bool DecompressVerified(bool lznt1, const std::uint8_t* stored, std::size_t size, const SdatHeader& header,
                        std::vector<std::uint8_t>* out) {
  const bool ok = lznt1 ? Lznt1Decompress(stored, size, header.plain_size, out)
                        : XpressHuffmanDecompress(stored, size, header.plain_size, out);
  return ok && VerifyPlainPayload(*out, header);
}

void Unscramble(std::vector<std::uint8_t>* bytes, std::uint32_t seed) {
  std::uint32_t state = seed;
  for (std::uint8_t& byte : *bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte ^= static_cast<std::uint8_t>(state);
  }
}

bool ZstdCompressBytes(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* out) {
  const std::size_t bound = ZSTD_compressBound(input.size());
  if (bound == 0 || bound > kMaxZstdBound) return false;
  out->resize(bound);
  const std::size_t written = ZSTD_compress(out->data(), bound, input.data(), input.size(), 3);
  if (ZSTD_isError(written)) {
    LogZstdError(written);
    out->clear();
    return false;
  }
  out->resize(written);
  return true;
}

std::vector<std::uint8_t> BuildSdatContainer(std::uint8_t mode, const std::vector<std::uint8_t>& payload,
                                             const std::vector<std::uint8_t>& key_blob,
                                             const std::vector<std::uint8_t>& stored) {
  std::vector<std::uint8_t> bytes = {'S', 'D', 'A', 'T', 3, mode, 0, 0};
  AppendU32LE(&bytes, static_cast<std::uint32_t>(payload.size()));
  AppendU32LE(&bytes, static_cast<std::uint32_t>(stored.size()));
  AppendU32LE(&bytes, Crc32(payload.data(), payload.size()));
  AppendU32LE(&bytes, static_cast<std::uint32_t>(key_blob.size()));
  bytes.insert(bytes.end(), key_blob.begin(), key_blob.end());
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return bytes;
}

// Builds the stored data of the crypto form: a fresh key sealed for the user,
// then the AES-GCM blob.
bool BuildCryptoContainer(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>* bytes) {
  std::uint8_t key[kKeySize];
  if (!RandomBytes(key, sizeof(key))) {
    DebugOut("[SystemSave] Key generate failed\n");
    return false;
  }
  std::vector<std::uint8_t> key_blob;
  if (!ProtectForCurrentUser(ByteSpan(key, sizeof(key)), SystemSaveKeyEntropy(), &key_blob) || key_blob.empty()) {
    SecureZero(key, sizeof(key));
    DebugOut("[SystemSave] DPAPI key protect failed\n");
    return false;
  }
  std::vector<std::uint8_t> blob(2 + kGcmNonce + kGcmTag + payload.size());
  blob[0] = kGcmNonce;
  blob[1 + kGcmNonce] = kGcmTag;
  std::uint8_t* nonce = blob.data() + 1;
  std::uint8_t* tag = blob.data() + 2 + kGcmNonce;
  const bool ok = !payload.empty() && RandomBytes(nonce, kGcmNonce) &&
                  AesGcmEncrypt(key, nonce, {}, payload, blob.data() + 2 + kGcmNonce + kGcmTag, tag);
  SecureZero(key, sizeof(key));
  if (!ok) {
    DebugOut("[SystemSave] Encrypt failed\n");
    return false;
  }
  *bytes = BuildSdatContainer(1, payload, key_blob, blob);
  return true;
}

// Checks a built container in memory, writes it atomically and confirms the
// bytes on disk are the ones checked.
bool WriteCheckedContainer(std::string_view path, const std::vector<std::uint8_t>& bytes, const char* form) {
  if (!ValidateSdatBytes(bytes, form)) return false;
  if (!WriteFileAtomically(path, bytes, true)) return false;
  std::vector<std::uint8_t> written;
  if (!ReadSystemSaveFileBytes(path, &written) || written != bytes) {
    DebugPrintf("[SystemSave] Validate written systemdata failed: %s\n", form);
    return false;
  }
  return true;
}

void FinishWrite(std::string_view path, const SystemSaveData& record, const std::vector<std::uint8_t>& payload) {
  const std::string bak = std::string(path) + ".bak";
  CopyFileUtf8(path, bak);
  LogAtomicWriteTimes(bak, static_cast<std::size_t>(std::max<std::int64_t>(GetFileSizeOf(bak), 0)));
  UpdateSystemSaveCache(path, record, &payload);
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> SystemSaveKeyEntropy() {
  static constexpr char16_t kEntropy[] = u"QRVEXO VaultBlob CIP-HOR Tier w9";
  std::vector<std::uint8_t> bytes;
  for (char16_t unit : kEntropy) {  // the terminating zero unit included
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

void SetSystemSaveLegacyKey(const std::uint8_t key[32]) {
  std::array<std::uint8_t, 32> copy{};
  std::memcpy(copy.data(), key, 32);
  g_legacy_key = copy;
}
void SetSystemSaveLegacyScramblerSeed(std::uint32_t seed) { g_legacy_seed = seed; }
void ClearSystemSaveLegacySettings() {
  if (g_legacy_key) SecureZero(g_legacy_key->data(), g_legacy_key->size());
  g_legacy_key.reset();
  g_legacy_seed.reset();
}

bool IsXpressDisabled() { return g_xpress_disabled; }
void ResetSdatStateForTests() {
  g_xpress_disabled = false;
  g_tamper_hook = nullptr;
}
void SetSdatTamperHookForTests(SdatTamperHook hook) { g_tamper_hook = hook; }

bool DecodeSdatBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* payload) {
  payload->clear();
  if (size < kHeaderV12 || std::memcmp(data, "SDAT", 4) != 0) return false;
  SdatHeader header;
  header.version = data[4];
  header.mode = data[5];
  if (header.version < 1 || header.version > 3) return false;
  header.plain_size = SdatU32(data + 8);
  header.stored_size = SdatU32(data + 12);
  header.crc = SdatU32(data + 16);
  if (header.plain_size == 0 || header.stored_size == 0) {
    DebugOut("[SystemSave] SDAT header invalid size (zero)\n");
    return false;
  }
  if (header.plain_size > kSdatMaxPlainSize || header.stored_size > kSdatMaxStoredSize) {
    DebugOut("[SystemSave] SDAT header size too large (likely corrupt)\n");
    return false;
  }
  std::size_t header_length = kHeaderV12;
  std::vector<std::uint8_t> key_blob;
  if (header.version == 3) {
    if (header.mode != 1 && std::size_t{header.stored_size} + kHeaderV12 == size) {
      DebugOut("[SystemSave] SDAT v3 legacy header detected (no keyBlob field)\n");
    } else {
      if (size < kHeaderV3) return false;
      const std::uint32_t key_blob_size = SdatU32(data + 20);
      if (key_blob_size > kSdatMaxKeyBlobSize || kHeaderV3 + std::size_t{key_blob_size} > size) return false;
      header_length = kHeaderV3 + key_blob_size;
      key_blob.assign(data + kHeaderV3, data + header_length);
    }
  }
  if (header_length + header.stored_size > size) return false;
  const std::uint8_t* stored = data + header_length;
  const std::size_t stored_size = header.stored_size;
  std::vector<std::uint8_t> out;

  if (header.version == 1 && header.mode == 1) {
    out.assign(stored, stored + stored_size);
    if (!g_legacy_seed) {
      DebugOut("[SystemSave] CRC mismatch\n");
      return false;
    }
    Unscramble(&out, *g_legacy_seed);
    if (!VerifyPlainPayload(out, header)) {
      DebugOut("[SystemSave] CRC mismatch\n");
      return false;
    }
  } else if ((header.version == 1 && header.mode == 2) || (header.version == 2 && header.mode == 3)) {
    if (!DecompressVerified(true, stored, stored_size, header, &out)) {
      DebugOut("[SystemSave] Decompress failed\n");
      return false;
    }
  } else if (header.version == 2 && header.mode == 2) {
    if (!DecompressVerified(false, stored, stored_size, header, &out)) {
      DebugOut("[SystemSave] Decompress failed\n");
      return false;
    }
  } else if (header.version == 2 && header.mode == 1) {
    const bool ok = g_legacy_key && AesGcmDecryptBlob(stored, stored_size, g_legacy_key->data(), kKeySize, &out) &&
                    VerifyPlainPayload(out, header);
    if (!ok) {
      DebugOut("[SystemSave] Decrypt failed\n");
      return false;
    }
  } else if (header.version == 3 && header.mode == 1) {
    if (!DecryptWithKeyBlob(key_blob, stored, stored_size, header, &out)) return false;
  } else if (header.version == 3 && (header.mode == 2 || header.mode == 3)) {
    if (!DecompressVerified(header.mode == 3, stored, stored_size, header, &out) &&
        !DecryptWithKeyBlob(key_blob, stored, stored_size, header, &out)) {
      DebugOut("[SystemSave] Decompress failed\n");
      return false;
    }
  } else if (header.version == 3 && header.mode == 4) {
    out.resize(header.plain_size);
    const std::size_t result = ZSTD_decompress(out.data(), out.size(), stored, stored_size);
    const bool error = ZSTD_isError(result);
    if (error) LogZstdError(result);
    if (error || result != header.plain_size || !VerifyPlainPayload(out, header)) {
      DebugOut("[SystemSave] zstd decompress failed; trying legacy fallbacks\n");
      if (!DecompressVerified(false, stored, stored_size, header, &out) &&
          !DecompressVerified(true, stored, stored_size, header, &out) &&
          !DecryptWithKeyBlob(key_blob, stored, stored_size, header, &out)) {
        return false;
      }
    }
  } else {
    return false;
  }
  if (out.size() != header.plain_size) return false;
  *payload = std::move(out);
  return true;
}

bool ValidateSdatBytes(const std::vector<std::uint8_t>& bytes, const char* form_name) {
  std::vector<std::uint8_t> payload;
  SystemSaveData scratch;
  scratch.Reset();
  if (!DecodeSdatBytes(bytes.data(), bytes.size(), &payload) ||
      !ParseSystemSavePayload(payload.data(), payload.size(), &scratch)) {
    DebugPrintf("[SystemSave] Validate written systemdata failed: %s\n", form_name);
    return false;
  }
  return true;
}

bool ReadSdatContainer(std::string_view path, SystemSaveData* out) {
  std::vector<std::uint8_t> bytes;
  if (!ReadSystemSaveFileBytes(path, &bytes)) return false;
  std::vector<std::uint8_t> payload;
  if (!DecodeSdatBytes(bytes.data(), bytes.size(), &payload)) return false;
  SystemSaveData record;
  record.Reset();
  if (!ParseSystemSavePayload(payload.data(), payload.size(), &record)) return false;
  *out = record;
  UpdateSystemSaveCache(path, record, &payload);
  return true;
}

bool WriteSdatContainer(std::string_view path, const SystemSaveData& record, int write_mode) {
  std::vector<std::uint8_t> payload;
  SerializeSystemSavePayload(record, record.presenceMask ? record.presenceMask : 0xFFFFFF, &payload);
  if (!payload.empty() && IsSystemSaveCacheValid(path) && CachedSystemSavePayload() == payload) {
    SystemSaveDebugLog("[SystemSave] 書込省略（前回と同じ中身）\n");
    return true;
  }
  if (payload.size() > kSdatMaxPlainSize) {
    // The reader takes no larger payload: writing it would put a file that
    // cannot be read in the place of the last good one.
    TellSystemSaveWriteRefused("systemdata の中身が " + std::to_string(payload.size()) + " バイトになり、読める上限 " +
                               std::to_string(kSdatMaxPlainSize) + " バイトを超えます");
    return false;
  }
  if (write_mode == 1) {
    std::vector<std::uint8_t> bytes;
    if (!BuildCryptoContainer(payload, &bytes)) return false;
    if (g_tamper_hook) g_tamper_hook(1, &bytes);
    if (!WriteCheckedContainer(path, bytes, "crypto")) return false;
    FinishWrite(path, record, payload);
    return true;
  }
  if (write_mode != 2) return false;
  struct Candidate {
    std::uint8_t mode;
    const char* name;
  };
  static constexpr Candidate kCandidates[] = {{4, "zstd"}, {3, "lznt1"}, {2, "xpress"}};
  for (const Candidate& candidate : kCandidates) {
    if (candidate.mode == 2 && g_xpress_disabled) continue;
    std::vector<std::uint8_t> stored;
    bool compressed = false;
    switch (candidate.mode) {
      case 4: compressed = ZstdCompressBytes(payload, &stored); break;
      case 3: compressed = Lznt1Compress(payload.data(), payload.size(), &stored); break;
      default: compressed = XpressHuffmanCompress(payload.data(), payload.size(), &stored); break;
    }
    if (!compressed) continue;
    std::vector<std::uint8_t> bytes = BuildSdatContainer(candidate.mode, payload, {}, stored);
    if (g_tamper_hook) g_tamper_hook(candidate.mode, &bytes);
    if (!ValidateSdatBytes(bytes, candidate.name)) {
      if (candidate.mode == 2) g_xpress_disabled = true;
      DebugOut("[SystemSave] Rewriting systemdata with fallback compression\n");
      continue;
    }
    if (!WriteFileAtomically(path, bytes, true)) continue;
    std::vector<std::uint8_t> written;
    if (!ReadSystemSaveFileBytes(path, &written) || written != bytes) {
      DebugPrintf("[SystemSave] Validate written systemdata failed: %s\n", candidate.name);
      DebugOut("[SystemSave] Rewriting systemdata with fallback compression\n");
      continue;
    }
    FinishWrite(path, record, payload);
    return true;
  }
  DebugOut("[SystemSave] Compress+validate failed\n");
  return false;
}

}  // namespace torvex
