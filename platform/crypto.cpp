// Cryptography over OpenSSL 3 EVP. Every temporary that held key material or
// plaintext is wiped before it is released.
#include "platform/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace torvex {
namespace {

// EVP update calls take int lengths; larger inputs go in slices of this size.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// EVP_CIPHER_CTX_free also clears the cipher state, so an early return from a GCM or CBC function
// leaves no expanded key behind in the context.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes over the raw pointer that NewHmacContext returns, so the one-shot HMAC and the HKDF loop
// free it on success and failure alike.
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

// EVP_PKEY is reference counted: this drops one reference, and a context made from the key holds
// its own.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Fetched once; EVP_MAC objects may be shared between threads.
EVP_MAC* HmacAlgorithm() {
  // Initialisation of a local static runs once even when threads race here. A failed fetch is kept
  // as well: null stays for the life of the process and NewHmacContext then answers null.
  static EVP_MAC* const s_hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return s_hmac;
}

// A context keyed for HMAC-SHA256, or null. An empty key is passed as a
// non-null pointer of length 0 (a null key means "keep the old key").
EVP_MAC_CTX* NewHmacContext(ByteSpan key) {
  EVP_MAC* mac = HmacAlgorithm();
  if (mac == nullptr) return nullptr;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  if (ctx == nullptr) return nullptr;
  // A writable array, because the OSSL_PARAM constructor takes a non-const char pointer. The
  // length 0 passed with it makes the constructor measure the string itself.
  char digest_name[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  static const unsigned char kEmpty = 0;
  const unsigned char* key_data = key.empty() ? &kEmpty : key.data();
  // The digest travels in the same call as the key, since HMAC can't be keyed before it knows its
  // hash. The context is still a raw pointer here, so the failure path has to free it by hand.
  if (EVP_MAC_init(ctx, key_data, key.size(), params) != 1) {
    EVP_MAC_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// The MAC of consecutive slices equals the MAC of the whole input. Empty data succeeds without
// reaching the library, so the possibly null pointer of an empty span is not passed on.
bool MacUpdate(EVP_MAC_CTX* ctx, ByteSpan data) {
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), kMaxChunk);
    if (EVP_MAC_update(ctx, data.data(), n) != 1) return false;
    data = data.subspan(n);
  }
  return true;
}

// `out` must have room for 32 bytes. A result of another length counts as failure, so callers can
// treat true as a full SHA-256 sized MAC.
bool MacFinal(EVP_MAC_CTX* ctx, std::uint8_t out[32]) {
  std::size_t written = 0;
  return EVP_MAC_final(ctx, out, &written, 32) == 1 && written == 32;
}

// Runs `data` through an EVP cipher update in int-sized slices; `*written`
// receives the total output.
bool CipherUpdate(EVP_CIPHER_CTX* ctx, ByteSpan data, std::uint8_t* out, std::size_t* written,
                  bool encrypt) {
  *written = 0;
  // The total can be smaller than the input. CBC decryption holds back the last block until the
  // final call, because it may be padding: 32 bytes in give 16 bytes here. GCM gives one byte out
  // for each byte in, which its callers check.
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), kMaxChunk);
    int len = 0;
    // Output continues where the last slice stopped, so `out` needs room for the whole result plus
    // whatever the cipher mode may add.
    const int ok = encrypt ? EVP_EncryptUpdate(ctx, out + *written, &len, data.data(), static_cast<int>(n))
                           : EVP_DecryptUpdate(ctx, out + *written, &len, data.data(), static_cast<int>(n));
    if (ok != 1 || len < 0) return false;
    *written += static_cast<std::size_t>(len);
    data = data.subspan(n);
  }
  return true;
}

// A null output pointer tells EVP that these bytes are additional data: authenticated, but not
// encrypted. It must run after the key and nonce are set and before any text goes through. `len`
// is filled in by the call but counts no output, so it is dropped.
bool GcmAad(EVP_CIPHER_CTX* ctx, ByteSpan aad, bool encrypt) {
  while (!aad.empty()) {
    const std::size_t n = std::min(aad.size(), kMaxChunk);
    int len = 0;
    const int ok = encrypt ? EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(n))
                           : EVP_DecryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(n));
    if (ok != 1) return false;
    aad = aad.subspan(n);
  }
  return true;
}

