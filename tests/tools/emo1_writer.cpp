#include "tools/emo1_writer.h"

namespace torvex_test {
namespace {

void PutLengthAndText(std::vector<std::uint8_t>* out, const std::string& text) {
  out->push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
  out->push_back(static_cast<std::uint8_t>((text.size() >> 8) & 0xFF));
  out->insert(out->end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> WriteEmo1(const Emo1Payload& payload) {
  std::vector<std::uint8_t> out{payload.version};
  out.push_back(static_cast<std::uint8_t>(payload.count >= 0 ? payload.count : static_cast<int>(payload.entries.size())));
  for (const Emo1Entry& entry : payload.entries) {
    PutLengthAndText(&out, entry.name);
    PutLengthAndText(&out, entry.id);
    out.push_back(static_cast<std::uint8_t>(entry.args.size()));
    for (const std::string& arg : entry.args) PutLengthAndText(&out, arg);
  }
  out.insert(out.end(), payload.extra.begin(), payload.extra.end());
  return out;
}

}  // namespace torvex_test
