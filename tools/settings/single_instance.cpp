#include "tools/settings/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace torvex_tools {

SingleInstanceLock::~SingleInstanceLock() { Release(); }

SingleInstanceResult SingleInstanceLock::Acquire(std::string_view name) {
  Release();
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || runtime_dir[0] != '/' || name.empty() || name.find('/') != std::string_view::npos) {
    return SingleInstanceResult::kUnavailable;
  }
  const std::string path = std::string(runtime_dir) + "/" + std::string(name) + ".lock";
  // Never through a link another user planted; readable by this user only.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return SingleInstanceResult::kUnavailable;
  int status;
  do {
    status = flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? SingleInstanceResult::kAlreadyRunning : SingleInstanceResult::kUnavailable;
  }
  m_fd = fd;
  return SingleInstanceResult::kAcquired;
}

void SingleInstanceLock::Release() {
  if (m_fd < 0) return;
  flock(m_fd, LOCK_UN);
  close(m_fd);
  m_fd = -1;
}

}  // namespace torvex_tools
