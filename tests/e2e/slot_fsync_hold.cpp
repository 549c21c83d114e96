// Preloaded into the torvex program by a test (LD_PRELOAD): holds the flush
// of one slot file's write in flight, so the test can end the display while
// that write is under way. With TORVEX_E2E_HOLD_FOLDER set, the second fsync
// of a temporary slot file (".save002.dat.tmp-", or the start of another
// temporary file's name that TORVEX_E2E_HOLD_NAME gives), or the one that
// TORVEX_E2E_HOLD_AT counts, writes `held` into that folder and waits, at
// most 60 s, until a file `release` is there; every other fsync goes
// straight to the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::atomic<int> g_slot_flushes{0};

bool IsSlotTempFile(int fd) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* name = std::getenv("TORVEX_E2E_HOLD_NAME");
  const std::string mark = std::string("/.") + (name != nullptr ? name : "save002.dat.tmp-");
  return std::strstr(path, mark.c_str()) != nullptr;
}

void Hold(const std::string& folder) {
  const int held = open((folder + "/held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (held >= 0) close(held);
  const std::string release = folder + "/release";
  const timespec step{0, 1000000};
  for (int i = 0; i < 60000 && access(release.c_str(), F_OK) != 0; ++i) nanosleep(&step, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* folder = std::getenv("TORVEX_E2E_HOLD_FOLDER");
  const char* at = std::getenv("TORVEX_E2E_HOLD_AT");
  const int held = at != nullptr ? std::atoi(at) : 2;
  if (folder != nullptr && IsSlotTempFile(fd) && g_slot_flushes.fetch_add(1) + 1 == held) Hold(folder);
  return real(fd);
}
