// Script envelope decryption, the shared decryptors and the version-1 key
// cache.
#include "runtime/storage/script_envelope.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/wipe_text.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_format.h"

#ifndef TORVEX_DEFAULT_SCRIPT_PASSPHRASE
#define TORVEX_DEFAULT_SCRIPT_PASSPHRASE "QuodrixAlpen"
#endif

namespace torvex {
namespace {

constexpr std::size_t kKeyCacheLimit = 512;
constexpr std::int64_t kMaxPrimeFileSize = 0x20000000;

std::uint16_t EnvelopeU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t EnvelopeU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

std::string KeyIdText(const std::uint8_t id[4]) { return WideToUtf8(KeyIdToHex(id)); }

// The version-1 key cache: pass phrase bytes + salt -> 64 derived bytes.
class KeyCache final {
 public:
  ~KeyCache() { ClearLocked(); }

  bool Find(const std::vector<std::uint8_t>& key, std::uint8_t out[64]) {
    std::lock_guard lock(m_mutex);
    const auto it = m_map.find(key);
    if (it == m_map.end()) return false;
    std::memcpy(out, it->second.data(), 64);
    return true;
  }

  void Store(const std::vector<std::uint8_t>& key, const std::uint8_t derived[64]) {
    std::lock_guard lock(m_mutex);
    if (m_map.size() >= kKeyCacheLimit) ClearLocked();
    auto& slot = m_map[key];
    std::memcpy(slot.data(), derived, 64);
  }

  std::size_t Size() {
    std::lock_guard lock(m_mutex);
    return m_map.size();
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    ClearLocked();
  }

 private:
  void ClearLocked() {
    for (auto& [key, value] : m_map) {
      // The key holds the pass phrase; its buffer is wiped before release.
      auto& bytes = const_cast<std::vector<std::uint8_t>&>(key);
      if (!bytes.empty()) SecureZero(bytes.data(), bytes.size());
      SecureZero(value.data(), value.size());
    }
    m_map.clear();
  }

