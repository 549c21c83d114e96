/*
 * Makes signatures with a fresh P-256 key, so tests can produce signed text together with the
 * matching public key. The constructor creates the key, which the methods share and the destructor
 * frees. Signing goes through SignDer, and its DER result is returned either as hex or first
 * reduced to the two plain numbers of the signature. Failures come back as empty text and not as
 * exceptions.
 */
#include "sign_manifest.h"

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <vector>

namespace torvex::testing {
namespace {

// High half of the byte first: 0x0A gives "0a", or "0A" with upper set.
std::string Hex(const unsigned char* data, std::size_t size, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Hashes the message with SHA-256 and signs it. The result is empty if a step fails.
std::vector<unsigned char> SignDer(EVP_PKEY* key, std::string_view message) {
  std::vector<unsigned char> der;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t size = 0;
  // The first EVP_DigestSign call has no buffer and returns an upper bound for the size; the
  // second one signs.
  if (ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) == 1) {
    der.resize(size);
    if (EVP_DigestSign(ctx, der.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1) {
      // The DER length varies with the numbers in the signature, so the buffer is cut to the size
      // actually written.
      der.resize(size);
    } else {
      der.clear();
    }
  }
  EVP_MD_CTX_free(ctx);
  return der;
}

}  // namespace

ManifestSigner::ManifestSigner() { m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"); }

ManifestSigner::~ManifestSigner() { EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key)); }

std::string ManifestSigner::PublicKeyText() const {
  // An uncompressed point: the byte 0x04, then 32 bytes each for X and Y.
  unsigned char point[65];
  std::size_t size = 0;
  if (EVP_PKEY_get_octet_string_param(static_cast<EVP_PKEY*>(m_key), OSSL_PKEY_PARAM_PUB_KEY, point,
                                      sizeof(point), &size) != 1 ||
      size != 65 || point[0] != 0x04) {
    return {};
  }
  // The leading 0x04 is dropped, which leaves 128 hex digits after the prefix.
  return "TUPK1:" + Hex(point + 1, 64, true);
}

std::string ManifestSigner::Sign(std::string_view message) const {
  const std::vector<unsigned char> der = SignDer(static_cast<EVP_PKEY*>(m_key), message);
  const unsigned char* cursor = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size()));
  // Empty DER from a failed signing also ends here, as it cannot be parsed.
  if (sig == nullptr) return {};
  unsigned char raw[64];
  // Pads r and s with zeros on the left to 32 bytes each. A number with a leading zero byte would
  // otherwise come out short and shift the fixed layout.
  const bool ok = BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw, 32) == 32 &&
                  BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw + 32, 32) == 32;
  ECDSA_SIG_free(sig);
  return ok ? Hex(raw, 64, false) : std::string();
}

// Keeps the DER form, so unlike the 128 digits from Sign the length can differ from one signature
// to the next.
std::string ManifestSigner::SignDerHex(std::string_view message) const {
  const std::vector<unsigned char> der = SignDer(static_cast<EVP_PKEY*>(m_key), message);
  return Hex(der.data(), der.size(), false);
}

}  // namespace torvex::testing
