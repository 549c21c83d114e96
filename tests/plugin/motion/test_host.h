// A stand-in for the runtime's plug-in host: in-memory `pack:///` files
// handed out with malloc, and counted read and free calls.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace velmotion_test {

struct TestHost {
  std::map<std::string, std::string> files;  ///< full path, prefix included
  int reads = 0;
  int frees = 0;
  /// When set, every read answers this instead of looking up `files`.
  int forced_answer = -1;
  void* forced_data = nullptr;
};

/// The host the callbacks below serve; reset by each test.
TestHost& Host();
int HostRead(const char* path, void** data, std::size_t* size);
void HostFree(void* data);

}  // namespace velmotion_test
