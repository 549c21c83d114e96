// Single-instance lock file.
#include "runtime/core/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/log_excerpt.h"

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

// The game, the updater and the tools find one another's locks in the chain
// of runtime folders (RuntimeFolderStepAt), which every copy walks in the
// same way: a folder that cannot be used, or in which the lock file cannot
// be made (a link or something else planted under its name), sends the
// lock on to the next. A folder given by the caller is the only one. Each
// folder is made only once the walk reaches it; `visit` answers true to end
// the walk, and a folder refused on its own goes to `refused`.
template <typename Visit, typename Refused>
void WalkLockFolders(std::string_view folder, bool make, Visit visit, Refused refused) {
  if (!folder.empty()) {
    visit(std::string(folder));
    return;
  }
  std::vector<std::string> seen;
  for (int i = 0; i < kRuntimeFolderSteps; ++i) {
    RuntimeFolderStep step = RuntimeFolderStepAt(i, make);
    if (step.path.empty() || std::find(seen.begin(), seen.end(), step.path) != seen.end()) continue;
    seen.push_back(step.path);
    if (!step.refusal.empty()) {
      refused(step.path, step.refusal);
    } else if (visit(step.path)) {
      return;
    }
  }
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

namespace {

// One try in one folder; `fd` receives the locked file, `why` the reason of
// a refusal.
SingleInstanceLock::Attempt TryLockIn(const std::string& dir, std::string_view file_name, int* fd_out,
                                      std::string* path_out, std::string* why) {
  using Attempt = SingleInstanceLock::Attempt;
  if (!CreateDirectoryTree(dir, 0700)) {
    *why = "cannot be made";
    return Attempt::kFailed;
  }
  *path_out = JoinPath(dir, file_name);
  const std::string& path = *path_out;
  // The lock file is never removed, so there is no race between a process
  // that unlinks it and one that opens it. A planted link is never followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *why = "cannot open " + std::string(file_name) + ": " + std::strerror(errno);
    return Attempt::kFailed;
  }
  int status;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const int code = errno;
    ::close(fd);
    *why = code == EWOULDBLOCK ? "already running" : "cannot lock " + std::string(file_name) + ": " + std::strerror(code);
    return code == EWOULDBLOCK ? Attempt::kHeld : Attempt::kFailed;
  }
  *fd_out = fd;
  return Attempt::kAcquired;
}

}  // namespace

SingleInstanceLock::Attempt SingleInstanceLock::TryAcquireFile(std::string_view file_name, std::string_view folder,
                                                               std::string* error) {
  Release();
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find('/') != std::string_view::npos) {
    if (error != nullptr) *error = "bad lock name";
    return Attempt::kFailed;
  }
  // Each folder that refused, with its reason: "<folder> (<reason>); ...".
  std::string failures;
  const auto refuse = [&failures](const std::string& dir, const std::string& why) {
    failures += (failures.empty() ? "" : "; ") + LogExcerpt(dir) + " (" + why + ")";
  };
  Attempt result = Attempt::kFailed;
  WalkLockFolders(
      folder, true,
      [&](const std::string& dir) {
        std::string path;
        std::string why;
        const Attempt attempt = TryLockIn(dir, file_name, &m_fd, &path, &why);
        if (attempt == Attempt::kFailed) {
          refuse(dir, why);
          return false;
        }
        m_path = path;
        if (error != nullptr) *error = why;
        result = attempt;
        return true;
      },
      refuse);
  if (result == Attempt::kFailed && error != nullptr) {
    *error = failures.empty() ? "no private folder for the lock" : failures;
  }
  return result;
}

