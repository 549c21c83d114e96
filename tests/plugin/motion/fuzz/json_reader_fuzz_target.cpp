// libFuzzer target: the forgiving JSON reader. Any input must parse without a
// crash or hang, end within the text, and give lookups that stay consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin/motion/io/json_reader.h"

namespace {

void Walk(const velmotion::JsonNode& node, int depth) {
  if (depth > 300) std::abort();
  using velmotion::JsonKind;
  if (node.kind == JsonKind::Array) {
    if (node.Size() != node.elements.size()) std::abort();
    for (std::size_t i = 0; i < node.Size(); ++i) Walk(node.At(i), depth + 1);
  } else if (node.kind == JsonKind::Object) {
    for (const auto& [key, value] : node.members) {
      if (&node.Member(key) != &value) std::abort();
      Walk(value, depth + 1);
    }
  } else if (node.Size() != 0) {
    std::abort();
  }
  (void)node.AsInt(0);
  (void)node.AsFloat(0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t pos = 0;
  const velmotion::JsonNode node = velmotion::ParseJsonValue(text, &pos);
  if (pos > size) std::abort();
  Walk(node, 0);
  return 0;
}