// Public key as a P-256 EVP_PKEY: 64-byte X||Y or 65 bytes starting 0x04.
Pkey LoadP256PublicKey(ByteSpan public_key) {
  unsigned char point[65];
  // Both accepted forms end up as the uncompressed encoding, 1 + 32 + 32 = 65 bytes with 0x04 in
  // front. A compressed 33-byte key is refused by the last branch.
  if (public_key.size() == 64) {
    point[0] = 0x04;
    std::memcpy(point + 1, public_key.data(), 64);
  } else if (public_key.size() == 65 && public_key[0] == 0x04) {
    std::memcpy(point, public_key.data(), 65);
  } else {
    return nullptr;
  }
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  // prime256v1 is OpenSSL's name for P-256. Like the digest name above, it must be a writable
  // array.
  char group[] = "prime256v1";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof(point)),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1) return nullptr;
  // Owned from here on, so the returns below release the key when the check fails.
  Pkey result(key);
  // fromdata decodes the point; make sure it is a valid public point.
  PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
  return result;
}

// r||s (32 bytes each, big-endian) -> DER ECDSA-Sig-Value.
bool SignatureToDer(ByteSpan signature, std::vector<unsigned char>* der) {
  if (signature.size() != 64) return false;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (sig == nullptr) return false;
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure they still belong
  // to this function and are freed one by one; BN_free accepts null. After success, freeing `sig`
  // frees them too.
  if (r == nullptr || s == nullptr || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return false;
  }
  // The first call has no buffer and just measures. The length varies with the values: an integer
  // with its top bit set needs a leading zero byte, so two such halves give 2 + 2 * (2 + 33) = 72
  // bytes, and small values give fewer.
  const int len = i2d_ECDSA_SIG(sig, nullptr);
  bool ok = len > 0;
  if (ok) {
    der->resize(static_cast<std::size_t>(len));
    // i2d moves the pointer it is given past the bytes written, so it gets a copy and not the
    // vector's own pointer.
    unsigned char* p = der->data();
    ok = i2d_ECDSA_SIG(sig, &p) == len;
  }
  ECDSA_SIG_free(sig);
  return ok;
}

}  // namespace

// Decrypts straight into `out` and learns only at the final step whether the tag matches, so the
// content of `out` means nothing until this returns true. The argument checks return before `out`
// is touched; a failure after them wipes it.
bool AesGcmDecryptSized(const std::uint8_t key[32], ByteSpan nonce, ByteSpan aad, ByteSpan ciphertext,
                        ByteSpan tag, std::uint8_t* out) {
  if (key == nullptr || nonce.empty() || nonce.size() > kAesGcmMaxNonceBytes) return false;
  if (tag.size() < 12 || tag.size() > 16) return false;
  if (!ciphertext.empty() && out == nullptr) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // The control call takes a non-const pointer, while the caller's tag is const. Sixteen bytes are
  // enough because longer tags were refused above.
  std::uint8_t tag_copy[16];
  std::memcpy(tag_copy, tag.data(), tag.size());
  std::size_t written = 0;
  int final_len = 0;
  // The order matters. The cipher is chosen first without a key, so that the nonce length can be
  // set before the nonce is read; otherwise 12 bytes would be assumed. Additional data precedes
  // the ciphertext, and the expected tag must be in place before the final call, which compares
  // it. The first failing step skips the rest. GCM has no padding, hence the final length of 0.
  const bool ok =
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce.data()) == 1 && GcmAad(ctx.get(), aad, false) &&
      CipherUpdate(ctx.get(), ciphertext, out, &written, false) && written == ciphertext.size() &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()), tag_copy) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + written, &final_len) == 1 && final_len == 0;
  if (!ok && !ciphertext.empty()) {
    // Never hand out plaintext that failed authentication.
    OPENSSL_cleanse(out, ciphertext.size());
  }
  return ok;
}

