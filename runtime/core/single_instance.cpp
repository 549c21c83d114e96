// Single-instance lock file.
#include "runtime/core/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace torvex {

std::string SingleInstanceLockName(std::string_view key) {
  std::uint8_t digest[32] = {};
  Sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), digest);
  return "torvex-" + BytesToHex(digest, 8) + ".lock";
}

std::string UpdaterLockName(std::string_view game_folder) {
  const std::string folded = AsciiToLower(game_folder);
  std::uint8_t digest[32] = {};
  Sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(folded.data()), folded.size()), digest);
  return "TORVEX.Update." + BytesToHex(digest, 8);
}

namespace {
std::mutex g_pending_mutex;

std::string StartupLockFolder() {
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  const char* temp_dir = std::getenv("TMPDIR");
  return runtime_dir != nullptr && runtime_dir[0] != '\0' ? runtime_dir
         : temp_dir != nullptr && temp_dir[0] != '\0'     ? temp_dir
                                                          : "/tmp";
}
// Read from the environment the process was started with, before main: the
// window toolkit sets XDG_RUNTIME_DIR for itself when it is missing, and the
// game and the updater must find one lock whatever each has started since.
const std::string g_startup_lock_folder = StartupLockFolder();

std::string LockFolder(std::string_view folder) {
  return folder.empty() ? g_startup_lock_folder : std::string(folder);
}
PendingSingleInstance g_pending;
}  // namespace

void SetPendingSingleInstance(bool on) {
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  g_pending.on_set = true;
  g_pending.on = on;
}

bool SetPendingSingleInstanceKey(std::string_view key) {
  const std::string trimmed = Trim(key);
  if (trimmed.empty()) return false;
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  g_pending.key = trimmed;
  return true;
}

PendingSingleInstance GetPendingSingleInstance() {
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  return g_pending;
}

void ResetPendingSingleInstance() {
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  g_pending = PendingSingleInstance{};
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
  other.m_fd = -1;
}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    other.m_fd = -1;
  }
  return *this;
}

bool SingleInstanceLock::Acquire(std::string_view key, std::string_view folder,
                                 std::string* error) {
  return AcquireFile(SingleInstanceLockName(key), folder, error);
}

bool SingleInstanceLock::AcquireFile(std::string_view file_name, std::string_view folder,
                                     std::string* error) {
  return TryAcquireFile(file_name, folder, error) == Attempt::kAcquired;
}

SingleInstanceLock::Attempt SingleInstanceLock::TryAcquireFile(std::string_view file_name, std::string_view folder,
                                                               std::string* error) {
  Release();
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find('/') != std::string_view::npos) {
    if (error != nullptr) *error = "bad lock name";
    return Attempt::kFailed;
  }
  const std::string dir = LockFolder(folder);
  if (!CreateDirectoryTree(dir)) {
    if (error != nullptr) *error = "cannot create the lock folder: " + dir;
    return Attempt::kFailed;
  }
  const std::string path = JoinPath(dir, file_name);
  // The lock file is never removed, so there is no race between a process
  // that unlinks it and one that opens it. A planted link is never followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error != nullptr) *error = "cannot open " + path + ": " + std::strerror(errno);
    return Attempt::kFailed;
  }
  int status;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const int code = errno;
    ::close(fd);
    if (error != nullptr) *error = code == EWOULDBLOCK ? "already running" : "cannot lock " + path;
    return code == EWOULDBLOCK ? Attempt::kHeld : Attempt::kFailed;
  }
  m_fd = fd;
  m_path = path;
  return Attempt::kAcquired;
}

bool IsLockFileHeld(std::string_view file_name, std::string_view folder) {
  const std::string path = JoinPath(LockFolder(folder), file_name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared probe fails only while someone holds the lock exclusively.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void SingleInstanceLock::Release() {
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
  m_path.clear();
}

}  // namespace torvex
