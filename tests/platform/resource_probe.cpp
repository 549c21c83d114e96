// Prints a data resource of this executable as lower-case hex, or "absent".
// Usage: torvex_resource_probe <NAME> [exe path]
#include <cstdio>

#include "platform/exe_resources.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const auto bytes = torvex::ReadExeResource(argv[1], argc > 2 ? argv[2] : "");
  if (!bytes) {
    std::puts("absent");
    return 0;
  }
  for (std::uint8_t b : *bytes) std::printf("%02x", b);
  std::puts("");
  return 0;
}