// The nonce must not repeat under the same key, and nothing here can detect that it does. On
// false, `out` may already hold part of the ciphertext and `tag` is not usable.
bool AesGcmEncryptSized(const std::uint8_t key[32], ByteSpan nonce, ByteSpan aad, ByteSpan plaintext,
                        std::uint8_t* out, std::span<std::uint8_t> tag) {
  if (key == nullptr || nonce.empty() || nonce.size() > kAesGcmMaxNonceBytes) return false;
  if (tag.size() < 12 || tag.size() > 16) return false;
  if (!plaintext.empty() && out == nullptr) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  std::size_t written = 0;
  int final_len = 0;
  // Same sequence as in decryption, except that the tag is read after the final call, since it
  // does not exist earlier. The size of the `tag` span decides how many of its leading bytes are
  // returned.
  return EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
         EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce.data()) == 1 && GcmAad(ctx.get(), aad, true) &&
         CipherUpdate(ctx.get(), plaintext, out, &written, true) && written == plaintext.size() &&
         EVP_EncryptFinal_ex(ctx.get(), out + written, &final_len) == 1 && final_len == 0 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data()) == 1;
}

bool AesGcmDecrypt(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                   ByteSpan ciphertext, const std::uint8_t tag[16], std::uint8_t* out) {
  // Checked before the spans are built: a span of 12 or 16 bytes over a null pointer would pass
  // the size checks in AesGcmDecryptSized.
  if (nonce == nullptr || tag == nullptr) return false;
  return AesGcmDecryptSized(key, ByteSpan(nonce, 12), aad, ciphertext, ByteSpan(tag, 16), out);
}

bool AesGcmEncrypt(const std::uint8_t key[32], const std::uint8_t nonce[12], ByteSpan aad,
                   ByteSpan plaintext, std::uint8_t* out, std::uint8_t tag[16]) {
  if (nonce == nullptr || tag == nullptr) return false;
  return AesGcmEncryptSized(key, ByteSpan(nonce, 12), aad, plaintext, out, std::span<std::uint8_t>(tag, 16));
}

bool AesCbcDecrypt(const std::uint8_t key[32], const std::uint8_t iv[16], ByteSpan ciphertext,
                   std::vector<std::uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  if (key == nullptr || iv == nullptr) return false;
  // Padding adds at least one byte, so even an empty plaintext has a 16-byte ciphertext. Zero
  // bytes or a partial block can't be valid input.
  if (ciphertext.empty() || ciphertext.size() % 16 != 0) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // EVP may write up to one block more than its input during an update, hence the spare 16 bytes.
  std::vector<std::uint8_t> buffer(ciphertext.size() + 16);
  std::size_t written = 0;
  int final_len = 0;
  // The final call checks and strips the padding. CBC carries no tag, so true says that the
  // padding was well formed, not that the data is unchanged.
  const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  CipherUpdate(ctx.get(), ciphertext, buffer.data(), &written, false) &&
                  EVP_DecryptFinal_ex(ctx.get(), buffer.data() + written, &final_len) == 1;
  if (ok) {
    // Just the unpadded bytes are copied. For a 20-byte plaintext in 32 bytes of ciphertext, the
    // update yields 16 and the final call 4.
    out->assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written + final_len));
  }
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return ok;
}

bool AesCbcEncrypt(const std::uint8_t key[32], const std::uint8_t iv[16], ByteSpan plaintext,
                   std::vector<std::uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  if (key == nullptr || iv == nullptr) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // Padding adds 1 to 16 bytes: 20 bytes become 32, and 32 become 48. The extra block covers the
  // largest case.
  std::vector<std::uint8_t> buffer(plaintext.size() + 16);
  std::size_t written = 0;
  int final_len = 0;
  const bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  CipherUpdate(ctx.get(), plaintext, buffer.data(), &written, true) &&
                  EVP_EncryptFinal_ex(ctx.get(), buffer.data() + written, &final_len) == 1;
  if (ok) {
    buffer.resize(written + static_cast<std::size_t>(final_len));
    *out = std::move(buffer);
  }
  return ok;
}

// A stream whose constructor failed answers false from Update, so that failure shows up here even
// for empty data.
bool Sha256(ByteSpan data, std::uint8_t out[32]) {
  if (out == nullptr) return false;
  Sha256Stream stream;
  return stream.Update(data) && stream.Finish(out);
}

