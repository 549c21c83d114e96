// Test signer for update manifests: a fresh P-256 key pair, its "TUPK1:"
// public-key text, and update.sig texts (r||s hex, or DER hex for the
// negative case). The private key never leaves the tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace torvex::testing {

class ManifestSigner final {
 public:
  ManifestSigner();
  ~ManifestSigner();
  ManifestSigner(const ManifestSigner&) = delete;
  ManifestSigner& operator=(const ManifestSigner&) = delete;

  bool ok() const { return m_key != nullptr; }
  /// "TUPK1:" + 128 upper-case hex digits of X||Y.
  std::string PublicKeyText() const;
  /// 128 lower-case hex digits of r||s over SHA-256 of `message`.
  std::string Sign(std::string_view message) const;
  /// The same signature in its DER form, as hex.
  std::string SignDerHex(std::string_view message) const;

 private:
  void* m_key = nullptr;
};

}  // namespace torvex::testing