bool IsLockFileHeld(std::string_view file_name, std::string_view folder) {
  bool held = false;
  // Only looks: a folder of the chain that is missing holds no lock.
  WalkLockFolders(
      folder, false,
      [&](const std::string& dir) {
        const std::string path = JoinPath(dir, file_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        // A shared probe fails only while someone holds the lock exclusively.
        held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
      },
      [](const std::string&, const std::string&) {});
  return held;
}

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseTaken[] = "ok\n";

// The socket's address: a file beside the lock, or, where that path does
// not fit a local socket address, an abstract name made from it and the
// user (`path` then stays empty: there is no file to make or remove). The
// length of the address goes to `length`.
void RaiseAddress(const std::string& lock_path, sockaddr_un* address, socklen_t* length, std::string* path) {
  *path = lock_path + ".raise";
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path->size() + 1 <= sizeof(address->sun_path)) {
    std::memcpy(address->sun_path, path->c_str(), path->size() + 1);
    *length = sizeof(*address);
    return;
  }
  std::uint8_t digest[32] = {};
  Sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(path->data()), path->size()), digest);
  const std::string name = "torvex-raise-" + std::to_string(::getuid()) + "-" + BytesToHex(digest, 8);
  std::memcpy(address->sun_path + 1, name.data(), name.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  path->clear();
}

bool WaitFd(int fd, short events, std::uint32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int status;
  do {
    status = ::poll(&p, 1, static_cast<int>(timeout_ms));
  } while (status < 0 && errno == EINTR);
  return status > 0 && (p.revents & events) != 0;
}

}  // namespace

SingleInstanceBeacon::~SingleInstanceBeacon() { Stop(); }

bool SingleInstanceBeacon::Listen(const std::string& lock_path, std::function<void()> on_request,
                                  std::string* error) {
  Stop();
  sockaddr_un address;
  socklen_t length = 0;
  std::string path;
  RaiseAddress(lock_path, &address, &length, &path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error != nullptr) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // The lock is ours, so a socket file there is a dead copy's; anything else
  // of that name is left alone.
  struct stat st{};
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  // Only this user may connect (the folder is usually the user's own; the
  // accepted peer's user is checked too).
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     (path.empty() || ::chmod(path.c_str(), 0600) == 0);
  const int bind_errno = errno;
  if (!bound || ::listen(fd, 4) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
    if (error != nullptr) {
      *error = std::string("bind ") + (path.empty() ? "(abstract)" : path) + ": " +
               std::strerror(bound ? errno : bind_errno);
    }
    ::close(fd);
    if (bound && !path.empty()) ::unlink(path.c_str());
    m_wake[0] = m_wake[1] = -1;
    return false;
  }
  m_listen = fd;
  m_path = path;
  m_on_request = std::move(on_request);
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void SingleInstanceBeacon::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    ucred cred{};
    socklen_t size = sizeof(cred);
    char buffer[16] = {};
    const bool same_user = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
    ssize_t got = 0;
    if (same_user && WaitFd(peer, POLLIN, 1000)) got = ::recv(peer, buffer, sizeof(buffer) - 1, 0);
    if (same_user && got == static_cast<ssize_t>(sizeof(kRaiseRequest) - 1) &&
        std::memcmp(buffer, kRaiseRequest, sizeof(kRaiseRequest) - 1) == 0) {
      ::send(peer, kRaiseTaken, sizeof(kRaiseTaken) - 1, MSG_NOSIGNAL);
      if (m_on_request) m_on_request();
    }
    ::close(peer);
  }
}

void SingleInstanceBeacon::Stop() {
  if (m_thread.joinable()) {
    const char stop = 1;
    while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
  }
  for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!m_path.empty()) ::unlink(m_path.c_str());
  m_path.clear();
  m_on_request = nullptr;
}

bool RequestSingleInstanceRaise(const std::string& lock_path, std::uint32_t timeout_ms) {
  sockaddr_un address;
  socklen_t length = 0;
  std::string path;
  RaiseAddress(lock_path, &address, &length, &path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool taken = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      ::send(fd, kRaiseRequest, sizeof(kRaiseRequest) - 1, MSG_NOSIGNAL) ==
          static_cast<ssize_t>(sizeof(kRaiseRequest) - 1) &&
      WaitFd(fd, POLLIN, timeout_ms)) {
    char buffer[8] = {};
    taken = ::recv(fd, buffer, sizeof(buffer), 0) == static_cast<ssize_t>(sizeof(kRaiseTaken) - 1) &&
            std::memcmp(buffer, kRaiseTaken, sizeof(kRaiseTaken) - 1) == 0;
  }
  ::close(fd);
  return taken;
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
