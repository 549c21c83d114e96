// Public key, signature check and SHA-256 helpers over the platform's crypto.
#include "tools/updater/signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace torvex::update {
namespace {

// Turns hex text into bytes and back, and puts the key, signature and hash checks of the updater
// on top of that. Keys and signatures are decoded and measured before they reach the platform's
// ECDSA call, so malformed text ends as false there. The hash helpers report failure as an empty
// string, which callers must tell apart from a digest.
constexpr std::string_view kKeyPrefix = "TUPK1:";
// Files are hashed in blocks of this size, so memory use stays the same however large the file is.
constexpr std::size_t kReadBlock = 1048576;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ByteSpan AsBytes(std::string_view text) {
  return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

// Each pair of digits gives one byte, high digit first: "1f" becomes 1 * 16 + 15 = 31. Empty text
// succeeds with no bytes, so callers that need a length check it themselves. `out` is empty after
// every failure.
bool DecodeHex(std::string_view text, std::vector<std::uint8_t>* out) {
  out->clear();
  if (text.size() % 2 != 0) return false;
  out->reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) {
      out->clear();
      return false;
    }
    out->push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// The trimmed text must be exactly 6 + 128 = 134 characters. `key` is assigned only after decoding
// succeeds, so a failure leaves the caller's old value alone.
bool ParsePublicKeyText(std::string_view text, std::vector<std::uint8_t>* key) {
  const std::string trimmed = Trim(text);
  if (trimmed.size() != kKeyPrefix.size() + 128 || !trimmed.starts_with(kKeyPrefix)) return false;
  std::vector<std::uint8_t> bytes;
  if (!DecodeHex(std::string_view(trimmed).substr(kKeyPrefix.size()), &bytes)) return false;
  *key = std::move(bytes);
  return true;
}

bool VerifyUpdateSignature(const std::vector<std::uint8_t>& key, std::string_view message,
                           std::string_view signature_text) {
  if (key.size() != 64) return false;
  std::vector<std::uint8_t> signature;
  if (!DecodeHex(Trim(signature_text), &signature) || signature.size() != 64) return false;
  return EcdsaP256VerifySha256(ByteSpan(key.data(), key.size()), AsBytes(message),
                               ByteSpan(signature.data(), signature.size()));
}

std::string HexEncodeLower(const std::uint8_t digest[32]) { return BytesToHex(digest, 32); }

std::string Sha256Hex(std::string_view bytes) {
  std::uint8_t digest[32];
  if (!Sha256(AsBytes(bytes), digest)) return {};
  return HexEncodeLower(digest);
}

std::string Sha256FileHex(std::string_view path, std::uint64_t* byte_count) {
  const int fd = OpenRegularFileForRead(MakeLongPath(path));
  if (fd < 0) return {};
  Sha256Stream hash;
  std::vector<std::uint8_t> buffer(kReadBlock);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read is no error; the same block is asked for again.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!hash.Update(ByteSpan(buffer.data(), static_cast<std::size_t>(got)))) {
      ok = false;
      break;
    }
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  std::uint8_t digest[32];
  // After a read or hash error the digest is not finished, and `byte_count` keeps whatever the
  // caller had in it.
  if (!ok || !hash.Finish(digest)) return {};
  if (byte_count != nullptr) *byte_count = total;
  return HexEncodeLower(digest);
}

}  // namespace torvex::update
