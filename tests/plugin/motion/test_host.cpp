/*
 * Serves file reads from one process-wide TestHost that tests reset and inspect. HostRead hands
 * out a malloc copy, which HostFree releases.
 */
#include "tests/plugin/motion/test_host.h"

#include <cstdlib>
#include <cstring>

namespace velmotion_test {

TestHost& Host() {
  static TestHost host;
  return host;
}

int HostRead(const char* path, void** data, std::size_t* size) {
  TestHost& host = Host();
  ++host.reads;
  *data = nullptr;
  *size = 0;
  if (host.forced_answer >= 0) {
    *data = host.forced_data;
    return host.forced_answer;
  }
  const auto it = host.files.find(path);
  if (it == host.files.end()) return 0;
  // An empty file still gets one byte, so success comes with a non-null buffer.
  void* buffer = std::malloc(it->second.empty() ? 1 : it->second.size());
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, it->second.data(), it->second.size());
  *data = buffer;
  *size = it->second.size();
  return 1;
}

void HostFree(void* data) {
  ++Host().frees;
  // A forced buffer may be static, so its release is only counted.
  if (data != Host().forced_data) std::free(data);
}

}  // namespace velmotion_test
