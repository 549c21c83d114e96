// Fuzz entry of the scenario digest reader: the first line is the label, the
// second the stop list, the rest the scenario text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/scenario/novel_text.h"
#include "runtime/script/scenario_digest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto take_line = [&input] {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
  };
  const std::string_view label = take_line();
  const std::string_view stops = take_line();
  bool found = false;
  const auto entries =
      ScenarioDigestReader::ReadEntries(input, label, 20, SplitStopLabels(stops), IsCommandLine, &found);
  (void)FormatDigest(entries);
  return 0;
}