  std::mutex m_mutex;
  std::map<std::vector<std::uint8_t>, std::array<std::uint8_t, 64>> m_map;
};

// Background workers are detached and may still run while the process
// exits, so the cache object outlives static destruction; its contents are
// wiped at exit.
KeyCache& GetKeyCache() {
  static KeyCache* cache = [] {
    auto* created = new KeyCache;
    std::atexit([] { GetKeyCache().Clear(); });
    return created;
  }();
  return *cache;
}

struct SharedEnvelopes {
  std::mutex mutex;
  std::unique_ptr<ScriptEnvelope> shared;
  std::unique_ptr<ScriptEnvelope> fallback;
  std::u16string game_pass;
  std::u16string default_pass = AsciiToWide(TORVEX_DEFAULT_SCRIPT_PASSPHRASE);
  ~SharedEnvelopes() {
    WipeWideString(&game_pass);
    WipeWideString(&default_pass);
  }
};

SharedEnvelopes& Shared() {
  static SharedEnvelopes shared;
  return shared;
}

void WipeVector(std::vector<std::uint8_t>* v) {
  if (!v->empty()) SecureZero(v->data(), v->size());
  v->clear();
}

}  // namespace

ScriptEnvelope::ScriptEnvelope(std::u16string pass_phrase) : m_pass_phrase(std::move(pass_phrase)) {}

ScriptEnvelope::~ScriptEnvelope() {
  WipeWideString(&m_pass_phrase);
  WipeKeyFields();
}

void ScriptEnvelope::SetError(int code, std::string text) {
  m_error_code = code;
  m_error = std::move(text);
}

void ScriptEnvelope::SetWorkKey(const std::uint8_t key[32], const std::uint8_t key_id[4], bool present) {
  std::memcpy(m_work_key, key, 32);
  std::memcpy(m_key_id, key_id, 4);
  m_has_work_key = present;
}

void ScriptEnvelope::WipeKeyFields() {
  SecureZero(m_work_key, sizeof(m_work_key));
  SecureZero(m_key_id, sizeof(m_key_id));
  m_has_work_key = false;
}

bool ScriptEnvelope::VerifyHmac(const std::uint8_t key[32], const std::uint8_t* data, std::size_t size,
                                const std::uint8_t stored[32]) {
  std::uint8_t mac[32];
  if (!HmacSha256(ByteSpan(key, 32), ByteSpan(data, size), mac)) {
    SecureZero(mac, sizeof(mac));
    SetError(6, "HMAC 計算失敗");
    return false;
  }
  const bool equal = ConstantTimeEqual(mac, stored, 32);
  SecureZero(mac, sizeof(mac));
  if (!equal) SetError(7, "HMAC 検証失敗: パスワード誤りまたはデータ改ざん");
  return equal;
}

bool ScriptEnvelope::DeriveVersion1Keys(const std::uint8_t salt[32], std::uint8_t aes_key[32],
                                        std::uint8_t hmac_key[32]) {
  std::vector<std::uint8_t> password;
  AppendUtf16Le(m_pass_phrase, &password);
  std::vector<std::uint8_t> cache_key = password;
  cache_key.insert(cache_key.end(), salt, salt + kEnvelopeSaltSize);
  std::uint8_t derived[64];
  bool ok = GetKeyCache().Find(cache_key, derived);
  if (!ok) {
    ok = Pbkdf2Sha256(ByteSpan(password.data(), password.size()), ByteSpan(salt, kEnvelopeSaltSize),
                      kEnvelopeV1Iterations, derived, sizeof(derived));
    if (ok) {
      GetKeyCache().Store(cache_key, derived);
    } else {
      SetError(6, "PBKDF2 キー導出失敗");
    }
  }
  if (ok) {
    std::memcpy(aes_key, derived, 32);
    std::memcpy(hmac_key, derived + 32, 32);
  }
  SecureZero(derived, sizeof(derived));
  WipeVector(&password);
  WipeVector(&cache_key);
  return ok;
}

bool ScriptEnvelope::DeriveVersion2Keys(const std::uint8_t* header, std::uint8_t aes_key[32],
                                        std::uint8_t hmac_key[32]) {
  const std::uint8_t* key_id = header + kEnvelopeKeyId;
  const std::uint32_t scheme = EnvelopeU32(header + kEnvelopeScheme);
  if (scheme != 1) {
    SetError(5, "版 2 の鍵の作り方の番号が分かりません（番号 " + std::to_string(scheme) + "、鍵 ID " + KeyIdText(key_id) +
                    "）");
    return false;
  }
  if (!m_has_work_key) {
    SetError(3, "作品の鍵がありません（このファイルは作品の鍵で暗号化されています。鍵 ID " + KeyIdText(key_id) + "）");
    return false;
  }
  if (std::memcmp(m_key_id, key_id, 4) != 0) {
    SetError(4, "鍵が違います（鍵 ID " + KeyIdText(key_id) + "。読み込んだ作品の鍵は " + KeyIdText(m_key_id) + "）");
    return false;
  }
  std::uint8_t info[16];
  std::memcpy(info, kEnvelopeV2InfoLabel, 12);
  std::memcpy(info + 12, key_id, 4);
  std::uint8_t derived[64];
  const bool ok = HkdfSha256(ByteSpan(m_work_key, 32), ByteSpan(header + kEnvelopeSalt, kEnvelopeSaltSize),
                             ByteSpan(info, sizeof(info)), derived, sizeof(derived));
  if (ok) {
    std::memcpy(aes_key, derived, 32);
    std::memcpy(hmac_key, derived + 32, 32);
  } else {
    SetError(6, "HKDF キー導出失敗");
  }
  SecureZero(derived, sizeof(derived));
  return ok;
}

bool ScriptEnvelope::Decrypt(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
  WipeVector(out);
  SetError(0, {});
  if (data == nullptr || size < kEnvelopeMinSize) {
    SetError(8, "データが短すぎます (最小サイズ不足)");
    return false;
  }
  if (std::memcmp(data, kEnvelopeMagic, 8) != 0) {
    SetError(1, "マジックナンバー不一致: .tsf ファイルではないか破損しています");
    return false;
  }
  const std::uint16_t version = EnvelopeU16(data + kEnvelopeVersion);
  if (version != 1 && version != 2) {
    SetError(2, "ファイルバージョン不一致（版 " + std::to_string(version) + "）");
    return false;
  }
  std::uint8_t aes_key[32];
  std::uint8_t hmac_key[32];
  const bool derived = version == 1 ? DeriveVersion1Keys(data + kEnvelopeSalt, aes_key, hmac_key)
                                    : DeriveVersion2Keys(data, aes_key, hmac_key);
  if (!derived) {
    SecureZero(aes_key, sizeof(aes_key));
    SecureZero(hmac_key, sizeof(hmac_key));
    return false;
  }
  auto wipe_keys = [&] {
    SecureZero(aes_key, sizeof(aes_key));
    SecureZero(hmac_key, sizeof(hmac_key));
  };
  const std::string key_id = KeyIdText(data + kEnvelopeKeyId);

  std::vector<std::uint8_t> copy(data, data + size);
  std::memset(copy.data() + kEnvelopeHmac, 0, 32);
  const bool hmac_ok = VerifyHmac(hmac_key, copy.data(), copy.size(), data + kEnvelopeHmac);
  WipeVector(&copy);
  if (!hmac_ok) {
    wipe_keys();
    if (version == 2) SetError(7, "HMAC 検証失敗: データが壊れているか書き換えられています（鍵 ID " + key_id + "）");
    return false;
  }

  auto malformed = [&](const char* text) {
    wipe_keys();
    SetError(8, text);
    return false;
  };
  std::size_t pos = kEnvelopeDummyCount;
  if (size - pos < 4) return malformed("データ不足: dummyCount 読み込み失敗");
  const std::uint32_t dummies = EnvelopeU32(data + pos);
  pos += 4;
  if (dummies > kEnvelopeMaxDummies) return malformed("不正なダミーカウント (改ざんの可能性)");
  for (std::uint32_t i = 0; i < dummies; ++i) {
    if (size - pos < 2) return malformed("データ不足: ダミーエントリサイズ読み込み失敗");
    const std::size_t length = EnvelopeU16(data + pos);
    pos += 2;
    if (length > kEnvelopeMaxDummySize || size - pos < length) {
      return malformed("不正なダミーエントリサイズ (改ざんの可能性)");
    }
    pos += length;
  }
  if (size - pos < 24) return malformed("データ不足: ペイロードが存在しません");
  pos += 8;
  if (size - pos < 16) return malformed("データ不足: GCM タグ領域がありません");
  const std::size_t cipher_size = size - pos - 16;

  std::vector<std::uint8_t> plain(cipher_size);
  const bool decrypted = AesGcmDecrypt(aes_key, data + kEnvelopeNonce, ByteSpan(data, kEnvelopeHeaderSize),
                                       ByteSpan(data + pos, cipher_size), data + size - 16, plain.data());
  wipe_keys();
  if (!decrypted) {
    WipeVector(&plain);
    SetError(7, version == 1 ? std::string("復号失敗 (パスワード誤りまたはデータ改ざん)")
                             : "復号失敗 (データ改ざん。作品の鍵 ID " + key_id + ")");
    return false;
  }
  std::size_t start = 0;
  if (plain.size() >= 2) {
    const std::size_t name_length = EnvelopeU16(plain.data());
    if (name_length != 0 && plain.size() >= 2 + 2 * name_length) start = 2 + 2 * name_length;
  }
  if (start == 0) {
    out->swap(plain);
  } else {
    out->assign(plain.begin() + static_cast<std::ptrdiff_t>(start), plain.end());
    WipeVector(&plain);
  }
  return true;
}

bool IsScriptEnvelope(const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size >= 8 && std::memcmp(data, kEnvelopeMagic, 8) == 0;
}

bool DecryptScriptEnvelope(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                           std::u16string_view path) {
  SharedEnvelopes& s = Shared();
  std::unique_lock lock(s.mutex);
  if (!s.shared) {
    s.shared = std::make_unique<ScriptEnvelope>(s.game_pass.empty() ? s.default_pass : s.game_pass);
    const WorkKeyStore& store = GetWorkKeyStore();
    if (store.present) s.shared->SetWorkKey(store.key, store.key_id, true);
  }
  if (data != nullptr && size >= 10 && IsScriptEnvelope(data, size) && EnvelopeU16(data + kEnvelopeVersion) == 2) {
    if (s.shared->Decrypt(data, size, out)) return true;
    const std::string error = s.shared->last_error();
    lock.unlock();
    ReportEnvelopeFailure(error);
    if (!path.empty()) ReportUnreadableScriptV2(path);
    return false;
  }
  if (s.shared->Decrypt(data, size, out)) return true;
  if (s.game_pass.empty()) return false;
  if (!s.fallback) s.fallback = std::make_unique<ScriptEnvelope>(s.default_pass);
  return s.fallback->Decrypt(data, size, out);
}

void SetScriptPassPhrase(std::u16string_view pass_phrase) {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  WipeWideString(&s.game_pass);
  s.game_pass.assign(pass_phrase);
  if (s.shared) s.shared->WipeKeyFields();
  s.shared.reset();
}

std::u16string GetScriptPassPhrase() {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  return s.game_pass;
}

void UpdateSharedEnvelopeWorkKey() {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  if (!s.shared) return;
  const WorkKeyStore& store = GetWorkKeyStore();
  s.shared->SetWorkKey(store.key, store.key_id, store.present);
}

std::u16string GetDefaultScriptPassPhrase() {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  return s.default_pass;
}

void SetDefaultScriptPassPhrase(std::u16string_view pass_phrase) {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  WipeWideString(&s.default_pass);
  s.default_pass.assign(pass_phrase);
  // Both decryptors may hold the old default.
  s.shared.reset();
  s.fallback.reset();
}

void ResetScriptEnvelopes() {
  SharedEnvelopes& s = Shared();
  std::lock_guard lock(s.mutex);
  WipeWideString(&s.game_pass);
  s.shared.reset();
  s.fallback.reset();
}

std::size_t EnvelopeKeyCacheSize() { return GetKeyCache().Size(); }

void ClearEnvelopeKeyCache() { GetKeyCache().Clear(); }

bool PrimeEnvelopeFile(ScriptEnvelope* envelope, std::string_view path) {
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 1 || size > kMaxPrimeFileSize) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  bool ok = false;
  if (bytes.size() >= 10 && IsScriptEnvelope(bytes.data(), bytes.size()) &&
      EnvelopeU16(bytes.data() + kEnvelopeVersion) == 1) {
    std::vector<std::uint8_t> plain;
    ok = envelope->Decrypt(bytes.data(), bytes.size(), &plain);
    WipeVector(&plain);
  }
  WipeVector(&bytes);
  return ok;
}

}  // namespace torvex
