/*
 * Seals and opens small secrets under one per-user key, which is read from disk for each call and
 * wiped once the cipher has run. ProtectForCurrentUser may create that key through LoadUserKey,
 * while UnprotectForCurrentUser only reads it. Both clear the output vector first and fill it only
 * on success, so a false result leaves it empty.
 */
#include "runtime/save/system/user_key_protect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/crypto.h"
#include "platform/files.h"

namespace torvex {
namespace {

// Blob: "TVK1" | nonce (12) | tag (16) | ciphertext.
constexpr std::uint8_t kMagic[4] = {'T', 'V', 'K', '1'};
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
constexpr std::size_t kHeader = sizeof(kMagic) + kNonce + kTag;

std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried next. An empty result makes
  // LoadUserKey fail instead of using the working directory.
  if (config && config[0] == '/') return std::string(config) + "/torvex";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/torvex";
  return {};
}

bool ReadKeyFile(const std::string& path, std::uint8_t key[32]) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  // The checks run on the open descriptor, so they describe the very file that is read: a regular
  // file of exactly 32 bytes owned by the effective user.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 32 && info.st_uid == ::geteuid();
  if (ok) ok = ::read(fd, key, 32) == 32;
  ::close(fd);
  return ok;
}

// Creates the key file without ever replacing one: the key goes to a private
// temporary file that is then linked under the final name.
bool CreateKeyFile(const std::string& folder, const std::string& path, std::uint8_t key[32]) {
  if (!CreateDirectoryTree(folder)) return false;
  ::chmod(folder.c_str(), 0700);
  if (!RandomBytes(key, 32)) return false;
  std::string temp = folder + "/.user_protect.key.XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, key, 32) == 32 && ::fsync(fd) == 0;
  ::close(fd);
  // link fails when the name exists, where rename would replace it, so a key that already seals
  // blobs survives a race. The name appears only after all 32 bytes are written and synced.
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) ok = false;
  ::unlink(temp.c_str());
  if (!ok) SecureZero(key, 32);
  return ok;
}

bool LoadUserKey(bool create, std::uint8_t key[32]) {
  const std::string folder = ConfigFolder();
  if (folder.empty()) return false;
  const std::string path = folder + "/user_protect.key";
  if (ReadKeyFile(path, key)) return true;
  // Opening never creates a key, as a new random one could not match an existing blob.
  if (!create) return false;
  if (CreateKeyFile(folder, path, key)) return true;
  // Another process may have created it meanwhile.
  return ReadKeyFile(path, key);
}

}  // namespace

bool ProtectForCurrentUser(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> entropy,
                           std::vector<std::uint8_t>* blob) {
  blob->clear();
  if (secret.empty()) return false;
  std::uint8_t key[32];
  if (!LoadUserKey(true, key)) return false;
  std::vector<std::uint8_t> out(kHeader + secret.size());
  std::memcpy(out.data(), kMagic, sizeof(kMagic));
  std::uint8_t* nonce = out.data() + sizeof(kMagic);
  std::uint8_t* tag = nonce + kNonce;
  // GCM must not repeat a nonce under one key, so each blob draws its own, and a failed draw stops
  // before encryption.
  bool ok = RandomBytes(nonce, kNonce) && AesGcmEncrypt(key, nonce, entropy, secret, out.data() + kHeader, tag);
  SecureZero(key, sizeof(key));
  if (!ok) return false;
  *blob = std::move(out);
  return true;
}

bool UnprotectForCurrentUser(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy,
                             std::vector<std::uint8_t>* secret) {
  secret->clear();
  // The header takes 32 bytes and an empty secret is never sealed, so a blob has at least 33.
  if (blob.size() <= kHeader || std::memcmp(blob.data(), kMagic, sizeof(kMagic)) != 0) return false;
  std::uint8_t key[32];
  if (!LoadUserKey(false, key)) return false;
  std::vector<std::uint8_t> out(blob.size() - kHeader);
  const std::uint8_t* nonce = blob.data() + sizeof(kMagic);
  const std::uint8_t* tag = nonce + kNonce;
  const bool ok = AesGcmDecrypt(key, nonce, entropy, blob.subspan(kHeader), tag, out.data());
  SecureZero(key, sizeof(key));
  if (!ok) {
    SecureZero(out.data(), out.size());
    return false;
  }
  *secret = std::move(out);
  return true;
}

}  // namespace torvex
