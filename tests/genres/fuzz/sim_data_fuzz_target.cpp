// Fuzz entry of sim data files: the reader and the checks after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/genres/sim/sim_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvex::SimData sim;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!torvex::ParseSimDataText(sim, text, error) && error.empty()) __builtin_trap();
  return 0;
}
