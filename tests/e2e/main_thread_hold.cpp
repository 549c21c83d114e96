// Preloaded into the torvex program by a test (LD_PRELOAD): holds the main
// thread in a call of the window's swap chain, where a window system that
// never answers would hold it. With TORVEX_E2E_MAIN_HOLD_FOLDER set, the
// first call named by TORVEX_E2E_MAIN_HOLD ("vkQueuePresentKHR" or
// "vkDestroySwapchainKHR", which the program's end makes) once a file `hold`
// is in that folder writes `held` there and waits, at most 60 s, until a
// file `release` is there. Every other call goes straight to the driver.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::atomic<bool> g_held_once{false};

void HoldIfAsked(const char* call) {
  const char* folder = std::getenv("TORVEX_E2E_MAIN_HOLD_FOLDER");
  const char* what = std::getenv("TORVEX_E2E_MAIN_HOLD");
  if (folder == nullptr || what == nullptr || std::strcmp(what, call) != 0 || g_held_once.load()) return;
  const std::string base = folder;
  if (access((base + "/hold").c_str(), F_OK) != 0 || g_held_once.exchange(true)) return;
  const int held = open((base + "/held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (held >= 0) close(held);
  const std::string release = base + "/release";
  const timespec step{0, 1000000};
  for (int i = 0; i < 60000 && access(release.c_str(), F_OK) != 0; ++i) nanosleep(&step, nullptr);
}

}  // namespace

// The loader's entry points, with the types as they are passed: a
// dispatchable handle is a pointer, a non-dispatchable one 64 bits, VkResult
// a 32-bit enum.
extern "C" __attribute__((visibility("default"))) std::int32_t vkQueuePresentKHR(void* queue, const void* info) {
  using Present = std::int32_t (*)(void*, const void*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "vkQueuePresentKHR"));
  HoldIfAsked("vkQueuePresentKHR");
  return real(queue, info);
}

extern "C" __attribute__((visibility("default"))) void vkDestroySwapchainKHR(void* device, std::uint64_t chain,
                                                                              const void* allocator) {
  using Destroy = void (*)(void*, std::uint64_t, const void*);
  static const Destroy real = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "vkDestroySwapchainKHR"));
  HoldIfAsked("vkDestroySwapchainKHR");
  real(device, chain, allocator);
}