// A constructor has no result to report failure with, so it leaves m_ctx null, and Update and
// Finish test for that.
Sha256Stream::Sha256Stream() : m_ctx(nullptr) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  m_ctx = ctx;
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx)); }

bool Sha256Stream::Update(ByteSpan data) {
  auto* ctx = static_cast<EVP_MD_CTX*>(m_ctx);
  // Tested before the loop, so a dead stream reports failure for empty data as well.
  if (ctx == nullptr) return false;
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), kMaxChunk);
    if (EVP_DigestUpdate(ctx, data.data(), n) != 1) return false;
    data = data.subspan(n);
  }
  return true;
}

bool Sha256Stream::Finish(std::uint8_t out[32]) {
  auto* ctx = static_cast<EVP_MD_CTX*>(m_ctx);
  if (ctx == nullptr || out == nullptr) return false;
  unsigned int len = 0;
  const bool ok = EVP_DigestFinal_ex(ctx, out, &len) == 1 && len == 32;
  // Ready for the next message.
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    // If the restart fails, the digest just computed is still returned as good, but the null
    // context makes later calls answer false.
    EVP_MD_CTX_free(ctx);
    m_ctx = nullptr;
  }
  return ok;
}

bool HmacSha256(ByteSpan key, ByteSpan data, std::uint8_t out[32]) {
  if (out == nullptr) return false;
  MacCtx ctx(NewHmacContext(key));
  return ctx && MacUpdate(ctx.get(), data) && MacFinal(ctx.get(), out);
}

// Takes its own reference to the shared algorithm, which the destructor gives back. If either step
// fails, m_ctx stays null and Update and Finish answer false.
HmacSha256Stream::HmacSha256Stream(ByteSpan key) : m_ctx(nullptr), m_mac(nullptr) {
  EVP_MAC* mac = HmacAlgorithm();
  if (mac == nullptr || EVP_MAC_up_ref(mac) != 1) return;
  m_mac = mac;
  m_ctx = NewHmacContext(key);
}

HmacSha256Stream::~HmacSha256Stream() {
  EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(m_ctx));
  EVP_MAC_free(static_cast<EVP_MAC*>(m_mac));
}

bool HmacSha256Stream::Update(ByteSpan data) {
  auto* ctx = static_cast<EVP_MAC_CTX*>(m_ctx);
  return ctx != nullptr && MacUpdate(ctx, data);
}

bool HmacSha256Stream::Finish(std::uint8_t out[32]) {
  auto* ctx = static_cast<EVP_MAC_CTX*>(m_ctx);
  // A null `out` returns before the context is dropped, so the caller can still finish with a real
  // buffer.
  if (ctx == nullptr || out == nullptr) return false;
  const bool ok = MacFinal(ctx, out);
  // A second Finish without a new key is refused.
  EVP_MAC_CTX_free(ctx);
  m_ctx = nullptr;
  return ok;
}

bool Pbkdf2Sha256(ByteSpan password, ByteSpan salt, std::uint32_t iterations, std::uint8_t* out,
                  std::size_t out_len) {
  if (out == nullptr || out_len == 0 || iterations == 0) return false;
  // The library call takes int for these four values. Without the check, the casts below could
  // turn a large size negative.
  if (password.size() > INT_MAX || salt.size() > INT_MAX || out_len > INT_MAX ||
      iterations > static_cast<std::uint32_t>(INT_MAX)) {
    return false;
  }
  // The data pointer of an empty span may be null, so an empty password or salt is passed as a
  // real address with length 0.
  static const unsigned char kEmpty = 0;
  const char* pass = password.empty() ? reinterpret_cast<const char*>(&kEmpty)
                                      : reinterpret_cast<const char*>(password.data());
  const unsigned char* salt_data = salt.empty() ? &kEmpty : salt.data();
  const int ok = PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt_data,
                                   static_cast<int>(salt.size()), static_cast<int>(iterations),
                                   EVP_sha256(), static_cast<int>(out_len), out);
  if (ok != 1) {
    OPENSSL_cleanse(out, out_len);
    return false;
  }
  return true;
}

