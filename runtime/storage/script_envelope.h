// The GSCRYPT1 script envelope: one encrypted file (a script or another
// single file) with its HMAC, dummies and AES-GCM payload. Version 1 takes
// its keys from a pass phrase, version 2 from the work key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// One decryptor; keeps the text and code of its last failure.
class ScriptEnvelope final {
 public:
  explicit ScriptEnvelope(std::u16string pass_phrase);
  ~ScriptEnvelope();
  ScriptEnvelope(const ScriptEnvelope&) = delete;
  ScriptEnvelope& operator=(const ScriptEnvelope&) = delete;

  /// Checks and opens one envelope; the output receives the wrapped content.
  bool Decrypt(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out);
  /// Version-1 keys (PBKDF2, cached process-wide) from the 32-byte salt.
  bool DeriveVersion1Keys(const std::uint8_t salt[32], std::uint8_t aes_key[32], std::uint8_t hmac_key[32]);
  /// Version-2 keys (HKDF of the work key) from the 64-byte header.
  bool DeriveVersion2Keys(const std::uint8_t* header, std::uint8_t aes_key[32], std::uint8_t hmac_key[32]);
  /// Constant-time check of HMAC-SHA256(key, data) against the stored bytes.
  bool VerifyHmac(const std::uint8_t key[32], const std::uint8_t* data, std::size_t size,
                  const std::uint8_t stored[32]);
  void SetError(int code, std::string text);
  /// Copies the work key, its ID and the present flag.
  void SetWorkKey(const std::uint8_t key[32], const std::uint8_t key_id[4], bool present);
  /// Wipes the work key copy.
  void WipeKeyFields();

  const std::string& last_error() const { return m_error; }
  int last_error_code() const { return m_error_code; }

 private:
  std::u16string m_pass_phrase;
  std::string m_error;
  int m_error_code = 0;
  std::uint8_t m_work_key[32] = {};
  std::uint8_t m_key_id[4] = {};
  bool m_has_work_key = false;
};

/// Pointer not null, at least 8 bytes, starting with GSCRYPT1.
bool IsScriptEnvelope(const std::uint8_t* data, std::size_t size);
/// The script loaders' entry point: the shared decryptor, with the fallback
/// decryptor for version-1 envelopes made with the default pass phrase. A
/// version-2 envelope that fails is reported with its `path` (when given)
/// through ReportUnreadableScriptV2.
bool DecryptScriptEnvelope(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                           std::u16string_view path = {});

/// The game's pass phrase (System.setScriptPassword): stored, and the shared
/// decryptor is dropped so that the next call builds a new one.
void SetScriptPassPhrase(std::u16string_view pass_phrase);
/// The game's pass phrase, empty when none was set.
std::u16string GetScriptPassPhrase();
/// Copies the work key store into the shared decryptor when one exists.
void UpdateSharedEnvelopeWorkKey();
/// The build setting DefaultScriptPassPhrase (default "QuodrixAlpen").
std::u16string GetDefaultScriptPassPhrase();
void SetDefaultScriptPassPhrase(std::u16string_view pass_phrase);
/// Drops both shared decryptors and the game's pass phrase (tests, exit).
void ResetScriptEnvelopes();
/// Entries in the version-1 key cache.
std::size_t EnvelopeKeyCacheSize();
/// Empties the version-1 key cache (wiped).
void ClearEnvelopeKeyCache();

/// Decrypts one version-1 envelope file and discards the result, so its keys
/// land in the key cache. Files outside 1 byte..512 MiB are skipped.
bool PrimeEnvelopeFile(ScriptEnvelope* envelope, std::string_view path);

/// Starts the background pass over the .tsf files of the folder (one level)
/// on up to six detached workers. Failures are returned, never thrown.
bool StartScriptWarmPass(std::string_view folder, std::string* error = nullptr);
/// Worker count of the pass for a reported hardware thread count.
int ScriptWarmPassWorkerCount(unsigned hardware_threads);
/// Test hook: called with the worker count of each pass that starts workers.
using WarmPassObserver = void (*)(int workers, std::size_t files);
void SetWarmPassObserver(WarmPassObserver observer);

}  // namespace torvex