// Extract: PRK = HMAC(salt, IKM). Expand: T(i) = HMAC(PRK, T(i-1) || info || i).
// Written over HMAC directly because the provider KDF refuses empty key
// material, which must hash as an empty message.
bool HkdfSha256(ByteSpan ikm, ByteSpan salt, ByteSpan info, std::uint8_t* out, std::size_t out_len) {
  // The block counter is a single byte starting at 1, which limits the output to 255 blocks of 32
  // bytes, 8160 in all.
  if (out == nullptr || out_len == 0 || out_len > 255 * 32) return false;
  static const std::uint8_t kZeroSalt[32] = {};
  const ByteSpan used_salt = salt.empty() ? ByteSpan(kZeroSalt, sizeof(kZeroSalt)) : salt;
  std::uint8_t prk[32];
  std::uint8_t block[32];
  bool ok = HmacSha256(used_salt, ikm, prk);
  std::size_t done = 0;
  // For 42 bytes this runs twice: 32 bytes from the first block, then 10 from the second. At the
  // full 8160 the counter wraps to 0 after block 255, but `done` has reached the end by then and
  // the loop stops.
  for (std::uint8_t counter = 1; ok && done < out_len; ++counter) {
    MacCtx ctx(NewHmacContext(ByteSpan(prk, sizeof(prk))));
    ok = ctx != nullptr;
    // `block` still holds the previous output, which is absorbed here before MacFinal overwrites
    // it. The first round has no predecessor and starts with `info`.
    if (ok && counter > 1) ok = MacUpdate(ctx.get(), ByteSpan(block, sizeof(block)));
    ok = ok && MacUpdate(ctx.get(), info) && MacUpdate(ctx.get(), ByteSpan(&counter, 1)) &&
         MacFinal(ctx.get(), block);
    if (ok) {
      const std::size_t n = std::min(out_len - done, sizeof(block));
      std::memcpy(out + done, block, n);
      done += n;
    }
  }
  OPENSSL_cleanse(prk, sizeof(prk));
  OPENSSL_cleanse(block, sizeof(block));
  // Earlier blocks may already have been copied out when a later one fails, so the whole output is
  // cleared.
  if (!ok) OPENSSL_cleanse(out, out_len);
  return ok;
}

bool EcdsaP256VerifySha256(ByteSpan public_key, ByteSpan message, ByteSpan signature) {
  std::uint8_t digest[32];
  return Sha256(message, digest) && EcdsaP256VerifyDigest(public_key, digest, signature);
}

bool EcdsaP256VerifyDigest(ByteSpan public_key, const std::uint8_t digest[32], ByteSpan signature) {
  if (digest == nullptr) return false;
  std::vector<unsigned char> der;
  // The signature's shape is tested before the costlier key import. Malformed input and a wrong
  // signature look the same to the caller: false.
  if (!SignatureToDer(signature, &der)) return false;
  Pkey key = LoadP256PublicKey(public_key);
  if (!key) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return false;
  // The call answers 1 for a match, 0 for a mismatch and a negative value for an error, so the
  // comparison with 1 matters: a plain truth test would accept errors.
  return EVP_PKEY_verify(ctx.get(), der.data(), der.size(), digest, 32) == 1;
}

bool RandomBytes(std::uint8_t* out, std::size_t size) {
  if (size == 0) return true;
  if (out == nullptr) return false;
  while (size > 0) {
    const std::size_t n = std::min(size, kMaxChunk);
    // On failure, slices already filled stay in `out`, so the buffer must not be used unless the
    // function returned true.
    if (RAND_bytes(out, static_cast<int>(n)) != 1) return false;
    out += n;
    size -= n;
  }
  return true;
}

bool ConstantTimeEqual(const void* a, const void* b, std::size_t size) {
  // Two empty buffers are equal even when the pointers are null.
  if (size == 0) return true;
  if (a == nullptr || b == nullptr) return false;
  // The time taken depends on `size` and not on where the buffers differ, which memcmp does not
  // promise.
  return CRYPTO_memcmp(a, b, size) == 0;
}

void SecureZero(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace torvex
